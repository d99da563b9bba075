// PNG files through libpng: every colour type and depth, palettes with
// transparency and interlacing, straight into the 32-bit pixel words. The
// file's gamma is ignored.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "foundation/uMisc_Stream.h"
#include "graphics/ARGB8888Files.h"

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

}  // namespace kiv::image_files
