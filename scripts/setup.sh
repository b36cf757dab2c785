# Shared set-up for scripts/run and scripts/test: installs the Debian packages
# that are missing and configures and builds one build directory.
# Sourced, not run.

# Runs a command as root: directly when we are root, through sudo otherwise.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the named Debian packages that are not installed yet.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get -o DPkg::Lock::Timeout=900 update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
}

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The packages debian/control's Build-Depends names, one a line: the one list
# of what building curvplot and running its tests need. The arguments are
# build profiles, as debian/control marks its entries: under nocheck an entry
# marked <!nocheck> is left out, and an entry marked <cross> is taken only
# under cross. debhelper-compat, the packaging's own, is left out: scripts/package
# installs debhelper beside the other tools it runs.
build_depends() {
  awk -v profiles=" $* " '
    /^[^ \t]/ { on = ($0 ~ /^Build-Depends:/); if (on) sub(/^Build-Depends:/, "") }
    on { text = text "," $0 }
    END {
      count = split(text, entries, ",")
      for (i = 1; i <= count; i++) {
        entry = entries[i]
        profile = match(entry, /<[^>]*>/) ? substr(entry, RSTART + 1, RLENGTH - 2) : ""
        gsub(/\([^)]*\)|<[^>]*>|:any|[ \t]/, "", entry)
        if (entry == "" || entry == "debhelper-compat") continue
        if (profile == "!nocheck" && index(profiles, " nocheck ")) continue
        if (profile == "cross" && !index(profiles, " cross ")) continue
        print entry
      }
    }' "$ROOT/debian/control"
}

# What building and running the plotter and its tests need: the compiler and
# debian/control's Build-Depends.
mapfile -t BUILD_PACKAGES < <(build_depends)
BUILD_PACKAGES=(g++ make "${BUILD_PACKAGES[@]}")

# What the WebAssembly build and the page's test need besides: the compiler,
# GoogleTest's sources (built for wasm with the tests) and the browser.
WEB_PACKAGES=(cmake make python3 emscripten googletest console-setup-linux)

# Configures and builds a build directory: build_tree DIR [CMAKE OPTIONS...]
# With BUILD_TARGET set, builds only those targets (names separated by spaces).
build_tree() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  local targets=()
  [ -z "${BUILD_TARGET:-}" ] || read -ra targets <<<"$BUILD_TARGET"
  cmake --build "$dir" -j "${JOBS:-$(nproc)}" ${targets[@]+--target "${targets[@]}"}
}

