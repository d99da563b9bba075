// The transition layer saved with a game: its 2209-byte state, the image
// widget's state, then the captured picture ("Capture.jpg", while a
// transition holds one) and the frame ("Buffer.jpg") as JPEG pictures.
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/files/ARGB8888Files.h"
#include "objects/KivGraphicLib.h"
#include "objects/ObjectsTexts.h"
#include "objects/widgets/ImageLib.h"

namespace kiv {

namespace {

constexpr int32_t kJpegQuality = 90;

// A picture's JPEG bytes; empty when it cannot be encoded. The JPEG drops
// the alpha, so the picture itself is left as it is (a running rule fade
// keeps its rule).
std::vector<uint8_t> EncodePicture(const TARGB8888& Image) {
  try {
    TMemoryStream out;
    Image.SaveToJpeg(&out, kJpegQuality);
    return out.Bytes();
  } catch (const std::exception&) {
    return {};
  }
}

bool WritePicture(TStream& Stream, const char* Name, const std::vector<uint8_t>& Bytes) {
  return WriteWordStringToStream(&Stream, Name) && Stream.WriteI32(static_cast<int32_t>(Bytes.size())) &&
         Stream.Write(Bytes.data(), Bytes.size()) == Bytes.size();
}

// Raised from the decoder's size hook for a picture too large to take.
struct ERefusedPicture {};

}  // namespace

bool TKivGraphic::SaveToStream(TStream* Stream) {
  if (!Stream) return false;
  TKivGraphicState saved = state_;
  saved.HasCapture = saved.HasBuffer = 0;
  std::vector<uint8_t> capture, frame;
  if (saved.Mode != gmLive && saved.Mode != gmColorFade) {
    capture = EncodePicture(Capture());
    saved.HasCapture = capture.empty() ? 0 : 1;
  }
  frame = EncodePicture(compositor_->FrameImage);
  saved.HasBuffer = frame.empty() ? 0 : 1;

  TFixedRecord record(graphic_record::kSize);
  EncodeGraphicState(saved, record.Bytes());
  return record.WriteTo(*Stream) && widget_->SaveToStream(Stream) &&
         (!saved.HasCapture || WritePicture(*Stream, "Capture.jpg", capture)) &&
         (!saved.HasBuffer || WritePicture(*Stream, "Buffer.jpg", frame));
}

bool TKivGraphic::ReadPicture(TStream& Stream, TARGB8888& Image) {
  std::string name;
  int32_t size = 0;
  if (!ReadWordStringFromStream(&Stream, name) || !Stream.ReadI32(size) || size < 0 ||
      size > Stream.Remaining() || size > kMaxPictureBytes)
    return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (Stream.Read(bytes.data(), bytes.size()) != bytes.size()) return false;
  if (Image.Empty()) return true;

  // Decoded line by line straight into the picture at 0, 0, clipped to it;
  // a picture more than twice the screen's size each way is refused before
  // anything is decoded.
  const int32_t width = Image.Width(), height = Image.Height();
  TJpegLoader loader;
  loader.OnSize = [&](TJpegLoader*, int32_t W, int32_t H, uint8_t) {
    if (int64_t{W} > int64_t{width} * 2 || int64_t{H} > int64_t{height} * 2) throw ERefusedPicture();
  };
  auto put = [&](int32_t Row, auto&& Pixel) {
    if (Row < 0 || Row >= height) return;
    uint32_t* out = Image.ScanLine(Row);
    const int32_t count = std::min(width, loader.Width());
    for (int32_t x = 0; x < count; ++x) out[x] = 0xFF000000u | Pixel(x);
  };
  loader.OnRgbLine = [&](TJpegLoader*, const uint8_t* Line, int32_t Row) {
    put(Row, [Line](int32_t X) {
      const uint8_t* p = Line + size_t(X) * 3;
      return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    });
  };
  loader.OnGrayLine = [&](TJpegLoader*, const uint8_t* Line, int32_t Row) {
    put(Row, [Line](int32_t X) { return uint32_t(Line[X]) * 0x010101u; });
  };
  TMemoryStream jpeg(std::move(bytes));
  bool decoded = false;
  try {
    decoded = loader.Decode(&jpeg);
  } catch (const ERefusedPicture&) {
    decoded = false;
  }
  Image.Changed();
  return decoded;
}

bool TKivGraphic::LoadFromStream(TStream* Stream) {
  if (!Stream) return false;
  Reset();
  auto logDamage = [] { LogError(graphic_texts::kDamagedState); };
  TFixedRecord record(graphic_record::kSize);
  if (!record.ReadFrom(*Stream)) {
    logDamage();
    return false;
  }
  TKivGraphicState loaded;
  bool sound = DecodeGraphicState(record.Bytes(), loaded);
  widget_->LoadFromStream(Stream);

  TARGB8888& frame = compositor_->FrameImage;
  OweBlack();
  frame.FillRect(0, 0, frame.Width(), frame.Height(), 0xFF000000u);
  // Picture flags other than 0 and 1 leave it unknown what follows: no
  // picture is read then.
  const bool flagsKnown = loaded.HasCapture <= 1 && loaded.HasBuffer <= 1;
  bool picturesRead = true;
  if (flagsKnown && loaded.HasCapture) picturesRead = ReadPicture(*Stream, Capture());
  if (flagsKnown && picturesRead && loaded.HasBuffer) picturesRead = ReadPicture(*Stream, frame);
  Capture().Changed();
  loaded.HasCapture = loaded.HasBuffer = 0;

  if (sound) {
    state_ = loaded;
    if (state_.Mode == gmRuleFadeIn || state_.Mode == gmRuleFadeOut) LoadRuleImage(state_.FileName);
    if (state_.Mode == gmAnimation) GiveCaptureToAnimation();
  } else {
    // A state the layer cannot have written: the scene is shown live, in
    // the saved background colour.
    widget_->Reset();
    state_.BackgroundColor = loaded.BackgroundColor | 0xFF000000u;
  }
  compositor_->InvalidateAll();
  changed_ = true;
  if (!sound || !picturesRead) logDamage();
  return sound && picturesRead;
}

bool TKivGraphic::TakeOver(TKivGraphic& Loaded) {
  if (&Loaded == this) return true;
  if (Loaded.width_ != width_ || Loaded.height_ != height_) return false;
  Reset();
  // The widget (the ".b" animation, with its copy of the captured picture)
  // changes hands whole; each layer keeps its compositor.
  std::swap(widget_, Loaded.widget_);
  capture_.SwapPixels(Loaded.capture_);
  buffer_.SwapPixels(Loaded.buffer_);
  std::swap(captureOwed_, Loaded.captureOwed_);
  std::swap(bufferOwed_, Loaded.bufferOwed_);
  compositor_->FrameImage.SwapPixels(Loaded.compositor_->FrameImage);
  state_ = Loaded.state_;
  compositor_->InvalidateAll();
  changed_ = true;
  Loaded.Reset();
  Loaded.OweBlack();
  Loaded.changed_ = true;
  return true;
}

}  // namespace kiv
