#!/usr/bin/env python3
"""A large PNG: curvplot-render --size beside gnuplot's pngcairo, whole processes.

Writes the definition format's example (sin(x) from -3.14159 to 0, x^2 from
0 on) as a 3840x2160 PNG (or --size's), x from -10 to 10 and y over the
default view's range, with curvplot-render and with gnuplot's pngcairo
terminal (one sample per column), A B A B ..., each as a fresh process, and
prints the median wall time of each and their ratio beside the goal
(curvplot-render at most 0.5 times gnuplot's).

    render_vs_gnuplot.py --render build/tools/render/curvplot-render [--runs 20] [--size 3840x2160]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GOAL_RATIO = 0.5
EXAMPLE = "-3.14159, 0\nsin(x)\n0,\nx^2\n"


def gnuplot_script(width, height, output):
    y = 10.0 * height / width
    return "\n".join([
        f"set terminal pngcairo size {width},{height}",
        f"set output '{output}'",
        "set xrange [-10:10]",
        f"set yrange [{-y!r}:{y!r}]",
        f"set samples {width}",
        "unset key",
        "f(x) = x < -3.14159 ? NaN : x < 0 ? sin(x) : x**2",
        "plot f(x) with lines",
        ""])


def seconds(command, cwd):
    started = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", required=True, help="the built curvplot-render")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--size", default="3840x2160")
    args = parser.parse_args()
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        print("gnuplot is not installed (Debian: gnuplot-nox): no comparison")
        return 0
    width, height = (int(n) for n in args.size.split("x"))
    workdir = tempfile.mkdtemp(prefix="curvplot-png-bench-")
    try:
        with open(os.path.join(workdir, "curvplot.ini"), "w") as file:
            file.write(EXAMPLE)
        with open(os.path.join(workdir, "plot.gp"), "w") as file:
            file.write(gnuplot_script(width, height, os.path.join(workdir, "gnuplot.png")))
        ours = [os.path.abspath(args.render), "--size", args.size, "-o", "curvplot.png"]
        theirs = [gnuplot, "plot.gp"]
        times = {"curvplot-render": [], "gnuplot": []}
        for _ in range(args.runs):
            times["curvplot-render"].append(seconds(ours, workdir))
            times["gnuplot"].append(seconds(theirs, workdir))
        for name in ("curvplot.png", "gnuplot.png"):
            if os.path.getsize(os.path.join(workdir, name)) == 0:
                raise SystemExit(f"{name} is empty")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    medians = {name: statistics.median(t) * 1000 for name, t in times.items()}
    ratio = medians["curvplot-render"] / medians["gnuplot"]
    met = "meets the goal" if ratio <= GOAL_RATIO else "MISSES the goal"
    print(f"the example as a {width}x{height} PNG, {args.runs} runs each, whole processes: curvplot-render "
          f"{medians['curvplot-render']:.1f} ms, gnuplot pngcairo {medians['gnuplot']:.1f} ms, ratio {ratio:.3f} "
          f"(goal <= {GOAL_RATIO})  {met}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
