#!/usr/bin/env python3
"""The plotter's window footprint beside the floor, as whole processes under Xvfb.

Starts curvplot (the dialogue answered "y") and the floor program (floor.cpp:
opens 640x480, presents one frame) in turn, A B A B ..., each as a fresh
process on the same Xvfb, and measures for each run:
  - start to first presented frame: from just before the process is started
    until the X server holds the finished picture in the process's window
    (polled with XGetImage, compared with the picture the program settles on);
  - peak memory: the process's peak resident set (VmHWM) when that frame is
    seen. (The kernel's figure for a reaped child would include this script's
    own size, which a forked child carries until it executes the program.)
Prints min, median and max of each, and the median differences.

    PYTHONPATH=tests/lib measure.py --program build/curvplot [--runs 20] [--floor FLOOR]

Without --floor it compiles floor.cpp with c++ and sdl2-config.
"""

import argparse
import ctypes
import ctypes.util
import os
import shutil
import statistics
import subprocess
import tempfile
import time

from whole_program import XServer, program_environment

IS_VIEWABLE = 2
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class Screen:
    """A client connection that finds a new top-level window and reads its pixels."""

    def __init__(self, display, size=(640, 480)):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                             ctypes.POINTER(XWindowAttributes)]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        # A window may vanish between the query and the read: ignore X errors.
        self.ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda connection, error: 0)
        x11.XSetErrorHandler(self.ignore_errors)
        self.x11 = x11
        self.connection = x11.XOpenDisplay(display.encode())
        self.root = x11.XDefaultRootWindow(self.connection)
        # The windows' size; and the rows read, (first, count), or None for all:
        # a few rows of a large window tell a new frame in far less than all.
        self.size, self.band = size, None

    def new_window(self, before, process, timeout):
        """The first top-level window not in `before` whose pixels can be read,
        while `process` runs; ends the measurement when none comes in time."""
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            if process.poll() is not None:
                raise SystemExit(f"curvplot ended with {process.returncode}")
            for window in set(self.top_windows()) - before:
                if self.pixels(window) is not None:
                    return window
            time.sleep(0.005)
        raise SystemExit("curvplot's window did not appear")

    def top_windows(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x11.XQueryTree(self.connection, self.root, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(children), ctypes.byref(count)):
            return []
        found = [children[i] for i in range(count.value)]
        if children:
            self.x11.XFree(children)
        return found

    def pixels(self, window):
        """The window's pixels (the band's rows, when set) when it is mapped and
        of the size, else None."""
        attributes = XWindowAttributes()
        if not self.x11.XGetWindowAttributes(self.connection, window, ctypes.byref(attributes)):
            return None
        if attributes.map_state != IS_VIEWABLE or (attributes.width, attributes.height) != self.size:
            return None
        first, rows = self.band or (0, self.size[1])
        image = self.x11.XGetImage(self.connection, window, 0, first, self.size[0], rows, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * rows)
        image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))
        return data


def run_once(screen, command, env, answers, reference, timeout=10.0):
    """Starts command, waits for its first frame equal to reference (or, without
    one, for the frame it shows after settling), kills it. Returns the seconds
    to that frame, the peak resident set in KiB and the frame."""
    before = set(screen.top_windows())
    started = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, cwd=tempfile.gettempdir())
    process.stdin.write(answers)
    process.stdin.close()
    frame, seen, deadline = None, None, started + timeout
    while time.perf_counter() < deadline:
        for window in set(screen.top_windows()) - before:
            frame = screen.pixels(window)
            if frame is not None and (reference is None or frame == reference):
                seen = time.perf_counter() - started
                break
        if seen is not None:
            break
    if reference is None:  # calibration: let it settle and take what it shows
        time.sleep(1.0)
        for window in set(screen.top_windows()) - before:
            frame = screen.pixels(window) or frame
    peak = peak_resident_kib(process.pid)
    process.kill()
    process.wait()
    if seen is None:
        raise SystemExit(f"{command[0]} showed no finished frame within {timeout} s")
    return seen, peak, frame


def peak_resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def build_floor(directory):
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor.cpp")
    flags = subprocess.run(["sdl2-config", "--cflags", "--libs"], capture_output=True, text=True,
                           check=True).stdout.split()
    output = os.path.join(directory, "curvplot-floor")
    subprocess.run([os.environ.get("CXX", "c++"), "-O2", source, "-o", output, *flags], check=True)
    return output


def summary(values, unit, factor):
    ordered = sorted(values)
    return (f"min {ordered[0] * factor:8.1f}  median {statistics.median(ordered) * factor:8.1f}  "
            f"max {ordered[-1] * factor:8.1f} {unit}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built curvplot")
    parser.add_argument("--floor", help="a built floor program (default: compile floor.cpp)")
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="curvplot-footprint-")
    server = XServer()
    try:
        floor = args.floor or build_floor(scratch)
        screen = Screen(server.display)
        env = program_environment(server.display)
        subjects = {"curvplot": ([os.path.abspath(args.program)], b"y\n"), "floor": ([floor], b"")}
        references = {name: run_once(screen, command, env, answers, None)[2]
                      for name, (command, answers) in subjects.items()}
        times = {name: [] for name in subjects}
        peaks = {name: [] for name in subjects}
        for _ in range(args.runs):
            for name, (command, answers) in subjects.items():
                seconds, peak, _ = run_once(screen, command, env, answers, references[name])
                times[name].append(seconds)
                peaks[name].append(peak)
        print(f"{args.runs} runs each, whole processes under Xvfb, alternating")
        for name in subjects:
            print(f"{name:9} first frame {summary(times[name], 'ms', 1000)}")
            print(f"{name:9} peak memory {summary(peaks[name], 'MiB', 1 / 1024)}")
        pairs = list(zip(times["curvplot"], times["floor"]))
        print(f"curvplot - floor: first frame {statistics.median(a - b for a, b in pairs) * 1000:+.1f} ms "
              f"(median of pairs), peak memory "
              f"{(statistics.median(peaks['curvplot']) - statistics.median(peaks['floor'])) / 1024:+.2f} MiB")
    finally:
        server.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
