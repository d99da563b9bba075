/*
 * Produces image files in memory as byte vectors, all from the caller's per-pixel callbacks. BMP
 * is built by hand: headers, masks and palette, then padded rows in the order the height's sign
 * selects. PNG and JPEG go through libpng and libjpeg, which write into memory buffers. ArgbBytes
 * wraps two already-built parts in a small named container.
 */
#include "support/writers/ImageFileWriters.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace kiv::test {
namespace {

// Appends the low Count bytes of Value, least significant byte first.
void Put(TBytes& Out, uint32_t Value, int Count) {
  for (int i = 0; i < Count; ++i) Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

}  // namespace

TBytes BmpBytes(const TBmpSpec& Spec) {
  const int32_t height = Spec.Height < 0 ? -Spec.Height : Spec.Height;
  // Rows are padded to a multiple of 4 bytes. For example, 3 pixels at 24 bits is 72 bits, (72 +
  // 31) / 32 = 3 words, so each row takes 12 bytes.
  const uint32_t stride = ((Spec.Width * Spec.Bits + 31) / 32) * 4;
  // Palette entries are 3 bytes after the 12-byte core header and 4 bytes otherwise.
  const int entry = Spec.InfoSize == 12 ? 3 : 4;
  // Pixel data starts after the 14-byte file header, the info header, any masks and the palette,
  // which is why masks and palette have to be written in exactly that order.
  const uint32_t offBits = 14 + Spec.InfoSize + static_cast<uint32_t>(Spec.Masks.size()) * 4 +
                           static_cast<uint32_t>(Spec.Palette.size()) * entry;
  TBytes out{'B', 'M'};
  Put(out, offBits + stride * height, 4);
  Put(out, 0, 4);
  Put(out, offBits, 4);
  Put(out, Spec.InfoSize, 4);
  if (Spec.InfoSize == 12) {
    Put(out, Spec.Width, 2);
    Put(out, static_cast<uint32_t>(Spec.Height), 2);
    Put(out, 1, 2);
    Put(out, Spec.Bits, 2);
  } else {
    Put(out, Spec.Width, 4);
    Put(out, static_cast<uint32_t>(Spec.Height), 4);
    Put(out, 1, 2);
    Put(out, Spec.Bits, 2);
    Put(out, Spec.Compression, 4);
    Put(out, stride * height, 4);
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, static_cast<uint32_t>(Spec.Palette.size()), 4);
    Put(out, 0, 4);
    // Pads an info header larger than 40 bytes with zeros up to InfoSize, so the masks and palette
    // land where offBits says.
    out.resize(14 + Spec.InfoSize, 0);
  }
  for (uint32_t m : Spec.Masks) Put(out, m, 4);
  for (uint32_t c : Spec.Palette) Put(out, c, entry);
  for (int32_t r = 0; r < height; ++r) {
    // A positive height stores the bottom row first, yet Value is always asked with Y counted from
    // the top.
    const int32_t y = Spec.Height < 0 ? r : height - 1 - r;
    TBytes row(stride, 0);
    for (int32_t x = 0; x < Spec.Width; ++x) {
      const uint32_t v = Spec.Value(x, y);
      switch (Spec.Bits) {
        case 1:
          // The leftmost pixel goes in the most significant bits: at 1 bit, x = 0 takes bit 7; at
          // 4 bits, even x takes the high nibble. The row starts zeroed, so OR-ing is enough.
          row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
          break;
        case 4:
          row[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4));
          break;
        default:
          // Wider pixels go least significant byte first, so a 24-bit 0x00RRGGBB value is stored
          // as blue, green, red.
          for (int b = 0; b < Spec.Bits / 8; ++b)
            row[x * (Spec.Bits / 8) + b] = static_cast<uint8_t>(v >> (8 * b));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

TBytes PngBytes(const TPngSpec& Spec) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  TBytes out;
  // libpng reports errors by longjmp back here, so this has to be set before any call that can
  // fail. Such errors come out as an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("test PNG writer failed");
  }
  // Every chunk libpng emits is appended to out through the io pointer.
  png_set_write_fn(
      png, &out,
      [](png_structp P, png_bytep Data, png_size_t Length) {
        auto* bytes = static_cast<TBytes*>(png_get_io_ptr(P));
        bytes->insert(bytes->end(), Data, Data + Length);
      },
      nullptr);
  png_set_IHDR(png, info, Spec.Width, Spec.Height, Spec.Depth, Spec.ColorType,
               Spec.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (uint32_t c : Spec.Palette)
    palette.push_back(
        {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!Spec.PaletteAlpha.empty())
    png_set_tRNS(png, info, Spec.PaletteAlpha.data(), static_cast<int>(Spec.PaletteAlpha.size()), nullptr);
  png_write_info(png, info);
  // Channel count and row size come from the header that png_write_info has just committed.
  const int channels = png_get_channels(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<TBytes> rows(Spec.Height, TBytes(rowBytes, 0));
  for (uint32_t y = 0; y < Spec.Height; ++y) {
    for (uint32_t x = 0; x < Spec.Width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const uint32_t v = Spec.Sample(x, y, c);
        // Samples are packed at bit offset (x*channels + c)*Depth, most significant bits first.
        // For example, at depth 2 with one channel, x = 1 sits at bit 2 and is shifted by 8 - 2 -
        // 2 = 4. Sixteen-bit samples are written big-endian. Values must fit in Depth bits, or
        // they spill into the neighbouring samples.
        const size_t bit = (static_cast<size_t>(x) * channels + c) * Spec.Depth;
        if (Spec.Depth == 16) {
          rows[y][bit / 8] = static_cast<uint8_t>(v >> 8);
          rows[y][bit / 8 + 1] = static_cast<uint8_t>(v);
        } else {
          rows[y][bit / 8] |= static_cast<uint8_t>(v << (8 - Spec.Depth - bit % 8));
        }
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TBytes JpegBytes(const TJpegSpec& Spec) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // With the standard error manager, a libjpeg error ends the process through its default exit
  // handler instead of returning here.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = Spec.Width;
  info.image_height = Spec.Height;
  info.input_components = Spec.Components;
  // Components other than 1 or 3 are treated as CMYK.
  info.in_color_space = Spec.Components == 1 ? JCS_GRAYSCALE : Spec.Components == 3 ? JCS_RGB : JCS_CMYK;
  // jpeg_set_defaults picks settings from in_color_space, so the colour space has to be set first.
  // The quality and sampling settings that follow must come after it, or they would be
  // overwritten.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, Spec.Quality, TRUE);
  // Full-resolution colour, so that flat 8 x 8 blocks come back nearly exact.
  for (int c = 0; c < info.num_components; ++c)
    info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  if (Spec.Progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  TBytes row(static_cast<size_t>(Spec.Width) * Spec.Components);
  while (info.next_scanline < Spec.Height) {
    for (uint32_t x = 0; x < Spec.Width; ++x)
      for (int c = 0; c < Spec.Components; ++c)
        row[x * Spec.Components + c] = Spec.Sample(x, info.next_scanline, c);
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  // jpeg_mem_dest fills buffer and size only once compression finishes; the copy is taken before
  // the buffer is freed.
  TBytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

TBytes ArgbBytes(const char* Name, uint8_t Type, const TBytes& Color, const TBytes& Alpha) {
  TBytes out(16, 0);
  // The name takes a 16-byte field, truncated and zero-padded. A 16-character name leaves no
  // terminator. The field is followed by the type byte, then the two part sizes as little-endian
  // u32 values, then the parts themselves.
  std::memcpy(out.data(), Name, std::min<size_t>(std::strlen(Name), 16));
  out.push_back(Type);
  Put(out, static_cast<uint32_t>(Color.size()), 4);
  Put(out, static_cast<uint32_t>(Alpha.size()), 4);
  out.insert(out.end(), Color.begin(), Color.end());
  out.insert(out.end(), Alpha.begin(), Alpha.end());
  return out;
}

}  // namespace kiv::test
