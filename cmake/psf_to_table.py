#!/usr/bin/env python3
"""Turns a PC Screen Font 8 pixels wide (PSF1 or PSF2, gzip-compressed or not)
into a C++ table of glyphs: one glyph for each byte 0 to 255, the byte read as
Latin-1 and looked up in the font's Unicode table (without a table, byte b is
glyph b). Bytes the font has no glyph for get a small box. Also, unless
--bytes-only is given, the glyph of the horizontal ellipsis (U+2026, three
dots drawn here when the font has none) and the box itself.

    psf_to_table.py FONT.psf[.gz] OUTPUT.cpp [HEIGHT PREFIX HEADER [--bytes-only]]

HEIGHT is the glyphs' height; PREFIX names the tables (PREFIX_FONT,
PREFIX_ELLIPSIS_GLYPH, PREFIX_BOX_GLYPH) and the height's constant
(PREFIX_GLYPH_HEIGHT), which HEADER declares: 16, CONSOLE and
base/console_font.h unless given.

Runs on the build machine; writes the output through a temporary file, so a
failure leaves no half-written table.
"""

import gzip
import os
import struct
import sys

GLYPH_WIDTH = 8
PSF1_MAGIC, PSF2_MAGIC = b"\x36\x04", b"\x72\xb5\x4a\x86"
PSF1_MODE512, PSF1_MODEHASTAB = 0x01, 0x02
PSF2_HAS_UNICODE_TABLE = 0x01

ELLIPSIS = 0x2026


def box_glyph(height):
    """A hollow rectangle in the middle of the cell: the glyph of a byte that has none."""
    margin = height // 4
    return bytes([0] * margin + [0x7E] + [0x42] * (height - 2 * margin - 2) + [0x7E] + [0] * margin)


def dots_glyph(height):
    """Three dots on the baseline: the ellipsis of a font that has none."""
    above, dot = height * 5 // 8, height // 8
    return bytes([0] * above + [0xDB] * dot + [0] * (height - above - dot))


class FontError(Exception):
    pass


def read_font_file(path):
    with open(path, "rb") as file:
        data = file.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return data


def psf1_unicode_table(data, at, count):
    """Code point to glyph index from a PSF1 table of 16-bit entries; the
    sequences after 0xFFFE stand for combined characters and are skipped."""
    table = {}
    for glyph in range(count):
        in_sequence = False
        while True:
            if at + 2 > len(data):
                raise FontError("the Unicode table is cut short")
            (value,) = struct.unpack_from("<H", data, at)
            at += 2
            if value == 0xFFFF:
                break
            if value == 0xFFFE:
                in_sequence = True
            elif not in_sequence:
                table.setdefault(value, glyph)
    return table


def psf2_unicode_table(data, at, count):
    """Code point to glyph index from a PSF2 table of UTF-8 entries ended by
    0xFF; the sequences after 0xFE are skipped."""
    table = {}
    for glyph in range(count):
        end = data.find(b"\xff", at)
        if end < 0:
            raise FontError("the Unicode table is cut short")
        single = data[at:end].split(b"\xfe")[0]
        for character in single.decode("utf-8", errors="replace"):
            table.setdefault(ord(character), glyph)
        at = end + 1
    return table


def parse_psf(data, glyph_height):
    """The glyph bitmaps and the code point table (None when the font has none)."""
    if data[:2] == PSF1_MAGIC:
        if len(data) < 4:
            raise FontError("the PSF1 header is cut short")
        mode, height = data[2], data[3]
        count, width, start = (512 if mode & PSF1_MODE512 else 256), 8, 4
        glyph_size = height
        has_table = bool(mode & PSF1_MODEHASTAB)
    elif data[:4] == PSF2_MAGIC:
        if len(data) < 32:
            raise FontError("the PSF2 header is cut short")
        _, start, flags, count, glyph_size, height, width = struct.unpack_from("<7I", data, 4)
        has_table = bool(flags & PSF2_HAS_UNICODE_TABLE)
    else:
        raise FontError("not a PC Screen Font (PSF1 or PSF2)")
    if (width, height) != (GLYPH_WIDTH, glyph_height) or glyph_size != glyph_height:
        raise FontError(f"glyphs are {width}x{height}, not {GLYPH_WIDTH}x{glyph_height}")
    table_start = start + count * glyph_size
    if len(data) < table_start:
        raise FontError("the glyphs are cut short")
    glyphs = [data[start + i * glyph_size:start + (i + 1) * glyph_size] for i in range(count)]
    table = None
    if has_table:
        reader = psf1_unicode_table if data[:2] == PSF1_MAGIC else psf2_unicode_table
        table = reader(data, table_start, count)
    return glyphs, table


def byte_glyphs(glyphs, table, height):
    """The glyph of each byte 0 to 255 read as Latin-1, and whether it has one."""
    box = box_glyph(height)
    out = []
    for byte in range(256):
        index = table.get(byte) if table is not None else (byte if byte < len(glyphs) else None)
        out.append((glyphs[index], True) if index is not None else (box, False))
    return out


def ellipsis_glyph(glyphs, table, height):
    index = table.get(ELLIPSIS) if table is not None else None
    return glyphs[index] if index is not None else dots_glyph(height)


def glyph_rows(glyph):
    return ", ".join(f"0x{row:02x}" for row in glyph)


def table_source(font_name, glyphs, ellipsis, box, prefix, header):
    lines = [
        f"// Generated from {font_name} by cmake/psf_to_table.py; do not edit.",
        f'#include "{header}"',
        "",
        f"const uint8_t {prefix}_FONT[256][{prefix}_GLYPH_HEIGHT] = {{",
    ]
    for byte, (glyph, found) in enumerate(glyphs):
        lines.append(f"    {{{glyph_rows(glyph)}}},  // {byte}{'' if found else ' (no glyph: box)'}")
    lines += ["};", ""]
    if ellipsis is not None:
        lines += [
            f"const uint8_t {prefix}_ELLIPSIS_GLYPH[{prefix}_GLYPH_HEIGHT] = {{{glyph_rows(ellipsis)}}};",
            f"const uint8_t {prefix}_BOX_GLYPH[{prefix}_GLYPH_HEIGHT] = {{{glyph_rows(box)}}};",
            "",
        ]
    return "\n".join(lines)


def main(argv):
    bytes_only = len(argv) == 7 and argv[6] == "--bytes-only"
    if len(argv) not in (3, 6, 7) or (len(argv) >= 6 and not argv[3].isdigit()) or (len(argv) == 7 and not bytes_only):
        print("usage: psf_to_table.py FONT.psf[.gz] OUTPUT.cpp [HEIGHT PREFIX HEADER [--bytes-only]]", file=sys.stderr)
        return 2
    font, output = argv[1], argv[2]
    height, prefix, header = (int(argv[3]), argv[4], argv[5]) if len(argv) >= 6 else (16, "CONSOLE", "base/console_font.h")
    try:
        glyphs, table = parse_psf(read_font_file(font), height)
        source = table_source(
            os.path.basename(font),
            byte_glyphs(glyphs, table, height),
            None if bytes_only else ellipsis_glyph(glyphs, table, height),
            box_glyph(height),
            prefix,
            header,
        )
        temporary = output + ".tmp"
        try:
            with open(temporary, "w") as file:
                file.write(source)
            os.replace(temporary, output)
        except OSError as error:
            if os.path.exists(temporary):
                os.remove(temporary)
            print(f"psf_to_table.py: cannot write {output}: {error}", file=sys.stderr)
            return 1
    except (OSError, FontError, EOFError, gzip.BadGzipFile) as error:
        print(f"psf_to_table.py: {font}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
