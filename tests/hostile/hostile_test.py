#!/usr/bin/env python3
"""The companion programs against hostile surroundings: a definition file that
is a FIFO, a device or a directory, a huge file, a full output, a size limit,
closed standard descriptors, a picture too large to decode, long and broken
scripts of mouse events. One table of
cases; each run must end within its time bound with the exit status and
message words given, within its memory bound where one is given, and draw the
picture given (the parabola: the program's picture without a file) where one
is drawn.

usage: PYTHONPATH=tests/lib hostile_test.py CURVPLOT_CHECK CURVPLOT_RENDER [CURVPLOT_ICON]
(with CURVPLOT_SANITIZED=1 in the environment the memory bounds are not applied)
"""
import os
import resource
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from dataclasses import dataclass, field

from whole_program import read_png

MIB = 1024 * 1024
EXAMPLE = b"-3.14159, 0\nsin(x)\n0,\nx^2\n"


class Run:
    def __init__(self, status, out, err, seconds, peak_mib):
        self.status, self.out, self.err, self.seconds, self.peak_mib = status, out, err, seconds, peak_mib


def run(argv, cwd, seconds, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, file_limit=None, close_fds=(),
        address_space=None):
    """Runs argv, killed after `seconds`; the child's own peak memory from wait4."""
    def prepare():
        if file_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))
        if address_space is not None:
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        for fd in close_fds:
            os.close(fd)
    err_file = tempfile.TemporaryFile()
    out_file = tempfile.TemporaryFile() if stdout == subprocess.PIPE else stdout
    start = time.monotonic()
    child = subprocess.Popen(argv, cwd=cwd, stdin=stdin, stdout=out_file, stderr=err_file, preexec_fn=prepare)
    while True:
        pid, wait_status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid == child.pid:
            break
        if time.monotonic() - start > seconds:
            child.kill()
            _, wait_status, usage = os.wait4(child.pid, 0)
            child.returncode = -1
            return Run("timeout", b"", b"", seconds, 0)
        time.sleep(0.005)
    child.returncode = 0  # reaped here: keep Popen from waiting again
    elapsed = time.monotonic() - start
    status = os.waitstatus_to_exitcode(wait_status)
    err_file.seek(0)
    out = b""
    if stdout == subprocess.PIPE:
        out_file.seek(0)
        out = out_file.read()
    return Run(status, out, err_file.read(), elapsed, usage.ru_maxrss / 1024)


# ---- Set-ups: each makes the working folder's curvplot.ini (and other files) ----

def fifo(d):
    os.mkfifo(os.path.join(d, "curvplot.ini"))


def device(d):
    os.symlink("/dev/zero", os.path.join(d, "curvplot.ini"))


def directory(d):
    os.mkdir(os.path.join(d, "curvplot.ini"))


def example(d):
    write(d, "curvplot.ini", EXAMPLE)


def huge(d):
    # 100 MB of pieces with long lines, each hidden by the first.
    piece = b"0, 1" + b" " * 300 + b"\n" + b"x*2" + b" " * 400 + b"\n"
    with open(os.path.join(d, "curvplot.ini"), "wb") as f:
        block = piece * 1000
        for _ in range(100_000_000 // len(block)):
            f.write(block)


def long_line(d):
    # One line of 50 MB with a Ctrl-Z near its end: the carets there stand
    # 50 million columns in.
    write(d, "curvplot.ini", b"0,1\nx\n" + b"2" * 50_000_000 + b"\x1a" + b"b" * 100 + b"\n")


def line_feeds(d):
    # 60 MB of empty lines: 30 million pieces, far more than a snapshot keeps.
    write(d, "curvplot.ini", b"\n" * 60_000_000)


def old_picture(d):
    example(d)
    write(d, "old.png", b"the old picture")


def old_pictures(d):
    example(d)
    for extension in ("png", "svg", "pdf"):
        write(d, "old." + extension, b"the old picture")


def write(d, name, data):
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def read(d, name):
    with open(os.path.join(d, name), "rb") as f:
        return f.read()


def big_picture(d):
    # A valid PNG header for 30000 x 30000 pixels: 2.7 GB once decoded.
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = chunk(b"IHDR", struct.pack(">IIBBBBB", 30000, 30000, 8, 2, 0, 0, 0))
    write(d, "big.png", b"\x89PNG\r\n\x1a\n" + header + chunk(b"IDAT", zlib.compress(b"\0" * 100)) +
          chunk(b"IEND", b""))


def full():
    return open("/dev/full", "wb")


@dataclass
class Case:
    """One run of a program in a folder of its own, and what must come of it."""
    name: str
    program: str  # "check", "render" or "icon"
    arguments: list
    setup: object = None  # makes the folder's curvplot.ini (and other files); None: an empty folder
    options: dict = field(default_factory=dict)  # for run(); "stdout": "full" writes to /dev/full
    seconds: float = 5  # the time bound
    status: int = 0  # the exit status
    words: list = field(default_factory=list)  # words of standard error
    peak_mib: float = None  # the peak memory bound (None: not measured)
    picture: object = None  # "parabola"; ("answers", TEXT): what curvplot-render --answers TEXT draws; None
    afterwards: object = None  # a check of the folder afterwards (None: none)
    folder: str = None  # the folder in the case's own that the program runs in (made by setup); None: its own


FULL_DISK = {"stdout": "full"}

CASES = [
    Case("check: FIFO", "check", [], setup=fifo, status=2,
         words=["curvplot.ini", "is a FIFO, not a regular file", "curvplot draws y = x*x"]),
    Case("check: link to /dev/zero", "check", [], setup=device, status=2,
         words=["is a character device, not a regular file", "y = x*x"]),
    Case("check: directory", "check", [], setup=directory, status=2,
         words=["is a directory, not a regular file", "y = x*x"]),
    Case("check --at: FIFO", "check", ["--at", "1"], setup=fifo, status=2, words=["is a FIFO"]),
    # A shell's expansion of a big folder: the names are taken, each once, in
    # time that grows with their number, not its square.
    Case("check: 50,000 names, each given twice", "check", [str(k) for k in range(50_000)] * 2, status=2,
         seconds=5, words=["cannot read \"49999\""]),
    Case("check: 100 MB file in bounded memory", "check", [], setup=huge, options={"stdout": subprocess.DEVNULL},
         seconds=60, peak_mib=64),
    Case("check: a 50 MB line quoted in bounded memory", "check", [], setup=long_line,
         options={"stdout": subprocess.DEVNULL}, seconds=30, status=1, peak_mib=32),
    Case("render: memory running out while a file is read", "render", ["-o", "out.png"], setup=line_feeds,
         options={"address_space": 250 << 20}, seconds=20,
         afterwards=lambda d: read_png(os.path.join(d, "out.png")).width == 640),
    Case("render: FIFO", "render", ["-o", "out.png"], setup=fifo, picture="parabola"),
    Case("render: link to /dev/zero", "render", ["-o", "out.png"], setup=device, picture="parabola"),
    Case("render: directory", "render", ["-o", "out.png"], setup=directory, picture="parabola"),
    Case("render: file size limit keeps the old picture", "render", ["-o", "old.png", "--scale", "4"],
         setup=old_picture, options={"file_limit": 2000}, status=2, words=["cannot write old.png", "File too large"],
         afterwards=lambda d: read(d, "old.png") == b"the old picture"
         and sorted(os.listdir(d)) == ["curvplot.ini", "old.png"]),
    # A name as long as a folder takes: the temporary file beside it has a name of that length too.
    *[Case(f"render: a name of 255 characters, {form}", "render", ["-o", "p" * 251 + "." + form], setup=example,
           afterwards=lambda d, form=form: sorted(os.listdir(d)) == ["curvplot.ini", "p" * 251 + "." + form])
      for form in ("png", "svg")],
    Case("render: a picture replaced whole", "render", ["-o", "old.png"], setup=old_picture,
         afterwards=lambda d: read_png(os.path.join(d, "old.png")).width == 640
         and sorted(os.listdir(d)) == ["curvplot.ini", "old.png"]),
    # An output that names a definition file given, by name where the file is not there (yet);
    # --format, as .ini is no picture's extension.
    *[Case(f"render: -o naming the definition file {what}", "render", ["-o", output, "--format", "png", name],
           setup=setup, status=2,
           words=["it is the definition file"], afterwards=lambda d, left=left: sorted(os.listdir(d)) == left)
      for what, output, name, setup, left in (
          ("that is missing", "new.ini", "new.ini", None, []),
          ("that is missing, by another path", "./sub/../new.ini", "new.ini", lambda d: os.mkdir(os.path.join(d, "sub")),
           ["sub"]),
          ("through a dangling link", "missing.ini", "link.ini",
           lambda d: os.symlink("missing.ini", os.path.join(d, "link.ini")), ["link.ini"]))],
    # What is asked for on a closed standard output is lost: a message and status 2. Where nothing is to
    # be written there, the program runs as usual.
    Case("render: -o /dev/stdout with standard output closed", "render", ["-o", "/dev/stdout"], setup=example,
         options={"stdout": subprocess.DEVNULL, "close_fds": (1,)}, status=2,
         words=["cannot write /dev/stdout: Bad file descriptor"],
         afterwards=lambda d: read(d, "curvplot.ini") == EXAMPLE),
    Case("render: -o - with standard output closed", "render", ["-o", "-"], setup=example,
         options={"stdout": subprocess.DEVNULL, "close_fds": (1,)}, status=2,
         words=["cannot write standard output: Bad file descriptor"],
         afterwards=lambda d: read(d, "curvplot.ini") == EXAMPLE),
    Case("render: a file with standard output closed", "render", ["-o", "out.png"],
         options={"stdout": subprocess.DEVNULL, "close_fds": (1,)}, picture="parabola"),
    *[Case(f"{program} {option} with standard output closed", program, [option],
           options={"stdout": subprocess.DEVNULL, "close_fds": (1,)}, status=2,
           words=["cannot write standard output: Bad file descriptor"])
      for program in ("check", "render") for option in ("--help", "--version")],
    Case("check: a listing with standard output closed", "check", [], setup=example,
         options={"stdout": subprocess.DEVNULL, "close_fds": (1,)}, status=2,
         words=["cannot write standard output: Bad file descriptor"]),
    Case("render: standard input and error closed", "render", ["-o", "out.png"], options={"close_fds": (0, 2)},
         picture="parabola"),
    Case("check --eval to a full disk", "check", ["--eval", "1+1"], options=FULL_DISK, status=2,
         words=["cannot write standard output", "No space left on device"]),
    Case("check to a full disk", "check", [], setup=example, options=FULL_DISK, status=2,
         words=["No space left on device"]),
    Case("check --at to a full disk", "check", ["--at", "1"], setup=example, options=FULL_DISK, status=2,
         words=["No space left on device"]),
    Case("check --help to a full disk", "check", ["--help"], options=FULL_DISK, status=2,
         words=["No space left on device"]),
    Case("check --version to a full disk", "check", ["--version"], options=FULL_DISK, status=2,
         words=["No space left on device"]),
    Case("render --help to a full disk", "render", ["--help"], options=FULL_DISK, status=2,
         words=["No space left on device"]),
    Case("render --version to a full disk", "render", ["--version"], options=FULL_DISK, status=2,
         words=["No space left on device"]),
    Case("render -o /dev/full", "render", ["-o", "/dev/full"], status=2,
         words=["cannot write /dev/full", "No space left on device"]),
    # Each format's writer: a write that fails is a failure, and the old picture stays whole.
    *[Case(f"render --format {form} -o /dev/full", "render", ["--keys", "gn", "--format", form, "-o", "/dev/full"],
           status=2, words=["cannot write /dev/full", "No space left on device"]) for form in ("svg", "pdf")],
    *[Case(f"render: file size limit keeps the old {form}", "render", ["--keys", "gn", "-o", "old." + form],
           setup=old_pictures, options={"file_limit": 1000}, status=2,
           words=[f"cannot write old.{form}", "File too large"],
           afterwards=lambda d, form=form: read(d, "old." + form) == b"the old picture"
           and sorted(os.listdir(d)) == ["curvplot.ini", "old.pdf", "old.png", "old.svg"])
      for form in ("png", "svg", "pdf")],
    # Failed reads at the start-up questions: the failed line is discarded, the
    # next question reads a line of its own; the picture is that of answers
    # without the failed read.
    *[Case(f"render --answers: {what}", "render", ["--answers", answers, "-o", "out.png"], picture=("answers", same))
      for what, answers, same in (
        ("bounds, first character bad after a line end", "n\\n5, 5, -5,\\nabc\\n1, 0.5, 0.5\\n",
         "n\\n5, 5, -5, 0\\n1, 0.5, 0.5\\n"),
        ("bounds, first character bad", "n\\nabc\\n1, 0.5, 0.5\\n", "y\\n"),
        ("bounds, bad after a number", "n\\n5, 5, -5, x\\n1, 0.5, 0.5\\n", "n\\n5, 5, -5, 0\\n1, 0.5, 0.5\\n"),
        ("bounds, end of line after a number", "n\\n5, 5, -5\\n1, 0.5, 0.5\\n", "n\\n5, 5, -5, 0\\n1, 0.5, 0.5\\n"),
        ("grid, first character bad", "n\\n5, 5, -5, -5\\nabc\\n", "n\\n5, 5, -5, -5\\n0, 1, 1\\n"),
        ("grid, bad after a number", "n\\n5, 5, -5, -5\\n1, 0.5, x\\n", "n\\n5, 5, -5, -5\\n1, 0.5, 1\\n"),
        ("grid, end of line after a number", "n\\n5, 5, -5, -5\\n1, 0.5\\n", "n\\n5, 5, -5, -5\\n1, 0.5, 1\\n"),
        ("empty lines before each answer", "n\\n\\n5, 5, -5, -5\\n\\n1, 0.5, 0.5\\n",
         "n\\n5, 5, -5, -5\\n1, 0.5, 0.5\\n"))],
    # Mouse events: long scripts end quickly, whatever the View; items that do
    # not read are usage errors.
    Case("render --events: 6000 wheel turns of 64 notches either way", "render",
         ["--events", "; ".join(["wheel 64 0 0", "wheel -1e300 639 479"] * 3000), "-o", "out.png"], seconds=20,
         afterwards=lambda d: read_png(os.path.join(d, "out.png")).width == 640),
    Case("render --events: a drag of 8000 moves and a box at the widest View", "render",
         ["--answers", "n\\n1.7e308, 1.7e308, -1.7e308, -1.7e308\\n1, 1e307, 1e307\\n", "--events",
          "press left 0 0; " + "; ".join(f"move {k % 640} {k % 480}" for k in range(8000)) + "; box 0 0 639 479",
          "-o", "out.png"], seconds=20, afterwards=lambda d: read_png(os.path.join(d, "out.png")).width == 640),
    *[Case(f"render --events: {what}", "render", ["--events", events, "-o", "out.png"], status=2,
           words=["--events", "does not read"], afterwards=lambda d: not os.path.exists(os.path.join(d, "out.png")))
      for what, events in (("an unknown item", "wheel-in 1 2; scroll 3 4"), ("a pixel beyond int", "move 1 99999999999"),
                           ("a turn that is not finite", "wheel inf 1 2"), ("a button that is none", "press middle 1 2"),
                           ("too few numbers", "drag 1 2 3"))],
    # The picture the events leave is the one enlarged: its side, times --scale, within the limit.
    *[Case(f"render --scale 16 --events 'resize 8192 8192' to {form}", "render",
           ["--scale", "16", "--events", "resize 8192 8192", "-o", "out." + form], status=2,
           words=["--scale", "more than 10240 pixels on a side"],
           afterwards=lambda d: os.listdir(d) == []) for form in ("png", "svg")],
    # Outside text in a message is written with its control characters as ^[ and so on.
    Case("check: an unknown option holding an escape sequence", "check", ["--bogus\x1b[2J"], status=2,
         words=["--bogus^[[2J"]),
    Case("check --at: a value holding an escape sequence", "check", ["--at", "1\x1b[2J"], status=2,
         words=["1^[[2J"]),
    Case("render --events: an item holding an escape sequence", "render", ["--events", "wheel-in 1 1\x1b[2J"],
         status=2, words=["wheel-in 1 1^[[2J"]),
    Case("render -o: a folder holding an escape sequence", "render", ["-o", "\x1b[2J/x.png"], status=2,
         words=["^[[2J/x.png"]),
    Case("render --keys s: a failed save in a folder whose name holds an escape sequence", "render",
         ["--keys", "s", "-o", "/dev/null"], setup=lambda d: os.mkdir(os.path.join(d, "\x1b[2J")), folder="\x1b[2J",
         options={"file_limit": 1000}, status=2, words=["the picture was not saved in", "/^[[2J: File too large"],
         afterwards=lambda d: os.listdir(os.path.join(d, "\x1b[2J")) == []),
    Case("icon: a picture larger than the memory", "icon", ["big.png", "16", "icon.png"], setup=big_picture,
         options={"address_space": 250 << 20}, seconds=10, status=2, words=["cannot read big.png", "out of memory"],
         afterwards=lambda d: sorted(os.listdir(d)) == ["big.png"]),
]


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    # A sanitizer's shadow memory and quarantine are no part of the program's own.
    sanitized = os.environ.get("CURVPLOT_SANITIZED") == "1"
    programs = {"check": os.path.abspath(sys.argv[1]), "render": os.path.abspath(sys.argv[2])}
    if len(sys.argv) == 4:
        programs["icon"] = os.path.abspath(sys.argv[3])
    failures = 0
    with tempfile.TemporaryDirectory(prefix="curvplot-hostile-") as top:
        reference = os.path.join(top, "reference")
        os.mkdir(reference)
        subprocess.run([programs["render"], "-o", "parabola.png"], cwd=reference, check=True, timeout=30)
        parabola = read_png(os.path.join(reference, "parabola.png"))
        for number, case in enumerate(CASES):
            name, program, options, picture = case.name, case.program, case.options, case.picture
            if program not in programs:
                print(f"skip {name} (no {program} program given)")
                continue
            if sanitized and "address_space" in options:
                print(f"skip {name} (a sanitizer's shadow memory does not fit an address-space limit)")
                continue
            d = os.path.join(top, str(number))
            os.mkdir(d)
            if case.setup is not None:
                case.setup(d)
            options = dict(options)
            if options.get("stdout") == "full":
                options["stdout"] = full()
            r = run([programs[program]] + case.arguments, os.path.join(d, case.folder or ""), case.seconds, **options)
            problems = []
            if r.status == "timeout":
                problems.append(f"still running after {case.seconds} s")
            else:
                err = r.err.decode(errors="replace")
                if r.status != case.status:
                    problems.append(f"exit status {r.status}, expected {case.status}")
                problems += [f"standard error lacks {w!r}" for w in case.words if w not in err]
                raw = sorted({c for c in r.err if (c < 0x20 and c != 0x0A) or c == 0x7F})
                if raw:
                    problems.append(f"standard error holds raw control characters {raw}: {err!r}")
                if case.peak_mib is not None and r.peak_mib > case.peak_mib and not sanitized:
                    problems.append(f"peak memory {r.peak_mib:.1f} MiB, more than {case.peak_mib} MiB")
                if picture is not None:
                    drawn = read_png(os.path.join(d, "out.png"))
                    wanted = parabola
                    if picture != "parabola":
                        subprocess.run([programs["render"], "--answers", picture[1], "-o", "wanted.png"],
                                       cwd=reference, check=True, timeout=30)
                        wanted = read_png(os.path.join(reference, "wanted.png"))
                    if (drawn.width, drawn.height, drawn.indices) != (wanted.width, wanted.height, wanted.indices):
                        problems.append(f"the picture is not {picture if picture == 'parabola' else picture[1]!r}'s")
                if case.afterwards is not None and not case.afterwards(d):
                    problems.append(f"the folder is not as expected afterwards: {sorted(os.listdir(d))}")
                if problems:
                    problems.append(f"standard error: {err!r}")
            if isinstance(options.get("stdout"), type(full())):
                options["stdout"].close()
            print(f"{'FAIL' if problems else 'ok  '} {name} ({r.seconds:.2f} s, {r.peak_mib:.1f} MiB)")
            for problem in problems:
                print("       " + problem)
            failures += bool(problems)
            if os.path.exists(os.path.join(d, "curvplot.ini")) and case.setup is huge:
                os.remove(os.path.join(d, "curvplot.ini"))
    print("hostile: " + ("ok" if failures == 0 else f"{failures} failures"))
    return 1 if failures else 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
