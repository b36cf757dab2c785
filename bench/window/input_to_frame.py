#!/usr/bin/env python3
"""Input to frame: how soon the plotter's window shows what a key or the mouse asked for.

Runs curvplot under its own Xvfb with the dialogue answered "y" and the grid
switched on, and sends input through the X server's test extension (XTest),
the way a keyboard and mouse reach it, measuring from the flush of the event
to the moment the X server holds the new picture in the window (polled with
XGetImage, so each figure includes up to one poll, about a millisecond):
  - key: zoom in and out ('.' and ',') in turn;
  - wheel: one notch away and one towards, in turn, at a chosen pixel;
  - drag: a left drag of 200 pointer moves spread over one second, from the
    last move to the window's last change, which must be the picture of the
    last position: a backlog of moves would show as more redraws after it;
  - moves with no button held: the picture must not change.
Each final picture is compared with curvplot-render's for the same input.
Prints min, median and max beside the goals (key and wheel: median at most
2 ms; drag: settled as soon after its last move, within one redraw). With
--size WxH the window is curvplot --size's, and the goal one frame at 60 Hz
(16 ms); the timed polls then read a band of rows across the picture, which
every zoom changes, and the checks the whole window.

    PYTHONPATH=tests/lib input_to_frame.py --program build/curvplot --render build/tools/render/curvplot-render [--presses 50] [--size 3840x2160]
"""

import argparse
import ctypes
import os
import shutil
import statistics
import subprocess
import tempfile
import time

from measure import Screen
from whole_program import VGA_PALETTE, XServer, program_environment, read_png

GOAL_MEDIAN_MS = 2
GOAL_MEDIAN_SIZED_MS = 16
BAND_ROWS = 8
TIMEOUT = 5.0
WHEEL_PIXEL = (200, 150)
DRAG_FROM, DRAG_TO, DRAG_MOVES = (100, 100), (300, 250), 200


class Input:
    """Keys, buttons and pointer moves sent through XTest on the bench's own connection."""

    def __init__(self, screen):
        self.x11, self.connection = screen.x11, screen.connection
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

    def flush(self):
        """Sends what is queued; returns the time just after."""
        self.x11.XFlush(self.connection)
        return time.perf_counter()

    def key(self, name):
        code = self.x11.XKeysymToKeycode(self.connection, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.connection, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.connection, code, 0, 0)
        return self.flush()

    def click(self, button):
        self.xtst.XTestFakeButtonEvent(self.connection, button, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.connection, button, 0, 0)
        return self.flush()

    def button(self, button, down):
        self.xtst.XTestFakeButtonEvent(self.connection, button, 1 if down else 0, 0)
        return self.flush()

    def move(self, x, y):
        """Moves the pointer to screen pixel (x, y); the window sits at (0, 0)."""
        self.xtst.XTestFakeMotionEvent(self.connection, 0, x, y, 0)
        return self.flush()


def rgb_of_picture(picture):
    """A picture's red, green and blue bytes through the VGA palette."""
    return b"".join(bytes(VGA_PALETTE[i]) for i in picture.indices)


def rgb_of(frame):
    """The red, green and blue bytes of each pixel of a frame as XGetImage
    gives it on a 24-bit Xvfb (blue, green, red, pad)."""
    out = bytearray(len(frame) // 4 * 3)
    out[0::3], out[1::3], out[2::3] = frame[2::4], frame[1::4], frame[0::4]
    return bytes(out)


def render(args, workdir, keys, events):
    out = os.path.join(workdir, "expected.png")
    command = [args.render, "--keys", keys, "-o", out, *args.size_arguments]
    if events:
        command[3:3] = ["--events", "; ".join(events)]
    subprocess.run(command, cwd=workdir, check=True, capture_output=True, env=program_environment(None))
    return rgb_of_picture(read_png(out))


def wait_for_change(screen, window, previous, timeout=TIMEOUT):
    """Polls the window until it shows a frame other than previous; returns (time, frame)."""
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        frame = screen.pixels(window)
        if frame is not None and frame != previous:
            return time.perf_counter(), frame
    raise SystemExit(f"the window did not change within {timeout:.0f} s")


def last_change(screen, window, previous, quiet=0.3):
    """Polls the window until it has not changed for quiet seconds; returns
    the time of its last change and the frame it then showed."""
    changed_at, frame = time.perf_counter(), previous
    while time.perf_counter() < changed_at + quiet:
        now = screen.pixels(window)
        if now is not None and now != frame:
            changed_at, frame = time.perf_counter(), now
    return changed_at, frame


def wait_for_frame(screen, window, want_rgb, timeout=TIMEOUT):
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        frame = screen.pixels(window)
        if frame is not None and rgb_of(frame) == want_rgb:
            return time.perf_counter(), frame
    raise SystemExit(f"the window did not show the expected picture within {timeout:.0f} s")


def start(screen, env, program, workdir, arguments):
    before = set(screen.top_windows())
    process = subprocess.Popen([program, *arguments], cwd=workdir, env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process.stdin.write(b"y\n")
    process.stdin.close()
    return process, screen.new_window(before, process, TIMEOUT)


def alternate(screen, window, send_pair, presses, frame):
    """Times presses inputs, alternating the two of send_pair, each to its
    new frame (its band of rows, when the screen reads one); returns the
    times and the last frame, whole."""
    times = []
    band = screen.band
    if band is not None:
        frame = screen.pixels(window)
    for i in range(presses):
        sent_at = send_pair[i % 2]()
        shown_at, frame = wait_for_change(screen, window, frame)
        times.append(shown_at - sent_at)
    screen.band = None
    time.sleep(0.05)
    whole = screen.pixels(window)
    screen.band = band
    return times, whole


def report(label, times, goal_ms):
    ordered = sorted(t * 1000 for t in times)
    median = statistics.median(ordered)
    met = "meets the goal" if median <= goal_ms else "MISSES the goal"
    print(f"{label:24} min {ordered[0]:6.2f}  median {median:6.2f}  max {ordered[-1]:6.2f} ms  {met}")
    return median


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built curvplot")
    parser.add_argument("--render", required=True, help="the built curvplot-render")
    parser.add_argument("--presses", type=int, default=50)
    parser.add_argument("--size", help="the window's picture size, WIDTHxHEIGHT (curvplot --size)")
    args = parser.parse_args()
    args.render = os.path.abspath(args.render)
    args.size_arguments = ["--size", args.size] if args.size else []
    size = tuple(int(n) for n in args.size.split("x")) if args.size else (640, 480)
    goal_ms = GOAL_MEDIAN_SIZED_MS if args.size else GOAL_MEDIAN_MS
    presses = args.presses + args.presses % 2  # in pairs, so that each part ends where it began
    server = XServer(f"{max(1400, size[0] + 200)}x{max(1100, size[1] + 200)}")
    workdir = tempfile.mkdtemp(prefix="curvplot-input-bench-")
    process = None
    try:
        screen = Screen(server.display, size)
        send = Input(screen)
        env = program_environment(server.display)
        process, window = start(screen, env, os.path.abspath(args.program), workdir, args.size_arguments)
        # The window opens centred; at (0, 0) its pixels are the screen's for XTest's moves.
        subprocess.run(["xdotool", "windowmove", str(window), "0", "0"], env=env, check=True)
        send.move(size[0] + 100, size[1] + 100)  # off the window
        _, frame = wait_for_frame(screen, window, render(args, workdir, "", []))
        send.key("g")
        _, frame = wait_for_frame(screen, window, render(args, workdir, "g", []))
        print(f"input to frame at {size[0]}x{size[1]}, {presses} inputs each, whole process under Xvfb "
              f"(goal: median <= {goal_ms} ms)")
        if args.size:
            screen.band = (size[1] // 3, BAND_ROWS)
        key_times, frame = alternate(screen, window, (lambda: send.key("period"), lambda: send.key("comma")),
                                     presses, frame)
        key_median = report("key . and , in turn", key_times, goal_ms)
        events = []
        send.move(*WHEEL_PIXEL)
        wheel_times, frame = alternate(screen, window, (lambda: send.click(4), lambda: send.click(5)), presses,
                                       frame)
        for i in range(presses):
            events.append(f"{'wheel-in' if i % 2 == 0 else 'wheel-out'} {WHEEL_PIXEL[0]} {WHEEL_PIXEL[1]}")
        report(f"wheel at {WHEEL_PIXEL[0]}, {WHEEL_PIXEL[1]} in and out", wheel_times, goal_ms)
        screen.band = None
        check_frame(screen, window, render(args, workdir, "g", events), "the wheel")

        idle_before = frame
        for k in range(100):
            send.move(10 + 5 * k, 400 - 3 * k)
        time.sleep(0.2)
        check(screen.pixels(window) == idle_before, "moving the pointer with no button held changed the picture")

        events.append(f"drag {DRAG_FROM[0]} {DRAG_FROM[1]} {DRAG_TO[0]} {DRAG_TO[1]}")
        want = render(args, workdir, "g", events)
        if args.size:
            screen.band = (size[1] // 3, BAND_ROWS)
            frame = screen.pixels(window)
        send.move(*DRAG_FROM)
        send.button(1, True)
        step = 1.0 / DRAG_MOVES
        began = time.perf_counter()
        for k in range(1, DRAG_MOVES + 1):
            x = DRAG_FROM[0] + (DRAG_TO[0] - DRAG_FROM[0]) * k // DRAG_MOVES
            y = DRAG_FROM[1] + (DRAG_TO[1] - DRAG_FROM[1]) * k // DRAG_MOVES
            while time.perf_counter() < began + k * step:
                pass
            last_at = send.move(x, y)
        shown_at, frame = last_change(screen, window, frame)
        screen.band = None
        frame = screen.pixels(window)
        send.button(1, False)
        check(rgb_of(frame) == want, "after the drag the window differs from curvplot-render's picture of it")
        settled_ms = (shown_at - last_at) * 1000
        met = "meets the goal" if settled_ms <= goal_ms else "MISSES the goal"
        print(f"drag of {DRAG_MOVES} moves in 1 s: the last position shown {settled_ms:.2f} ms after the last "
              f"move (one redraw after a key: {key_median:.2f} ms)  {met}")
    finally:
        if process is not None:
            process.kill()
            process.wait()
        server.close()
        shutil.rmtree(workdir, ignore_errors=True)


def check(condition, message):
    if not condition:
        raise SystemExit(message)


def check_frame(screen, window, want, what):
    frame = screen.pixels(window)
    check(frame is not None and rgb_of(frame) == want,
          f"after {what} the window differs from curvplot-render's picture of the same input")


if __name__ == "__main__":
    main()
