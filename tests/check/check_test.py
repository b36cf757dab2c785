#!/usr/bin/env python3
"""curvplot-check through its real binary: fixture files (bytes exact) and the
diagnostics they must give, --at, --eval, usage and exit statuses, and random
files that must never crash it or make its pieces disagree with the plotter's.

usage: check_test.py CURVPLOT_CHECK {diagnostics|locales|at|eval|usage|several|random}
"""
import os
import random
import re
import resource
import subprocess
import sys
import tempfile

EXAMPLE = b"-3.14159, 0\nsin(x)\n0,\nx^2"
DIAGNOSTIC = re.compile(r"^(?P<file>[^\n]*?):(?P<line>\d+):(?P<column>\d+): (?P<kind>error|warning): (?P<message>.*)$")

E, W = "error", "warning"

# name, file bytes, exit status, [(line, column, kind, part of the message)]
FIXTURES = [
    ("example", EXAMPLE, 0, []),
    ("example ending in a line feed", EXAMPLE + b"\n", 0, []),
    ("CR LF line ends", EXAMPLE.replace(b"\n", b"\r\n") + b"\r\n", 0, []),
    ("syntax error position", b"0,1\n1+*2\n", 1, [(2, 3, E, "syntax error: unexpected \"*\"")]),
    ("missing parenthesis", b"0,1\n2*(x\n", 1, [(2, 5, E, "syntax error: a \")\" is missing")]),
    ("unknown function", b"0,1\nfoo(x)\n", 1, [(2, 1, E, 'unknown function "foo("')]),
    ("unknown variable", b"0,1\n2*y\n", 1, [(2, 3, E, 'unknown name "y"')]),
    ("blank before a call's parenthesis", b"0,1\nsin (x)\n", 1, [(2, 1, E, 'unknown name "sin" (no blank')]),
    ("name too long", b"0,1\n1+" + b"a" * 32 + b"\n", 1, [(2, 3, E, "is 32 characters long; a name may have at most 31")]),
    ("number too long", b"0,1\n1+" + b"1" * 33 + b"\n", 1, [(2, 3, E, "the number is 33 characters long")]),
    ("division by zero at some x", b",\n1/x\n", 0, [(2, 2, W, "fails at x = 0: division by zero")]),
    ("failure found at the middle", b"0,1\nlog(x-0.5)\n", 0, [(2, 1, W, "fails at x = 0.5: log of 0")]),
    ("failure near an end nudged inside", b"0,1\nsqrt(x-0.9999999999999999)\n", 0, [(2, 1, W, "fails at x = 0.")]),
    ("failure at every x", b"-5,0\nlog(x)\n", 1, [(2, 1, E, "fails at every x tried on this piece, e.g. x = -1: log of -1")]),
    ("power outside its domain", b"-2,-1\nx^0.5\n", 1, [(2, 2, E, "raised to the power 0.5 (a negative number takes only whole powers)")]),
    ("range line with x", b"x, 5\n1\n", 1, [(1, 1, E, "range line holds a lower-case x, so this piece never matches")]),
    ("range line with exp(", b"0, exp(1)\n1\n", 1, [(1, 5, E, 'lower-case x (in "exp(")')]),
    ("upper-case X bound", b"X, 5\n1\n", 1, [(1, 1, E, "upper-case X is not the variable x and does not evaluate; the lower bound is left open")]),
    ("failing bound", b"0, sqrt(-1)\n1\n", 1, [(1, 4, E, "upper bound: sqrt of -1 (sqrt needs an argument of 0 or more); the upper bound is left open")]),
    ("bound with a second comma", b"0,1,2\n1\n", 1, [(1, 4, E, 'upper bound: syntax error: unexpected ","')]),
    ("bounds in the wrong order", b"5, 1\n1\n", 1, [(1, 1, E, "wrong order: 5 is not below 1, so this piece covers nothing")]),
    ("equal bounds", b"1, 1\n1\n", 1, [(1, 1, E, "1 is not below 1")]),
    ("bound that is not a number", b"log10(-1), 1\n1\n", 1, [(1, 1, E, "lower bound is not a number (NaN)")]),
    ("hidden by one piece", b"0,10\n1\n2,3\n2\n", 0, [(3, 1, W, "piece 2 is hidden: every x it covers is taken by piece 1 before it")]),
    ("hidden by two pieces together", b"0,2\n1\n1,3\n2\n0.5,2.5\n3\n", 0, [(5, 1, W, "taken by pieces 1 and 2 before it")]),
    ("not hidden: the shared open end is free", b"0,1\n1\n1,2\n2\n0,2\n3\n", 0, []),
    ("tab that the evaluator stops at", b"0,1\nx +\t1\n", 1, [(2, 4, E, "syntax error: a tab is not a blank")]),
    ("tab after an earlier error", b"0,1\nfoo(x)\t\n", 1, [(2, 1, E, "unknown function"), (2, 7, W, "tab character")]),
    ("lone carriage return", b"0,1\nx\r+1\n", 1, [(2, 2, E, "carriage return that does not end the line")]),
    ("lone carriage return in a dead range line", b"x\r,1\n1\n", 1, [(1, 1, E, "lower-case x"), (1, 2, W, "carriage return not followed by a line feed")]),
    ("NUL ends a line's text", b"0,1\nx\0garbage\n", 0, [(2, 2, W, "NUL character: it ends this line's text")]),
    ("Ctrl-Z with text after it", b"0,1\nx\n\x1a1,2\ny\n", 0, [(3, 1, W, "Ctrl-Z ends the file: the 6 bytes after it are never read")]),
    ("Ctrl-Z at the very end", b"0,1\nx\n\x1a", 0, []),
    ("Ctrl-Z right after the last expression", b"0,1\nx\x1a", 0, []),
    ("Ctrl-Z ends a range line with no expression line", b"0,1\nx\n2\x1a,3\n", 1,
     [(3, 2, W, "the 3 bytes after it are never read"), (3, 2, E, "the file ends after this range line")]),
    ("long range line keeps its role", b"0,1" + b" " * 252 + b"0\nx\n2,3\nx*2\n", 0, [(1, 256, W, "line of 256 characters: only the first 255 are read")]),
    ("long expression line keeps its role", b",\nx" + b" " * 254 + b"+ 1000\n2,3\n1\n", 0,
     [(2, 256, W, "line of 261 characters"), (3, 1, W, "piece 2 is hidden")]),
    ("range line without expression line", b"0,1\nx\n2,3\n", 1, [(3, 4, E, "the file ends after this range line: the piece has no expression line")]),
    ("empty expression line", b"0,1\n\n", 1, [(2, 1, E, "empty expression line")]),
    ("blank range line", b"\n1\n", 0, [(1, 1, W, "empty range line: this piece covers every x")]),
    ("empty file", b"", 0, [(1, 1, W, "the file defines no pieces: nothing is drawn")]),
    ("Ctrl-Z deep in a long line", b"0,1\nx\n" + b"2" * 400 + b"\x1a" + b"b" * 100 + b"\n", 1,
     [(3, 1, E, "the number is 255 characters long"), (3, 256, W, "line of 400 characters"),
      (3, 401, W, "the 101 bytes after it are never read"), (3, 401, E, "the file ends after this range line")]),
    ("analysis stop told on a range line with x", b"x\n1\n" * 100001, 1,
     [(2 * k + 1, 1, E, "lower-case x") for k in range(100001)] + [(200001, 1, W, "no longer looked for")]),
]

# Fixture name -> the piece listing it must print, line for line.
LISTINGS = {
    "example": [
        "curvplot.ini: 2 pieces",
        "piece 1, lines 1-2: -3.14159 < x < 0",
        "    y = sin(x)",
        "piece 2, lines 3-4: 0 < x < +∞",
        "    y = x^2",
    ],
    "long range line keeps its role": [
        "curvplot.ini: 2 pieces",
        "piece 1, lines 1-2: 0 < x < 1",
        "    y = x",
        "piece 2, lines 3-4: 2 < x < 3",
        "    y = x*2",
    ],
    "range line without expression line": [
        "curvplot.ini: 2 pieces",
        "piece 1, lines 1-2: 0 < x < 1",
        "    y = x",
        "piece 2, line 3: 2 < x < 3",
        "    y = 0 (no expression line)",
    ],
    "range line with x": [
        "curvplot.ini: 1 piece",
        "piece 1, lines 1-2: never matches (its range line holds x)",
        "    y = 1",
    ],
    "bounds in the wrong order": [
        "curvplot.ini: 1 piece",
        "piece 1, lines 1-2: 5 < x < 1, covers nothing",
        "    y = 1",
    ],
    "Ctrl-Z with text after it": [
        "curvplot.ini: 1 piece",
        "piece 1, lines 1-2: 0 < x < 1",
        "    y = x",
    ],
}

# Fixture name -> one diagnostic's whole block: its line, the source line, the caret.
CARETS = {
    "syntax error position": "curvplot.ini:2:3: error: syntax error: unexpected \"*\"\n1+*2\n  ^\n",
    "tab after an earlier error": "curvplot.ini:2:7: warning: tab character: only spaces are blanks to the evaluator\nfoo(x)^I\n      ^\n",
    # A caret far into a long line: a window of the line around it, an
    # ellipsis for what is left out at each end.
    "Ctrl-Z deep in a long line": "are never read\n…" + "2" * 260 + "^Z" + "b" * 39 + "…\n" + " " * 261 + "^\n",
}

# file bytes, x, exact standard output
AT_CASES = [
    (EXAMPLE, "-1", "f(-1) = -0.8414709848078965 (piece 1, lines 1-2)"),
    (EXAMPLE, "2", "f(2) = 4 (piece 2, lines 3-4)"),
    (EXAMPLE, "0", "undefined at x = 0"),
    (EXAMPLE + b"\n", "-5", "undefined at x = -5"),
    (b"0,1\nx*3\n", "0.1", "f(0.1) = 0.30000000000000004 (piece 1, lines 1-2)"),
    (b"0,1\nx*3\n", "+1e-7", "f(1e-07) = 3e-07 (piece 1, lines 1-2)"),
    (b",\n1/x\n", "0", "f(0) = 0 (piece 1, lines 1-2: the expression fails here, division by zero, so 0)"),
    (b"0,1\nx\n-1,2\n", "1.5", "f(1.5) = 0 (piece 2, line 3: no expression line, so 0)"),
    (b"x,5\n1\n", "0", "undefined at x = 0"),
    (b",\nx\n", "1e-310", "f(1e-310) = 1e-310 (piece 1, lines 1-2)"),  # a denormal is a double
]

# expression, x (None: not given), exact standard output, exit status
EVAL_CASES = [
    ("1+2*3", None, "EVAL_OK: 7\n", 0),
    ("2^3^2", None, "EVAL_OK: 64\n", 0),
    ("0.1+0.2", None, "EVAL_OK: 0.30000000000000004\n", 0),
    ("x*x", "-1.5", "EVAL_OK: 2.25\n", 0),
    ("((((x))))", "5", "EVAL_OK: 5\n", 0),
    ("log10(0-1)", None, "EVAL_OK: nan\n", 0),
    ("1+", None, "syntax error at column 3: the expression ends where a number, x, a function or \"(\" should follow\n1+\n  ^\n", 1),
    ("2(3)", None, "syntax error at column 2: an operator (+ - * / ^) is missing before \"(\"\n2(3)\n ^\n", 1),
    ("-x", None, "syntax error at column 2: a minus sign in front of an operand must be followed by a digit (write -1*x, not -x)\n-x\n ^\n", 1),
    ("1e+3", None, "syntax error at column 3: an exponent takes no plus sign\n1e+3\n  ^\n", 1),
    ("1/x", "0", "EVAL_ARITH at column 2: division by zero\n1/x\n ^\n", 1),
    ("1+2/(x-x)", "3", "EVAL_ARITH at column 4: division by zero\n1+2/(x-x)\n   ^\n", 1),
    ("0^0", None, "EVAL_ARITH at column 2: 0 raised to the power 0 (the power must be above 0)\n0^0\n ^\n", 1),
    ("1+log(0)", None, "EVAL_FUNC_DOMAIN at column 3: log of 0 (log needs an argument above 0)\n1+log(0)\n  ^\n", 1),
    ("Sin(1)", None, "EVAL_UNKNOWN_NAME at column 1: unknown function \"Sin(\" (names are case-sensitive: \"sin(\")\nSin(1)\n^\n", 1),
    ("2*X", None, "EVAL_UNKNOWN_NAME at column 3: unknown name \"X\" (the variable is a lower-case x)\n2*X\n  ^\n", 1),
    ("1" * 33, None, "EVAL_BAD_NUMBER at column 1: the number is 33 characters long; a number may have at most 32\n" + "1" * 33 + "\n^\n", 1),
    ("a" * 32, None, "EVAL_NAME_TOO_LONG at column 1: the name \"aaaaaaaaaaaa\"… is 32 characters long; a name may have at most 31\n" + "a" * 32 + "\n^\n", 1),
]

# arguments, exit status, part of standard error ("" for none expected)
USAGE_CASES = [
    (["--frobnicate"], 2, "unknown option '--frobnicate'\nTry 'curvplot-check --help' for more information.\n"),
    (["--at"], 2, "option '--at' needs a value"),
    (["--at", "abc"], 2, 'the value of --at is not a number: "abc"'),
    (["--at", "0,5"], 2, "is not a number"),
    (["--x", "1"], 2, "--x goes with --eval"),
    (["--at", "1e400"], 2, 'the value of --at is beyond the range of doubles: "1e400"'),
    (["--eval", "x", "--x", "-1e999"], 2, "--x is beyond the range of doubles"),
    (["--at", "0." + "0" * 129_000 + "1"], 2, "the value of --at is below the range of doubles (it reads as 0)"),
    (["--eval", "x", "--x", "-1e-400"], 2, "--x is below the range of doubles"),
    (["--at", "1e-400"], 2, 'the value of --at is below the range of doubles (it reads as 0): "1e-400"'),
    (["--eval", "1", "some.ini"], 2, "--eval takes no file"),
    (["--at", "nan"], 2, 'the value of --at is not a number: "nan"'),
    (["--eval", "1", "--eval", "2"], 2, "option '--eval' is given twice"),
    (["--at", "1", "--at=2"], 2, "option '--at' is given twice"),
    (["--x", "1"], 2, "--x goes with --eval\nTry 'curvplot-check --help'"),
    (["--", "--at"], 2, 'cannot read "--at"'),
    (["-"], 2, 'cannot read "-"'),
    (["--help=1"], 2, "option '--help' takes no value"),
    (["missing.ini"], 2, 'cannot read "missing.ini": No such file or directory'),
    ([], 2, 'cannot read "curvplot.ini"'),
    (["."], 2, 'cannot read "."'),
]


class Runner:
    def __init__(self, program):
        self.program = program
        self.failures = 0

    def run(self, arguments, cwd, locale="C.UTF-8", stack_bytes=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        env["LC_ALL"] = locale
        limit = None if stack_bytes is None else lambda: resource.setrlimit(resource.RLIMIT_STACK, (stack_bytes, stack_bytes))
        p = subprocess.run([self.program] + arguments, cwd=cwd, capture_output=True, timeout=30, env=env,
                           preexec_fn=limit)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")

    def expect(self, name, condition, detail):
        if not condition:
            self.failures += 1
            print(f"FAIL {name}: {detail}")


def diagnostics_of(stdout):
    found = []
    for line in stdout.splitlines():
        m = DIAGNOSTIC.match(line)
        if m:
            found.append((int(m["line"]), int(m["column"]), m["kind"], m["message"]))
    return found


def write(directory, bytes_, name="curvplot.ini"):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(bytes_)


def test_diagnostics(r, directory):
    for name, bytes_, status, expected in FIXTURES:
        write(directory, bytes_)
        code, out, err = r.run([], directory)
        r.expect(name, code == status, f"exit status {code}, expected {status}\n{out}{err}")
        found = diagnostics_of(out)
        places = [(line, column, kind) for line, column, kind, _ in found]
        r.expect(name, places == [(l, c, k) for l, c, k, _ in expected],
                 f"diagnostics {found}, expected {expected}\n{out}")
        for (_, _, _, message), (_, _, _, part) in zip(found, expected):
            r.expect(name, part in message, f"message {message!r} lacks {part!r}")
        if name in LISTINGS:
            listing = out.split("\n\n")[0].splitlines()[: len(LISTINGS[name])]
            r.expect(name, listing == LISTINGS[name], f"listing {listing}, expected {LISTINGS[name]}")
        if name in CARETS:
            r.expect(name, CARETS[name] in out, f"no block {CARETS[name]!r} in\n{out}")


# locale, whether its character set is UTF-8: the signs beyond ASCII are
# written only then (a locale that is not installed is judged by its name).
LOCALES = [("C.UTF-8", True), ("C", False), ("POSIX", False), ("xx_XX.ISO-8859-1", False), ("xx_XX.utf8", True)]


def test_locales(r, directory):
    write(directory, EXAMPLE + b"\n0,1\n" + b"1" * 400 + b"\n")
    for locale, utf8 in LOCALES:
        code, out, err = r.run([], directory, locale)
        infinity, ellipsis = ("+∞", "…") if utf8 else ("+inf", "...")
        r.expect(f"locale {locale}", code == 1 and f"0 < x < {infinity}\n" in out and out.count(ellipsis) == 2
                 and (utf8 or out.isascii()), f"got {code}\n{out}{err}")


def test_at(r, directory):
    for bytes_, x, expected in AT_CASES:
        write(directory, bytes_)
        code, out, err = r.run(["--at", x], directory)
        name = f"--at {x} on {bytes_[:20]!r}"
        r.expect(name, (code, out, err) == (0, expected + "\n", ""), f"got {code} {out!r} {err!r}")
    write(directory, EXAMPLE, "other.ini")
    code, out, _ = r.run(["--at", "2", "other.ini"], directory)
    r.expect("--at with a file name", (code, out) == (0, "f(2) = 4 (piece 2, lines 3-4)\n"), f"got {code} {out!r}")


def test_eval(r, directory):
    for expression, x, expected, status in EVAL_CASES:
        arguments = ["--eval", expression] + (["--x", x] if x is not None else [])
        code, out, err = r.run(arguments, directory)
        r.expect(f"--eval {expression!r}", (code, out, err) == (status, expected, ""), f"got {code} {out!r} {err!r}")
    # The deepest texts --eval takes, under a stack limit far below the usual
    # 8 MB: the walk recurses once per level of parentheses.
    levels = 16382
    for text, status, start in [("(" * levels + "x" + ")" * levels, 0, "EVAL_OK: 0\n"),
                                ("(" * (levels - 1) + "1/x" + ")" * (levels - 1), 1,
                                 f"EVAL_ARITH at column {levels + 1}: division by zero")]:
        code, out, err = r.run(["--eval", text], directory, stack_bytes=1 << 20)
        r.expect(f"--eval {len(text)} characters deep, 1 MB of stack", (code, out[:len(start)], err) == (status, start, ""),
                 f"got {code} {out[:80]!r} {err[:200]!r}")


def test_usage(r, directory):
    for arguments, status, part in USAGE_CASES:
        code, out, err = r.run(arguments, directory)
        r.expect(f"usage {arguments}", code == status and part in err and out == "", f"got {code} {out!r} {err!r}")
    code, out, _ = r.run(["--help"], directory)
    r.expect("--help", code == 0 and out.startswith("Usage: curvplot-check [FILE...]") and "Exit status" in out, out)
    # Every way to status 2, each of which the usage cases above and the hostile runs reach.
    for reason in ("a usage error", "unknown or repeated option", "beyond the doubles", "too long",
                   "cannot be read or is not a regular file", "cannot be written or was closed",
                   "memory that runs out", "standard descriptor"):
        r.expect(f"--help names {reason!r}", reason in " ".join(out.split()), out)
    code, out, _ = r.run(["--version"], directory)
    r.expect("--version", code == 0 and re.match(r"curvplot-check \d+\.\d+\.\d+\nCopyright \(C\) \d+ the curvplot authors", out), out)


A_LISTING = """a.ini: 2 pieces
piece 1, lines 1-2: -3.14159 < x < 0
    y = sin(x)
piece 2, lines 3-4: 0 < x < +∞
    y = x^2
no problems found
"""
B_LISTING = """b.ini: 1 piece
piece 1, lines 1-2: 0 < x < 1
    y = foo(x)

b.ini:2:1: error: unknown function "foo("
foo(x)
^
1 error, 0 warnings
"""


# Several files: each checked in turn under its name, a blank line between
# listings, the worst status; --at answers for each after its name.
def test_several(r, directory):
    write(directory, EXAMPLE, "a.ini")
    write(directory, b"0,1\nfoo(x)\n", "b.ini")
    both = A_LISTING + "\n" + B_LISTING
    # A name holding a line feed and a terminal's escape sequence is shown
    # with them written as ^J and ^[, so the listing keeps its lines.
    odd = "odd\n\x1b[31m.ini"
    write(directory, b"0,1\nfoo(x)\n", odd)
    odd_listing = B_LISTING.replace("b.ini", "odd^J^[[31m.ini")
    cases = [
        (["a.ini", "b.ini"], 1, both, ""),
        (["a.ini", "missing.ini", "b.ini"], 2, both, 'cannot read "missing.ini"'),
        (["a.ini", "b.ini", "a.ini"], 1, both, ""),
        (["b.ini", "a.ini"], 1, B_LISTING + "\n" + A_LISTING, ""),
        (["--at", "2", "a.ini", "b.ini"], 0, "a.ini: f(2) = 4 (piece 2, lines 3-4)\nb.ini: undefined at x = 2\n", ""),
        (["--at", "2", "missing.ini", "a.ini"], 2, "a.ini: f(2) = 4 (piece 2, lines 3-4)\n", 'cannot read "missing.ini"'),
        (["--at", "2", "a.ini", "a.ini"], 0, "f(2) = 4 (piece 2, lines 3-4)\n", ""),
        (["a.ini", odd, "odd\x07.ini"], 2, A_LISTING + "\n" + odd_listing, 'cannot read "odd^G.ini"'),
        (["--at", "2", odd, "a.ini"], 0, "odd^J^[[31m.ini: undefined at x = 2\na.ini: f(2) = 4 (piece 2, lines 3-4)\n", ""),
    ]
    for arguments, status, expected_out, expected_err in cases:
        code, out, err = r.run(arguments, directory)
        r.expect(f"several {arguments}", (code, out) == (status, expected_out) and expected_err in err
                 and (err == "") == (expected_err == ""), f"got {code}\n{out}{err!r}")


# Random files from the characters that matter to the reader and the
# evaluator: the tool must neither crash nor list pieces other than the
# plotter's (--at compares the two readings and fails when they differ).
def test_random(r, directory):
    rng = random.Random(7)
    alphabet = b"0123456789.,-*/^()x X e sin( log( sqrt( exp( \t\r\n\n\n\0\x1a"
    tokens = [bytes([c]) for c in alphabet] + [b"sin(", b"log(", b"sqrt(", b"exp(", b"1/x", b"," * 2, b" " * 40]
    for case in range(150):
        bytes_ = b"".join(rng.choice(tokens) for _ in range(rng.randrange(0, 120)))
        if rng.random() < 0.1:
            bytes_ += b"1" * rng.randrange(250, 300)
        write(directory, bytes_)
        code, out, err = r.run([], directory)
        r.expect(f"random {case} {bytes_!r}", code in (0, 1) and err == "", f"check: {code} {err!r}")
        for x in ("-1", "0", "0.5", "3"):
            code, out, err = r.run(["--at", x], directory)
            r.expect(f"random {case} --at {x} {bytes_!r}", code == 0 and err == "", f"{code} {out!r} {err!r}")


GROUPS = {"diagnostics": test_diagnostics, "locales": test_locales, "at": test_at, "eval": test_eval, "usage": test_usage, "several": test_several, "random": test_random}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in GROUPS:
        print(__doc__)
        return 2
    r = Runner(os.path.abspath(sys.argv[1]))
    with tempfile.TemporaryDirectory(prefix="curvplot-check-") as directory:
        GROUPS[sys.argv[2]](r, directory)
    print(f"{sys.argv[2]}: {'ok' if r.failures == 0 else str(r.failures) + ' failures'}")
    return 1 if r.failures else 0


if __name__ == "__main__":
    sys.exit(main())
