// The raster written as a 4-bit palette PNG with the 16 VGA colours, without
// libpng or zlib: the image data is deflated here in one block of the fixed
// codes, each byte either a literal or part of a run that repeats the byte
// before it or the row above it (a picture of few long runs needs no more),
// with the zlib wrapper's Adler-32 and each chunk's CRC-32 computed here. The
// pixels, the palette and the header are those that libpng writes; only the
// compression differs.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/display.h"
#include "base/palette.h"
#include "pictures/png_picture.h"

namespace {

// The longest run one length code covers.
constexpr size_t LONGEST_MATCH = 258;
constexpr size_t SHORTEST_MATCH = 3;

std::array<uint32_t, 256> crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

uint32_t crc32_of(const std::vector<uint8_t>& bytes) {
  static const std::array<uint32_t, 256> table = crc_table();
  uint32_t c = 0xFFFFFFFFu;
  for (const uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t adler32_of(const std::vector<uint8_t>& bytes) {
  uint32_t a = 1, b = 0;
  for (const uint8_t byte : bytes) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// One chunk: length, type, data and the CRC of type and data.
void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  put_u32(out, crc32_of(typed));
}

// The filter byte (none) and the packed pixels of every row, each raster
// row repeated scale times, two pixels a byte, the left one high.
std::vector<uint8_t> image_rows(int scale) {
  const size_t width = static_cast<size_t>(display.width) * static_cast<size_t>(scale);
  std::vector<uint8_t> rows;
  std::vector<uint8_t> row((width + 1) / 2 + 1);
  for (int y = 0; y < display.height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    const uint8_t* pixels = raster_row(display, y);
    for (size_t i = 0; i < width; ++i) {
      const uint8_t colour = pixels[i / static_cast<size_t>(scale)] & 0x0F;
      row[1 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? colour << 4 : colour);
    }
    for (int copy = 0; copy < scale; ++copy) rows.insert(rows.end(), row.begin(), row.end());
  }
  return rows;
}

// Deflate's bits, packed from the lowest bit of each byte up.
struct BitWriter {
  std::vector<uint8_t> bytes;
  uint32_t pending = 0;  // bits not yet a whole byte, the oldest lowest
  int count = 0;         // how many

  // The low `length` bits of value, the lowest first.
  void put(uint32_t value, int length) {
    pending |= value << count;
    count += length;
    while (count >= 8) {
      bytes.push_back(static_cast<uint8_t>(pending));
      pending >>= 8;
      count -= 8;
    }
  }

  // A Huffman code of `length` bits, which deflate writes from its highest bit.
  void put_code(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
    put(reversed, length);
  }

  void flush() {
    if (count > 0) bytes.push_back(static_cast<uint8_t>(pending));
    pending = 0;
    count = 0;
  }
};

// A literal byte or a length code (256 to 287) in the fixed code.
void put_symbol(BitWriter& out, int symbol) {
  if (symbol < 144) {
    out.put_code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    out.put_code(0x190 + (symbol - 144), 9);
  } else if (symbol < 280) {
    out.put_code(symbol - 256, 7);
  } else {
    out.put_code(0xC0 + (symbol - 280), 8);
  }
}

constexpr int LENGTH_BASE[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int LENGTH_EXTRA[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int DISTANCE_BASE[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                 33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int DISTANCE_EXTRA[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A run of `length` bytes (3 to 258) that repeats those `distance` bytes back.
void put_match(BitWriter& out, size_t length, size_t distance) {
  int code = 28;
  while (LENGTH_BASE[code] > static_cast<int>(length)) --code;
  put_symbol(out, 257 + code);
  out.put(static_cast<uint32_t>(length) - LENGTH_BASE[code], LENGTH_EXTRA[code]);
  int place = 29;
  while (DISTANCE_BASE[place] > static_cast<int>(distance)) --place;
  out.put_code(static_cast<uint32_t>(place), 5);
  out.put(static_cast<uint32_t>(distance) - DISTANCE_BASE[place], DISTANCE_EXTRA[place]);
}

// How many bytes from `at` on repeat those `distance` back, at most LONGEST_MATCH.
size_t match_length(const std::vector<uint8_t>& bytes, size_t at, size_t distance) {
  if (distance > at) return 0;
  const size_t limit = std::min(LONGEST_MATCH, bytes.size() - at);
  size_t length = 0;
  while (length < limit && bytes[at + length] == bytes[at + length - distance]) ++length;
  return length;
}

// The zlib stream of bytes: one final block of the fixed codes, each run of
// the byte before or of the row above (`stride` bytes back) a match.
std::vector<uint8_t> zlib_deflated(const std::vector<uint8_t>& bytes, size_t stride) {
  BitWriter out;
  out.bytes = {0x78, 0x01};
  out.put(1, 1);  // the final block
  out.put(1, 2);  // of the fixed codes
  for (size_t at = 0; at < bytes.size();) {
    const size_t run = match_length(bytes, at, 1);
    const size_t above = match_length(bytes, at, stride);
    const size_t length = std::max(run, above);
    if (length >= SHORTEST_MATCH) {
      put_match(out, length, above >= run ? stride : 1);
      at += length;
    } else {
      put_symbol(out, bytes[at]);
      at += 1;
    }
  }
  put_symbol(out, 256);  // the block's end
  out.flush();
  put_u32(out.bytes, adler32_of(bytes));
  return out.bytes;
}

}  // namespace

bool write_png(std::FILE* file, int scale, const PaletteColour* colours, std::string& error) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put_u32(header, static_cast<uint32_t>(display.width * scale));
  put_u32(header, static_cast<uint32_t>(display.height * scale));
  header.insert(header.end(), {4, 3, 0, 0, 0});  // 4 bits, palette, deflate, standard filters, no interlace
  put_chunk(png, "IHDR", header);
  std::vector<uint8_t> palette;
  for (int i = 0; i < PALETTE_SIZE; ++i)
    palette.insert(palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
  put_chunk(png, "PLTE", palette);
  const size_t stride = (static_cast<size_t>(display.width) * static_cast<size_t>(scale) + 1) / 2 + 1;
  put_chunk(png, "IDAT", zlib_deflated(image_rows(scale), stride));
  put_chunk(png, "IEND", {});
  if (std::fwrite(png.data(), 1, png.size(), file) != png.size()) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}
