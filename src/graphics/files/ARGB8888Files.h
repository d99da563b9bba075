// Image files: the decoders behind TARGB8888::LoadFromStream (BMP, JPEG, PNG
// and the ".argb" container), the BMP and JPEG writers, and the JPEG line
// decoder that motion movies use.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/image/ARGB8888Bitmap.h"

namespace kiv {

class TStream;

// Raised for a picture that cannot be decoded or encoded; the message is the
// engine's text or the image library's own.
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest picture a file may declare (64 M pixels); larger ones are
// refused before anything is allocated.
constexpr int64_t kMaxImagePixels = int64_t{64} * 1024 * 1024;

// The decoders, each giving a 32-bit bitmap. Each reads from the stream's
// position as LoadFromStream describes and raises EInvalidGraphic for data it
// cannot decode.
namespace image_files {
// Opaque, when given, is set when the file has no alpha of its own, so that
// the caller knows every alpha byte without looking.
// Depths 1, 4, 8, 16, 24 and 32; not 32-bit: every alpha byte OpaqueAlpha.
std::unique_ptr<TBitmap> DecodeBmp(TStream& Stream, uint32_t OpaqueAlpha = 0xFF000000u,
                                   bool* Opaque = nullptr);
// The PNG's alpha when it has one, else 255.
std::unique_ptr<TBitmap> DecodePng(TStream& Stream, bool* Opaque = nullptr);
// Whole stream from position 0. Colour, alpha 255; Gray: each pixel's colour
// bytes the grey level. Null when the header cannot be read (HeaderError then
// holds the library's message); raises for a failure after the header.
// Reuse, when given and of the picture's size, becomes the result instead of
// a new bitmap.
std::unique_ptr<TBitmap> DecodeJpeg(TStream& Stream, bool Gray, std::string* HeaderError = nullptr,
                                    std::unique_ptr<TBitmap> Reuse = nullptr);
// The ".argb" container; null for a wrong name, type or part lengths.
std::unique_ptr<TBitmap> DecodeArgb(TStream& Stream);
void EncodeBmp(const TBitmap& Bitmap, TStream& Stream);
void EncodeJpeg(const TBitmap& Bitmap, TStream& Stream, int32_t Quality);
// An 8-bit RGBA PNG of a 32-bit bitmap, alpha kept.
void EncodePng(const TBitmap& Bitmap, TStream& Stream);
}  // namespace image_files

// Decodes one JPEG line by line, handing each line to a hook.
class TJpegLoader {
 public:
  // Output format codes of OnSize.
  static constexpr uint8_t kFormatGray = 3;
  static constexpr uint8_t kFormatRgb = 6;

  using TSizeHook = std::function<void(TJpegLoader* Sender, int32_t Width, int32_t Height, uint8_t Format)>;
  using TLineHook = std::function<void(TJpegLoader* Sender, const uint8_t* Line, int32_t Row)>;

  TJpegLoader();
  ~TJpegLoader();
  TJpegLoader(const TJpegLoader&) = delete;
  TJpegLoader& operator=(const TJpegLoader&) = delete;

  // Decodes one JPEG from the stream's position: OnSize once, then one line
  // hook per scanline (red, green, blue bytes for colour; one byte a pixel
  // for grey). False, nothing called, for a null or empty stream; false too
  // when the library fails part way (the hooks called until then stand).
  bool Decode(TStream* Stream);

  uint8_t Format() const { return format_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Grayscale() const { return grayscale_ != 0; }
  // The library's message of the last failed Decode.
  const std::string& LastError() const { return lastError_; }

  TSizeHook OnSize;
  TLineHook OnRgbLine;
  TLineHook OnGrayLine;

 private:
  uint8_t format_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  uint8_t grayscale_ = 0;
  std::vector<uint8_t> line_;
  std::string lastError_;
};

}  // namespace kiv
