"""What the whole-program tests and the window benchmarks share: failures as
exceptions, palette PNGs read back, an Xvfb of its own and the environment a
program runs in there, a window captured with xwd and compared pixel by
pixel with a picture, and the text console of the start-up questions drawn
from a console font file, apart from the program's own font table.

Found by import through PYTHONPATH, which the test registrations and
scripts/bench set to this folder.
"""

import gzip
import os
import shutil
import struct
import subprocess
import zlib

# The standard VGA default palette, 6-bit values scaled by 255/63.
VGA_PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---- Pictures ---------------------------------------------------------------

class Picture:
    """Colour indices row by row (bytes), with the palette that came with them."""

    def __init__(self, width, height, indices, palette):
        self.width, self.height, self.indices, self.palette = width, height, indices, palette


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter_rows(data, row_bytes, height, pixel_bytes=1):
    """Undoes PNG's per-row filters for rows of row_bytes bytes, pixel_bytes a pixel."""
    rows, previous, at = [], bytearray(row_bytes), 0
    for _ in range(height):
        kind, row = data[at], bytearray(data[at + 1:at + 1 + row_bytes])
        at += 1 + row_bytes
        for i in range(row_bytes):
            left = row[i - pixel_bytes] if i >= pixel_bytes else 0
            up, up_left = previous[i], (previous[i - pixel_bytes] if i >= pixel_bytes else 0)
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                row[i] = (row[i] + paeth(left, up, up_left)) & 255
            elif kind != 0:
                raise Failure(f"PNG row filter {kind} is not a PNG filter")
        rows.append(bytes(row))
        previous = row
    return b"".join(rows)


def png_chunks(path):
    """A PNG file's chunks by kind, each kind's in file order."""
    with open(path, "rb") as file:
        data = file.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG file")
    at, chunks = 8, {}
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, []).append(data[at + 8:at + 8 + length])
        at += 12 + length
    return chunks


def read_png(path):
    """A 4- or 8-bit palette PNG as a Picture."""
    chunks = png_chunks(path)
    width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"][0])
    check(depth in (4, 8) and colour_type == 3 and interlace == 0,
          f"{path}: expected a 4- or 8-bit palette PNG, got depth {depth}, colour type {colour_type}")
    plte = chunks[b"PLTE"][0]
    palette = [tuple(plte[i:i + 3]) for i in range(0, len(plte), 3)]
    row_bytes = width if depth == 8 else (width + 1) // 2
    indices = unfilter_rows(zlib.decompress(b"".join(chunks[b"IDAT"])), row_bytes, height)
    if depth == 4:
        rows = (indices[y * row_bytes:(y + 1) * row_bytes] for y in range(height))
        indices = b"".join(bytes(n for byte in row for n in (byte >> 4, byte & 15))[:width] for row in rows)
    return Picture(width, height, indices, palette)


def read_rgb_png(path):
    """An 8-bit RGB PNG as (width, height, pixels of three bytes, rows top to bottom)."""
    chunks = png_chunks(path)
    width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"][0])
    check(depth == 8 and colour_type == 2 and interlace == 0,
          f"{path}: expected an 8-bit RGB PNG, got depth {depth}, colour type {colour_type}")
    return width, height, unfilter_rows(zlib.decompress(b"".join(chunks[b"IDAT"])), width * 3, height, 3)


class Capture:
    """A window's pixels as xwd wrote them: 32-bit pixels with 8-bit channels."""

    def __init__(self, width, height, pixels, channel_bytes):
        self.width, self.height = width, height
        self.pixels = pixels                # width * height * 4 bytes, padding bytes zeroed
        self.channel_bytes = channel_bytes  # byte offsets of red, green, blue in a pixel

    def rgb(self, x, y):
        at = (y * self.width + x) * 4
        return tuple(self.pixels[at + offset] for offset in self.channel_bytes)


def parse_xwd(data):
    """The pixels of an XWD dump of a TrueColor window at 24 or 32 bits."""
    header_size = struct.unpack(">I", data[:4])[0]
    order = ">" if header_size < 0x10000 else "<"
    fields = struct.unpack(order + "25I", data[:100])
    header_size, version = fields[0], fields[1]
    check(version == 7, f"unexpected XWD version {version}")
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    width, height = fields[20], fields[21]
    check(bits_per_pixel == 32 and all(m in (0xFF, 0xFF00, 0xFF0000, 0xFF000000) for m in masks),
          f"capture is {bits_per_pixel} bits per pixel with masks {[hex(m) for m in masks]}; "
          "run Xvfb at depth 24")
    start = header_size + ncolors * 12
    rows = [data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4] for y in range(height)]
    pixels = bytearray(b"".join(rows))
    check(len(pixels) == width * height * 4, "XWD dump is truncated")

    def byte_of(mask):
        shift = mask.bit_length() - 8
        return shift // 8 if byte_order == 0 else 3 - shift // 8

    channel_bytes = tuple(byte_of(m) for m in masks)
    padding = ({0, 1, 2, 3} - set(channel_bytes)).pop()
    pixels[padding::4] = bytes(width * height)
    return Capture(width, height, bytes(pixels), channel_bytes)


def expected_pixels(picture, capture, scale, left, top):
    """The window the capture should be: the picture through the VGA palette,
    enlarged scale times, at (left, top), black around."""
    planes = [bytes(VGA_PALETTE[i][c] if i < 16 else 0 for i in range(256)) for c in range(3)]
    row_width = picture.width * scale
    out = bytearray(capture.width * capture.height * 4)
    for y in range(picture.height):
        source = picture.indices[y * picture.width:(y + 1) * picture.width]
        wide = bytearray(row_width)
        for k in range(scale):
            wide[k::scale] = source
        pixel_row = bytearray(row_width * 4)
        for channel, offset in enumerate(capture.channel_bytes):
            pixel_row[offset::4] = wide.translate(planes[channel])
        for k in range(scale):
            at = ((top + y * scale + k) * capture.width + left) * 4
            out[at:at + len(pixel_row)] = pixel_row
    return bytes(out)


def describe_difference(capture, expected, scale, left, top, limit=12):
    """Which pixels differ, in window and raster coordinates, with both colours."""
    lines, count, box = [], 0, None
    width = capture.width
    for y in range(capture.height):
        row = slice(y * width * 4, (y + 1) * width * 4)
        if capture.pixels[row] == expected[row]:
            continue
        for x in range(width):
            at = (y * width + x) * 4
            if capture.pixels[at:at + 4] == expected[at:at + 4]:
                continue
            count += 1
            box = (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)) if box else (x, y, x, y)
            if len(lines) < limit:
                want = tuple(expected[at + o] for o in capture.channel_bytes)
                lines.append(f"  window ({x}, {y}) = raster ({(x - left) // scale}, {(y - top) // scale}):"
                             f" expected {want}, got {capture.rgb(x, y)}")
    return f"{count} pixels differ, within window box {box}:\n" + "\n".join(lines)


def write_ppm(path, width, height, pixels, channel_bytes):
    rgb = bytearray(width * height * 3)
    for channel, offset in enumerate(channel_bytes):
        rgb[channel::3] = pixels[offset::4]
    with open(path, "wb") as file:
        file.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(rgb))


# ---- The X server ------------------------------------------------------------

def need_tool(name, package):
    path = shutil.which(name)
    check(path is not None, f"{name} not found: install the Debian package {package}")
    return path


class XServer:
    """An Xvfb on a display number of its own choosing."""

    def __init__(self, screen="1400x1100"):
        """screen: the screen's size, WIDTHxHEIGHT (larger than the windows it shows)."""
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            [need_tool("Xvfb", "xvfb"), "-displayfd", str(write_end), "-screen", "0", screen + "x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        check(number.strip().isdigit(), "Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def close(self):
        self.process.terminate()
        self.process.wait()


def program_environment(display):
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    if display is None:
        env.pop("DISPLAY", None)
    else:
        env["DISPLAY"] = display
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent"  # spares SDL a D-Bus autolaunch
    # Under X11, LeakSanitizer reports leaks inside libdbus; leaks are checked in the in-process tests.
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    return env


# ---- The console of the start-up questions ----------------------------------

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
