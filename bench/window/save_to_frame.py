#!/usr/bin/env python3
"""Save to frame: how soon the plotter's window shows a saved definition file.

Runs curvplot under its own Xvfb with the dialogue answered "y" and no key
pressed, then saves its curvplot.ini again and again, alternating between two
contents that draw different pictures, and measures from the save (the
rename of a new file over the old one, or the close of a write in place) to
the moment the X server holds the new picture in the window (polled with
XGetImage, so each figure includes up to one poll, about a millisecond).
Two files: the definition format's example, and a file of 20 pieces; each
alone, and then as the first of 8 copies open at once (curvplot 1.ini ...
8.ini), of which only the first is saved. Prints min, median and max for each
file, count and way of saving, beside the goal (median at most 20 ms, worst
at most 100 ms). With --size WxH the window is curvplot --size's and the goal
for the median one frame at 60 Hz (16 ms); the timed polls then read a few
rows where the two pictures differ.

    PYTHONPATH=tests/lib save_to_frame.py --program build/curvplot [--saves 50] [--files 1 8] [--size 3840x2160]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

from measure import Screen
from whole_program import XServer, program_environment

GOAL_MEDIAN_MS, GOAL_WORST_MS = 20, 100
GOAL_MEDIAN_SIZED_MS = 16
BAND_ROWS = 4
TIMEOUT = 5.0


def example_file(variant):
    return f"-3.14159, 0\nsin(x)\n0,\nx^2{'/2' if variant else ''}\n"


def twenty_pieces(variant):
    """20 neighbouring pieces across the default view, each its own curve."""
    lines = []
    for k in range(20):
        lo = -10 + k
        amplitude = 1 + k / 10 + (0.5 if variant else 0)
        lines += [f"{lo}, {lo + 1}", f"{amplitude}*sin(x*{k % 5 + 1})+log10(fabs(x)+1)"]
    return "\n".join(lines) + "\n"


def save_by_rename(path, text):
    with open(path + ".new", "w") as file:
        file.write(text)
    os.rename(path + ".new", path)
    return time.perf_counter()


def save_in_place(path, text):
    with open(path, "w") as file:
        file.write(text)
    return time.perf_counter()  # just after the close


def wait_for_frame(screen, window, want, unlike=None, timeout=TIMEOUT):
    """Polls the window until it shows want (or, with want None, anything
    other than unlike that then stays for 0.3 s); returns (time, frame)."""
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        frame = screen.pixels(window)
        if frame is None:
            continue
        if want is not None and frame == want:
            return time.perf_counter(), frame
        if want is None and frame != unlike:
            time.sleep(0.3)
            settled = screen.pixels(window)
            if settled == frame:
                return time.perf_counter(), frame
    raise SystemExit("the window did not show the saved file within %.0f s" % timeout)


def differing_band(first, second, width):
    """The first rows, BAND_ROWS of them, where two whole frames differ, and
    those rows of each."""
    stride = width * 4
    row = next(y for y in range(len(first) // stride) if first[y * stride:(y + 1) * stride] != second[y * stride:(y + 1) * stride])
    row = min(row, len(first) // stride - BAND_ROWS)
    return (row, BAND_ROWS), [frame[row * stride:(row + BAND_ROWS) * stride] for frame in (first, second)]


def measure_file(screen, env, program, make_text, saves, count, size_arguments):
    """The save-to-frame times, in seconds, of each way of saving one file,
    alone (count 1) or the first of count copies."""
    workdir = tempfile.mkdtemp(prefix="curvplot-save-bench-")
    names = ["curvplot.ini"] if count == 1 else [f"{k}.ini" for k in range(1, count + 1)]
    path = os.path.join(workdir, names[0])
    texts = [make_text(False), make_text(True)]
    for name in names:
        with open(os.path.join(workdir, name), "w") as file:
            file.write(texts[0])
    before = set(screen.top_windows())
    arguments = size_arguments + ([] if count == 1 else names)
    process = subprocess.Popen([program, *arguments], cwd=workdir, env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process.stdin.write(b"y\n")
    process.stdin.close()
    try:
        window = screen.new_window(before, process, TIMEOUT)
        screen.band = None
        black = bytes(screen.size[0] * screen.size[1] * 4)
        _, first = wait_for_frame(screen, window, None, unlike=black)
        save_in_place(path, texts[1])
        _, second = wait_for_frame(screen, window, None, unlike=first)
        frames = [first, second]
        if size_arguments:
            screen.band, frames = differing_band(first, second, screen.size[0])
        results = {}
        for name, save in (("rename over", save_by_rename), ("write in place", save_in_place)):
            times = []
            for i in range(saves):
                variant = i % 2 == 0  # the window shows variant 1 before the first save
                saved_at = save(path, texts[0 if variant else 1])
                shown_at, _ = wait_for_frame(screen, window, frames[0 if variant else 1])
                times.append(shown_at - saved_at)
            if saves % 2 == 1:
                save_in_place(path, texts[1])
                wait_for_frame(screen, window, frames[1])
            results[name] = times
        return results
    finally:
        process.kill()
        process.wait()
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built curvplot")
    parser.add_argument("--saves", type=int, default=50)
    parser.add_argument("--files", type=int, nargs="+", default=[1, 8],
                        help="how many files are open, for each run (default: 1, then 8)")
    parser.add_argument("--size", help="the window's picture size, WIDTHxHEIGHT (curvplot --size)")
    args = parser.parse_args()
    size = tuple(int(n) for n in args.size.split("x")) if args.size else (640, 480)
    size_arguments = ["--size", args.size] if args.size else []
    goal_ms = GOAL_MEDIAN_SIZED_MS if args.size else GOAL_MEDIAN_MS
    server = XServer(f"{max(1400, size[0] + 200)}x{max(1100, size[1] + 200)}")
    try:
        screen = Screen(server.display, size)
        env = program_environment(server.display)
        print(f"save to frame at {size[0]}x{size[1]}, {args.saves} saves each, whole process under Xvfb "
              f"(goal: median <= {goal_ms} ms, worst <= {GOAL_WORST_MS} ms)")
        for count in args.files:
            for label, make_text in (("example file", example_file), ("20-piece file", twenty_pieces)):
                results = measure_file(screen, env, os.path.abspath(args.program), make_text, args.saves, count,
                                       size_arguments)
                report(f"{label}{' x' + str(count) if count > 1 else ''}", results, goal_ms)
    finally:
        server.close()


def report(label, results, goal_ms):
    for name, times in results.items():
        ordered = sorted(t * 1000 for t in times)
        median, worst = statistics.median(ordered), ordered[-1]
        met = "meets the goal" if median <= goal_ms and worst <= GOAL_WORST_MS else "MISSES the goal"
        print(f"{label:17} {name:15} min {ordered[0]:6.2f}  median {median:6.2f}  "
              f"max {worst:6.2f} ms  {met}")


if __name__ == "__main__":
    main()
