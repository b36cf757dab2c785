// The raster written as a 4-bit palette PNG with the 16 VGA colours, without
// libpng or zlib: the image data goes into deflate's stored (uncompressed)
// blocks, with the zlib wrapper's Adler-32 and each chunk's CRC-32 computed
// here. The pixels, the palette and the header are those that libpng writes;
// only the compression differs.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/palette.h"
#include "render/png_picture.h"

namespace {

constexpr size_t STORED_BLOCK_LIMIT = 65535;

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
  const size_t width = static_cast<size_t>(SCREEN_COLUMNS) * static_cast<size_t>(scale);
  std::vector<uint8_t> rows;
  std::vector<uint8_t> row((width + 1) / 2 + 1);
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (size_t i = 0; i < width; ++i) {
      const uint8_t colour = display.pixels[y][i / static_cast<size_t>(scale)] & 0x0F;
      row[1 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? colour << 4 : colour);
    }
    for (int copy = 0; copy < scale; ++copy) rows.insert(rows.end(), row.begin(), row.end());
  }
  return rows;
}

// The zlib stream of bytes in stored blocks.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out{0x78, 0x01};
  size_t at = 0;
  do {
    const size_t length = std::min(STORED_BLOCK_LIMIT, bytes.size() - at);
    const bool last = at + length == bytes.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<uint8_t>(length & 0xFF));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length & 0xFF));
    out.push_back(static_cast<uint8_t>((~length >> 8) & 0xFF));
    out.insert(out.end(), bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
    at += length;
  } while (at < bytes.size());
  put_u32(out, adler32_of(bytes));
  return out;
}

}  // namespace

bool write_png(std::FILE* file, int scale, std::string& error) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put_u32(header, static_cast<uint32_t>(SCREEN_COLUMNS * scale));
  put_u32(header, static_cast<uint32_t>(SCREEN_ROWS * scale));
  header.insert(header.end(), {4, 3, 0, 0, 0});  // 4 bits, palette, deflate, standard filters, no interlace
  put_chunk(png, "IHDR", header);
  std::vector<uint8_t> palette;
  for (int i = 0; i < PALETTE_SIZE; ++i)
    palette.insert(palette.end(), {VGA_PALETTE_RGB[i].red, VGA_PALETTE_RGB[i].green, VGA_PALETTE_RGB[i].blue});
  put_chunk(png, "PLTE", palette);
  put_chunk(png, "IDAT", zlib_stored(image_rows(scale)));
  put_chunk(png, "IEND", {});
  if (std::fwrite(png.data(), 1, png.size(), file) != png.size()) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}
