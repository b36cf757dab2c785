#!/usr/bin/env python3
"""curvplot-check --points through its real binary, against references worked
out here in exact rational and 60-digit decimal arithmetic (never the
program's own code): the points of sin, x^3 - 2x, tan, 1/x, a jump, floor,
x^2, sin and cos together and a function with a gap; its usage errors; and
hostile files that must end promptly with what the rules find.

usage: points_test.py CURVPLOT_CHECK {table|usage|hostile}
"""
import math
import os
import re
import subprocess
import sys
import tempfile
import time
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 60
PI = Decimal("3.14159265358979323846264338327950288419716939937510582097494")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(check_binary, args, timeout=60):
    started = time.monotonic()
    done = subprocess.run([check_binary] + args, capture_output=True, timeout=timeout)
    return done.returncode, done.stdout.decode(), done.stderr.decode(), time.monotonic() - started


NUMBER = r"(-?[0-9.e+-]+|-?inf)"
LINE = re.compile(
    r"^(?P<names>.+?): (?P<kind>root|break|minimum|maximum|intersection|y-intercept)"
    r"(?: x in \[(?P<lo>\S+), (?P<hi>\S+)\]| x = (?P<x>\S+))?(?: [fy] = (?P<y>\S+))?$")


def parse(stdout):
    """Each line as (names, kind, lo, hi, y) with the doubles exact as Fractions."""
    points = []
    for line in stdout.splitlines():
        m = LINE.match(line)
        check(m is not None, f"line not understood: {line!r}")
        if m is None:
            continue
        if m["lo"] is not None:
            lo, hi = float(m["lo"]), float(m["hi"])
        elif m["x"] is not None:
            lo = hi = float(m["x"])
        else:
            lo = hi = 0.0
        for text in (m["lo"], m["hi"], m["x"], m["y"]):
            if text is not None and "inf" not in text:
                check(len(re.sub(r"e.*$", "", text).lstrip("-").replace(".", "").lstrip("0")) <= 17,
                      f"more than 17 significant digits: {line!r}")
        points.append((m["names"], m["kind"], lo, hi, None if m["y"] is None else float(m["y"])))
    return points


def ulp_distance_ok(lo, hi, true, ulps=2):
    """The bracket [lo, hi] holds the true value, or lies within `ulps` ulps of it."""
    true = Fraction(true)
    if Fraction(lo) <= true <= Fraction(hi):
        return True
    gap = min(abs(Fraction(lo) - true), abs(Fraction(hi) - true))
    return gap <= ulps * Fraction(math.ulp(float(true)))


def adjacent(lo, hi):
    return lo == hi or math.nextafter(lo, math.inf) == hi


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(text.encode())
    return path


def expect(points, kind, trues, what, ulps=2, x_tolerance=None):
    """The points of `kind` are exactly one near each true x, in order. A
    break's bracket need not be of adjacent doubles: one where f fails at the
    pole (and answers 0) holds that double."""
    found = [p for p in points if p[1] == kind]
    check(len(found) == len(trues), f"{what}: {len(found)} {kind}s, expected {len(trues)}: {found}")
    for p, true in zip(found, trues):
        if x_tolerance is None:
            check(kind == "break" or adjacent(p[2], p[3]), f"{what}: {kind} bracket not adjacent doubles: {p}")
            check(ulp_distance_ok(p[2], p[3], true, ulps), f"{what}: {kind} {p} does not hold {true}")
        else:
            check(abs(Fraction(p[2]) - Fraction(true)) <= Fraction(x_tolerance), f"{what}: {kind} {p} is not near {true}")
    return found


def test_table(binary):
    with tempfile.TemporaryDirectory() as folder:
        sine = write(folder, "sine.ini", ",\nsin(x)\n")
        status, out, err, _ = run(binary, ["--points", "-10", "10", sine])
        check(status == 0 and err == "", f"sine: status {status}, {err}")
        points = parse(out)
        expect(points, "root", [k * PI for k in range(-3, 4)], "sin on (-10, 10)")
        for kind, ks in (("maximum", [-2, 0, 2]), ("minimum", [-3, -1, 1])):
            for p, k in zip(expect(points, kind, [PI / 2 + k * PI for k in ks], "sin", x_tolerance=1e-7), ks):
                check(abs(p[4] - (1 if kind == "maximum" else -1)) <= 2 ** -52, f"sin's {kind} value {p}")
        check(all(p[0] == sine for p in points), "sin: a point of another file")
        check([Fraction(p[2]) for p in points] == sorted(Fraction(p[2]) for p in points), "sin: not in x order")

        cubic = write(folder, "cubic.ini", ",\nx^3-2*x\n")
        points = parse(run(binary, ["--points", "-10", "10", cubic])[1])
        root2 = Decimal(2).sqrt()
        expect(points, "root", [-root2, 0, root2], "x^3 - 2x")
        third = (Decimal(2) / 3).sqrt()
        for kind, x in (("maximum", -third), ("minimum", third)):
            (p,) = expect(points, kind, [x], "x^3 - 2x", x_tolerance=1e-7)
            true_value = x * x * x - 2 * x
            check(abs(Fraction(p[4]) - Fraction(true_value)) <= 4 * Fraction(math.ulp(float(true_value))),
                  f"x^3 - 2x: {kind} value {p[4]} is not {true_value}")

        tangent = write(folder, "tan.ini", ",\ntan(x)\n")
        points = parse(run(binary, ["--points", "-3", "3", tangent])[1])
        expect(points, "root", [0], "tan on (-3, 3)")
        expect(points, "break", [-PI / 2, PI / 2], "tan on (-3, 3)")
        check(not any(p[1] in ("minimum", "maximum") for p in points), f"tan: an extremum at a pole: {points}")

        # Each file alone, over intervals that put a cell end at 0 and that do not.
        for name, text, interval, roots, breaks, extrema in (
                ("reciprocal.ini", ",\n1/x\n", ["-10", "10"], [], [0], []),
                ("reciprocal.ini", ",\n1/x\n", ["-3", "7"], [], [0], []),
                ("jump.ini", ",0\n-1\n0,\n1\n", ["-10", "10"], [], [], []),
                ("floor.ini", ",\nfloor(x)-0.5\n", ["-3.3", "3.3"], [], [1], []),
                ("square.ini", ",\nx^2\n", ["-10", "10"], [0], [], [("minimum", 0)]),
                ("square.ini", ",\nx^2\n", ["-3", "7"], [0], [], [("minimum", 0)]),
                ("gap.ini", "-5,-1\nx+3\n1,5\nx-3\n", ["-10", "10"], [-3, 3], [], []),
                # The bound 5 is a cell's end: the cells on each side end beside it.
                ("edge.ini", "0,5\nx-4.999\n5,10\nx-5.001\n", ["-10", "10"], [4.999, 5.001], [], []),
                ("saw.ini", ",\nx-floor(x)\n", ["-2.3", "2.3"], [], [], []),
                ("kink.ini", ",\nfabs(x-1/3)\n", ["-2.3", "2.3"], [Fraction(1, 3)], [], [("minimum", 1 / 3)]),
        ):
            path = write(folder, name, text)
            points = parse(run(binary, ["--points"] + interval + [path])[1])
            what = f"{text!r} on {interval}"
            expect(points, "root", roots, what)
            expect(points, "break", breaks, what, ulps=1)
            found = [(p[1], p[2], p[4]) for p in points if p[1] in ("minimum", "maximum")]
            check(len(found) == len(extrema) and all(k == e[0] and abs(x - e[1]) < 1e-7 for (k, x, _), e in
                                                     zip(found, extrema)), f"{what}: extrema {found}, expected {extrema}")

        cosine = write(folder, "cosine.ini", ",\ncos(x)\n")
        points = parse(run(binary, ["--points", "-10", "10", sine, cosine])[1])
        crossings = expect(points, "intersection", [PI / 4 + k * PI for k in range(-3, 3)], "sin and cos")
        for p in crossings:
            check(p[0] == f"{sine} {cosine}", f"intersection names: {p[0]}")
            true_y = Fraction(math.sin(p[2] if abs(math.sin(p[2]) - math.cos(p[2])) <= abs(math.sin(p[3]) - math.cos(p[3])) else p[3]))
            check(abs(Fraction(p[4]) - true_y) <= Fraction(2 ** -50), f"intersection y = {p[4]} is not sin(x)")

        status, out, _, _ = run(binary, ["--points", "-10", "10", "--format", "tsv", sine])
        rows = [line.split("\t") for line in out.splitlines()]
        check(status == 0 and all(len(r) == 6 for r in rows), f"tsv rows: {rows[:3]}")
        check(rows[0][:3] == [sine, "", "root"] and rows[0][5] == "", f"tsv root row: {rows[0]}")
        check(len(rows) == len(parse(run(binary, ["--points", "-10", "10", sine])[1])), "tsv and text rows differ")
        minimum = next(r for r in rows if r[2] == "minimum")
        check(minimum[3] == minimum[4] and float(minimum[5]) == -1, f"tsv minimum row: {minimum}")


def test_usage(binary):
    with tempfile.TemporaryDirectory() as folder:
        sine = write(folder, "sine.ini", ",\nsin(x)\n")
        for args, message in (
                (["--points", "1", "1", sine], "needs A below B"),
                (["--points", "2", "1", sine], "needs A below B"),
                (["--points", "x", "1", sine], "first value of --points is not a number"),
                (["--points", "0", "nan", sine], "second value of --points is not a number"),
                (["--points", "0", "1e999", sine], "beyond the range of doubles"),
                # A bound so small that it reads as 0 is refused as --at's value is, not taken as 0.
                (["--points", "-1", "1e-400", sine], "second value of --points is below the range of doubles"),
                (["--points", "-0." + "0" * 400 + "1", "1", sine], "first value of --points is below the range of doubles"),
                (["--points", "0"], "needs two values"),
                (["--points", "0", "1", "--cells", "1", sine], "from 2 to 1000000"),
                (["--points", "0", "1", "--cells", "1000001", sine], "from 2 to 1000000"),
                (["--points", "0", "1", "--cells", "2.5", sine], "from 2 to 1000000"),
                (["--points", "0", "1", "--format", "csv", sine], "neither text nor tsv"),
                (["--cells", "8", sine], "go with --points"),
                (["--points", "0", "1", "--at", "0", sine], "no --at"),
                (["--points", "0", "1"] + [write(folder, f"f{k}.ini", "0\n") for k in range(9)], "at most 8 files"),
        ):
            status, out, err, _ = run(binary, args)
            check(status == 2 and out == "" and message in err, f"{args}: status {status}, {err!r}")
        status, out, err, _ = run(binary, ["--points", "0", "1", os.path.join(folder, "missing.ini")])
        check(status == 2 and "cannot read" in err and out == "", f"missing file: {status} {err!r}")
        for cells in ("2", "1000000"):
            status, _, err, _ = run(binary, ["--points", "-1", "1", "--cells", cells, sine])
            check(status == 0, f"--cells {cells}: {status} {err}")


def sine_file(folder):
    return write(folder, "sine.ini", ",\nsin(x)\n")


def test_hostile(binary):
    with tempfile.TemporaryDirectory() as folder:
        wiggle = write(folder, "wiggle.ini", ",\nsin(1/x)\n")
        for cells in ("4096", "1000000"):
            status, out, err, took = run(binary, ["--points", "-1", "1", "--cells", cells, wiggle])
            points = parse(out)
            check(status == 0 and took < 30, f"sin(1/x), {cells} cells: status {status}, {took:.1f} s")
            check(all(adjacent(p[2], p[3]) for p in points if p[1] == "root"), "sin(1/x): a root bracket is wide")
            # Away from 0 the roots 1/(k pi) are far apart beside the cells: all of them, each held.
            far = [p for p in points if p[1] == "root" and p[2] > 0.05]
            expect(far, "root", [1 / (k * PI) for k in range(int(1 / (Decimal("0.05") * PI)), 0, -1)], f"sin(1/x) {cells}")

        pieces = "".join(f"{k / 500!r}, {(k + 1) / 500!r}\nx-{(2 * k + 1) / 1000!r}\n" for k in range(10000))
        many = write(folder, "many.ini", pieces)
        status, out, _, took = run(binary, ["--points", "0", "20", "--cells", "100000", many])
        roots = [p for p in parse(out) if p[1] == "root"]
        check(status == 0 and took < 30, f"10,000 pieces: status {status}, {took:.1f} s")
        check(len(roots) == 10000, f"10,000 pieces: {len(roots)} roots")
        check(all(abs(p[2] - (2 * k + 1) / 1000) <= 1e-15 for k, p in enumerate(roots)), "10,000 pieces: a root misplaced")
        check(not any(p[1] == "break" for p in parse(out)), "10,000 pieces: a break between pieces")
        status, out, _, took = run(binary, ["--points", "0", "20", many])
        check(status == 0 and took < 30, f"10,000 pieces, cells wider than pieces: {status}, {took:.1f} s")

        # A file of more pieces than are kept in memory is answered by a scan of its text at every x, and
        # its points are not looked for: that is said, with status 2, beside the points of the others.
        beyond = write(folder, "beyond.ini", "9, 9\nx\n" * 4_200_000 + "-9, 9\nsin(x)\n")
        status, out, err, took = run(binary, ["--points", "-10", "10", sine_file(folder), beyond])
        check(status == 2 and "beyond.ini" in err and "not looked for" in err and took < 30,
              f"a file beyond the limits: status {status}, {err!r}, {took:.1f} s")
        check(any(p[1] == "root" for p in parse(out)), "a file beyond the limits: the other file's points are lost")

        pi = float(PI)
        lo, hi = math.nextafter(math.nextafter(pi, 0), 0), math.nextafter(math.nextafter(pi, 4), 4)
        points = parse(run(binary, ["--points", repr(lo), repr(hi), sine_file(folder)])[1])
        expect(points, "root", [PI], "sin on an interval of 3 doubles")

        for name, text, interval, true in (
                ("huge.ini", ",\n(x-1/3)*1e300\n", ["0", "3"], Fraction(1, 3)),
                ("tiny.ini", ",\n(x-1/3)*1e-300\n", ["0", "3"], Fraction(1, 3)),
                ("subnormal.ini", ",\nx-2e-310\n", ["1e-310", "3e-310"], Fraction(2e-310)),
                ("wide.ini", ",\nx-1e300\n", ["-1.7e308", "1.7e308"], Fraction(1e300)),
        ):
            status, out, err, took = run(binary, ["--points"] + interval + [write(folder, name, text)])
            check(status == 0 and took < 30, f"{name}: status {status} {err}, {took:.1f} s")
            expect(parse(out), "root", [true], name, ulps=4)


def main():
    binary, group = sys.argv[1], sys.argv[2]
    {"table": test_table, "usage": test_usage, "hostile": test_hostile}[group](binary)
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
