#!/usr/bin/env python3
"""Renders the same pictures with two builds of curvplot-render (the build
machine's and another architecture's, run through an emulator) and requires
the PNGs to be byte-identical, apart from the known exceptions listed below
with their reasons.

With --same-pixels, the two builds may compress differently (the
WebAssembly build has no libpng): the PNGs' header, palette and decoded rows
must then be identical instead of their bytes.

With --ulp-views, views a few ulps tall across the library functions' curves
are compared as well; they are the one class allowed to differ (see below),
and how many of them differ is reported.

usage: compare_renders.py [--same-pixels] [--ulp-views] HOST_RENDER OTHER_RENDER [EMULATOR ARGS...]
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

EXAMPLE = "-3.14159, 0\nsin(x)\n0,\nx^2\n"

# Every built-in function and operator, so that a difference in the C
# library's last bits shows up here if it moves a pixel.
LIBM = ("-100, -50\nexp(x/10)*sin(x)\n-50, -10\ntan(x/7)\n-10, -5\nlog(fabs(x))^3\n"
        "-5, 0\nlog10(x*x)*cos(x*3)\n0, 5\nsqrt(x)*sin(1/x)\n5, 100\nfloor(x)^0.5+x^1.5/50\n")

# One piece for every x (a blank range line) of trigonometric and
# exponential functions, for views far from 0 as well.
WAVES = "\nsin(x)+cos(x*3)/2+tan(x)/10+exp(sin(x/3))/3\n"

# Pictures whose bytes may differ between the builds, and why. A listed
# picture that comes out identical is reported, never hidden.
KNOWN_EXCEPTIONS = {}

# Views a few ulps tall across a library function's curve: each last-bit step
# of the function's value spans several rows, so a C library whose sin, cos,
# tan, log10 (and more rarely exp, log) differ from this machine's in the last
# bit for some arguments moves the curve by a stair-step there. The
# WebAssembly build's C library is such a one: with --ulp-views these views
# are compared too and may differ, each difference counted and reported.
ULP_VIEW = "view a few ulps tall"
ULP_VIEW_REASON = "the C library's last bit of a function's value differs for some arguments"
ULP_VIEW_FUNCTIONS = {"sin": math.sin, "cos": math.cos, "tan": math.tan, "log10": math.log10,
                      "exp": math.exp, "log": math.log}
ULP_VIEW_CENTRES = [0.3, 0.55, 0.7, 0.95, 1.3, 2.2, 2.9, 7.5, 12.5, 33.3]


def view_answers(centre_x, centre_y, width, grid_divisions):
    """The dialogue's answers for a view of the given width (height 3/4 of it)
    around a centre, with the grid on at width / grid_divisions."""
    half_w, half_h = width / 2, width * 3 / 8
    spacing = width / grid_divisions
    return (f"n\n{centre_x + half_w!r}, {centre_y + half_h!r}, {centre_x - half_w!r}, {centre_y - half_h!r}\n"
            f"1, {spacing!r}, {spacing!r}\n")


def ulp_view_cases():
    """A view 64 ulps of x wide and 48 ulps of the value tall around each
    centre, for each function, the grid off."""
    for function, reference in ULP_VIEW_FUNCTIONS.items():
        for x in ULP_VIEW_CENTRES:
            y = reference(x)
            half_w, half_h = 32 * math.ulp(x), 24 * math.ulp(y)
            answers = f"n\n{x + half_w!r}, {y + half_h!r}, {x - half_w!r}, {y - half_h!r}\n0, 1, 1\n"
            yield f"{ULP_VIEW} of {function} at {x}", f"\n{function}(x)\n", "", answers, ""


# The wheel, drags and boxes at pixels off the centre, where the pixel's
# plane point and each new bound are rounded from the extended type.
MOUSE_EVENTS = ("wheel-in 123 45; wheel-out 600 470; drag 10 10 333 222; box 5 7 400 300; wheel 3 320 240; "
                "drag 600 400 17 3")


def cases():
    """(name, definition file or None, keys, answers or None, mouse events)."""
    yield "default", None, "", None, ""
    for keys in ["g", "g,", "g..", "gad", "gwx", "gbb", "gtt", "g,,ax.", "g.....dddw"]:
        yield f"example keys {keys}", EXAMPLE, keys, None, ""
    for exponent in range(-9, 10):
        width = 10.0 ** exponent
        for centre in [(0.0, 0.0), (0.3 * width + 1.0, 1.0), (-1.5, 0.5), (width * 2.5, width * 6.25)]:
            yield f"width 1e{exponent} at {centre}", EXAMPLE, "", view_answers(*centre, width, 8), ""
        yield f"width 1e{exponent} zoomed", EXAMPLE, ",.,.a", view_answers(0.1, 0.0, width, 5), ""
        yield f"width 1e{exponent} with the mouse", EXAMPLE, "", view_answers(0.3 * width + 1.0, 1.0, width, 8), \
            MOUSE_EVENTS
    for spacing in ["5e-324", "1e-300", "1e-9", "0.001", "1e9", "1e300", "1.7976931348623157e308"]:
        yield f"grid spacing {spacing}", EXAMPLE, "", f"n\n10, 7.5, -10, -7.5\n1, {spacing}, {spacing}\n", ""
    yield "denser grid 60 times", EXAMPLE, "g" + "b" * 60, None, ""
    yield "sparser grid 60 times", EXAMPLE, "g" + "t" * 60, None, ""
    yield "extreme bounds", EXAMPLE, "g", "n\n1e308, 1e308, -1e308, -1e308\n1, 1e307, 1e307\n", ""
    yield "extreme bounds with the mouse", EXAMPLE, "g", "n\n1e308, 1e308, -1e308, -1e308\n1, 1e307, 1e307\n", \
        "wheel-out 0 0; wheel-in 639 479; drag 0 0 639 479; box 0 0 639 479; wheel-in 1 2"
    yield "tiny bounds", EXAMPLE, "g", "n\n1e-300, 1e-300, -1e-300, -1e-300\n1, 1e-301, 1e-301\n", ""
    yield "tiny bounds with the mouse", EXAMPLE, "g", "n\n1e-300, 1e-300, -1e-300, -1e-300\n1, 1e-301, 1e-301\n", \
        MOUSE_EVENTS
    for exponent in range(-9, 10, 3):
        for centre_x in [0.0, 12345.678, 1e15]:
            yield f"waves width 1e{exponent} at {centre_x}", WAVES, "", \
                view_answers(centre_x, 0.0, 10.0 ** exponent, 4), ""
    # The numbers on the axes: their layout and every label's digits are
    # worked out in the extended type and by correctly rounded conversions.
    for keys in ["n", "gn", "gnbbbbb", "gnttt", "n" + "." * 30, "n" + "," * 27, "n" + "a" * 6 + "w" * 6]:
        yield f"numbers, example keys {keys}", EXAMPLE, keys, None, ""
    for exponent in range(-9, 10, 2):
        width = 10.0 ** exponent
        for centre in [(0.3 * width + 1.0, 1.0), (width * 2.5, width * 6.25), (1e9, -1e9)]:
            for keys in ["n", "gn"]:
                yield f"numbers {keys}, width 1e{exponent} at {centre}", EXAMPLE, keys, \
                    view_answers(*centre, width, 8), ""
    yield "numbers, extreme bounds", EXAMPLE, "gn", "n\n1e308, 1e308, -1e308, -1e308\n1, 1e307, 1e307\n", ""
    yield "numbers, tiny bounds", EXAMPLE, "n", "n\n1e-300, 1e-300, -1e-300, -1e-300\n1, 1e-301, 1e-301\n", ""
    yield "library functions", LIBM, "g,", "n\n100, 20, -100, -20\n1, 10, 5\n", ""
    yield "library functions near 0", LIBM, "g", "n\n2, 3, -2, -3\n1, 0.25, 0.25\n", ""
    yield "library functions with the mouse", LIBM, "g", "n\n100, 20, -100, -20\n1, 10, 5\n", MOUSE_EVENTS


def render(command, directory, definition, keys, answers, events, output):
    if definition is not None:
        with open(os.path.join(directory, "curvplot.ini"), "w") as f:
            f.write(definition)
    arguments = command + ["--keys", keys.replace("\\", "\\\\"), "-o", output]
    if events:
        arguments += ["--events", events]
    if answers is not None:
        arguments += ["--answers", answers.replace("\\", "\\\\").replace("\n", "\\n")]
    result = subprocess.run(arguments, cwd=directory, capture_output=True, timeout=120)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(arguments)} failed: {result.stderr.decode(errors='replace')}")
    with open(output, "rb") as f:
        return f.read()


def png_content(png):
    """The header, the palette and the uncompressed image data of a PNG:
    what its pixels are, whatever the compression."""
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise RuntimeError("not a PNG")
    at, header, palette, data = 8, b"", b"", b""
    while at < len(png):
        (length,) = struct.unpack(">I", png[at:at + 4])
        kind, body = png[at + 4:at + 8], png[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = body
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            data += body
    return header, palette, zlib.decompress(data)


def differing_bytes(a, b):
    """How many bytes of the decoded rows differ (each holds two pixels)."""
    if len(a[2]) != len(b[2]):
        return max(len(a[2]), len(b[2]))
    return sum(1 for x, y in zip(a[2], b[2]) if x != y)


def main():
    arguments = sys.argv[1:]
    flags = {"--same-pixels": False, "--ulp-views": False}
    while arguments and arguments[0] in flags:
        flags[arguments.pop(0)] = True
    if len(arguments) < 2:
        sys.exit(__doc__)
    host = [os.path.abspath(arguments[0])]
    other = arguments[2:] + [os.path.abspath(arguments[1])]
    differ, excepted, count = [], [], 0
    ulp_views, ulp_differ, ulp_bytes = 0, [], 0
    all_cases = [(case, []) for case in cases()]
    if flags["--ulp-views"]:
        all_cases += [(case, []) for case in ulp_view_cases()]
    # Pictures of other sizes: the rules at W x H and the text at scale k.
    all_cases += [((f"example keys {keys} at {size}", EXAMPLE, keys, None, events), ["--size", size])
                  for size, keys, events in [("64x48", "gn", ""), ("1001x777", "gn", "wheel-in 900 700"),
                                             ("1920x1080", "gn", "resize 1283 999; box 100 100 700 500"),
                                             ("3840x2160", "gnb", "")]]
    if flags["--same-pixels"]:
        # Two PNG writers: their enlargements of the pixels are compared too.
        all_cases += [((f"example keys gn at scale {scale}", EXAMPLE, "gn", None, ""), ["--scale", scale])
                      for scale in ["2", "3", "16"]]
    for (name, definition, keys, answers, events), options in all_cases:
        count += 1
        with tempfile.TemporaryDirectory(prefix="curvplot-compare-") as directory:
            a = render(host + options, directory, definition, keys, answers, events,
                       os.path.join(directory, "host.png"))
            b = render(other + options, directory, definition, keys, answers, events,
                       os.path.join(directory, "other.png"))
        if flags["--same-pixels"] or name.startswith(ULP_VIEW):
            a, b = png_content(a), png_content(b)
        if name.startswith(ULP_VIEW):
            ulp_views += 1
            if a != b:
                ulp_differ.append(name)
                ulp_bytes += differing_bytes(a, b)
            continue
        if a == b:
            if name in KNOWN_EXCEPTIONS:
                print(f"note: '{name}' is listed as an exception but is now identical")
            continue
        (excepted if name in KNOWN_EXCEPTIONS else differ).append(name)
    for name in excepted:
        print(f"known difference: '{name}': {KNOWN_EXCEPTIONS[name]}")
    for name in ulp_differ:
        print(f"known difference: '{name}': {ULP_VIEW_REASON}")
    if ulp_views:
        print(f"{ulp_views} views a few ulps tall: {len(ulp_differ)} differ, "
              f"in {ulp_bytes} bytes of their rows (two pixels a byte)")
    for name in differ:
        print(f"DIFFERENT: '{name}'")
    excepted_count = len(excepted) + len(ulp_differ)
    print(f"{count} pictures compared, {count - len(differ) - excepted_count} identical, "
          f"{excepted_count} known exceptions, {len(differ)} unexpected differences")
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
