// Loading pictures by file extension, the ".argb" container and the writers.
#include "graphics/files/ARGB8888Files.h"

#include <algorithm>

#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/GraphicsTexts.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace image_files {
namespace {

// The container's name field, compared without regard to case up to its
// first NUL.
constexpr char kArgbName[] = "ARGBSaveData1";
// The header is a 16-byte name field, one type byte at offset 16, then two little-endian 4-byte
// part lengths (colour, then alpha): 16 + 1 + 8 = 25 bytes.
constexpr int64_t kArgbHeaderSize = 25;

// A JPEG whose data cannot be read gives no picture; the player is told
// through the error log rather than a dialog that would stop the game.
std::unique_ptr<TBitmap> DecodeJpegOrLog(TStream& Stream, bool Gray) {
  // The library's header message lands in a local and is not kept; the log gets the engine's own
  // text. A failure after the header still raises EInvalidGraphic through this function.
  std::string error;
  auto bitmap = DecodeJpeg(Stream, Gray, &error);
  if (!bitmap) LogError(graphics_texts::kBadJpeg);
  return bitmap;
}

// Every alpha byte is set to 0, so the alpha part can later be ORed into those bits. Pixels that
// the alpha part does not cover stay at alpha 0.
void ClearAlpha(TBitmap& Bitmap) {
  for (int32_t y = 0; y < Bitmap.Height(); ++y) {
    uint32_t* row = Bitmap.Pixels(y);
    for (int32_t x = 0; x < Bitmap.Width(); ++x) row[x] &= 0x00FFFFFFu;
  }
}

}  // namespace

std::unique_ptr<TBitmap> DecodeArgb(TStream& Stream) {
  // The container is read from the start of the stream whatever its position. After the header
  // read, the stream sits just past the 25 bytes, where the colour part begins.
  Stream.Seek(0, TSeekOrigin::Begin);
  uint8_t header[kArgbHeaderSize];
  if (Stream.Read(header, sizeof header) != sizeof header) return nullptr;
  size_t nameLength = 0;
  while (nameLength < 16 && header[nameLength] != 0) ++nameLength;
  // Counting stops at the first NUL or at 16 bytes, so a name field with no NUL counts as 16 and
  // is refused.
  if (nameLength != sizeof kArgbName - 1) return nullptr;
  for (size_t i = 0; i < nameLength; ++i) {
    char c = static_cast<char>(header[i]);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    char k = kArgbName[i];
    if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
    if (c != k) return nullptr;
  }
  const uint8_t type = header[16];
  auto length = [&](int at) {
    return static_cast<int32_t>(header[at] | (header[at + 1] << 8) | (header[at + 2] << 16) |
                                (static_cast<uint32_t>(header[at + 3]) << 24));
  };
  // A negative stored length counts as 0. Both lengths are widened to 64 bits so their sum cannot
  // overflow: lengths 100 and 50 need a stream of at least 175 bytes.
  const int64_t colorLength = std::max<int32_t>(length(17), 0);
  const int64_t alphaLength = std::max<int32_t>(length(21), 0);
  // Both parts must lie within the stream.
  if (colorLength + alphaLength > Stream.Size() - kArgbHeaderSize) return nullptr;
  if (type > 4) return nullptr;

  TMemoryStream colorPart, alphaPart;
  // The colour part is taken first, then the alpha part, in the order they follow the header.
  if (colorLength > 0) colorPart.CopyFrom(Stream, colorLength);
  if (alphaLength > 0) alphaPart.CopyFrom(Stream, alphaLength);
  // Both parts are rewound because the BMP and PNG decoders read from the stream's position.
  colorPart.Rewind();
  alphaPart.Rewind();

  std::unique_ptr<TBitmap> color, alpha;
  switch (type) {
    case 0:
      // A BMP that is not 32-bit gets alpha 0 here, unlike a loose BMP:
      // stored containers rely on it.
      return DecodeBmp(colorPart, 0);
    // A PNG part keeps its own alpha; cases 0 and 1 skip the alpha clearing below.
    case 1:
      return DecodePng(colorPart);
    case 2:
      color = DecodeJpegOrLog(colorPart, false);
      alpha = DecodeJpegOrLog(alphaPart, true);
      break;
    case 3:
      color = DecodeJpegOrLog(colorPart, false);
      // With no alpha part, the colour keeps the alpha 0 set by ClearAlpha.
      if (alphaLength > 0) alpha = DecodePng(alphaPart);
      break;
    case 4:
      color = DecodePng(colorPart);
      alpha = DecodeJpegOrLog(alphaPart, false);
      break;
  }
  // A null colour, such as a JPEG whose header cannot be read, makes the whole container fail.
  if (!color) return nullptr;
  ClearAlpha(*color);
  if (alpha) {
    const int32_t width = std::min(color->Width(), alpha->Width());
    const int32_t height = std::min(color->Height(), alpha->Height());
    for (int32_t y = 0; y < height; ++y) {
      uint32_t* out = color->Pixels(y);
      const uint32_t* in = alpha->Pixels(y);
      // The alpha picture's green byte becomes the alpha: an alpha pixel 0xFF3C7A10 gives
      // 0x7A000000. For a grey JPEG all three colour bytes are equal, so green stands for the grey
      // level. Only the area both pictures share is merged.
      for (int32_t x = 0; x < width; ++x) out[x] |= (in[x] & 0x0000FF00u) << 16;
    }
  }
  return color;
}

}  // namespace image_files

bool TARGB8888::LoadFromStream(TStream* Stream, const std::string& FileName) {
  // Clearing first means that an unknown extension or a null decode leaves the image empty.
  Clear();
  if (!Stream) return false;
  const size_t dot = FileName.rfind('.');
  // The extension keeps its dot and is lower-cased in ASCII only, so "A.PNG" matches ".png". Only
  // ".jpg" is recognised, not ".jpeg".
  std::string extension = dot == std::string::npos ? std::string() : FileName.substr(dot);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::unique_ptr<TBitmap> bitmap;
  // Pictures known to be opaque skip the scan of their alpha bytes.
  bool opaque = false;
  if (extension == ".bmp") {
    bitmap = image_files::DecodeBmp(*Stream, 0xFF000000u, &opaque);
  } else if (extension == ".jpg") {
    bitmap = image_files::DecodeJpegOrLog(*Stream, false);
    opaque = true;
  } else if (extension == ".png") {
    bitmap = image_files::DecodePng(*Stream, &opaque);
  } else if (extension == ".argb") {
    bitmap = image_files::DecodeArgb(*Stream);
  }
  own_ = std::move(bitmap);
  active_ = own_.get();
  // Opaque is true for a JPEG because its decoder gives alpha 255. BMP and PNG decoders set it
  // themselves. The flag is only trusted when a bitmap was actually decoded.
  if (opaque && own_)
    alphaInUse_ = 0;
  else
    UpdateAlphaInUse();
  return true;
}

bool TARGB8888::LoadBmpFromStream(TStream* Stream) {
  // These wrappers pass a bare extension as the file name; rfind finds its dot at index 0.
  return LoadFromStream(Stream, ".bmp");
}
bool TARGB8888::LoadJpgFromStream(TStream* Stream) {
  return LoadFromStream(Stream, ".jpg");
}
bool TARGB8888::LoadPngFromStream(TStream* Stream) {
  return LoadFromStream(Stream, ".png");
}
bool TARGB8888::LoadArgbFromStream(TStream* Stream) {
  return LoadFromStream(Stream, ".argb");
}

bool TARGB8888::SaveToStream(TStream* Stream) const {
  if (!Stream || !active_ || Width() <= 0 || Height() <= 0) return false;
  // Any std::exception raised while writing, EInvalidGraphic included, is turned into false.
  try {
    image_files::EncodeBmp(*active_, *Stream);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TARGB8888::SaveToJpeg(TStream* Stream, int32_t Quality) const {
  if (!Stream || !active_ || Width() <= 0 || Height() <= 0) return;
  // Unlike SaveToStream, this does not catch, so EInvalidGraphic from the encoder reaches the
  // caller.
  image_files::EncodeJpeg(*active_, *Stream, Quality);
}

void TARGB8888::SaveToPng(TStream* Stream) const {
  if (!Stream || Empty()) return;
  image_files::EncodePng(*active_, *Stream);
}

}  // namespace kiv
