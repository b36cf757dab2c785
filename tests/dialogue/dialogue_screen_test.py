#!/usr/bin/env python3
"""curvplot-render --dialogue against the console font read here, apart from
the program's own table: the expected screen is drawn from the font file's
glyphs and Unicode table, as a text console would print the prompts and the
answers, and must equal the render tool's picture pixel for pixel.

    dialogue_screen_test.py CURVPLOT_RENDER FONT.psf.gz
"""

import gzip
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e import Failure, check, read_png  # noqa: E402

COLUMNS, ROWS, CELL_WIDTH, CELL_HEIGHT, TEXT_COLOUR = 80, 30, 8, 16, 7
PROMPTS = ["Do you want to use the default values? ", "Please enter MX, MY, mX, mY: ",
           "Please enter Grids ON/OFF[0/1], GX, GY: "]


def load_font(path):
    """The glyph (16 row bytes) of each Latin-1 character the font maps."""
    data = gzip.open(path).read()
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count, start = (512 if mode & 1 else 256), 4
        glyphs = [data[start + i * height:start + (i + 1) * height] for i in range(count)]
        at, table = start + count * height, {}
        for glyph in range(count):
            sequence = False
            while True:
                (value,) = struct.unpack_from("<H", data, at)
                at += 2
                if value == 0xFFFF:
                    break
                sequence = sequence or value == 0xFFFE
                if not sequence:
                    table.setdefault(value, glyph)
    else:
        check(data[:4] == b"\x72\xb5\x4a\x86", f"{path} is not a PC Screen Font")
        _, start, flags, count, size, height, width = struct.unpack_from("<7I", data, 4)
        check((width, height, size) == (8, 16, 16), f"{path} is not an 8x16 font")
        glyphs = [data[start + i * size:start + (i + 1) * size] for i in range(count)]
        at, table = start + count * size, {}
        for glyph in range(count):
            end = data.index(b"\xff", at)
            for character in data[at:end].split(b"\xfe")[0].decode("utf-8"):
                table.setdefault(ord(character), glyph)
            at = end + 1
    return {chr(code): glyphs[index] for code, index in table.items() if code < 256}


def draw_console(font, text):
    """The 640x480 raster a console leaves after printing text: wraps at the
    right edge, a line feed to the next row, scrolling past the last row."""
    cells, column = [[]], 0
    for character in text:
        if character == "\n":
            cells.append([])
            column = 0
            continue
        cells[-1].append(character)
        column += 1
        if column == COLUMNS:
            cells.append([])
            column = 0
    cells = cells[-ROWS:]
    raster = bytearray(COLUMNS * CELL_WIDTH * ROWS * CELL_HEIGHT)
    for row, line in enumerate(cells):
        for column, character in enumerate(line):
            check(character in font, f"the font has no glyph for {character!r}")
            for y, bits in enumerate(font[character]):
                for x in range(CELL_WIDTH):
                    if bits & (0x80 >> x):
                        raster[(row * CELL_HEIGHT + y) * COLUMNS * CELL_WIDTH + column * CELL_WIDTH + x] = TEXT_COLOUR
    return bytes(raster)


def rendered_dialogue(render, answers):
    with tempfile.TemporaryDirectory(prefix="curvplot-dialogue-") as workdir:
        out = os.path.join(workdir, "dialogue.png")
        escaped = answers.replace("\\", "\\\\").replace("\n", "\\n")
        result = subprocess.run([render, "--dialogue", "--answers", escaped, "-o", out], cwd=workdir,
                                capture_output=True, text=True)
        check(result.returncode == 0, f"curvplot-render failed ({result.returncode}): {result.stderr}")
        check(result.stdout == "", f"curvplot-render wrote {result.stdout!r} to standard output")
        return read_png(out)


def first_difference(got, want):
    for at, (a, b) in enumerate(zip(got, want)):
        if a != b:
            return f"pixel ({at % 640}, {at // 640}) is {a}, the font gives {b}"
    return None


# The answers, and the text the console shows for them: each prompt with the
# answer line it reads after it.
CASES = [
    ("the first question answered y", "y\n", PROMPTS[0] + "y\n"),
    ("all three answered", "n\n5, 5, -5, -5\n1, 0.5, 0.5\n",
     PROMPTS[0] + "n\n" + PROMPTS[1] + "5, 5, -5, -5\n" + PROMPTS[2] + "1, 0.5, 0.5\n"),
    ("no answers: the prompts run on and wrap", "", "".join(PROMPTS)),
    ("long answers wrap and scroll", "n\n" + "\n" * 40 + "1, 2, 3, 4" + " " * 75 + "\n7\n",
     PROMPTS[0] + "n\n" + PROMPTS[1] + "\n" * 40 + "1, 2, 3, 4" + " " * 75 + "\n" + PROMPTS[2] + "7\n"),
]


def main():
    render, font_path = sys.argv[1], sys.argv[2]
    font = load_font(font_path)
    failed = False
    for name, answers, shown in CASES:
        try:
            picture = rendered_dialogue(render, answers)
            check((picture.width, picture.height) == (640, 480), f"the picture is {picture.width}x{picture.height}")
            difference = first_difference(picture.indices, draw_console(font, shown))
            check(difference is None, difference)
            print(f"{name}: passed")
        except Failure as failure:
            print(f"{name}: FAILED: {failure}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
