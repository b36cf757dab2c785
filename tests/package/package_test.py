"""Checks the Debian package as a user gets it: unpacks it into a scratch
folder and runs what is inside, from another folder.

usage: package_test.py DEB BUILD_DIR SOURCE_DIR
  BUILD_DIR holds the build's own picture of the example file (icons/example.png).
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

PROGRAMS = ["curvplot", "curvplot-check", "curvplot-render"]
ICON_SIZES = [48, 64, 128]
faults = []


def check(condition, message):
    if not condition:
        faults.append(message)
    return condition


def run(command, cwd=None):
    """Runs a command with no display, no input and a time bound."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    try:
        return subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=20,
                              stdin=subprocess.DEVNULL, env=env)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(command, "timeout", "", "did not end within 20 s")


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True,
                          check=True).stdout.strip()


def png_size(path):
    """The width and height in a PNG's header, or None when it is no PNG."""
    with open(path, "rb") as file:
        head = file.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def check_control(deb):
    depends = field(deb, "Depends")
    print(f"Depends: {depends}")
    check(re.search(r"\blibsdl2-2\.0-\d", depends), f"Depends names no SDL2 run-time package: {depends}")
    check(re.search(r"\blibpng16-\d", depends), f"Depends names no libpng run-time package: {depends}")
    check("-dev" not in depends, f"Depends names a -dev package: {depends}")
    check(field(deb, "Section") == "math", "the section is not math")


def check_programs(usr, version, work):
    for program in PROGRAMS:
        result = run([os.path.join(usr, "bin", program), "--version"], cwd=work)
        check(result.returncode == 0 and result.stdout.splitlines()[:1] == [f"{program} {version}"],
              f"{program} --version: status {result.returncode}, output {result.stdout!r} {result.stderr.strip()!r}")


def check_picture(usr, work, keys, reference):
    """curvplot-render from the package draws the example file as the reference does."""
    shutil.copy(os.path.join(usr, "share/doc/curvplot/examples/curvplot.ini"), work)
    render = os.path.join(usr, "bin/curvplot-render")
    result = run([render, "--keys", keys, "-o", "picture.png"], cwd=work)
    if check(result.returncode == 0, f"curvplot-render --keys {keys}: {result.stderr.strip()}"):
        with open(os.path.join(work, "picture.png"), "rb") as a, open(reference, "rb") as b:
            check(a.read() == b.read(), f"curvplot-render --keys {keys} differs from {reference}")


def check_pages(usr):
    for program in PROGRAMS:
        page = os.path.join(usr, "share/man/man1", program + ".1")
        if not check(os.path.isfile(page), f"no manual page {page}"):
            continue
        for command in (["mandoc", "-T", "lint", "-W", "warning", page], ["groff", "-mandoc", "-ww", "-z", page]):
            result = run(command)
            check(result.returncode == 0 and not result.stderr, f"{' '.join(command)}: {result.stderr.strip()}")


def check_desktop(usr):
    entry = os.path.join(usr, "share/applications/curvplot.desktop")
    if not check(os.path.isfile(entry), "no desktop entry"):
        return
    result = run(["desktop-file-validate", entry])
    check(result.returncode == 0 and not result.stdout.strip(),
          f"desktop-file-validate: {result.stdout.strip()} {result.stderr.strip()}")
    with open(entry, encoding="utf-8") as file:
        lines = file.read().splitlines()
    check("Exec=curvplot --ask" in lines and "Terminal=false" in lines,
          "the desktop entry does not start curvplot --ask without a terminal")
    for size in ICON_SIZES:
        icon = os.path.join(usr, f"share/icons/hicolor/{size}x{size}/apps/curvplot.png")
        check(os.path.isfile(icon) and png_size(icon) == (size, size), f"no {size}x{size} PNG icon")


def main():
    deb, build, source = sys.argv[1:4]
    version = field(deb, "Version")
    with tempfile.TemporaryDirectory() as scratch:
        root, work = os.path.join(scratch, "root"), os.path.join(scratch, "work")
        os.mkdir(work)
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        usr = os.path.join(root, "usr")
        check_control(deb)
        check_programs(usr, version, work)
        check_picture(usr, work, ".gt", os.path.join(build, "icons/example.png"))
        check_picture(usr, work, "g", os.path.join(source, "docs/example.png"))
        check_picture(usr, work, "gn", os.path.join(source, "docs/numbers.png"))
        check_pages(usr)
        check_desktop(usr)
        check(os.path.isfile(os.path.join(usr, "share/doc/curvplot/README.md")), "no README in the doc folder")
    for fault in faults:
        print(f"package: {fault}")
    print("package: " + (f"{len(faults)} faults" if faults else "all checks passed"))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
