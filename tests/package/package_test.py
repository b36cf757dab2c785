"""Builds the Debian packages with scripts/package (this machine's and, unless
--no-arm64, the arm64 one), has lintian review each, and checks them as a
user and a software centre get them: unpacked into a scratch folder, the
copyright file, the desktop entry, the AppStream metainfo, the icons, the
manual pages and the documentation, and the programs run from another folder
(the arm64 ones under qemu, drawing the same pictures byte for byte).

usage: package_test.py SOURCE_DIR BUILD_DIR [--no-arm64]
  BUILD_DIR holds the release build's own picture of the example file
  (icons/example.png).
"""
import argparse
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from whole_program import read_rgb_png  # noqa: E402

PROGRAMS = ["curvplot", "curvplot-check", "curvplot-render"]
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
APP_ID = "org.curvplot.curvplot"
# The pictures compared: curvplot-render's keys over the example file, and
# the picture each must equal (a path under BUILD_DIR or SOURCE_DIR).
PICTURES = [(".gt", "build", "icons/example.png"), ("g", "source", "docs/example.png"),
            ("gn", "source", "docs/numbers.png")]
DEP5_FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
# The console fonts' terms, in the words of console-setup-linux's own copyright file.
FONT_TERMS = ["All console fonts are public domain by nature.",
              "The source BDF-fonts in the directory Fonts/bdf are distributed under many different licenses, "
              "see in the file copyright.fonts for details."]
CONSOLE_SETUP_COPYRIGHT = "/usr/share/doc/console-setup-linux/copyright"
# The Maintainer field: debian/control's placeholder, or the distributor's
# (the arm64 package is built with --maintainer).
DEFAULT_MAINTAINER = "curvplot authors <maintainer@curvplot.invalid>"
DISTRIBUTOR = "Package Test <package-test@example.org>"
# lintian's info tags (I: and P:) that may stay, each with the reason it is
# right for this package. Errors and warnings never may.
ACCEPTED_INFO_TAGS = {}
faults = []


def check(condition, message):
    if not condition:
        faults.append(message)
    return condition


def run(command, cwd=None, timeout=60):
    """Runs a command with no display, no input and a time bound."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    try:
        return subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=timeout,
                              stdin=subprocess.DEVNULL, env=env)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(command, "timeout", "", f"did not end within {timeout} s")


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True,
                          check=True).stdout.strip()


def normalized(text):
    return " ".join(text.split())


def build_package(source, version, arch_options, arch):
    """scripts/package's .deb, named by the last line it prints."""
    # The machine's own maintainer settings are left out: the options name it.
    env = {k: v for k, v in os.environ.items() if k not in ("CURVPLOT_MAINTAINER", "DEBFULLNAME", "DEBEMAIL")}
    result = subprocess.run(["bash", os.path.join(source, "scripts/package"), *arch_options],
                            capture_output=True, text=True, env=env)
    sys.stderr.write(result.stderr)
    lines = result.stdout.strip().splitlines()
    deb = lines[-1] if lines else ""
    want = f"curvplot_{version}_{arch}.deb"
    if not check(result.returncode == 0 and os.path.basename(deb) == want and os.path.isfile(deb),
                 f"scripts/package {' '.join(arch_options)}: status {result.returncode}, printed {deb!r}, not {want}"):
        return None
    return deb


def check_lintian(deb):
    """lintian --pedantic --display-info, its output shown as it stands."""
    result = run(["lintian", "--pedantic", "--display-info", deb], timeout=600)
    print(f"lintian --pedantic --display-info {os.path.basename(deb)}: status {result.returncode}")
    print(result.stdout, end="")
    check(result.returncode == 0, f"lintian: status {result.returncode}: {result.stderr.strip()}")
    for line in result.stdout.splitlines():
        found = re.match(r"([A-Z]): \S+: (\S+)", line)
        if not check(found is not None, f"lintian: a line that is no tag: {line}"):
            continue
        severity, tag = found.groups()
        check(severity in "IP" and tag in ACCEPTED_INFO_TAGS, f"lintian: {line}")


def check_control(deb, arch, version, maintainer):
    depends = field(deb, "Depends")
    check(field(deb, "Maintainer") == maintainer, f"the {arch} package's Maintainer is {field(deb, 'Maintainer')!r}")
    print(f"{arch} Depends: {depends}")
    check(field(deb, "Architecture") == arch, f"the {arch} package's architecture is {field(deb, 'Architecture')}")
    check(field(deb, "Version") == version, f"the {arch} package's version is not {version}")
    for library in (r"libsdl2-2\.0-\d+", r"libpng16-\d+", r"libc6"):
        check(re.search(rf"\b{library}\b", depends), f"the {arch} package's Depends names no {library}: {depends}")
    check("-dev" not in depends, f"the {arch} package's Depends names a -dev package: {depends}")
    check(field(deb, "Section") == "math", "the section is not math")
    result = run(["apt-get", "--simulate", "install", os.path.abspath(deb)], timeout=300)
    check(result.returncode == 0 and re.search(r"^Inst curvplot\b", result.stdout, re.M),
          f"apt cannot install the {arch} package: {result.stdout.strip()[-400:]} {result.stderr.strip()}")


def paragraphs(text):
    """The paragraphs of a Debian control-style file: each a dict of its fields."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name is not None:
                fields[name] += "\n" + line[1:]
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        result.append(fields)
    return result


def licence_permission(source):
    """LICENSE's terms: everything after its copyright line."""
    with open(os.path.join(source, "LICENSE"), encoding="utf-8") as file:
        text = file.read()
    return normalized(text.split("the curvplot authors", 1)[1])


def check_copyright(usr, source):
    """The machine-readable copyright file: its header, a Files paragraph of
    ours under Expat with LICENSE's terms, and the console fonts' terms as
    console-setup-linux gives them."""
    path = os.path.join(usr, "share/doc/curvplot/copyright")
    if not check(os.path.isfile(path), "no copyright file"):
        return
    with open(path, encoding="utf-8") as file:
        text = file.read()
    header, *rest = paragraphs(text)
    check(header.get("Format") == DEP5_FORMAT, f"the copyright file's Format is {header.get('Format')!r}")
    check(header.get("Upstream-Name") == "curvplot", "the copyright file names no Upstream-Name curvplot")
    files = [p for p in rest if "Files" in p]
    licences = {p["License"].split("\n", 1)[0]: p["License"] for p in rest if "Files" not in p}
    check(files and files[0]["Files"] == "*" and files[0].get("Copyright") == "the curvplot authors"
          and files[0].get("License") == "Expat", "the copyright file's first Files paragraph is not *, ours, Expat")
    for paragraph in files:
        name = paragraph.get("License", "").split("\n", 1)[0]
        check("\n" in paragraph.get("License", "") or name in licences,
              f"the licence {name!r} of Files {paragraph.get('Files')} has no text")
    if check("Expat" in licences, "the copyright file has no Expat licence paragraph"):
        body = licences["Expat"].split("\n", 1)[1].replace("\n.\n", "\n\n")
        check(normalized(body) == licence_permission(source), "the Expat text differs from LICENSE's")
    if os.path.isfile(CONSOLE_SETUP_COPYRIGHT):
        with open(CONSOLE_SETUP_COPYRIGHT, encoding="utf-8") as file:
            theirs = normalized(file.read())
        for terms in FONT_TERMS:
            check(terms in theirs, f"console-setup-linux's copyright file no longer says: {terms}")
            check(terms in normalized(text.replace("\n .\n", "\n")), f"the copyright file does not say: {terms}")


def png_size(path):
    """The width and height in a PNG's header, or None when it is no PNG."""
    with open(path, "rb") as file:
        head = file.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def check_icons(usr):
    for size in ICON_SIZES:
        icon = os.path.join(usr, f"share/icons/hicolor/{size}x{size}/apps/curvplot.png")
        check(os.path.isfile(icon) and png_size(icon) == (size, size), f"no {size}x{size} PNG icon")
    svg = os.path.join(usr, "share/icons/hicolor/scalable/apps/curvplot.svg")
    if check(os.path.isfile(svg), "no scalable icon"):
        largest = os.path.join(usr, f"share/icons/hicolor/{ICON_SIZES[-1]}x{ICON_SIZES[-1]}/apps/curvplot.png")
        width, height, rgb = read_rgb_png(largest)
        check(svg_pixels(svg, width, height) == rgb, f"the scalable icon is not the {width}x{height} icon's picture")


def check_same_icons(usr, native_usr):
    """The cross build's icons, drawn under qemu, are this machine's byte for byte."""
    icons = [f"{size}x{size}/apps/curvplot.png" for size in ICON_SIZES] + ["scalable/apps/curvplot.svg"]
    for icon in icons:
        paths = [os.path.join(tree, "share/icons/hicolor", icon) for tree in (usr, native_usr)]
        if all(os.path.isfile(path) for path in paths):
            with open(paths[0], "rb") as theirs, open(paths[1], "rb") as ours:
                check(theirs.read() == ours.read(), f"the arm64 package's icon {icon} differs from this machine's")


def svg_pixels(path, width, height):
    """The pixels the scalable icon's squares paint at its own size (RGB,
    rows top to bottom), or None when it is no such picture of that size."""
    root = ElementTree.parse(path).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    if root.tag != ns + "svg" or root.get("viewBox") != f"0 0 {width} {height}":
        return None
    pixels = bytearray(width * height * 3)
    for rect in root:
        if rect.tag != ns + "rect":
            return None
        x, y = int(rect.get("x", "0")), int(rect.get("y", "0"))
        w, h = int(rect.get("width")), int(rect.get("height"))
        colour = bytes.fromhex(rect.get("fill").lstrip("#"))
        for row in range(y, y + h):
            pixels[(row * width + x) * 3:(row * width + x + w) * 3] = colour * w
    return bytes(pixels)


def check_desktop(usr):
    """The desktop entry and the metainfo, as a software centre reads them."""
    entry = os.path.join(usr, "share/applications/curvplot.desktop")
    metainfo = os.path.join(usr, f"share/metainfo/{APP_ID}.metainfo.xml")
    if check(os.path.isfile(entry), "no desktop entry"):
        result = run(["desktop-file-validate", entry])
        check(result.returncode == 0 and not result.stdout.strip(),
              f"desktop-file-validate: {result.stdout.strip()} {result.stderr.strip()}")
        with open(entry, encoding="utf-8") as file:
            lines = file.read().splitlines()
        check("Exec=curvplot --ask %f" in lines and "Terminal=false" in lines and "Icon=curvplot" in lines,
              "the desktop entry does not start curvplot --ask %f with its icon and without a terminal")
    if check(os.path.isfile(metainfo), f"no metainfo {metainfo}"):
        for command in (["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                        ["appstreamcli", "validate-tree", "--no-net", "--pedantic", os.path.dirname(usr)]):
            result = run(command)
            check(result.returncode == 0 and "Validation was successful" in result.stdout,
                  f"{' '.join(command[:2])}: {result.stdout.strip()} {result.stderr.strip()}")
        root = ElementTree.parse(metainfo).getroot()
        check(root.findtext("id") == APP_ID and root.findtext("launchable") == "curvplot.desktop",
              "the metainfo names another component or launcher")


def check_docs(usr, version):
    """The compressed README with its pictures beside it, the changelog, the
    example file and the compressed manual pages with the release in their footer."""
    doc = os.path.join(usr, "share/doc/curvplot")
    readme = os.path.join(doc, "README.md.gz")
    if check(os.path.isfile(readme), "no README.md.gz in the doc folder"):
        with gzip.open(readme, "rt", encoding="utf-8") as file:
            pictures = re.findall(r"!\[[^\]]*\]\(([^)]+)\)", file.read())
        check(pictures, "the README shows no picture")
        for picture in pictures:
            check(os.path.isfile(os.path.join(doc, picture)), f"the README's picture {picture} is not beside it")
    changelog = os.path.join(doc, "changelog.gz")
    if check(os.path.isfile(changelog), "no changelog.gz"):
        with gzip.open(changelog, "rt", encoding="utf-8") as file:
            check(file.readline().startswith(f"curvplot ({version})"), f"the changelog does not begin at {version}")
    check(os.path.isfile(os.path.join(doc, "examples/curvplot.ini")), "no example file")
    for program in PROGRAMS:
        page = os.path.join(usr, "share/man/man1", program + ".1.gz")
        if not check(os.path.isfile(page), f"no manual page {page}"):
            continue
        with open(page, "rb") as file:
            head = file.read(10)
        # gzip -9n: best compression (XFL 2), no name (FLG 0) and no time stamp.
        check(head[:4] == b"\x1f\x8b\x08\x00" and head[4:8] == b"\0\0\0\0" and head[8] == 2,
              f"{program}.1.gz is not compressed by gzip -9n")
        with gzip.open(page, "rt", encoding="utf-8") as file:
            text = file.read()
        check(f"\n.Os curvplot {version}\n" in text, f"{program}.1's .Os does not name curvplot {version}")
        for command in (["mandoc", "-T", "lint", "-W", "warning"], ["groff", "-mandoc", "-ww", "-z"]):
            result = subprocess.run(command, input=text, capture_output=True, text=True)
            check(result.returncode == 0 and not result.stderr,
                  f"{program}.1: {' '.join(command)}: {result.stderr.strip()}")
        if program == "curvplot":
            check("/usr/share/doc/curvplot/examples/curvplot.ini" in text, "curvplot.1 does not name the example file")


def check_programs(usr, version, work, emulator):
    for program in PROGRAMS:
        result = run([*emulator, os.path.join(usr, "bin", program), "--version"], cwd=work)
        check(result.returncode == 0 and result.stdout.startswith(f"{program} {version}\n")
              and "MIT" in result.stdout,
              f"{program} --version: status {result.returncode}, output {result.stdout!r} {result.stderr.strip()!r}")


def draw(usr, work, keys, emulator):
    """The package's curvplot-render's picture of the example file after keys; None when it fails."""
    shutil.copy(os.path.join(usr, "share/doc/curvplot/examples/curvplot.ini"), work)
    output = os.path.join(work, "picture.png")
    if os.path.exists(output):
        os.remove(output)
    result = run([*emulator, os.path.join(usr, "bin/curvplot-render"), "--keys", keys, "-o", output], cwd=work)
    if not check(result.returncode == 0, f"curvplot-render --keys {keys}: {result.stderr.strip()}"):
        return None
    with open(output, "rb") as file:
        return file.read()


def installed(package):
    result = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", package], capture_output=True, text=True)
    return result.returncode == 0 and "install ok installed" in result.stdout


def check_autopkgtest(deb, source):
    """debian/tests, as Debian runs them: autopkgtest installs the package on
    this machine (the null testbed, the nearest local form of a clean one) and
    runs each test there. A package that was not installed before is purged
    afterwards."""
    as_root = [] if os.geteuid() == 0 else ["sudo", "-n"]
    was_installed = installed("curvplot")
    result = run([*as_root, "autopkgtest", os.path.abspath(deb), os.path.join(os.path.abspath(source), ""), "--",
                  "null"], timeout=900)
    if not was_installed and installed("curvplot"):
        subprocess.run([*as_root, "dpkg", "--purge", "curvplot"], capture_output=True)
    output = result.stdout + result.stderr  # autopkgtest writes its log and summary on standard error
    summary = output[output.rfind("@@@@ summary"):] if "@@@@ summary" in output else ""
    check(result.returncode == 0 and re.search(r"^example\s+PASS$", summary, re.M) is not None,
          f"autopkgtest: status {result.returncode}, {summary.strip() or output.strip()[-600:]!r}")


def unpack(deb, scratch, name):
    root, work = os.path.join(scratch, name, "root"), os.path.join(scratch, name, "work")
    os.makedirs(work)
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return os.path.join(root, "usr"), work


def check_package(deb, arch, version, maintainer, source, scratch):
    """What every package must be, whatever machine it is for."""
    check_lintian(deb)
    check_control(deb, arch, version, maintainer)
    usr, work = unpack(deb, scratch, arch)
    check_copyright(usr, source)
    check_icons(usr)
    check_desktop(usr)
    check_docs(usr, version)
    return usr, work


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("build")
    parser.add_argument("--no-arm64", action="store_true", help="build and check this machine's package only")
    args = parser.parse_args()
    version = subprocess.run(["dpkg-parsechangelog", "-l", os.path.join(args.source, "debian/changelog"),
                              "-S", "Version"], capture_output=True, text=True, check=True).stdout.strip()
    native = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                            check=True).stdout.strip()
    with tempfile.TemporaryDirectory() as scratch:
        pictures, native_usr = {}, None
        deb = build_package(args.source, version, [], native)
        if deb is not None:
            usr, work = check_package(deb, native, version, DEFAULT_MAINTAINER, args.source, scratch)
            native_usr = usr
            check_programs(usr, version, work, [])
            check_autopkgtest(deb, args.source)
            for keys, where, reference in PICTURES:
                pictures[keys] = draw(usr, work, keys, [])
                with open(os.path.join(args.build if where == "build" else args.source, reference), "rb") as file:
                    check(pictures[keys] == file.read(), f"curvplot-render --keys {keys} differs from {reference}")
        if not args.no_arm64 and native != "arm64":
            deb = build_package(args.source, version, ["--arch", "arm64", "--maintainer", DISTRIBUTOR], "arm64")
            if deb is not None:
                usr, work = check_package(deb, "arm64", version, DISTRIBUTOR, args.source, scratch)
                emulator = ["qemu-aarch64-static"]
                check_programs(usr, version, work, emulator)
                for keys, _, _ in PICTURES:
                    check(draw(usr, work, keys, emulator) == pictures.get(keys),
                          f"the arm64 curvplot-render --keys {keys} under qemu differs from this machine's")
                if native_usr is not None:
                    check_same_icons(usr, native_usr)
    for fault in faults:
        print(f"package: {fault}")
    print("package: " + (f"{len(faults)} faults" if faults else "all checks passed"))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
