#!/usr/bin/env bash
# Counts, with callgrind, the instructions that the compiled form of the
# benchmark's 250-character expression spends per character of its text: one
# sweep of 640 samples through run_compiled, counted inside the sweep only, so
# start-up, compilation and set-up are left out.
# Usage: scripts/count_instructions.sh BUILD_DIR [LIMIT]
# Fails when the count exceeds LIMIT instructions per character (default 11).
set -euo pipefail
build=$1
limit=${2:-11}
bench="$build/bench/eval_bench"
[ -x "$bench" ] || { echo "no $bench: build the release tree first" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
sizes=$(valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*callgrind_sweep*' \
  "$bench" --callgrind 2>/dev/null)
read -r _ characters _ samples <<<"$sizes"
instructions=$(awk '/^summary:/ { print $2 }' "$out")
awk -v n="$instructions" -v c="$characters" -v s="$samples" -v limit="$limit" 'BEGIN {
  per = n / (c * s)
  printf "run_compiled: %d instructions over %d samples of %d characters: %.1f per character (limit %d)\n",
         n, s, c, per, limit
  exit per > limit
}'
