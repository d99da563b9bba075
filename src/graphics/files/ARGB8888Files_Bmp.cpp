// BMP files: our own reader for every uncompressed depth and the 32-bit
// writer. Every size and offset in the headers is checked against the
// stream before anything is allocated.
#include <algorithm>
#include <cstring>

#include "foundation/uMisc_Stream.h"
#include "graphics/GraphicsTexts.h"
#include "graphics/files/ARGB8888Files.h"

namespace kiv::image_files {
namespace {

// Every rejection raises EInvalidGraphic with the one engine text, whatever check failed.
[[noreturn]] void Fail() {
  throw EInvalidGraphic(graphics_texts::kBitmapLoadFailed);
}

// Header fields are little-endian: bytes 0x36 0x00 0x00 0x00 read as 54.
uint16_t Get16(const uint8_t* P) {
  return static_cast<uint16_t>(P[0] | (P[1] << 8));
}
uint32_t Get32(const uint8_t* P) {
  return P[0] | (P[1] << 8) | (P[2] << 16) | (static_cast<uint32_t>(P[3]) << 24);
}
void Put16(uint8_t* P, uint32_t V) {
  P[0] = static_cast<uint8_t>(V);
  P[1] = static_cast<uint8_t>(V >> 8);
}
// Writes the low half first, keeping the little-endian order of Put16.
void Put32(uint8_t* P, uint32_t V) {
  Put16(P, V);
  Put16(P + 2, V >> 16);
}

// One channel of a bit-field pixel: its mask's bits scaled to 0..255.
struct TField {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;

  // Shift is the position of the mask's lowest set bit and Max the mask shifted down: 0x03E0 gives
  // Shift 5 and Max 31. A zero mask leaves the field empty, so Get returns 0.
  explicit TField(uint32_t M = 0) : Mask(M) {
    if (!M) return;
    while (!((M >> Shift) & 1)) ++Shift;
    Max = M >> Shift;
  }
  uint32_t Get(uint32_t Pixel) const {
    if (!Mask) return 0;
    const uint32_t v = (Pixel & Mask) >> Shift;
    // For a 10-bit field (Max 1023), two shifts bring it to 255 or below, so the value is shifted
    // right by 2.
    if (Max > 255) {
      // Keep the top eight bits of a wide field.
      int bits = 0;
      while ((Max >> bits) > 255) ++bits;
      return v >> bits;
    }
    // A narrow field is scaled with rounding. For a 5-bit field (Max 31), 31 gives (7905 + 15) /
    // 31 = 255, and 16 gives 4095 / 31 = 132.
    return (v * 255 + Max / 2) / Max;
  }
};

// The AND of Count words, two at a time in four lanes.
uint32_t AndOfWords(const uint32_t* Words, uint32_t Count) {
  // The lanes start as all ones, so the first AND leaves the words unchanged.
  uint64_t lanes[4] = {~0ull, ~0ull, ~0ull, ~0ull};
  uint32_t x = 0;
  // Eight words are taken as four 64-bit values per pass; memcpy avoids alignment and aliasing
  // issues. With Count 10, one pass covers 8 words and the tail loop covers 2.
  for (; x + 8 <= Count; x += 8) {
    uint64_t pairs[4];
    std::memcpy(pairs, Words + x, sizeof pairs);
    for (int i = 0; i < 4; ++i) lanes[i] &= pairs[i];
  }
  const uint64_t all = lanes[0] & lanes[1] & lanes[2] & lanes[3];
  // The 64-bit result holds two words, so its halves are ANDed to give one 32-bit result.
  uint32_t result = static_cast<uint32_t>(all) & static_cast<uint32_t>(all >> 32);
  for (; x < Count; ++x) result &= Words[x];
  return result;
}

}  // namespace

std::unique_ptr<TBitmap> DecodeBmp(TStream& Stream, uint32_t OpaqueAlpha, bool* Opaque) {
  // All offsets in the file are relative to this starting position; available is the number of
  // bytes left from there.
  const int64_t start = Stream.Position();
  const int64_t available = Stream.Size() - start;
  uint8_t header[14 + 124 + 12];
  // At least 26 bytes are needed: a 14-byte file header and the smallest, 12-byte, info header.
  // The first read takes the file header plus the 4-byte info size.
  if (available < 14 + 12 || Stream.Read(header, 14 + 4) != 18) Fail();
  if (header[0] != 'B' || header[1] != 'M') Fail();
  const uint32_t offBits = Get32(header + 10);
  const uint32_t infoSize = Get32(header + 14);
  // The accepted sizes are the 12-byte core header or 40 to 124 bytes, so the rest always fits in
  // the local buffer.
  if (infoSize != 12 && (infoSize < 40 || infoSize > 124)) Fail();
  if (Stream.Read(header + 18, infoSize - 4) != infoSize - 4) Fail();
  const uint8_t* info = header + 14;

  int64_t width, height;
  uint32_t bits, compression = 0, colorsUsed = 0;
  int paletteEntrySize = 4;
  // The core header has 16-bit dimensions, 3-byte palette entries and no compression or
  // colour-count fields.
  if (infoSize == 12) {
    width = Get16(info + 4);
    height = static_cast<int16_t>(Get16(info + 6));
    bits = Get16(info + 10);
    paletteEntrySize = 3;
  } else {
    width = static_cast<int32_t>(Get32(info + 4));
    height = static_cast<int32_t>(Get32(info + 8));
    bits = Get16(info + 14);
    compression = Get32(info + 16);
    colorsUsed = Get32(info + 32);
  }
  // A negative height marks top-down rows. Height is 64-bit, so negating the smallest 32-bit value
  // cannot overflow.
  const bool topDown = height < 0;
  height = topDown ? -height : height;
  // Both factors are below 2^31, so the 64-bit product is exact.
  if (width < 1 || height < 1 || width * height > kMaxImagePixels) Fail();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) Fail();
  // Only the uncompressed forms: run-length and embedded JPEG/PNG data are
  // refused.
  const bool bitFields = compression == 3 || compression == 6;
  if (compression != 0 && !bitFields) Fail();
  if (bitFields && bits != 16 && bits != 32) Fail();

  int64_t paletteOffset = 14 + infoSize;
  uint32_t masks[4] = {0, 0, 0, 0};
  if (bitFields) {
    const uint32_t count = compression == 6 ? 4 : 3;
    // Masks stored inside a large header are read there. A 52-byte header holds three masks but no
    // alpha mask; a 56-byte header also gives the alpha mask at offset 52.
    if (infoSize >= 40 + 4 * count) {
      for (uint32_t i = 0; i < count; ++i) masks[i] = Get32(info + 40 + 4 * i);
      if (infoSize >= 56) masks[3] = Get32(info + 52);
    } else {
      // The masks follow a 40-byte header.
      uint8_t extra[16];
      // The stream is just past the 40-byte info header here, so the masks are read in sequence
      // and the palette moves back by their size.
      if (Stream.Read(extra, 4 * count) != 4 * count) Fail();
      for (uint32_t i = 0; i < count; ++i) masks[i] = Get32(extra + 4 * i);
      paletteOffset += 4 * count;
    }
  } else if (bits == 16) {
    // 16-bit pixels without bit fields are 5-5-5, with no alpha mask.
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }

  // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 = 3 words, so 12 bytes.
  const int64_t stride = ((width * bits + 31) / 32) * 4;
  if (offBits < paletteOffset || offBits > available || stride * height > available - offBits) Fail();

  uint32_t palette[256] = {};
  uint32_t paletteCount = 0;
  if (bits <= 8) {
    // A colour count of 0 means the full 2^bits; larger counts are capped there.
    paletteCount = colorsUsed ? std::min<uint32_t>(colorsUsed, 1u << bits) : 1u << bits;
    // The palette lies between the headers and the pixels.
    paletteCount =
        static_cast<uint32_t>(std::min<int64_t>(paletteCount, (offBits - paletteOffset) / paletteEntrySize));
    uint8_t raw[256 * 4];
    Stream.Seek(start + paletteOffset, TSeekOrigin::Begin);
    if (Stream.Read(raw, paletteCount * paletteEntrySize) != paletteCount * paletteEntrySize) Fail();
    for (uint32_t i = 0; i < paletteCount; ++i) {
      const uint8_t* e = raw + i * paletteEntrySize;
      // Entries are stored blue, green, red; the alpha comes from OpaqueAlpha.
      palette[i] = OpaqueAlpha | (e[2] << 16) | (e[1] << 8) | e[0];
    }
    // Indices past the palette read black.
    for (uint32_t i = paletteCount; i < 256; ++i) palette[i] = OpaqueAlpha;
  }

  auto bitmap = std::make_unique<TBitmap>(static_cast<int32_t>(width), static_cast<int32_t>(height));
  // This is the answer for every depth but raw 32-bit, which is settled after the scan. A caller
  // passing another OpaqueAlpha, such as 0, always gets false.
  if (Opaque) *Opaque = OpaqueAlpha == 0xFF000000u && bits != 32 && !masks[3];
  Stream.Seek(start + offBits, TSeekOrigin::Begin);
  // A 32-bit uncompressed row is exactly width × 4 bytes with no padding, so it goes straight into
  // the bitmap.
  const bool rawCopy = bits == 32 && compression == 0;
  std::vector<uint8_t> row(rawCopy ? 0 : static_cast<size_t>(stride));
  const TField red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  const uint32_t w = static_cast<uint32_t>(width);
  uint32_t allPixels = 0xFFFFFFFFu;
  for (int64_t r = 0; r < height; ++r) {
    // In a bottom-up file the first stored row is the bitmap's last row.
    const int32_t y = static_cast<int32_t>(topDown ? r : height - 1 - r);
    uint32_t* out = bitmap->Pixels(y);
    if (rawCopy) {
      // 32-bit rows are the pixel words themselves, alpha bytes included.
      if (Stream.Read(out, w * 4) != w * 4) Fail();
      // The AND of every pixel while the row is in the cache: opaque when
      // its alpha stays 255.
      allPixels &= AndOfWords(out, w);
      continue;
    }
    if (Stream.Read(row.data(), row.size()) != row.size()) Fail();
    const uint8_t* in = row.data();
    switch (bits) {
      case 1:
        // The most significant bit comes first: x = 9 reads byte 1, shifted by 6.
        for (uint32_t x = 0; x < w; ++x) out[x] = palette[(in[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        // The high nibble holds the even pixel.
        for (uint32_t x = 0; x < w; ++x) out[x] = palette[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        break;
      case 8:
        for (uint32_t x = 0; x < w; ++x) out[x] = palette[in[x]];
        break;
      case 24:
        // The bytes are stored blue, green, red.
        for (uint32_t x = 0; x < w; ++x, in += 3) out[x] = OpaqueAlpha | (in[2] << 16) | (in[1] << 8) | in[0];
        break;
      // This path handles 16-bit pixels and 32-bit bit-field pixels, whose channels come from the
      // masks.
      default: {
        const bool wide = bits == 32;
        for (uint32_t x = 0; x < w; ++x) {
          const uint32_t p = wide ? Get32(in + 4 * x) : Get16(in + 2 * x);
          const uint32_t a = masks[3] ? alpha.Get(p) << 24 : OpaqueAlpha;
          out[x] = a | (red.Get(p) << 16) | (green.Get(p) << 8) | blue.Get(p);
        }
      }
    }
  }
  // The top byte of the AND is 255 only when every pixel's alpha is 255.
  if (Opaque && rawCopy) *Opaque = (allPixels >> 24) == 255;
  return bitmap;
}

// The writer emits a 54-byte header (14-byte file header plus a 40-byte info header) with
// compression left 0 and 32 bits per pixel. A 2×2 bitmap gives 16 image bytes and a file size of
// 70.
void EncodeBmp(const TBitmap& Bitmap, TStream& Stream) {
  const uint32_t width = static_cast<uint32_t>(Bitmap.Width());
  const uint32_t height = static_cast<uint32_t>(Bitmap.Height());
  const uint32_t imageSize = width * height * 4;
  uint8_t header[54] = {'B', 'M'};
  Put32(header + 2, 54 + imageSize);
  Put32(header + 10, 54);
  Put32(header + 14, 40);
  Put32(header + 18, width);
  // A positive height means rows are stored bottom-up, hence the reversed row loop.
  Put32(header + 22, height);  // bottom-up
  Put16(header + 26, 1);
  Put16(header + 28, 32);
  Put32(header + 34, imageSize);
  Stream.WriteBuffer(header, sizeof header);
  for (uint32_t r = 0; r < height; ++r) {
    const int32_t y = static_cast<int32_t>(height - 1 - r);
    if (Bitmap.PixelFormat() == TPixelFormat::pf32bit) {
      // 32-bit rows are written as stored, alpha bytes included.
      Stream.WriteBuffer(Bitmap.Pixels(y), width * 4);
    } else {
      // Other formats are read at three bytes per pixel and written with 0 as the fourth byte.
      std::vector<uint8_t> row(width * 4);
      const uint8_t* in = Bitmap.ScanLine(y);
      for (uint32_t x = 0; x < width; ++x) {
        std::memcpy(&row[4 * x], in + 3 * x, 3);
        row[4 * x + 3] = 0;
      }
      Stream.WriteBuffer(row.data(), row.size());
    }
  }
}

}  // namespace kiv::image_files
