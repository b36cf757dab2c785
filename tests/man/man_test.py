"""Checks that a program's --help and its manual page agree: the usage lines
are the page's synopsis, the options listed in --help are the page's
OPTIONS, and so are the items of --events; every key of the page's KEYS is
named in --help's "Keys:". For the plotter, the exit status without a
display that the code names is the one the page states.

usage: man_test.py PROGRAM PAGE [STATUS_HEADER]
"""
import os
import re
import subprocess
import sys


def run_help(program):
    """The program's --help text; fails when it does not answer at once."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=10,
                            stdin=subprocess.DEVNULL, env=env)
    if result.returncode != 0:
        sys.exit(f"{program} --help exited with {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def help_usage(text, name):
    """The usage lines of a --help text, blanks collapsed, "Usage:" dropped."""
    lines = []
    for line in text.splitlines():
        if line.startswith("Usage: ") or (lines and line.strip().startswith(name + " ")):
            lines.append(" ".join(line.removeprefix("Usage: ").split()))
        elif lines:
            break
    return lines


def help_options(text):
    """The options that a --help text lists, one per indented line."""
    return {m.group(1) for m in re.finditer(r"^\s+(-{1,2}[A-Za-z][\w-]*)", text, re.M)}


def page_sections(page):
    """The page as mandoc renders it in plain text, by section heading."""
    rendered = subprocess.run(["mandoc", "-T", "ascii", "-O", "width=1000", page],
                              capture_output=True, text=True, check=True).stdout
    rendered = re.sub(r".\x08", "", rendered)
    sections, heading = {}, None
    for line in rendered.splitlines()[1:-1]:
        if line and not line[0].isspace():
            heading = line.strip()
            sections[heading] = []
        elif heading and line.strip():
            sections[heading].append(" ".join(line.split()))
    return sections


def page_options(page):
    """The options that the page's OPTIONS list names, from its source."""
    with open(page, encoding="utf-8") as file:
        source = file.read()
    options = re.search(r"^\.Sh OPTIONS\n(.*?)^\.Sh ", source, re.M | re.S)
    if options is None:
        sys.exit(f"{page} has no OPTIONS section")
    return {"-" + m.group(1) for m in re.finditer(r"^\.It Fl (\S+)", options.group(1), re.M)}


def page_keys(page):
    """The command keys that the page's KEYS list names, from its source."""
    with open(page, encoding="utf-8") as file:
        source = file.read()
    keys = re.search(r"^\.Sh KEYS\n(.*?)^\.Sh ", source, re.M | re.S)
    if keys is None:
        return set()
    names = set()
    for item in re.finditer(r"^\.It Ic (.*)$", keys.group(1), re.M):
        names |= {name.replace("\\&", "") for name in re.findall(r"(?:^|Ic )(\S+)", item.group(1))}
    return names


def help_keys(text):
    """The keys a --help text's "Keys:" paragraph names: the one-character
    words (quoted or not) that begin each of its comma-separated phrases."""
    paragraph = re.search(r"^Keys: (.*?)(?:\n\n|\n\S+: |\Z)", text, re.M | re.S)
    if paragraph is None:
        return set()
    names = set()
    for phrase in re.split(r",\s+", " ".join(paragraph.group(1).split())):
        for word in phrase.split():
            word = word[1:-1] if len(word) == 3 and word[0] == word[-1] == "'" else word
            if len(word) != 1:
                break
            names.add(word)
    return names


def help_events(text):
    """The items of --events that a --help text lists: the words that begin
    the lines indented under the option (and those after a " / ")."""
    block = re.search(r"^\s+--events .*?\n((?:\s{8,}.*\n)*)", text, re.M)
    if block is None:
        return set()
    return set(re.findall(r"(?:^\s{8,}|/ )([a-z][a-z-]*) [A-Z]", block.group(1), re.M))


def page_events(page):
    """The items of --events that the page lists, from its source."""
    with open(page, encoding="utf-8") as file:
        source = file.read()
    return set(re.findall(r"(?:^\.It|,) Li ([a-z][a-z-]*) Ar", source, re.M))


def no_display_status(header):
    """NO_DISPLAY_STATUS as the plotter's code defines it."""
    with open(header, encoding="utf-8") as file:
        return re.search(r"NO_DISPLAY_STATUS = (\d+);", file.read()).group(1)


def main():
    program, page = sys.argv[1], sys.argv[2]
    name = os.path.basename(program)
    text = run_help(program)
    sections = page_sections(page)
    faults = []
    usage, synopsis = help_usage(text, name), sections.get("SYNOPSIS", [])
    if usage != synopsis:
        faults.append(f"--help usage {usage} differs from the page's SYNOPSIS {synopsis}")
    in_help, in_page = help_options(text), page_options(page)
    if in_help - in_page:
        faults.append(f"in --help but not in the page's OPTIONS: {sorted(in_help - in_page)}")
    if in_page - in_help:
        faults.append(f"in the page's OPTIONS but not in --help: {sorted(in_page - in_help)}")
    if page_keys(page) - help_keys(text):
        faults.append(f"keys in the page's KEYS but not in --help: {sorted(page_keys(page) - help_keys(text))}")
    if help_events(text) != page_events(page):
        faults.append(f"--events items in --help {sorted(help_events(text))} differ from the page's "
                      f"{sorted(page_events(page))}")
    if len(sys.argv) > 3:
        status = no_display_status(sys.argv[3])
        exits = " ".join(sections.get("EXIT STATUS", []))
        if not re.search(rf"\b{status} No graphics display", exits):
            faults.append(f"the page's EXIT STATUS does not give {status} for no display: {exits}")
    for fault in faults:
        print(f"{name}: {fault}")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
