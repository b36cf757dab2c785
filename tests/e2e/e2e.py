#!/usr/bin/env python3
"""curvplot end to end: the real program in a real X server.

Each scenario starts its own Xvfb (it picks a free display itself), runs the
built plotter in a fresh working directory with the dialogue's answers piped
to standard input, types keys into its window and moves, clicks and drags the
mouse with xdotool, captures the window with xwd and compares every pixel with
what curvplot-render draws for the same key codes, mouse events and answers. Capture is polled until it matches (or a timeout),
because the program presents a frame only once it has drawn what the keys
asked for; on a mismatch the report names the differing pixels and keeps both
pictures. Needs Python 3's standard library, Xvfb, xdotool and xwd.

    PYTHONPATH=tests/lib e2e.py --program CURVPLOT [--render CURVPLOT_RENDER] [--keep DIR] SCENARIO
"""

import argparse
import ctypes
import ctypes.util
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
from fractions import Fraction

from whole_program import (PROMPTS, VGA_PALETTE, Failure, Picture, XServer, check, describe_difference, draw_console,
                           expected_pixels, load_font, need_tool, parse_xwd, program_environment, read_png, read_rgb_png,
                           write_ppm)

SCREEN_COLUMNS, SCREEN_ROWS = 640, 480
SETTLE_TIMEOUT = 8.0  # seconds a picture or title may take to appear
INSTRUMENTED_SETTLE_TIMEOUT = 40.0  # the same for a build with the sanitizers, many times slower under load
DIALOGUE_TITLE = "curvplot: answer the questions"  # the title while the start-up questions wait

# What the window must deliver for each key xdotool types: the key codes the
# key loop reads. The render tool is given these codes.
KEY_CODES = {
    "Escape": [27], "Return": [13], "BackSpace": [8], "Tab": [9], "space": [32],
    "comma": [44], "period": [46], "a": [97], "d": [100], "w": [119], "x": [120],
    "b": [98], "t": [116], "g": [103], "n": [110], "p": [112], "q": [113], "s": [115], "shift+a": [65], "shift+g": [71], "shift+n": [78],
    "shift+w": [87], "shift+comma": [60],
    "Up": [0, 72], "Down": [0, 80], "Left": [0, 75], "Right": [0, 77],
    "Home": [0, 71], "End": [0, 79], "Prior": [0, 73], "Next": [0, 81],
    "Insert": [0, 82], "Delete": [0, 83],
    "KP_Home": [0, 71], "KP_Up": [0, 72], "KP_Prior": [0, 73], "KP_Delete": [0, 83],
    "F1": [0, 59], "F2": [0, 60], "F10": [0, 68], "shift+F1": [0, 84],
    "alt+z": [0, 44], "alt+c": [0, 46], "alt+g": [0, 34], "alt+comma": [0, 51],
    "ctrl+a": [1],
}


def default_sigint():
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def sigint_and_no_stdin():
    default_sigint()
    os.close(0)


FROM_WORKDIR = object()  # render from the working directory's own definition file


class Session:
    """The plotter running on an X server in a temporary working directory; as
    a context manager it is killed and its directory removed at the end."""

    def __init__(self, args, server, answers, files=None, setup=None, stdin="pipe", arguments=(),
                 stdout=subprocess.PIPE, launcher=None):
        """answers go to standard input when stdin is "pipe"; with "devnull", "closed"
        or an open file as stdin they are only what curvplot-render is told.
        setup(workdir) runs before the start. A launcher (a Launcher) starts the
        program through a command of its own, e.g. as a job in a shell."""
        self.args, self.server = args, server
        self.env = program_environment(server.display)
        self.workdir = tempfile.mkdtemp(prefix="curvplot-e2e-")
        for name, text in (files or {}).items():
            os.makedirs(os.path.dirname(os.path.join(self.workdir, name)), exist_ok=True)
            with open(os.path.join(self.workdir, name), "w") as file:
                file.write(text)
        if setup is not None:
            setup(self.workdir)
        self.answers = answers
        # stdin: "pipe" (the answers, or left open when None), "devnull", "closed" or a file.
        command, prepare = [args.program, *arguments], sigint_and_no_stdin if stdin == "closed" else default_sigint
        self.pid_file = None
        if launcher is not None:
            self.pid_file = os.path.join(self.workdir, "program.pid")
            command, prepare = launcher.command(command, self.pid_file), launcher.prepare
        self.process = subprocess.Popen(
            command, cwd=self.workdir, env=self.env,
            stdin=self.stdin_for(stdin),
            stdout=stdout, stderr=subprocess.PIPE,
            preexec_fn=prepare)
        self.program_pid = self.process.pid if launcher is None else None
        # The picture's size: --size's, and then the window's after each resize.
        self.size = (SCREEN_COLUMNS, SCREEN_ROWS)
        if "--size" in arguments:
            self.size = tuple(int(n) for n in arguments[list(arguments).index("--size") + 1].split("x"))
        self.start_size = self.size
        self.codes = []  # every key code typed before the first mouse event
        self.events = []  # curvplot-render's --events items since then: mouse events and keys
        try:
            if answers is not None and stdin == "pipe":
                self.process.stdin.write(answers.encode())
                self.process.stdin.close()
            self.window = self.find_window()
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    @staticmethod
    def stdin_for(stdin):
        if stdin in ("pipe", "closed"):
            return subprocess.PIPE
        return subprocess.DEVNULL if stdin == "devnull" else stdin

    def xdotool(self, *words):
        result = subprocess.run([need_tool("xdotool", "xdotool"), *words], env=self.env,
                                capture_output=True, text=True)
        return result.stdout.strip() if result.returncode == 0 else None

    def find_window(self):
        deadline = time.monotonic() + SETTLE_TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure(f"curvplot ended with {self.process.returncode} before showing its "
                              "window: " + self.process.stderr.read().decode(errors="replace"))
            if self.program_pid is None:
                try:
                    with open(self.pid_file) as file:
                        self.program_pid = int(file.read().strip() or "0") or None
                except (FileNotFoundError, ValueError):
                    pass
                if self.program_pid is None:
                    time.sleep(0.005)
                    continue
            found = self.xdotool("search", "--onlyvisible", "--pid", str(self.program_pid))
            if found:
                return found.split()[0]
            time.sleep(0.005)
        raise Failure("curvplot's window did not appear")

    def type_keys(self, *keys):
        """Types keys into the window; each one's codes are what it must deliver."""
        for key in keys:
            check(key in KEY_CODES, f"the test knows no key codes for {key}")
            if self.events:
                self.events += [f"key {code}" for code in KEY_CODES[key]]
            else:
                self.codes += KEY_CODES[key]
        if keys:
            self.xdotool("key", "--delay", "10", *keys)

    def mouse(self, steps, events):
        """Moves the pointer and presses buttons in the window: steps are
        xdotool commands, each a tuple of words; a pixel (x, y) after
        "mousemove" is the window's. events are what they stand for in
        curvplot-render's --events."""
        words = []
        for step in steps:
            if step[0] == "mousemove":
                words += ["mousemove", "--window", self.window, *map(str, step[1:])]
            else:
                words += [*map(str, step)]
        self.xdotool(*words)
        self.events += events

    def resize(self, width, height):
        """Resizes the window (of a picture that follows it) to width x height."""
        self.xdotool("windowsize", self.window, str(width), str(height))
        self.events.append(f"resize {width} {height}")
        self.size = (width, height)

    def capture(self):
        dump = subprocess.run([need_tool("xwd", "x11-apps"), "-silent", "-id", self.window],
                              env=self.env, capture_output=True)
        check(dump.returncode == 0, "xwd failed: " + dump.stderr.decode(errors="replace"))
        return parse_xwd(dump.stdout)

    def render(self, codes=None, definition=FROM_WORKDIR, names=()):
        """What the core draws for the codes typed so far (or the given ones),
        from the working directory's curvplot.ini, or its files of the given
        names, or from the given definition text (None: no definition file)."""
        check(self.args.render is not None, "curvplot-render is not built")
        keys = "".join(render_escape(c) for c in (self.codes if codes is None else codes))
        out = os.path.join(self.workdir, "expected.png")
        command = [self.args.render, "--keys", keys, "-o", out, *names]
        if self.start_size != (SCREEN_COLUMNS, SCREEN_ROWS):
            command[1:1] = ["--size", "x".join(map(str, self.start_size))]
        if codes is None and self.events:
            command[3:3] = ["--events", "; ".join(self.events)]
        if definition is not FROM_WORKDIR:
            name = os.path.join(self.workdir, "expected.ini")
            if definition is None:
                name = os.path.join(self.workdir, "no such file")
            else:
                with open(name, "w") as file:
                    file.write(definition)
            command.append(name)
        if self.answers is not None:
            command[1:1] = ["--answers", self.answers.replace("\\", "\\\\").replace("\n", "\\n")]
        result = subprocess.run(command, cwd=self.workdir, capture_output=True, text=True,
                                env=program_environment(None))
        check(result.returncode == 0, f"curvplot-render failed ({result.returncode}): {result.stderr}")
        picture = read_png(out)
        os.unlink(out)
        want = self.size if codes is None else self.start_size
        check((picture.width, picture.height) == want, f"curvplot-render drew {picture.width}x{picture.height}")
        return picture

    def expect_picture(self, label, definition=FROM_WORKDIR, picture=None, names=()):
        """Polls the window until it shows what the core draws for the keys so
        far (and the definition text or the working directory's files of the
        given names, when given), or the picture given, through the VGA
        palette, at the window's whole-number scale."""
        if picture is None:
            picture = self.render(definition=definition, names=names)
        deadline = time.monotonic() + SETTLE_TIMEOUT
        while True:
            capture = self.capture()
            scale = max(1, min(capture.width // picture.width, capture.height // picture.height))
            left = (capture.width - picture.width * scale) // 2
            top = (capture.height - picture.height * scale) // 2
            expected = expected_pixels(picture, capture, scale, left, top)
            if capture.pixels == expected:
                return capture
            if time.monotonic() > deadline:
                break
            time.sleep(0.01)
        report = describe_difference(capture, expected, scale, left, top)
        if self.args.keep:
            os.makedirs(self.args.keep, exist_ok=True)
            stem = os.path.join(self.args.keep, f"{self.args.scenario}-{label}")
            write_ppm(stem + "-window.ppm", capture.width, capture.height, capture.pixels,
                      capture.channel_bytes)
            write_ppm(stem + "-expected.ppm", capture.width, capture.height, expected,
                      capture.channel_bytes)
            report += f"\n  pictures kept as {stem}-window.ppm and {stem}-expected.ppm"
        raise Failure(f"{label}: after codes {self.codes} the {capture.width}x{capture.height} window "
                      f"(scale {scale}) differs from the expected picture: {report}")

    def title(self):
        return self.xdotool("getwindowname", self.window) or ""

    def wait_for_title(self, accept, what):
        deadline = time.monotonic() + SETTLE_TIMEOUT
        while True:
            title = self.title()
            if accept(title):
                return title
            if time.monotonic() > deadline:
                raise Failure(f"the title never became {what}; it is {title!r}")
            time.sleep(0.01)

    def wait_end(self, timeout=None):
        timeout = SETTLE_TIMEOUT if timeout is None else timeout
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"curvplot did not end within {timeout} s") from None

    def end_with_escape(self):
        self.xdotool("key", "Escape")
        status = self.wait_end()
        if status != 27:
            raise Failure(f"after Esc curvplot ended with {status}, not 27: "
                          + self.process.stderr.read().decode(errors="replace"))

    def close(self):
        if self.program_pid not in (None, self.process.pid):
            try:
                os.kill(self.program_pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            if stream and not stream.closed:
                stream.close()
        shutil.rmtree(self.workdir, ignore_errors=True)


def render_escape(code):
    """One key code in curvplot-render's --keys notation."""
    if code == 92:
        return "\\\\"
    if 32 <= code < 127:
        return chr(code)
    return f"\\x{code:02x}"


def send_close_request(display, window):
    """Sends the WM_DELETE_WINDOW message a window manager's close button sends."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    connection = x11.XOpenDisplay(display.encode())
    check(connection, f"cannot open {display} to send the close request")
    event = ClientMessage(type=33, window=int(window), format=32)  # 33: ClientMessage
    event.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay(connection)


def window_property_cardinals(display, window, name):
    """A window's property of 32-bit items (CARDINAL) as a list of numbers; empty when unset."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
        ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    check(connection, f"cannot open {display} to read {name}")
    kind, item_bits, count, left, data = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(),
                                          ctypes.c_void_p())
    status = x11.XGetWindowProperty(connection, int(window), x11.XInternAtom(connection, name.encode(), 0), 0,
                                    1 << 24, 0, 0, ctypes.byref(kind), ctypes.byref(item_bits), ctypes.byref(count),
                                    ctypes.byref(left), ctypes.byref(data))
    values = []
    if status == 0 and data.value:
        if item_bits.value == 32:  # Xlib hands 32-bit items over as C longs
            values = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value])
        x11.XFree(data)
    x11.XCloseDisplay(connection)
    return values


# ---- Scenarios ----------------------------------------------------------------

def one_window_one_thread(capture, session):
    """The window opens at the raster's size, and the program runs one thread."""
    check((capture.width, capture.height) == (SCREEN_COLUMNS, SCREEN_ROWS),
          f"the window opened at {capture.width}x{capture.height}, not 640x480")
    threads = len(os.listdir(f"/proc/{session.process.pid}/task"))
    check(threads == 1, f"curvplot runs {threads} threads, not 1")


DEFINITION_FILE = "-3.14159, 0\nsin(x)\n0,\nx^2\n"
ANSWERS = "n\n5, 5, -5, -5\n1, 0.5, 0.5\n"

MIXED_KEYS = ("comma", "KP_Home", "alt+c", "alt+comma", "d", "x", "Left", "Right", "Down",
              "End", "Prior", "Next", "Insert", "Delete", "F10", "shift+F1", "shift+g",
              "alt+g", "Tab", "BackSpace", "Return", "space", "q", "ctrl+a", "shift+a",
              "period", "period", "KP_Up", "KP_Prior", "KP_Delete", "shift+comma", "F2")

# The scenarios that type keys and compare pictures: for each session, the
# Session's options and its steps (label, keys typed before the picture is
# compared[, a check of the capture]); every session ends with Esc.
PICTURE_SCENARIOS = {
    # Zoom and pan keys, with extended keys, Alt and Shift combinations and
    # other non-commands among them: the picture after each burst.
    "keys": [({"answers": "y\n"}, [
        ("first picture", (), one_window_one_thread),
        ("zoom and pan", ("period", "Home", "alt+z", "a", "Up", "F1", "shift+w")),
        ("mixed keys", MIXED_KEYS)])],
    # The grid switched on, made denser and sparser, and switched off.
    "grid": [({"answers": "y\n"}, [
        ("grid on", ("g",)),
        ("five b", ("b",) * 5),
        ("t and pan", ("t",) * 6 + ("period", "a")),
        ("grid off, b, on", ("shift+g", "b", "g")),
        ("numbers on the grid, zoom", ("n", "period", "period")),
        ("numbers with the grid off, pan", ("g", "a", "a", "w")),
        ("numbers off", ("shift+n",))])],
    # Bounds and grid typed in the dialogue: the first picture follows them.
    "dialogue": [({"answers": ANSWERS}, [
        ("first picture", ()),
        ("b and zoom out", ("b", "comma"))])],
    # Standard input /dev/null or closed: the defaults' picture at once.
    "no_answers": [({"answers": None, "stdin": stdin}, [(f"first picture, standard input {stdin}", ())])
                   for stdin in ("devnull", "closed")],
    # The piecewise function of a curvplot.ini in the working directory.
    "definition_file": [({"answers": "y\n", "files": {"curvplot.ini": DEFINITION_FILE}}, [
        ("first picture", ()),
        ("grid, zoom and pan", ("g", "period", "d"))])],
}


def run_picture_scenario(sessions):
    """The scenario function of a PICTURE_SCENARIOS entry."""
    def run(args, server):
        for options, steps in sessions:
            with Session(args, server, **options) as session:
                for label, keys, *extra_check in steps:
                    session.type_keys(*keys)
                    capture = session.expect_picture(label)
                    for each in extra_check:
                        each(capture, session)
                session.end_with_escape()
    return run


def scenario_scaled(args, server):
    """A resized window shows the picture enlarged by a whole number, centred."""
    with Session(args, server, "y\n") as session:
        session.expect_picture("first picture")
        session.xdotool("windowmove", session.window, "0", "0")  # xwd captures only what is on the screen
        for width, height in ((1300, 980), (1000, 700), (1920 // 2, 1440 // 2 + 1)):
            session.xdotool("windowsize", session.window, str(width), str(height))
            session.type_keys("g")
            capture = session.expect_picture(f"resized to {width}x{height}")
            check((capture.width, capture.height) == (width, height),
                  f"window is {capture.width}x{capture.height} after resizing to {width}x{height}")
        session.end_with_escape()


NUMBER = r"([−-]?[0-9][0-9.]*(?:[eE][−+-]?[0-9]+)?)"


def cursor_coordinates(title):
    """The x and y a title shows for the pointer, or None."""
    found = re.search(r"x = " + NUMBER + r", y = " + NUMBER + r"(?: — |\s*$)", title)
    if not found:
        return None
    return tuple(float(value.replace("−", "-")) for value in found.groups())


def expect_cursor(session, view_title, px, py, bounds):
    """The title shows the plane point of raster pixel (px, py) within a pixel."""
    m_x, big_x, m_y, big_y = bounds
    xscale, yscale = (big_x - m_x) / 639, 479 / (big_y - m_y)
    title = session.wait_for_title(lambda t: t != view_title and cursor_coordinates(t) is not None,
                                   "a coordinate read-out")
    check(title.startswith(view_title), f"{title!r} does not begin with the view's {view_title!r}")
    x, y = cursor_coordinates(title)
    want_x, want_y = m_x + px * xscale, big_y - py / yscale
    check(abs(x - want_x) <= xscale and abs(y - want_y) <= 1 / yscale,
          f"pixel ({px}, {py}) shows x = {x}, y = {y}; expected about {want_x}, {want_y} ({title!r})")


def sampled_x(px, m_x, big_x):
    """The x the curve samples column px at: px * xscale + mX carried with a
    64-bit significand, then rounded to double."""
    xscale = float(rounded((Fraction(big_x) - Fraction(m_x)) / 639, 64))
    product = rounded(px * Fraction(xscale), 64)
    return float(rounded(product + Fraction(m_x), 64))


def scenario_value_under_pointer(args, server):
    """The title gives f at the pointer's column as the text evaluator
    (curvplot-check --at) answers it, given the title's x as written: the same
    value, written the same way, and the same piece, or "undefined" where no
    piece holds; at several pointer positions and zooms, down to views a few
    thousand doubles wide."""
    check(args.check is not None, "curvplot-check is not given (--check)")
    files = {"curvplot.ini": "-3.14159, 0\nsin(x)\n0,\nx^2 + 1/(x-1)\n"}
    with Session(args, server, "y\n", files=files) as session:
        session.xdotool("mousemove", "1390", "1090")  # off the window, which opens centred on the screen
        view_title = session.wait_for_title(lambda t: shows_view(t) and cursor_coordinates(t) is None,
                                            "the view's read-out")
        previous = None
        for zooms in (0, 3, 40):
            if zooms > 0:
                session.type_keys(*["period"] * zooms)
                view_title = session.wait_for_title(
                    lambda t, before=view_title: shows_view(t) and cursor_coordinates(t) is None and t != before,
                    f"the read-out after {zooms} zooms")
            for px, py in ((400, 100), (250, 300), (30, 240), (351, 10)):
                session.xdotool("mousemove", "--window", session.window, str(px), str(py))
                title = session.wait_for_title(
                    lambda t, before=previous: cursor_coordinates(t) is not None and t.startswith(view_title)
                    and t != before, f"the read-out at column {px}, {zooms} zooms")
                previous = title
                x = expect_value_as_checked(args, session, title, f"column {px}, {zooms} zooms")
                check(zooms > 0 or x == sampled_x(px, -10, 10),
                      f"column {px}: the title's x {x!r} is not the x the curve is traced at")
            session.xdotool("mousemove", "1390", "1090")
            session.wait_for_title(lambda t, v=view_title: t == v, "the view's read-out again")
        session.end_with_escape()


def expect_value_as_checked(args, session, title, where):
    """curvplot-check --at, given the x the title writes, answers the title's
    value in the same text, and the same piece."""
    found = re.search(r"f\(" + NUMBER + r"\) (?:= (\S+) \(piece ([0-9]+)\)|undefined)$", title)
    check(found is not None, f"{where}: no value under the pointer in {title!r}")
    x_text = found.group(1).replace("−", "-")
    answer = subprocess.run([args.check, "--at", x_text], cwd=session.workdir, capture_output=True,
                            text=True, timeout=10).stdout
    if answer.startswith("undefined"):
        check(found.group(2) is None, f"{where}: {title!r}, but curvplot-check --at {x_text} says {answer!r}")
        return float(x_text)
    want = re.match(r"f\((\S+)\) = (\S+) \(piece ([0-9]+)", answer)
    check(want is not None and found.group(2) is not None, f"{where}: {title!r} against {answer!r}")
    check(want.group(1) == x_text, f"{where}: curvplot-check reads the title's x {x_text} as {want.group(1)}")
    check(found.group(2).replace("−", "-") == want.group(2) and found.group(3) == want.group(3),
          f"{where}: the title says f({x_text}) = {found.group(2)} (piece {found.group(3)}), "
          f"curvplot-check {want.group(2)} (piece {want.group(3)})")
    return float(x_text)


def scenario_title(args, server):
    """The title reads out the view after each redraw and the point under the
    pointer, also in an enlarged window; leaving the picture restores it."""
    with Session(args, server, "y\n") as session:
        session.xdotool("mousemove", "1390", "1090")  # off the window, which opens centred on the screen
        first = session.wait_for_title(lambda t: t.startswith("curvplot") and len(t) > len("curvplot")
                                       and t != DIALOGUE_TITLE and cursor_coordinates(t) is None,
                                       "the view's read-out")
        # Tools that read only WM_NAME of a plain text type find the window by its title.
        found = (session.xdotool("search", "--name", "^curvplot") or "").split()
        check(session.window in found, f"xdotool search --name finds {found}, not the window {session.window}")
        session.type_keys("period")
        zoomed = session.wait_for_title(lambda t: t != first, "a new read-out after a zoom")
        session.xdotool("mousemove", "--window", session.window, "320", "240")
        expect_cursor(session, zoomed, 320, 240, (-5, 5, -3.75, 3.75))
        session.xdotool("mousemove", "1390", "1090")
        session.wait_for_title(lambda t: t == zoomed, "the view's read-out again")
        session.xdotool("windowmove", session.window, "0", "0")  # all of it on the screen
        session.xdotool("windowsize", session.window, "1300", "980")
        session.xdotool("mousemove", "--window", session.window, str(10 + 2 * 100 + 1), str(10 + 2 * 400))
        expect_cursor(session, zoomed, 100, 400, (-5, 5, -3.75, 3.75))
        session.end_with_escape()


def scenario_points(args, server):
    """Key p rings the points of interest as curvplot-render --keys p draws
    them, and the title names the point within 6 pixels of the pointer, with
    its x in the shortest text; p again takes the rings away."""
    files = {"curvplot.ini": ",\nsin(x)\n"}
    with Session(args, server, "y\n", files=files) as session:
        session.xdotool("mousemove", "1390", "1090")  # off the window, which opens centred on the screen
        session.type_keys("g", "p")
        session.expect_picture("the points ringed")
        # The root at pi: column (pi + 10) * 639 / 20, nearest 420; the row of 0, 239.5, goes up to 240.
        for px, py, want in ((421, 242, "— root of curvplot.ini: x = 3.141592653589793"),
                             (320, 240, "— root of curvplot.ini: x = 0"),
                             (370, 208, "— maximum of curvplot.ini: x = 1.5707963"),
                             (380, 100, None)):
            session.xdotool("mousemove", "--window", session.window, str(px), str(py))
            if want is None:
                session.wait_for_title(lambda t: cursor_coordinates(t) is not None and " f(" in t and " of " not in t,
                                       f"the value at pixel ({px}, {py}), away from every ring")
            else:
                session.wait_for_title(lambda t, w=want: w in t, f"{want!r} with the pointer at ({px}, {py})")
        session.xdotool("mousemove", "1390", "1090")
        session.type_keys("p")
        session.expect_picture("the rings gone")
        session.end_with_escape()


def scenario_window_icon(args, server):
    """The window carries the application icon (_NET_WM_ICON), pixel for pixel
    the build's icon of that size, opaque, so panels and task switchers show it."""
    width, height, rgb = read_rgb_png(args.icon)
    with Session(args, server, "y\n") as session:
        session.wait_for_title(shows_view, "the first picture")
        icon = window_property_cardinals(server.display, session.window, "_NET_WM_ICON")
        check(icon[:2] == [width, height], f"_NET_WM_ICON is {icon[:2]}, not {width} x {height}")
        want = [0xFF000000 | rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2] for i in range(0, len(rgb), 3)]
        got = [value & 0xFFFFFFFF for value in icon[2:2 + width * height]]
        wrong = [i for i, (a, b) in enumerate(zip(got, want)) if a != b]
        check(len(got) == len(want) and not wrong,
              f"the window's icon differs from {args.icon} at {len(wrong)} pixels, first "
              + (f"({wrong[0] % width}, {wrong[0] // width}): {got[wrong[0]]:08x} for {want[wrong[0]]:08x}"
                 if wrong else f"{len(got)} pixels for {len(want)}"))
        session.end_with_escape()


def shows_view(title):
    """Whether a title is a read-out, which the window shows after each redraw."""
    return title.startswith("curvplot") and title not in ("curvplot", DIALOGUE_TITLE)


def shows_dialogue(title):
    """Whether a title is the hint the window shows while the questions wait."""
    return title == DIALOGUE_TITLE


def killed_by_sigint(session, how):
    status = session.wait_end(2.0)
    check(status == -signal.SIGINT, f"after {how} curvplot ended with {status}, not killed by SIGINT")


def dialogue_shows_one_line(session):
    """While the first question waits, the window shows nothing below its line."""
    capture = session.capture()
    below_first_row = capture.pixels[16 * capture.width * 4:]
    check(below_first_row == bytes(len(below_first_row)),
          "while the first question waits the window shows more than its line")


# Where the program waits: its answers (None: standard input stays open, so
# the dialogue waits), what the title shows then, and a check of the window.
WAITS = {
    "the dialogue": (None, shows_dialogue, "the dialogue's hint", dialogue_shows_one_line),
    "the key loop": ("y\n", shows_view, "the first redraw's read-out", lambda session: None),
}
# The ways to end the program at once.
BREAKS = {
    "Ctrl-C in the window": lambda session: session.xdotool("key", "--delay", "10", "ctrl+c"),
    "the close button": lambda session: send_close_request(session.server.display, session.window),
    "SIGINT": lambda session: session.process.send_signal(signal.SIGINT),
}


def end_at_once(args, server, cases):
    """Each (way, wait) case: one program, ended while it waits there."""
    for how, where in cases:
        answers, accept, what, check_window = WAITS[where]
        with Session(args, server, answers) as session:
            session.wait_for_title(accept, what)
            check_window(session)
            BREAKS[how](session)
            killed_by_sigint(session, f"{how} while {where} waits")


def scenario_break(args, server):
    """Ctrl-C in the window and the close button while the key loop waits, and
    SIGINT both while the dialogue waits and while the key loop waits, end the
    program."""
    end_at_once(args, server, [("Ctrl-C in the window", "the key loop"), ("the close button", "the key loop"),
                               ("SIGINT", "the dialogue"), ("SIGINT", "the key loop")])


# ---- The definition file followed as it is saved -----------------------------

def write_in_place(path, text):
    """Truncates the file and writes the new text into it."""
    with open(path, "w") as file:
        file.write(text)


def append_to(path, text):
    with open(path, "a") as file:
        file.write(text)


def save_by_rename(path, text):
    """Writes a new file beside it and renames it over the old one."""
    write_in_place(path + ".new", text)
    os.rename(path + ".new", path)


def save_by_backup(path, text):
    """Renames the old file away to a backup, then writes a new one."""
    os.rename(path, path + "~")
    write_in_place(path, text)


LINE_FILE = "-5, 5\n0.5*x\n"
APPENDED = "-8, -6\nx+10\n"
WAVE_FILE = "\n3*sin(x)\n"
CUBIC_FILE = "-2, 2\nx^3\n"


def scenario_live_file(args, server):
    """With no key pressed, the picture follows the file through every kind of
    save; a delete leaves the picture and the file last open in use, until a
    file of that name appears again."""
    with Session(args, server, "y\n", files={"curvplot.ini": DEFINITION_FILE}) as session:
        path = os.path.join(session.workdir, "curvplot.ini")
        session.expect_picture("first picture", DEFINITION_FILE)
        for label, save, text, content in (
                ("written in place", write_in_place, LINE_FILE, LINE_FILE),
                ("appended", append_to, APPENDED, LINE_FILE + APPENDED),
                ("renamed over", save_by_rename, WAVE_FILE, WAVE_FILE),
                ("renamed away, then written", save_by_backup, CUBIC_FILE, CUBIC_FILE)):
            save(path, text)
            session.expect_picture(label, content)
        os.unlink(path)
        os.unlink(path + "~")
        time.sleep(0.3)  # time enough for a wrong redraw to show
        session.expect_picture("deleted", CUBIC_FILE)
        session.type_keys("g")
        session.expect_picture("deleted, then a key", CUBIC_FILE)
        write_in_place(path, LINE_FILE)
        session.expect_picture("the name back", LINE_FILE)
        session.end_with_escape()


def cpu_ticks(pid):
    """User and system clock ticks a process has used so far (fields 14 and 15)."""
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # fields after the name start at field 3


# The clock ticks (1/100 s) an idle window may use in 3 s.
IDLE_TICKS = 5


def scenario_live_created(args, server):
    """A file created after a start without one replaces the parabola; then the
    idle window uses no CPU."""
    with Session(args, server, "y\n") as session:
        session.expect_picture("the parabola", None)
        write_in_place(os.path.join(session.workdir, "curvplot.ini"), DEFINITION_FILE)
        session.expect_picture("created after start", DEFINITION_FILE)
        time.sleep(0.5)
        before = cpu_ticks(session.process.pid)
        time.sleep(3.0)
        after = cpu_ticks(session.process.pid)
        # Every folder on the way to the file is watched, so other programs'
        # entries made and removed in the shared temporary folder wake the
        # window for a moment; a spin or a redraw loop would take hundreds.
        check(after - before <= IDLE_TICKS, f"the idle window used CPU: ticks {before} then {after}")
        session.end_with_escape()


def scenario_live_named(args, server):
    """curvplot FILE plots and follows FILE; a symbolic link's target is
    followed too, written in place or renamed over in its own folder."""
    with Session(args, server, "y\n", files={"defs/mine.ini": LINE_FILE}, arguments=["defs/mine.ini"]) as session:
        session.expect_picture("curvplot FILE", LINE_FILE)
        save_by_rename(os.path.join(session.workdir, "defs", "mine.ini"), WAVE_FILE)
        session.expect_picture("FILE renamed over", WAVE_FILE)
        session.end_with_escape()
    with Session(args, server, "y\n", files={"targets/real.ini": LINE_FILE}, arguments=["link.ini"]) as session:
        target = os.path.join(session.workdir, "targets", "real.ini")
        os.symlink("targets/real.ini", os.path.join(session.workdir, "link.ini"))  # after start: created
        session.expect_picture("a link that appears", LINE_FILE)
        write_in_place(target, CUBIC_FILE)
        session.expect_picture("the link's target written in place", CUBIC_FILE)
        save_by_rename(target, WAVE_FILE)
        session.expect_picture("the link's target renamed over", WAVE_FILE)
        session.end_with_escape()


def scenario_live_several(args, server):
    """curvplot a.ini b.ini c.ini draws each file in its colour with the legend
    and follows each: a save of one redraws it with the others unchanged, a file
    missing at the start draws nothing until it is created, and the title says
    how many functions there are."""
    names = ["a.ini", "b.ini", "c.ini"]
    with Session(args, server, "y\n", files={"a.ini": LINE_FILE, "b.ini": WAVE_FILE}, arguments=names) as session:
        session.expect_picture("two of three files", names=names)
        session.wait_for_title(lambda title: title.startswith("curvplot \u2014 3 functions, x "), "3 functions")
        for label, save, name, text in (
                ("the second renamed over", save_by_rename, "b.ini", CUBIC_FILE),
                ("the missing one created", write_in_place, "c.ini", WAVE_FILE),
                ("the first written in place", write_in_place, "a.ini", CUBIC_FILE + APPENDED),
                ("the third renamed away, then written", save_by_backup, "c.ini", LINE_FILE)):
            save(os.path.join(session.workdir, name), text)
            session.expect_picture(label, names=names)
        session.type_keys("g", "comma")
        session.expect_picture("keys over three files", names=names)
        session.end_with_escape()


def relink(target, link):
    """Points a symbolic link elsewhere as ln -sfn does: a new link renamed over it."""
    os.symlink(target, link + ".new")
    os.rename(link + ".new", link)


def scenario_live_way(args, server):
    """With no key pressed, the picture follows the file through changes along
    its way, once each change is over: the working folder deleted and made
    again with the file (the name is relative), an ancestor renamed away and a
    new chain of folders made, the middle link of a chain pointed elsewhere."""
    with Session(args, server, "y\n", files={"curvplot.ini": DEFINITION_FILE}) as session:
        session.expect_picture("first picture", DEFINITION_FILE)
        shutil.rmtree(session.workdir)
        time.sleep(0.2)  # time for the plotter to see the folder go
        os.mkdir(session.workdir)
        write_in_place(os.path.join(session.workdir, "curvplot.ini"), LINE_FILE)
        session.expect_picture("the working folder made again", LINE_FILE)
        session.end_with_escape()
    with Session(args, server, "y\n", files={"proj/data/f.ini": LINE_FILE}, arguments=["proj/data/f.ini"]) as session:
        session.expect_picture("a file two folders down", LINE_FILE)
        project = os.path.join(session.workdir, "proj")
        os.rename(project, project + ".old")
        time.sleep(0.2)
        os.makedirs(os.path.join(project, "data"))
        write_in_place(os.path.join(project, "data", "f.ini"), WAVE_FILE)
        session.expect_picture("a new chain in place of one renamed away", WAVE_FILE)
        session.end_with_escape()

    def chain(workdir):
        os.mkdir(os.path.join(workdir, "d2"))
        os.symlink("../d3/f.ini", os.path.join(workdir, "d2", "l2"))
        os.symlink("d2/l2", os.path.join(workdir, "link.ini"))
    with Session(args, server, "y\n", files={"d3/f.ini": LINE_FILE, "d3/other.ini": CUBIC_FILE}, setup=chain,
                 arguments=["link.ini"]) as session:
        session.expect_picture("a chain of two links", LINE_FILE)
        relink("../d3/other.ini", os.path.join(session.workdir, "d2", "l2"))
        session.expect_picture("the middle link pointed elsewhere", CUBIC_FILE)
        write_in_place(os.path.join(session.workdir, "d3", "other.ini"), WAVE_FILE)
        session.expect_picture("its new target written", WAVE_FILE)
        session.end_with_escape()


def read_bmp(path):
    """A BMP file of 24 or 32 bits a pixel as (width, height, RGB bytes, rows top to bottom)."""
    with open(path, "rb") as file:
        data = file.read()
    check(data[:2] == b"BM", f"{path} is not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    check(bits in (24, 32), f"{path} has {bits} bits a pixel")
    pixel_bytes, row_bytes = bits // 8, (width * bits // 8 + 3) // 4 * 4
    check(len(data) >= offset + abs(height) * row_bytes, f"{path} is cut short")
    rows = []
    for y in range(abs(height)):
        at = offset + y * row_bytes
        row = data[at:at + width * pixel_bytes]
        rgb = bytearray(width * 3)
        for channel in range(3):
            rgb[channel::3] = row[2 - channel::pixel_bytes]
        rows.append(bytes(rgb))
    if height > 0:
        rows.reverse()
    return width, height, b"".join(rows)


class FrameSession:
    """The plotter under SDL's dummy video driver, which saves every frame it
    shows as a BMP file in the working directory."""

    def __init__(self, args, files, arguments=(), launcher=()):
        """files are written first (folders made as needed); the program is
        given the arguments, started through the launcher's words, if any
        (a command that ends by running the words after it)."""
        self.args = args
        self.workdir = tempfile.mkdtemp(prefix="curvplot-e2e-dummy-")
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(self.workdir, name)), exist_ok=True)
            write_in_place(os.path.join(self.workdir, name), text)
        env = program_environment(None)
        env.update(SDL_VIDEODRIVER="dummy", SDL_VIDEO_DUMMY_SAVE_FRAMES="1")
        self.arguments = list(arguments)
        self.process = subprocess.Popen([*launcher, args.program, *arguments], cwd=self.workdir, env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.process.stdin.write(b"y\n")
        self.process.stdin.close()
        self.frames_seen = 0

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stderr.close()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def stop(self):
        """Ends the program; returns what it wrote on standard error."""
        self.process.kill()
        self.process.wait()
        return self.process.stderr.read().decode(errors="replace")

    def in_namespaces(self, *command):
        """Runs a command in the program's user and mount namespaces, with
        the names in it relative to the program's working folder written
        out in full (nsenter's working folder would lie outside the mount
        namespace); returns its status."""
        words = [word.replace("@/", self.workdir + "/") for word in command]
        return subprocess.run(["nsenter", "--preserve-credentials", "-U", "-m", "-t", str(self.process.pid), *words],
                              capture_output=True).returncode

    def expect_frame(self, label, definition=None):
        """Waits for a frame, shown after the ones seen so far, that is what
        curvplot-render draws from the definition text (None: from the files
        the program was given, as they are now)."""
        expected = render_rgb(self.args, self.workdir, definition, self.arguments)
        deadline = time.monotonic() + SETTLE_TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure(f"{label}: curvplot ended with {self.process.returncode}: "
                              + self.process.stderr.read().decode(errors="replace"))
            frames = sorted(name for name in os.listdir(self.workdir) if name.endswith(".bmp"))
            for name in frames[self.frames_seen:]:
                try:
                    width, height, rgb = read_bmp(os.path.join(self.workdir, name))
                except (Failure, struct.error):
                    continue  # still being written
                if (width, height, rgb) == (SCREEN_COLUMNS, SCREEN_ROWS, expected):
                    self.frames_seen = frames.index(name) + 1
                    return
            time.sleep(0.02)
        raise Failure(f"{label}: no frame under the dummy video driver showed the expected picture")


def render_rgb(args, workdir, definition, names=()):
    """curvplot-render's picture of a definition text (None: of the files
    named, in the working folder), in the default view, as RGB bytes."""
    name, out = os.path.join(workdir, "expected.txt"), os.path.join(workdir, "expected.png")
    if definition is not None:
        write_in_place(name, definition)
        names = [name]
    result = subprocess.run([args.render, "-o", out, *names], capture_output=True, text=True, cwd=workdir,
                            env=program_environment(None))
    check(result.returncode == 0, f"curvplot-render failed ({result.returncode}): {result.stderr}")
    picture = read_png(out)
    return bytes(c for index in picture.indices for c in VGA_PALETTE[index])


def scenario_live_dummy_driver(args, _server):
    """Under SDL's dummy video driver, with no X server at all, the picture
    follows the file as it is saved: written in place and renamed over."""
    with FrameSession(args, {"curvplot.ini": DEFINITION_FILE}) as session:
        session.expect_frame("first picture", DEFINITION_FILE)
        path = os.path.join(session.workdir, "curvplot.ini")
        for label, save, text in (("written in place", write_in_place, LINE_FILE),
                                  ("renamed over", save_by_rename, CUBIC_FILE)):
            save(path, text)
            session.expect_frame(label, text)


def in_user_namespace(*settings):
    """A launcher that starts the program in a user namespace of its own
    (and a mount namespace, with "mounts"), where the inotify limits named
    (file in /proc/sys/user, value) are lowered for it alone."""
    script = "".join(f"echo {value} > /proc/sys/user/{limit} && " for limit, value in settings if limit != "mounts")
    flags = ["-U", "-r"] + (["-m"] if ("mounts", True) in settings else [])
    return ["unshare", *flags, "sh", "-c", script + 'exec "$0" "$@"']


def unwatchable_cases():
    """Each: a label, the files, the names given, the launcher, the file saved
    and what the message must name."""
    eight = [f"f{k}.ini" for k in range(1, 9)]
    deep = "/".join(f"d{k}" for k in range(1, 11)) + "/f.ini"
    deeper = "a/" * 130 + "f.ini"
    return [
        ("inotify's limit of instances reached", {name: LINE_FILE for name in eight}, eight,
         in_user_namespace(("max_inotify_instances", 3)), "f8.ini", "max_inotify_instances, 3"),
        ("inotify's limit of watches reached", {deep: LINE_FILE}, [deep],
         in_user_namespace(("max_inotify_watches", 5)), deep, "max_inotify_watches, 5"),
        ("a way of more than 128 steps", {deeper: LINE_FILE}, [deeper], (), deeper, "more than the 128 watches"),
    ]


def scenario_unwatchable(args, _server):
    """A file that no watch can follow (inotify's limits lowered in a user
    namespace, a way too long) is said once on standard error, naming the
    file and the limit, and is looked at by stat: its save redraws."""
    for label, files, names, launcher, saved, limit in unwatchable_cases():
        with FrameSession(args, files, arguments=names, launcher=launcher) as session:
            session.expect_frame(label + ": first picture")
            write_in_place(os.path.join(session.workdir, saved), CUBIC_FILE)
            session.expect_frame(label + ": saved")
            lines = session.stop().splitlines()
            about = [line for line in lines if "cannot be watched" in line]
            check(about and all(limit in line for line in about) and any(saved.split("/")[-1] in line for line in about),
                  f"{label}: standard error said {lines!r}")
            check(len(about) == (5 if len(names) == 8 else 1), f"{label}: {len(about)} messages: {about!r}")


def scenario_mounts(args, _server):
    """In a mount namespace of its own: a bind mount over the followed file
    and its removal, and a tmpfs mounted over its folder, are followed; the
    tmpfs then unmounts, since no descriptor of the file is held."""
    files = {"defs/f.ini": LINE_FILE, "other.ini": CUBIC_FILE}
    with FrameSession(args, files, arguments=["defs/f.ini"], launcher=in_user_namespace(("mounts", True))) as session:
        session.expect_frame("first picture", LINE_FILE)
        check(session.in_namespaces("mount", "--bind", "@/other.ini", "@/defs/f.ini") == 0, "the bind mount failed")
        session.expect_frame("a file bound over the name", CUBIC_FILE)
        check(session.in_namespaces("umount", "@/defs/f.ini") == 0, "the bind mount did not unmount")
        session.expect_frame("the bind mount undone", LINE_FILE)
        check(session.in_namespaces("mount", "-t", "tmpfs", "none", "@/defs") == 0, "the tmpfs mount failed")
        check(session.in_namespaces("sh", "-c", f"printf '{WAVE_FILE}' > @/defs/f.ini") == 0, "no file in the tmpfs")
        session.expect_frame("a file saved in a tmpfs over its folder", WAVE_FILE)
        check(session.in_namespaces("umount", "@/defs") == 0, "the tmpfs did not unmount: the file is held open")
        session.expect_frame("the tmpfs unmounted", LINE_FILE)


def beyond_limits(workdir):
    """A definition file beyond the snapshot's limits, 4.2 million pieces (25
    MB) of which only the last covers the view, under eight names (hard
    links, eight definition files): a redraw reads it eight times over."""
    path = os.path.join(workdir, SLOW_NAMES[0])
    with open(path, "wb") as file:
        file.write(b"9,9\nx\n" * 4_200_000 + b"-1000, 1000\nsin(x)\n")
    for name in SLOW_NAMES[1:]:
        os.link(path, os.path.join(workdir, name))


SLOW_NAMES = [f"big{k}.ini" for k in range(8)]
# The longest a break key, the close button or a lost display may take to end
# the program during a redraw, from the moment it was sent; a build with the
# sanitizers runs some times slower, its ending above all (it checks the
# memory it lets go), so it is given more.
AT_ONCE = 0.1
AT_ONCE_INSTRUMENTED = 0.3
# A machine busy with other work can hold the program back for a while at any
# time: the best of this many tries is the one measured.
TRIES = 3


def at_once(args):
    return AT_ONCE_INSTRUMENTED if args.instrumented else AT_ONCE


def seconds_to_end(process, timeout):
    """How long the process takes to end from now, to the millisecond (a
    wait with a timeout polls more coarsely than that)."""
    started = time.monotonic()
    descriptor = os.pidfd_open(process.pid)
    try:
        select.select([descriptor], [], [], timeout)
    finally:
        os.close(descriptor)
    return time.monotonic() - started


def slow_session(args, server):
    """The plotter on the slow files, its first redraw under way."""
    session = Session(args, server, "y\n", setup=beyond_limits, arguments=SLOW_NAMES)
    time.sleep(0.3)  # past the title the window opens with, which the questions' title follows
    session.wait_for_title(lambda title: title == "curvplot", "the title of the questions answered")
    time.sleep(0.1)
    check(session.title() == "curvplot", f"the first redraw is over already: the title is {session.title()!r}")
    return session


def best_time_to_end(args, what, one_try):
    """The shortest of up to TRIES times that one_try() measures, trying
    again only while none was within the bound; fails when none was."""
    times = []
    while len(times) < TRIES and (not times or min(times) >= at_once(args)):
        times.append(one_try())
    listed = ", ".join(f"{elapsed * 1000:.0f}" for elapsed in times)
    print(f"{what}: the program ended {listed} ms after it was sent (bound {at_once(args) * 1000:.0f} ms)")
    check(min(times) < at_once(args), f"{what} took {min(times):.3f} s at best to end the program ({listed} ms)")


def break_during_redraw(args, server, how):
    with slow_session(args, server) as session:
        BREAKS[how](session)
        elapsed = seconds_to_end(session.process, 2.0)
        killed_by_sigint(session, how + " during a redraw")
        return elapsed


def server_lost_during_redraw(args):
    own_server = XServer()
    try:
        with slow_session(args, own_server) as session:
            own_server.process.kill()
            own_server.process.wait()
            elapsed = seconds_to_end(session.process, 3.0)
            expect_lost_server(session, own_server, "during a redraw")
            return elapsed
    finally:
        if own_server.process.poll() is None:
            own_server.close()


def scenario_slow_redraw(args, server):
    """During a redraw of eight files beyond the snapshot's limits: Ctrl-C,
    the close button and a lost X server end the program at once; keys typed
    meanwhile abandon the redraw, and one redraw shows the View they leave."""
    for how in ("Ctrl-C in the window", "the close button"):
        best_time_to_end(args, how + " during a redraw", lambda how=how: break_during_redraw(args, server, how))
    best_time_to_end(args, "the X server killed during a redraw", lambda: server_lost_during_redraw(args))
    keys = ("period", "period", "a", "g", "w", "t")
    with slow_session(args, server) as session:
        session.type_keys(*keys)
        started = time.monotonic()
        session.wait_for_title(shows_view, "the read-out of a finished redraw")
        elapsed = time.monotonic() - started
        started = time.monotonic()
        session.expect_picture("the keys typed during a redraw", names=SLOW_NAMES)
        one_redraw = time.monotonic() - started
        print(f"{len(keys)} keys typed during the first redraw: the next finished redraw, showing the View they "
              f"leave, came {elapsed:.2f} s after them; curvplot-render draws it in {one_redraw:.2f} s")
        check(elapsed < 2 * one_redraw, f"the keys typed during a redraw took {elapsed:.2f} s to show, "
              f"more than two redraws ({one_redraw:.2f} s each, as curvplot-render draws them)")
        # The mouse counts once there is a picture: during the redraw of a key,
        # five wheel notches, a drag and another key.
        session.events = ["key 103", *["wheel-in 320 240"] * 5, "drag 100 100 250 180", "key 97"]
        expected = session.render(names=SLOW_NAMES)
        session.xdotool("key", "g")
        time.sleep(0.3)
        notches = [word for _ in range(5) for word in ("click", "4")]
        drag = [("mousemove", 100, 100), ("mousedown", 1), *moves(100, 100, 250, 180, 6), ("mouseup", 1)]
        session.mouse([("mousemove", 320, 240), *[tuple(notches[k:k + 2]) for k in range(0, 10, 2)], *drag], [])
        session.xdotool("key", "a")
        started = time.monotonic()
        session.expect_picture("the wheel, a drag and keys during a redraw", picture=expected)
        elapsed = time.monotonic() - started
        print(f"a key, 5 wheel notches, a drag and a key during a redraw: their picture came {elapsed:.2f} s "
              "after them")
        check(elapsed < 2 * one_redraw, f"the mouse and keys during a redraw took {elapsed:.2f} s to show")
        session.end_with_escape()


def scenario_dialogue_window(args, server):
    """While the questions wait on a pipe that stays open, Ctrl-C in the window
    and the close button end the program as in the key loop; other keys wait
    for the key loop."""
    end_at_once(args, server, [("Ctrl-C in the window", "the dialogue"), ("the close button", "the dialogue")])
    with Session(args, server, None) as session:
        session.wait_for_title(shows_dialogue, "the dialogue's hint")
        session.type_keys("g", "period")
        session.process.stdin.write(b"y\n")
        session.process.stdin.flush()
        session.expect_picture("keys typed during the questions")
        session.end_with_escape()


HELP_START = "Usage: curvplot [--ask] [--size WxH] [FILE...]\n       curvplot --help | --version\n"


def scenario_command_line(args, _server):
    """--help and --version on standard output, a failed write of them, and an
    unknown option."""
    def run(arguments, stdout=subprocess.PIPE):
        return subprocess.run([args.program, *arguments], env=program_environment(None), stdout=stdout,
                              stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=5, text=True)
    result = run(["--help"])
    check(result.returncode == 0 and result.stdout.startswith(HELP_START) and result.stderr == "",
          f"--help: status {result.returncode}, output {result.stdout!r}, {result.stderr!r}")
    result = run(["--version"])
    check(result.returncode == 0 and re.match(r"curvplot [0-9]+\.[0-9]+\.[0-9]+\nCopyright \(C\) [0-9]+ the curvplot authors", result.stdout),
          f"--version: status {result.returncode}, output {result.stdout!r}")
    for option in ("--help", "--version"):
        with open("/dev/full", "w") as full:
            result = run([option], stdout=full)
        check(result.returncode == 2 and "cannot write" in result.stderr,
              f"{option} >/dev/full: status {result.returncode}, {result.stderr!r}")
        result = subprocess.run([args.program, option], env=program_environment(None), stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, timeout=5, text=True, preexec_fn=lambda: os.close(1))
        check(result.returncode == 2 and "cannot write standard output: Bad file descriptor" in result.stderr,
              f"{option} >&-: status {result.returncode}, {result.stderr!r}")
    nine = [f"{k}.ini" for k in range(1, 10)]
    for arguments, problem in ((["--frobnicate"], "unknown option '--frobnicate'"),
                               (nine, "more than 8 FILEs: '9.ini'"),
                               (nine[:8] + ["1.ini", "", "2.ini"], "the FILE name is empty")):
        result = run(arguments)
        check(result.returncode == 2 and result.stdout == "" and
              result.stderr == f"curvplot: {problem}\nTry 'curvplot --help' for more information.\n",
              f"{arguments}: status {result.returncode}, {result.stdout!r}, {result.stderr!r}")



# ---- The mouse -----------------------------------------------------------------

def rounded(value, bits):
    """The rational value rounded to the nearest number of `bits` significant
    bits, ties to even: the rounding of an extended (64) or a double (53)."""
    if value == 0:
        return Fraction(0)
    sign, magnitude = (-1 if value < 0 else 1), abs(value)
    exponent = magnitude.numerator.bit_length() - magnitude.denominator.bit_length()
    if Fraction(2) ** exponent > magnitude:
        exponent -= 1
    unit = Fraction(2) ** (exponent - bits + 1)
    whole, rest = divmod(magnitude / unit, 1)
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return sign * whole * unit


def ext(value):
    """An operation's result in the extended type: 64 significant bits."""
    return rounded(Fraction(value), 64)


def dbl(value):
    """A result stored as a double."""
    return float(rounded(Fraction(value), 53))


class ExactView:
    """The View's bounds and scales as the plotter computes them, by the
    formulas of the mouse's commands, in exact arithmetic rounded as the
    plotter rounds."""

    def __init__(self, m_x, big_x, m_y, big_y, width=SCREEN_COLUMNS, height=SCREEN_ROWS):
        self.m_x, self.big_x, self.m_y, self.big_y = m_x, big_x, m_y, big_y
        self.width, self.height = width, height
        self.xscale = dbl(ext(ext(Fraction(big_x) - Fraction(m_x)) / (width - 1)))
        self.yscale = dbl(ext((height - 1) / ext(Fraction(big_y) - Fraction(m_y))))

    def bounds(self):
        return (self.m_x, self.big_x, self.m_y, self.big_y)

    def px(self, column):
        return dbl(ext(ext(column * Fraction(self.xscale)) + Fraction(self.m_x)))

    def py(self, row):
        return dbl(ext(Fraction(self.big_y) - ext(row / Fraction(self.yscale))))

    def wheel(self, column, row, zoom_in):
        def bound(fixed, b):
            distance = ext(Fraction(fixed) - Fraction(b))
            return dbl(ext(Fraction(fixed) - ext(distance / 2 if zoom_in else distance * 2)))
        px, py = self.px(column), self.py(row)
        return ExactView(bound(px, self.m_x), bound(px, self.big_x), bound(py, self.m_y), bound(py, self.big_y),
                         self.width, self.height)

    def drag(self, c0, r0, c1, r1):
        dx = Fraction(dbl(ext((c1 - c0) * Fraction(self.xscale))))
        dy = Fraction(dbl(ext((r1 - r0) / Fraction(self.yscale))))
        moved = ExactView(dbl(ext(Fraction(self.m_x) - dx)), dbl(ext(Fraction(self.big_x) - dx)),
                          dbl(ext(Fraction(self.m_y) + dy)), dbl(ext(Fraction(self.big_y) + dy)), self.width, self.height)
        moved.xscale, moved.yscale = self.xscale, self.yscale
        return moved

    def box(self, c0, r0, c1, r1):
        return ExactView(self.px(min(c0, c1)), self.px(max(c0, c1)), self.py(max(r0, r1)), self.py(min(r0, r1)),
                         self.width, self.height)

    def resized(self, width, height):
        """The View after the picture becomes width x height: the centre and
        the units per pixel kept."""
        cx = ext(Fraction(self.m_x) + ext(ext(Fraction(self.big_x) - Fraction(self.m_x)) / 2))
        cy = ext(Fraction(self.m_y) + ext(ext(Fraction(self.big_y) - Fraction(self.m_y)) / 2))
        half_width = ext(ext((width - 1) * Fraction(self.xscale)) / 2)
        half_height = ext(ext((height - 1) / Fraction(self.yscale)) / 2)
        return ExactView(dbl(ext(cx - half_width)), dbl(ext(cx + half_width)), dbl(ext(cy - half_height)),
                         dbl(ext(cy + half_height)), width, height)


VIEW_TITLE = re.compile(r"x " + NUMBER + " … " + NUMBER + ", y " + NUMBER + " … " + NUMBER)


def title_bounds(title):
    """mX, MX, mY, MY as the title shows them (exactly: the shortest text of each)."""
    found = VIEW_TITLE.search(title)
    return found and tuple(float(value.replace("−", "-")) for value in found.groups())


def expect_view(session, exact, what):
    """The title shows the bounds computed here by the formulas."""
    want = exact.bounds()
    session.wait_for_title(lambda t: title_bounds(t) == want, f"the View {want} after {what}")


def with_box(picture, left, top, right, bottom):
    """The picture with a box outlined in white over it."""
    indices = bytearray(picture.indices)
    for x in range(left, right + 1):
        indices[top * picture.width + x] = indices[bottom * picture.width + x] = 15
    for y in range(top, bottom + 1):
        indices[y * picture.width + left] = indices[y * picture.width + right] = 15
    return Picture(picture.width, picture.height, bytes(indices), picture.palette)


def moves(c0, r0, c1, r1, count):
    """count pointer moves from near (c0, r0) to (c1, r1)."""
    return [("mousemove", c0 + (c1 - c0) * k // count, r0 + (r1 - r0) * k // count) for k in range(1, count + 1)]


def scenario_mouse(args, server):
    """The wheel at chosen pixels, left drags and right boxes, each picture
    compared with curvplot-render's for the same events and the View read from
    the title compared with the formulas computed here; a drag out and back
    gives the picture before it, a box too small changes nothing, and the box's
    outline goes after its release and after Esc."""
    with Session(args, server, "y\n", files={"curvplot.ini": DEFINITION_FILE}) as session:
        session.type_keys("g")
        session.expect_picture("grid on")
        exact = ExactView(-10, 10, -7.5, 7.5)
        expect_view(session, exact, "the start")
        for column, row, button, event in ((320, 240, 4, "wheel-in"), (17, 400, 4, "wheel-in"),
                                           (600, 33, 5, "wheel-out")):
            session.mouse([("mousemove", column, row), ("click", button)], [f"{event} {column} {row}"])
            session.expect_picture(f"{event} at {column}, {row}")
            exact = exact.wheel(column, row, event == "wheel-in")
            expect_view(session, exact, f"{event} at {column}, {row}")

        session.mouse([("mousemove", 100, 100), ("mousedown", 1), *moves(100, 100, 250, 180, 6), ("mouseup", 1)],
                      ["drag 100 100 250 180"])
        dragged = session.expect_picture("left drag")
        exact = exact.drag(100, 100, 250, 180)
        expect_view(session, exact, "a left drag")
        session.mouse([("mousemove", 400, 300), ("mousedown", 1), *moves(400, 300, 30, 20, 5),
                       *moves(30, 20, 400, 300, 5), ("mouseup", 1)], ["drag 400 300 400 300"])
        back = session.expect_picture("a drag out and back")
        check(back.pixels == dragged.pixels, "a drag out and back changed the picture")
        expect_view(session, exact, "a drag out and back")

        before_box = session.render()
        session.mouse([("mousemove", 50, 60), ("mousedown", 3), *moves(50, 60, 300, 200, 4)], [])
        session.expect_picture("a box held", picture=with_box(before_box, 50, 60, 300, 200))
        session.mouse([("mouseup", 3)], ["box 50 60 300 200"])
        session.expect_picture("the box zoomed into")
        exact = exact.box(50, 60, 300, 200)
        expect_view(session, exact, "a box")

        before_box = session.render()
        session.mouse([("mousemove", 500, 400), ("mousedown", 3), *moves(500, 400, 200, 100, 3)], [])
        session.expect_picture("a second box held", picture=with_box(before_box, 200, 100, 500, 400))
        session.xdotool("key", "Escape")
        session.expect_picture("the box let go by Esc")
        session.mouse([("mouseup", 3)], [])
        session.mouse([("mousemove", 10, 10), ("mousedown", 3), ("mousemove", 12, 200), ("mouseup", 3)],
                      ["box 10 10 12 200"])
        session.type_keys("g")  # a redraw to wait for: the picture then shows the box changed nothing
        session.expect_picture("a box too narrow and the grid off")
        check(session.process.poll() is None, "curvplot ended after Esc let go of a box")
        expect_view(session, exact, "a box let go and a box too narrow")
        session.end_with_escape()


def scenario_sized_window(args, server):
    """curvplot --size opens a window of that many pixels; resizing it gives
    the picture the window's size, with the View of the resize formula worked
    out here (the centre and the units per pixel kept), and the picture is
    curvplot-render's for the same keys and resize events."""
    with Session(args, server, "y\n", files={"curvplot.ini": DEFINITION_FILE},
                 arguments=("--size", "800x500")) as session:
        session.xdotool("windowmove", session.window, "0", "0")  # xwd captures only what is on the screen
        capture = session.expect_picture("first picture at 800x500")
        check((capture.width, capture.height) == (800, 500), f"the window opened at {capture.width}x{capture.height}")
        exact = ExactView(-10, 10, -6.25, 6.25, 800, 500)
        expect_view(session, exact, "the start at 800x500")
        session.wait_for_title(lambda t: "800×500" in t, "one naming the size 800×500")
        session.type_keys("g", "n", "period")
        session.expect_picture("grid, numbers and a zoom")
        exact = ExactView(-5, 5, -3.125, 3.125, 800, 500)
        for width, height in ((1001, 701), (700, 333)):
            session.resize(width, height)
            exact = exact.resized(width, height)
            expect_view(session, exact, f"resizing to {width}x{height}")
            capture = session.expect_picture(f"resized to {width}x{height}")
            check((capture.width, capture.height) == (width, height),
                  f"window is {capture.width}x{capture.height} after resizing to {width}x{height}")
        # The mouse on the resized picture: its pixels are the window's.
        session.mouse([("mousemove", 650, 300), ("click", 4)], ["wheel-in 650 300"])
        exact = exact.wheel(650, 300, True)
        expect_view(session, exact, "a wheel notch at (650, 300)")
        session.expect_picture("a wheel notch near the right edge")
        session.mouse([("mousemove", 600, 100), ("mousedown", 1), *moves(600, 100, 500, 200, 4), ("mouseup", 1)],
                      ["drag 600 100 500 200"])
        exact = exact.drag(600, 100, 500, 200)
        expect_view(session, exact, "a drag")
        session.type_keys("a")
        session.expect_picture("a drag and a pan after the resizes")
        session.end_with_escape()


def scenario_mouse_refused(args, server):
    """At the widest View a wheel notch out is refused: the picture and the
    View stay, and a notch in then works as usual."""
    answers = "n\n1.7e308, 1.7e308, -1.7e308, -1.7e308\n1, 1e307, 1e307\n"
    with Session(args, server, answers) as session:
        first = session.expect_picture("the widest View")
        exact = ExactView(-1.7e308, 1.7e308, -1.7e308, 1.7e308)
        expect_view(session, exact, "the start")
        session.mouse([("mousemove", 320, 240), ("click", 5)], ["wheel-out 320 240"])
        session.type_keys("g")
        session.type_keys("g")
        after = session.expect_picture("a refused notch out")
        check(after.pixels == first.pixels, "a refused zoom changed the picture")
        expect_view(session, exact, "a refused notch out")
        session.mouse([("mousemove", 100, 100), ("click", 4)], ["wheel-in 100 100"])
        session.expect_picture("a notch in")
        expect_view(session, exact.wheel(100, 100, True), "a notch in")
        session.end_with_escape()


def scenario_mouse_in_dialogue(args, server):
    """While the questions wait, the wheel, a drag and a box in the window do
    nothing, then or later: the first picture is the answers' alone. The
    answer is typed in the window, after the mouse, so that the window's
    events reach the program in the order they were made."""
    with Session(args, server, "y\n", stdin="devnull", arguments=["--ask"]) as session:
        session.wait_for_title(shows_dialogue, "the dialogue's hint")
        session.mouse([("mousemove", 320, 240), ("click", 4), ("click", 4), ("mousedown", 1),
                       *moves(320, 240, 100, 50, 4), ("mouseup", 1), ("mousedown", 3), *moves(100, 50, 400, 300, 3),
                       ("mouseup", 3)], [])
        type_in_window(session, "y", "[Return]")
        session.expect_picture("the first picture after the mouse during the questions")
        session.type_keys("g")
        session.expect_picture("and a key after it")
        session.end_with_escape()


def scenario_mouse_scaled(args, server):
    """In a window enlarged twice the pointer's pixel is the picture's under
    it: the wheel, a drag and a box outlined at that scale; the wheel over the
    black border around the picture does nothing."""
    with Session(args, server, "y\n") as session:
        session.expect_picture("first picture")
        session.xdotool("windowmove", session.window, "0", "0")  # xwd captures only what is on the screen
        session.xdotool("windowsize", session.window, "1300", "980")  # scale 2, the picture at (10, 10)
        session.type_keys("g")
        session.expect_picture("enlarged")

        def at(column, row):
            return ("mousemove", 10 + 2 * column + 1, 10 + 2 * row)
        session.mouse([("mousemove", 3, 500), ("click", 4), at(100, 50), ("click", 4)], ["wheel-in 100 50"])
        session.expect_picture("a notch on the border and one at 100, 50")
        session.mouse([at(300, 200), ("mousedown", 1), at(310, 180), at(350, 170), ("mouseup", 1)],
                      ["drag 300 200 350 170"])
        session.expect_picture("a drag")
        before_box = session.render()
        session.mouse([at(600, 20), ("mousedown", 3), at(500, 300), at(400, 450)], [])
        session.expect_picture("a box held", picture=with_box(before_box, 400, 20, 600, 450))
        session.mouse([("mouseup", 3)], ["box 600 20 400 450"])
        session.expect_picture("the box zoomed into")
        session.end_with_escape()


def scenario_no_display(args, _server):
    """Without an X11 or Wayland display: one line on standard error, status 1,
    at once (with and without a runtime directory where Wayland would look)."""
    runtime_dir = tempfile.mkdtemp(prefix="curvplot-e2e-runtime-")
    try:
        for extra in ({}, {"XDG_RUNTIME_DIR": runtime_dir}):
            env = program_environment(None)
            env.pop("XDG_RUNTIME_DIR", None)
            env.update(extra)
            started = time.monotonic()
            try:
                result = subprocess.run([args.program], env=env, input=b"y\n", capture_output=True,
                                        timeout=1.0, cwd=runtime_dir)
            except subprocess.TimeoutExpired:
                raise Failure(f"without a display ({extra}) curvplot was still running after 1 s") from None
            elapsed = time.monotonic() - started
            lines = result.stderr.decode(errors="replace").splitlines()
            prefix = "curvplot: cannot open the graphics display: "
            check(result.returncode == 1,
                  f"without a display ({extra}) curvplot ended with {result.returncode}, not 1")
            check(len(lines) == 1 and lines[0].startswith(prefix) and len(lines[0]) > len(prefix),
                  f"without a display ({extra}) standard error was {lines!r}")
            check(elapsed < 1.0, f"without a display ({extra}) it took {elapsed:.2f} s")
            check("DISPLAY is not set" in lines[0], f"without a display ({extra}) the message was {lines[0]!r}")
        # A display named that no X server answers on: the message names it.
        env = program_environment(free_display())
        env.pop("XDG_RUNTIME_DIR", None)
        try:
            result = subprocess.run([args.program], env=env, input=b"y\n", capture_output=True, timeout=2.0,
                                    cwd=runtime_dir)
        except subprocess.TimeoutExpired:
            raise Failure(f"with DISPLAY={env['DISPLAY']} curvplot was still running after 2 s") from None
        message = result.stderr.decode(errors="replace")
        check(result.returncode == 1 and message.startswith("curvplot: cannot open the graphics display: ")
              and f"display {env['DISPLAY']}" in message and len(message.splitlines()) == 1,
              f"with DISPLAY={env['DISPLAY']}: status {result.returncode}, message {message!r}")
    finally:
        shutil.rmtree(runtime_dir, ignore_errors=True)


def scenario_hostile_input(args, server):
    """Endless standard input without line feeds and a definition file that is
    a device: the questions' reads fail, the defaults apply, the parabola is
    drawn, keys work, and the program waits without using the processor."""
    with open("/dev/zero", "rb") as zero, \
            Session(args, server, "y\n", stdin=zero,
                    setup=lambda d: os.symlink("/dev/zero", os.path.join(d, "curvplot.ini"))) as session:
        session.expect_picture("first picture")
        session.type_keys("g")
        session.expect_picture("grid")
        before = cpu_ticks(session.process.pid)
        time.sleep(1.0)
        used = cpu_ticks(session.process.pid) - before
        check(used <= 5, f"the waiting program used {used} clock ticks in a second")
        session.end_with_escape()


# ---- The questions asked in the window ---------------------------------------

def console_screen(args, text):
    """The raster a text console leaves after printing text, drawn from the
    console font file, apart from the program's own font table."""
    check(args.font is not None, "the console font file is not given (--font)")
    if not hasattr(args, "loaded_font"):
        args.loaded_font = load_font(args.font)
    return Picture(SCREEN_COLUMNS, SCREEN_ROWS, draw_console(args.loaded_font, text), None)


def prompts_and_answers(lines):
    """What the console shows once the given answer lines are in: each prompt
    followed by its answer, and the next prompt waiting."""
    prompts = PROMPTS
    return "".join(prompt + line + "\n" for prompt, line in zip(prompts, lines)) + prompts[len(lines)]


def type_in_window(session, *steps):
    """Types into the window: text as characters (xdotool type), names in
    brackets as keys, e.g. "[BackSpace]"."""
    for step in steps:
        if step.startswith("["):
            session.xdotool("key", "--delay", "5", *step[1:-1].split())
        else:
            session.xdotool("type", "--delay", "5", step)


def answer_in_window(args, session):
    """The three answers typed in the window, the second corrected with
    Backspace, checking the screen at each question: the first prompt alone,
    then the echo of the line being typed and corrected."""
    session.wait_for_title(shows_dialogue, "the dialogue's hint")
    session.expect_picture("the first question", picture=console_screen(args, prompts_and_answers([])))
    type_in_window(session, "n", "[Return]", "5, 5, -5, -7", "[BackSpace]")
    session.expect_picture("a line typed and corrected",
                           picture=console_screen(args, prompts_and_answers(["n"]) + "5, 5, -5, -"))
    type_in_window(session, "5", "[Return]", "1, 0.5, 0.5")


def scenario_ask_window(args, server):
    """--ask with standard input /dev/null: the answers typed in the window give
    the first picture the same answers give on a pipe."""
    with Session(args, server, ANSWERS, stdin="devnull", arguments=["--ask"]) as session:
        answer_in_window(args, session)
        type_in_window(session, "[Return]")
        session.expect_picture("first picture after the answers typed in the window")
        session.type_keys("b", "comma")
        session.expect_picture("b and zoom out")
        session.end_with_escape()


def scenario_ask_terminal(args, server):
    """Standard input a terminal: the answers typed in the window, keys typed
    after the last Enter going to the key loop; and a line typed at the
    terminal answering among lines typed in the window."""
    master, slave = pty.openpty()
    try:
        with Session(args, server, ANSWERS, stdin=slave) as session:
            answer_in_window(args, session)
            session.codes += KEY_CODES["b"] + KEY_CODES["comma"]
            type_in_window(session, "[Return b comma]")
            session.expect_picture("keys after the last answer")
            session.end_with_escape()
        with Session(args, server, ANSWERS, stdin=slave) as session:
            session.wait_for_title(shows_dialogue, "the dialogue's hint")
            type_in_window(session, "n", "[Return]")
            session.expect_picture("the window's answer", picture=console_screen(args, prompts_and_answers(["n"])))
            os.write(master, b"5, 5, -5, -5\n")
            session.expect_picture("the terminal's answer",
                                   picture=console_screen(args, prompts_and_answers(["n", "5, 5, -5, -5"])))
            type_in_window(session, "1, 0.5, 0.5", "[Return]")
            session.expect_picture("first picture after answers from both")
            session.end_with_escape()
    finally:
        os.close(slave)
        os.close(master)


# ---- A lost X server, failed reads, a closed pipe, a background job ----------

def free_display():
    """A display name no X server answers on."""
    for number in range(73, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise Failure("no free display number")


def expect_lost_server(session, server, how):
    """Kills the X server; the program must end at once with the no-display
    status and a message naming the display."""
    started = time.monotonic()
    server.process.kill()
    server.process.wait()
    status = session.wait_end(3.0)
    elapsed = time.monotonic() - started
    message = session.process.stderr.read().decode(errors="replace")
    check(status == 1, f"with the X server killed {how} curvplot ended with {status}, not 1: {message!r}")
    check(f"lost the connection to the graphics display {server.display}" in message,
          f"with the X server killed {how} the message was {message!r}")
    check(elapsed < 2.0, f"with the X server killed {how} curvplot took {elapsed:.2f} s to end")


def scenario_lost_server(args, _server):
    """The X server killed while the questions wait (on a pipe, in the window,
    on a terminal) and while the key loop waits (idle, and with keys being
    typed): the program ends at once with status 1 and a message naming the
    display, and uses no processor meanwhile."""
    master, slave = pty.openpty()
    cases = (
        ("while the questions wait on a pipe", dict(answers=None), shows_dialogue, ()),
        ("while the questions wait in the window", dict(answers=None, stdin="devnull", arguments=["--ask"]),
         shows_dialogue, ()),
        ("while the questions wait on a terminal", dict(answers=None, stdin=slave), shows_dialogue, ()),
        ("while the key loop waits", dict(answers="y\n"), shows_view, ()),
        ("while the key loop waits after keys", dict(answers="y\n"), shows_view, ("g", "period", "comma")),
        ("while the key loop waits for a followed file", dict(answers="y\n", files={"curvplot.ini": LINE_FILE}),
         shows_view, ()),
    )
    try:
        for how, options, accept, keys in cases:
            server = XServer()
            try:
                with Session(args, server, **options) as session:
                    session.wait_for_title(accept, "the title of " + how)
                    session.type_keys(*keys)
                    expect_lost_server(session, server, how)
            finally:
                if server.process.poll() is None:
                    server.close()
    finally:
        os.close(slave)
        os.close(master)


BOUNDS_PROMPT_ANSWERS = "n\n5, 5, -5, -5\n"
# Failed reads at each question: the line of a failed read is discarded, and
# the next question waits for a line of its own. Each case: the lines typed,
# whether the grid question is then still waiting for its line, the lines
# the grid question gets then (when it waits), and answers without a failed
# read that give the same first picture.
FAILED_READS = [
    ("bounds: first character bad", ["n", "abc"], True, ["1, 0.5, 0.5"], "y\n"),
    ("bounds: first character bad after a line end", ["n", "5, 5, -5,", "abc"], True, ["1, 0.5, 0.5"],
     "n\n5, 5, -5, 0\n1, 0.5, 0.5\n"),
    ("bounds: the issue's brackets", ["n", "(5, 5, -5, -5)"], True, ["1, 2, 2"], "y\n"),
    ("bounds: bad after a number", ["n", "5, 5, -5, x"], True, ["1, 0.5, 0.5"], "n\n5, 5, -5, 0\n1, 0.5, 0.5\n"),
    ("bounds: end of line after a number", ["n", "5, 5, -5"], True, ["1, 0.5, 0.5"],
     "n\n5, 5, -5, 0\n1, 0.5, 0.5\n"),
    ("grid: first character bad", ["n", "5, 5, -5, -5", "abc"], False, [], "n\n5, 5, -5, -5\n0, 1, 1\n"),
    ("grid: bad after a number", ["n", "5, 5, -5, -5", "1, 0.5, x"], False, [], "n\n5, 5, -5, -5\n1, 0.5, 1\n"),
    ("grid: end of line after a number", ["n", "5, 5, -5, -5", "1, 0.5"], False, [],
     "n\n5, 5, -5, -5\n1, 0.5, 1\n"),
]


def failed_read_steps(args, session, label, lines, waits, grid_lines, equivalent, send):
    """Sends the lines, checks the grid question waits (or the picture comes
    at once), sends the grid lines, and compares the first picture and the
    key loop's next with what the equivalent answers give."""
    for line in lines:
        send(line)
    session.answers = equivalent
    if waits:
        screen = console_screen(args, screen_of_lines(lines))
        session.expect_picture(label + ": the grid question waits", picture=screen)
        time.sleep(0.3)  # time enough for a wrong end of the questions to show
        check(session.title() == DIALOGUE_TITLE, f"{label}: the questions ended before the grid answer")
        session.expect_picture(label + ": the grid question still waits", picture=screen)
        for line in grid_lines:
            send(line)
    session.expect_picture(label + ": the first picture")
    session.type_keys("b", "comma")
    session.expect_picture(label + ": b and zoom out")
    session.end_with_escape()


def screen_of_lines(lines):
    """The console text when the lines are read: each prompt once, a line that
    continues an answer after its line end shown under the line before."""
    prompts = PROMPTS
    if len(lines) == 3 and lines[1].endswith(","):  # one answer over two lines, then the grid question
        return prompts[0] + lines[0] + "\n" + prompts[1] + lines[1] + "\n" + lines[2] + "\n" + prompts[2]
    return prompts_and_answers(lines)


def failed_reads_scenario(source):
    """Every failed read at both questions with the answers from one source: a
    pipe, the window or a terminal. The failed line is discarded, the next
    question waits for its own line, and the key loop gets only the keys
    typed after the last answer."""
    def run(args, server):
        for label, lines, waits, grid_lines, equivalent in FAILED_READS:
            label = f"{source}, {label}"
            if source == "pipe":
                with Session(args, server, None) as session:  # the pipe stays open
                    def send(line):
                        session.process.stdin.write(line.encode() + b"\n")
                        session.process.stdin.flush()
                    failed_read_steps(args, session, label, lines, waits, grid_lines, equivalent, send)
            elif source == "window":
                with Session(args, server, None, stdin="devnull", arguments=["--ask"]) as session:
                    session.wait_for_title(shows_dialogue, "the dialogue's hint")
                    failed_read_steps(args, session, label, lines, waits, grid_lines, equivalent,
                                      lambda line: type_in_window(session, line, "[Return]"))
            else:
                master, slave = pty.openpty()
                try:
                    with Session(args, server, None, stdin=slave) as session:
                        session.wait_for_title(shows_dialogue, "the dialogue's hint")
                        failed_read_steps(args, session, label, lines, waits, grid_lines, equivalent,
                                          lambda line: os.write(master, line.encode() + b"\n"))
                finally:
                    os.close(slave)
                    os.close(master)
    return run


def scenario_closed_pipe(args, server):
    """Standard output a pipe nobody reads (curvplot --ask </dev/null | true):
    the prompts fail, the program lives on, and the answers typed in the
    window give the first picture; so with the answers on standard input."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        with Session(args, server, ANSWERS, stdin="devnull", arguments=["--ask"], stdout=write_end) as session:
            answer_in_window(args, session)
            type_in_window(session, "[Return]")
            session.expect_picture("the answers typed in the window, standard output a closed pipe")
            session.end_with_escape()
        with Session(args, server, ANSWERS, stdout=write_end) as session:
            session.expect_picture("the answers on standard input, standard output a closed pipe")
            session.type_keys("g")
            session.expect_picture("a key, standard output a closed pipe")
            session.end_with_escape()
    finally:
        os.close(write_end)


class Launcher:
    """Starts the program as a job in the background of a job-control shell
    whose controlling terminal is standard input (a pty); the job's pid goes
    to the pid file. (The terminal's modes are set before: the shell puts
    back the modes it started with after each foreground job, stty's too.)"""

    @staticmethod
    def command(command, pid_file):
        script = f'set -m; "$@" & echo $! > {shlex_quote(pid_file)}; wait $!'
        return ["bash", "-c", script, "bash", *command]

    @staticmethod
    def prepare():
        default_sigint()
        os.setsid()
        import fcntl
        import termios
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def shlex_quote(text):
    import shlex
    return shlex.quote(text)


def process_state(pid):
    try:
        with open(f"/proc/{pid}/stat") as file:
            return file.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return "gone"


def scenario_background_job(args, server):
    """A job in the background of a terminal with stty tostop (and without):
    its window appears, the questions are answered there and give the first
    picture, and the job is never stopped; without tostop the prompts still
    go to the terminal."""
    for tostop in (True, False):
        master, slave = pty.openpty()
        try:
            import termios
            modes = termios.tcgetattr(slave)
            modes[3] = modes[3] | termios.TOSTOP if tostop else modes[3] & ~termios.TOSTOP
            termios.tcsetattr(slave, termios.TCSANOW, modes)
            with Session(args, server, ANSWERS, stdin=slave, stdout=slave, launcher=Launcher()) as session:
                what = "with tostop" if tostop else "without tostop"
                answer_in_window(args, session)
                type_in_window(session, "[Return]")
                session.expect_picture(f"the answers typed in the window of a background job {what}")
                state = process_state(session.program_pid)
                check(state not in ("T", "t"), f"the background job {what} is stopped")
                os.set_blocking(master, False)
                try:
                    shown = os.read(master, 65536).decode(errors="replace")
                except BlockingIOError:
                    shown = ""
                prompt = "Do you want to use the default values?"
                if tostop:
                    check(prompt not in shown, f"the background job {what} wrote to its terminal: {shown!r}")
                else:
                    check(prompt in shown, f"the background job {what} wrote no prompt to its terminal: {shown!r}")
                session.end_with_escape()
        finally:
            os.close(slave)
            os.close(master)


def scenario_line_ends(args, server):
    """Return, the keypad's Enter and Linefeed (xdotool type with a line feed
    sends it) each end a line in the window."""
    for label, steps in (("Linefeed", ["y", "[Linefeed]"]), ("xdotool type with a line feed", ["y\n"]),
                         ("keypad Enter", ["y", "[KP_Enter]"]), ("Return", ["y", "[Return]"])):
        with Session(args, server, "y\n", stdin="devnull", arguments=["--ask"]) as session:
            session.wait_for_title(shows_dialogue, "the dialogue's hint")
            type_in_window(session, *steps)
            session.expect_picture(f"the first answer ended by {label}")
            session.end_with_escape()
    with Session(args, server, ANSWERS, stdin="devnull", arguments=["--ask"]) as session:
        session.wait_for_title(shows_dialogue, "the dialogue's hint")
        type_in_window(session, "n\n5, 5, -5, -5\n1, 0.5, 0.5\n")
        session.expect_picture("three answers typed with line feeds")
        session.end_with_escape()


class Unprivileged:
    """Starts the program without root's power to write in any folder (as root,
    through setpriv; another user has none anyway); its pid goes to the pid file."""

    @staticmethod
    def command(command, pid_file):
        drop = ["setpriv", "--bounding-set", "-dac_override,-fowner", "--"] if os.geteuid() == 0 else []
        return ["bash", "-c", f'echo $$ > {shlex_quote(pid_file)}; exec "$@"', "bash", *drop, *command]

    @staticmethod
    def prepare():
        default_sigint()


def saved_stems(workdir):
    return sorted(name[:-4] for name in os.listdir(workdir) if name.startswith("curvplot-") and name.endswith(".svg"))


def scenario_save_view(args, server):
    """Key s keeps the picture as shown: a PNG and an SVG, byte for byte what
    curvplot-render writes for the same keys, named by the time and never
    replacing a file (the names of these seconds are taken already, so -2 is
    added); the title says what was written. In a folder that cannot be
    written the title says so, and the program goes on."""
    example = {"curvplot.ini": "-3.14159, 0\nsin(x)\n0,\nx^2\n"}

    def occupy_the_first_names(workdir):
        now = int(time.time())
        for second in range(now - 1, now + 2 * int(SETTLE_TIMEOUT) + 10):
            stem = time.strftime("curvplot-%Y%m%d-%H%M%S", time.localtime(second))
            with open(os.path.join(workdir, stem + ".png"), "w") as file:
                file.write("taken")

    with Session(args, server, "y\n", files=example, setup=occupy_the_first_names) as session:
        taken = {name for name in os.listdir(session.workdir) if name.endswith(".png")}
        session.type_keys("g", "n")
        session.expect_picture("the grid and the numbers")
        for turn in (1, 2):
            session.type_keys("s")
            title = session.wait_for_title(lambda t, n=turn: len(saved_stems(session.workdir)) == n and "saved" in t,
                                           f"the save number {turn}")
        stems = saved_stems(session.workdir)
        check(len(stems) == 2 and all(re.fullmatch(r"curvplot-[0-9]{8}-[0-9]{6}-[23]", stem) for stem in stems),
              f"the saves are named {stems}")
        check(f"saved {stems[-1]}.png and .svg" in title, f"the title {title!r} does not name {stems[-1]}")
        for name in taken:
            with open(os.path.join(session.workdir, name)) as file:
                check(file.read() == "taken", f"{name} was replaced")
        for extension in ("png", "svg"):
            out = os.path.join(session.workdir, "expected." + extension)
            result = subprocess.run([args.render, "--keys", "gn", "-o", out], cwd=session.workdir,
                                    capture_output=True, text=True, env=program_environment(None))
            check(result.returncode == 0, f"curvplot-render failed: {result.stderr}")
            for stem in stems:
                with open(out, "rb") as want, open(os.path.join(session.workdir, f"{stem}.{extension}"), "rb") as got:
                    check(want.read() == got.read(), f"{stem}.{extension} is not curvplot-render's picture")
        leftovers = [name for name in os.listdir(session.workdir) if ".png." in name or ".svg." in name]
        check(not leftovers, f"temporary files left: {leftovers}")
        session.end_with_escape()

    with Session(args, server, "y\n", files=example, setup=lambda workdir: os.chmod(workdir, 0o555),
                 launcher=Unprivileged()) as session:
        session.type_keys("s")
        title = session.wait_for_title(lambda t: "not saved" in t, "the reason the picture was not saved")
        check(title.endswith("Permission denied") and session.workdir in title, f"the title says {title!r}")
        check(not saved_stems(session.workdir), "a file was written in the folder that cannot be written")
        session.type_keys("g")
        session.expect_picture("the grid after the failed save")
        os.chmod(session.workdir, 0o755)
        session.end_with_escape()


SCENARIOS = {
    **{name: run_picture_scenario(sessions) for name, sessions in PICTURE_SCENARIOS.items()},
    "hostile_input": scenario_hostile_input, "scaled": scenario_scaled,
    "title": scenario_title, "window_icon": scenario_window_icon, "points": scenario_points,
    "value_under_pointer": scenario_value_under_pointer, "break": scenario_break, "no_display": scenario_no_display,
    "live_file": scenario_live_file, "live_created": scenario_live_created, "live_way": scenario_live_way,
    "live_dummy_driver": scenario_live_dummy_driver, "slow_redraw": scenario_slow_redraw,
    "unwatchable": scenario_unwatchable, "mounts": scenario_mounts,
    "live_named": scenario_live_named, "live_several": scenario_live_several, "dialogue_window": scenario_dialogue_window,
    "command_line": scenario_command_line, "mouse": scenario_mouse, "mouse_refused": scenario_mouse_refused,
    "mouse_scaled": scenario_mouse_scaled, "sized_window": scenario_sized_window, "mouse_in_dialogue": scenario_mouse_in_dialogue,
    "ask_window": scenario_ask_window, "ask_terminal": scenario_ask_terminal,
    "lost_server": scenario_lost_server, "closed_pipe": scenario_closed_pipe,
    "background_job": scenario_background_job, "line_ends": scenario_line_ends, "save_view": scenario_save_view,
    **{f"failed_reads_{source}": failed_reads_scenario(source) for source in ("pipe", "window", "terminal")},
}
WITHOUT_SERVER = ("no_display", "command_line", "lost_server", "live_dummy_driver", "unwatchable", "mounts")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built curvplot")
    parser.add_argument("--render", help="the built curvplot-render")
    parser.add_argument("--check", help="the built curvplot-check")
    parser.add_argument("--font", help="the console font file (PSF, gzipped) the dialogue is drawn in")
    parser.add_argument("--icon", help="the build's application icon (an RGB PNG) of the window's icon size")
    parser.add_argument("--keep", help="directory for the pictures of a failed comparison")
    parser.add_argument("--instrumented", action="store_true",
                        help="the programs are built with the sanitizers: the bounds on how soon they end are looser")
    parser.add_argument("scenario", choices=sorted(SCENARIOS) + ["all"])
    args = parser.parse_args()
    if args.instrumented:
        global SETTLE_TIMEOUT
        SETTLE_TIMEOUT = INSTRUMENTED_SETTLE_TIMEOUT
    args.program = os.path.abspath(args.program)
    args.render = args.render and os.path.abspath(args.render)
    args.check = args.check and os.path.abspath(args.check)
    names = sorted(SCENARIOS) if args.scenario == "all" else [args.scenario]
    failed = False
    for name in names:
        args.scenario = name
        started = time.monotonic()
        server = XServer() if name not in WITHOUT_SERVER else None
        try:
            SCENARIOS[name](args, server)
            print(f"{name}: passed in {time.monotonic() - started:.2f} s")
        except Failure as failure:
            print(f"{name}: FAILED: {failure}", file=sys.stderr)
            failed = True
        finally:
            if server:
                server.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
