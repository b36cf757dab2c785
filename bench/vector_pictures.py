#!/usr/bin/env python3
"""curvplot-render's SVG and PDF pictures beside gnuplot's svg and pdfcairo
terminals for the same functions and range: whole processes, timed side by
side in one run (interleaved, the median of each), and the files' sizes.

Two pictures: the definition format's example with the grid and the numbers
on, and eight functions. gnuplot samples 640 points across the same x range
(one a column, as curvplot does), draws the same grid and tick numbers, and
writes a 640x480 picture.

    vector_pictures.py CURVPLOT_RENDER [--runs N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

EXAMPLE = "-3.14159, 0\nsin(x)\n0,\nx^2\n"
EXAMPLE_GNUPLOT = "x > -3.14159 && x < 0 ? sin(x) : x > 0 ? x**2 : NaN"

# Eight functions, each as a definition file and as gnuplot writes it.
EIGHT = [
    (EXAMPLE, EXAMPLE_GNUPLOT),
    ("\nsin(x)*3\n", "sin(x)*3"),
    ("\nfloor(x)+0.3\n", "floor(x)+0.3"),
    ("-5, 5\n0.1*x^3\n", "x > -5 && x < 5 ? 0.1*x**3 : NaN"),
    ("\ncos(x)*2\n", "cos(x)*2"),
    ("\n1/(x-0.5)\n", "1/(x-0.5)"),
    ("\ntan(x)\n", "tan(x)"),
    ("-8, -2\n-5.5\n2, 8\n4.5\n", "x > -8 && x < -2 ? -5.5 : x > 2 && x < 8 ? 4.5 : NaN"),
]


def gnuplot_script(terminal, output, functions):
    size = "size 640,480" if terminal == "svg" else "size 6.4in,4.8in"
    plots = ", ".join(f"{f} notitle" if len(functions) == 1 else f"{f} title 'f{i + 1}'"
                      for i, f in enumerate(functions))
    return (f"set terminal {terminal} {size}\nset output '{output}'\n"
            "set xrange [-10:10]\nset yrange [-7.5:7.5]\nset samples 640\n"
            "set grid\nset xtics 1\nset ytics 1\nset xzeroaxis\nset yzeroaxis\n"
            f"plot {plots}\n")


def time_runs(commands, runs, cwd):
    """Each command run `runs` times, interleaved; the median seconds of each."""
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            start = time.perf_counter()
            result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            times[name].append(time.perf_counter() - start)
            if result.returncode != 0:
                sys.exit(f"{name} failed: {result.stderr.decode(errors='replace')}")
    return {name: statistics.median(values) for name, values in times.items()}


def compare(render, label, files, keys, runs):
    folder = tempfile.mkdtemp(prefix="curvplot-vector-bench-")
    try:
        names = []
        for i, (definition, _) in enumerate(files):
            names.append(f"f{i + 1}.ini")
            with open(os.path.join(folder, names[-1]), "w") as file:
                file.write(definition)
        for terminal, output in (("svg", "gnuplot.svg"), ("pdfcairo", "gnuplot.pdf")):
            with open(os.path.join(folder, terminal + ".gp"), "w") as file:
                file.write(gnuplot_script(terminal, output, [g for _, g in files]))
        commands = {
            "curvplot SVG": [render, "--keys", keys, "-o", "curvplot.svg", *names],
            "gnuplot svg": ["gnuplot", "svg.gp"],
            "curvplot PDF": [render, "--keys", keys, "-o", "curvplot.pdf", *names],
            "gnuplot pdfcairo": ["gnuplot", "pdfcairo.gp"],
        }
        medians = time_runs(commands, runs, folder)
        size = {name: os.path.getsize(os.path.join(folder, file)) for name, file in
                (("curvplot SVG", "curvplot.svg"), ("gnuplot svg", "gnuplot.svg"),
                 ("curvplot PDF", "curvplot.pdf"), ("gnuplot pdfcairo", "gnuplot.pdf"))}
        print(f"{label} (median of {runs} runs each, interleaved):")
        for ours, theirs in (("curvplot SVG", "gnuplot svg"), ("curvplot PDF", "gnuplot pdfcairo")):
            print(f"  {ours:13} {medians[ours] * 1e3:7.2f} ms {size[ours]:8} bytes   "
                  f"{theirs:16} {medians[theirs] * 1e3:7.2f} ms {size[theirs]:8} bytes   "
                  f"time ratio {medians[ours] / medians[theirs]:.2f}, size ratio {size[ours] / size[theirs]:.2f}")
        return medians, size
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("render", help="the built curvplot-render")
    parser.add_argument("--runs", type=int, default=30)
    args = parser.parse_args()
    if shutil.which("gnuplot") is None:
        print("gnuplot is not installed (Debian: gnuplot-nox): no comparison")
        return
    render = os.path.abspath(args.render)
    compare(render, "the example, grid and numbers on", EIGHT[:1], "gn", args.runs)
    compare(render, "eight functions, grid and numbers on", EIGHT, "gn", args.runs)


if __name__ == "__main__":
    main()
