#!/usr/bin/env python3
"""curvplot-render --dialogue against the console font read here, apart from
the program's own table: the expected screen is drawn from the font file's
glyphs and Unicode table, as a text console would print the prompts and the
answers, and must equal the render tool's picture pixel for pixel.

    PYTHONPATH=tests/lib dialogue_screen_test.py CURVPLOT_RENDER FONT.psf.gz
"""

import os
import subprocess
import sys
import tempfile

from whole_program import PROMPTS, Failure, check, draw_console, load_font, read_png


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
