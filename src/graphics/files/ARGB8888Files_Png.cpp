// PNG files through libpng: every colour type and depth, palettes with
// transparency and interlacing, straight into the 32-bit pixel words. The
// file's gamma is ignored. The writer makes 8-bit RGBA files, alpha kept.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/uMisc_Stream.h"
#include "graphics/files/ARGB8888Files.h"

namespace kiv::image_files {
namespace {

// Everything that outlives a jump back from libpng's error handler: the
// decoding function below holds no object with a destructor of its own.
struct TPngRead {
  TStream* Stream = nullptr;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::unique_ptr<TBitmap> Bitmap;
  std::vector<png_bytep> Rows;
  std::string Error;
  bool TooLarge = false;
  bool Opaque = false;

  ~TPngRead() { png_destroy_read_struct(&Png, &Info, nullptr); }
};

void PngError(png_structp Png, png_const_charp Message) {
  auto* read = static_cast<TPngRead*>(png_get_error_ptr(Png));
  read->Error = Message ? Message : "PNG error";
  png_longjmp(Png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* read = static_cast<TPngRead*>(png_get_io_ptr(Png));
  if (read->Stream->Read(Data, Length) != Length) png_error(Png, "Read Error");
}

// Returns false after a libpng failure (read.Error holds its message).
bool DecodeInto(TPngRead& read) {
  if (setjmp(png_jmpbuf(read.Png))) return false;
  png_set_read_fn(read.Png, &read, PngReadData);
  // Neither side may pass 65535 pixels; the pixel count is capped below.
  png_set_user_limits(read.Png, 65535, 65535);
  png_read_info(read.Png, read.Info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(read.Png, read.Info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (static_cast<int64_t>(width) * height > kMaxImagePixels) {
    read.TooLarge = true;
    png_error(read.Png, "Image too large");
  }
  read.Opaque = !(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(read.Png, read.Info, PNG_INFO_tRNS);
  if (depth == 16) png_set_strip_16(read.Png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(read.Png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(read.Png);
  if (png_get_valid(read.Png, read.Info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(read.Png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(read.Png);
  png_set_bgr(read.Png);
  // Pictures without alpha are made opaque.
  png_set_filler(read.Png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(read.Png);
  png_read_update_info(read.Png, read.Info);
  if (png_get_rowbytes(read.Png, read.Info) != static_cast<size_t>(width) * 4)
    png_error(read.Png, "Bad row size");
  read.Bitmap = std::make_unique<TBitmap>(static_cast<int32_t>(width), static_cast<int32_t>(height));
  read.Rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    read.Rows[y] = reinterpret_cast<png_bytep>(read.Bitmap->Pixels(static_cast<int32_t>(y)));
  png_read_image(read.Png, read.Rows.data());
  png_read_end(read.Png, nullptr);
  return true;
}

}  // namespace

std::unique_ptr<TBitmap> DecodePng(TStream& Stream, bool* Opaque) {
  // A PNG may come after a 4-byte prefix: when the first four bytes are not
  // the start of the signature, decoding begins after them.
  uint8_t lead[4] = {};
  const size_t got = Stream.Read(lead, 4);
  static const uint8_t kSignature[4] = {0x89, 'P', 'N', 'G'};
  if (got == 4 && std::memcmp(lead, kSignature, 4) == 0) Stream.Seek(-4, TSeekOrigin::Current);

  TPngRead read;
  read.Stream = &Stream;
  read.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, PngError, PngWarning);
  if (!read.Png) throw EInvalidGraphic("PNG: out of memory");
  read.Info = png_create_info_struct(read.Png);
  if (!read.Info) throw EInvalidGraphic("PNG: out of memory");
  if (!DecodeInto(read)) throw EInvalidGraphic(read.Error);
  if (Opaque) *Opaque = read.Opaque;
  return std::move(read.Bitmap);
}

namespace {

struct TPngWrite {
  TStream* Stream = nullptr;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::string Error;
  std::vector<png_bytep> Rows;
  ~TPngWrite() { png_destroy_write_struct(&Png, &Info); }
};

void PngWriteError(png_structp Png, png_const_charp Message) {
  auto* write = static_cast<TPngWrite*>(png_get_error_ptr(Png));
  write->Error = std::string("PNG: ") + Message;
  png_longjmp(Png, 1);
}

void PngWriteData(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* write = static_cast<TPngWrite*>(png_get_io_ptr(Png));
  if (write->Stream->Write(Data, Length) != Length) png_error(Png, "Write Error");
}

void PngFlush(png_structp) {}

bool EncodePngInto(TPngWrite& write, const TBitmap& Bitmap) {
  if (setjmp(png_jmpbuf(write.Png))) return false;
  png_set_write_fn(write.Png, &write, PngWriteData, PngFlush);
  png_set_IHDR(write.Png, write.Info, static_cast<png_uint_32>(Bitmap.Width()),
               static_cast<png_uint_32>(Bitmap.Height()), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(write.Png, write.Info);
  // The pixel words lie in memory as blue, green, red, alpha.
  png_set_bgr(write.Png);
  png_write_image(write.Png, write.Rows.data());
  png_write_end(write.Png, nullptr);
  return true;
}

}  // namespace

void EncodePng(const TBitmap& Bitmap, TStream& Stream) {
  if (Bitmap.PixelFormat() != TPixelFormat::pf32bit || Bitmap.Width() <= 0 || Bitmap.Height() <= 0)
    throw EInvalidGraphic("PNG: no 32-bit picture to write");
  TPngWrite write;
  write.Stream = &Stream;
  write.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, PngWriteError, PngWarning);
  if (!write.Png) throw EInvalidGraphic("PNG: out of memory");
  write.Info = png_create_info_struct(write.Png);
  if (!write.Info) throw EInvalidGraphic("PNG: out of memory");
  write.Rows.resize(size_t(Bitmap.Height()));
  for (int32_t y = 0; y < Bitmap.Height(); ++y)
    write.Rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(Bitmap.Pixels(y)));
  if (!EncodePngInto(write, Bitmap)) throw EInvalidGraphic(write.Error);
}

}  // namespace kiv::image_files
