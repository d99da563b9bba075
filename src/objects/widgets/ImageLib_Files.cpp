// The image widget's files: loading its eight image files (or a filled
// rectangle), the in-memory images of "$$$" names, and saving and loading
// the widget's state with a game.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/ErrorLogLib.h"
#include "foundation/PackLib.h"
#include "foundation/uFilePack.h"
#include "foundation/uMisc_Random.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "foundation/uMisc_Text.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/files/ARGB8888Files.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/ObjectsTexts.h"
#include "objects/widgets/ImageLib.h"

namespace kiv {

namespace {

// A decimal integer, or hexadecimal after "$", with an optional sign; the
// whole field must be the number and fit 32 bits (hexadecimal: 8 digits,
// taken as the word's bits). Anything else gives Default.
int64_t ParseField(std::string_view Text, int64_t Default) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  bool negative = false;
  if (!Text.empty() && (Text.front() == '-' || Text.front() == '+')) {
    negative = Text.front() == '-';
    Text.remove_prefix(1);
  }
  if (Text.empty()) return Default;
  uint64_t value = 0;
  if (Text.front() == '$') {
    Text.remove_prefix(1);
    if (Text.empty() || Text.size() > 8) return Default;
    for (char c : Text) {
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return Default;
      value = value * 16 + uint64_t(digit);
    }
    const int64_t word = static_cast<int32_t>(static_cast<uint32_t>(value));
    return negative ? -word : word;
  }
  for (char c : Text) {
    if (c < '0' || c > '9' || value > 0x80000000u) return Default;
    value = value * 10 + uint64_t(c - '0');
  }
  const int64_t signedValue = negative ? -int64_t(value) : int64_t(value);
  if (signedValue < INT32_MIN || signedValue > INT32_MAX) return Default;
  return signedValue;
}

int32_t Saturate(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

// The name a "$$$" image is loaded under: a pseudo-random number of its own
// before the extension, so that no cache sees a name it has seen before and
// the extension still tells the picture's kind.
std::string LoadName(const std::string& Name) {
  if (!TImageLib::IsMemoryName(Name)) return Name;
  const std::string number = "_" + std::to_string(RandomBelow(16777215));
  const size_t dot = Name.find_last_of('.');
  if (dot == std::string::npos || Name.find('\\', dot) != std::string::npos) return Name + number;
  return Name.substr(0, dot) + number + Name.substr(dot);
}

// Whether Text starts with "rect" in any letter case.
bool StartsWithRect(std::string_view Text) {
  constexpr std::string_view kRect = "rect";
  if (Text.size() < kRect.size()) return false;
  for (size_t i = 0; i < kRect.size(); ++i)
    if ((Text[i] | 0x20) != kRect[i]) return false;
  return true;
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool AnyAlphaBelowOpaque(const TARGB8888& Picture) {
  for (int32_t y = 0; y < Picture.Height(); ++y) {
    const uint32_t* row = Picture.ScanLine(y);
    for (int32_t x = 0; x < Picture.Width(); ++x)
      if ((row[x] >> 24) != 0xFF) return true;
  }
  return false;
}

// A memory image as a saved game carries it.
struct TSavedImage {
  std::string Name;
  std::vector<uint8_t> Bytes;
};

// Opaque pictures as JPEG at quality 90 (".jpg"); pictures with any alpha
// below 255 as PNG (".png"), so that their transparency survives. False
// when the stored image cannot be decoded by its name.
bool EncodeMemoryImage(const TMemoryStream& Stored, const std::string& Name, TSavedImage& Saved) {
  try {
    TMemoryStream source(Stored.Bytes());
    TARGB8888 picture;
    picture.LoadFromStream(&source, Name);
    if (picture.Empty()) return false;
    TMemoryStream encoded;
    const bool lossless = AnyAlphaBelowOpaque(picture);
    if (lossless)
      picture.SaveToPng(&encoded);
    else
      picture.SaveToJpeg(&encoded, 90);
    Saved.Name = ChangeFileExtension(Name, lossless ? ".png" : ".jpg");
    Saved.Bytes = encoded.Bytes();
    return !Saved.Bytes.empty();
  } catch (const std::exception&) {
    return false;
  }
}

// The saved bytes, PNG by their signature and JPEG otherwise, as a 32-bit
// BMP stream (alpha kept); false when they do not decode.
bool DecodeMemoryImage(std::vector<uint8_t> Bytes, TMemoryStream& Bmp) {
  const bool png = Bytes.size() >= sizeof kPngSignature &&
                   std::memcmp(Bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
  try {
    // The decoders themselves, which log nothing: the caller reports a
    // damaged save once.
    TMemoryStream source(std::move(Bytes));
    const std::unique_ptr<TBitmap> bitmap =
        png ? image_files::DecodePng(source) : image_files::DecodeJpeg(source, false);
    if (!bitmap) return false;
    TARGB8888 picture;
    picture.AssignBitmap(bitmap.get());
    return !picture.Empty() && picture.SaveToStream(&Bmp);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool TImageLib::IsMemoryName(std::string_view Name) {
  return Name.size() >= 3 && Name.substr(0, 3) == "$$$";
}

void TImageLib::SetMemoryImage(int32_t Slot, const TMemoryStream* Stream, const std::string& Name) {
  if (Slot < 0 || Slot >= kFileCount) return;
  auto copy = Stream ? std::make_unique<TMemoryStream>(Stream->Bytes()) : nullptr;
  memoryImages_[size_t(Slot)] = std::move(copy);
  memoryNames_[size_t(Slot)] = Stream ? Name : std::string();
}

const TMemoryStream* TImageLib::MemoryImage(int32_t Slot) const {
  return Slot >= 0 && Slot < kFileCount ? memoryImages_[size_t(Slot)].get() : nullptr;
}

const std::string& TImageLib::MemoryImageName(int32_t Slot) const {
  static const std::string empty;
  return Slot >= 0 && Slot < kFileCount ? memoryNames_[size_t(Slot)] : empty;
}

void TImageLib::ClearImage(bool Restoring, bool ClearAnimation) {
  if (ClearAnimation) animation_->Clear();
  for (auto& file : state_.Files) file.clear();
  if (!Restoring)
    for (int32_t i = 0; i < kFileCount; ++i) SetMemoryImage(i, nullptr, "");
  ApplySoundSettings();
}

std::unique_ptr<TMemoryStream> TImageLib::OpenFile(int32_t Index, const std::string& Name, bool Restoring) {
  if (Name.empty()) return nullptr;
  const TMemoryStream* kept = memoryImages_[size_t(Index)].get();
  if (Restoring && kept && SjisCompareText(memoryNames_[size_t(Index)], Name) == 0)
    return std::make_unique<TMemoryStream>(kept->Bytes());
  return OpenDataFileStream(Name);
}

bool TImageLib::LoadImage(const std::array<std::string, kFileCount>& Files, bool ForceReload,
                          bool Restoring) {
  if (Files[0].empty()) {
    ClearImage(Restoring);
    return true;
  }
  // Only a name starting "rect" in any case can be a rectangle: the others
  // are not split into fields at all.
  const std::vector<std::string> fields =
      StartsWithRect(Files[0]) ? SplitText(",", SjisLowerCase(Files[0])) : std::vector<std::string>();
  if (fields.size() == 6 && fields[0] == "rect") {
    const int64_t x = ParseField(fields[1], 0), y = ParseField(fields[2], 0);
    const int64_t width = ParseField(fields[3], 800), height = ParseField(fields[4], 600);
    const auto colour = static_cast<uint32_t>(ParseField(fields[5], int32_t(0xFFFFFFFF)));
    if (!RectFits(x, y, width, height)) return false;
    ClearImage(Restoring);
    animation_->SetStillRect(Saturate(x), Saturate(y), Saturate(x + width), Saturate(y + height), colour);
    state_.Files[0] = FitRecordText(Files[0], TImageState::kFileLength);
    return true;
  }

  std::array<std::string, kFileCount> resolved;
  for (size_t i = 0; i < resolved.size(); ++i) {
    if (Files[i].empty()) continue;
    ResolveDataFileName(Files[i], resolved[i]);
    // A restored memory image stands for a pseudo-file the engine no
    // longer serves.
    if (resolved[i].empty() && Restoring && memoryImages_[i] &&
        SjisCompareText(memoryNames_[i], Files[i]) == 0)
      resolved[i] = Files[i];
    resolved[i] = FitRecordText(resolved[i], TImageState::kFileLength);
  }
  if (resolved[0].empty()) {
    ClearImage(Restoring);
    return false;
  }
  if (!ForceReload && resolved == state_.Files &&
      std::none_of(resolved.begin(), resolved.end(), [](const std::string& n) { return IsMemoryName(n); }))
    return true;

  DisableNow();
  // The file is opened, and its load name drawn, ahead of the clear: the
  // clear reads neither files nor random numbers, and a single picture's
  // load clears the animation itself, so it is not cleared twice over.
  std::unique_ptr<TMemoryStream> stream = OpenFile(0, resolved[0], Restoring);
  const std::string loadName = stream ? LoadName(resolved[0]) : std::string();
  ClearImage(Restoring, !stream || !TAnimationBMP::LoadClearsFirst(loadName));
  bool loaded = false;
  if (stream) {
    if (IsMemoryName(resolved[0])) SetMemoryImage(0, stream.get(), resolved[0]);
    stream->Rewind();
    loaded = animation_->LoadFromStream(stream.get(), loadName);
  }
  if (loaded) {
    for (int32_t i = 1; i < kFileCount; ++i) {
      auto stream = OpenFile(i, resolved[size_t(i)], Restoring);
      if (!stream) continue;
      if (IsMemoryName(resolved[size_t(i)])) SetMemoryImage(i, stream.get(), resolved[size_t(i)]);
      stream->Rewind();
      animation_->LoadImage(i - 1, stream.get(), LoadName(resolved[size_t(i)]));
    }
    state_.Files = resolved;
  }
  ApplySoundSettings();
  ApplyFilters();
  return loaded;
}

bool TImageLib::RectFits(int64_t X, int64_t Y, int64_t Width, int64_t Height) {
  const auto fits = [](int64_t V) { return V >= INT16_MIN && V <= INT16_MAX; };
  return fits(X) && fits(Y) && fits(Width) && fits(Height) && fits(X + Width) && fits(Y + Height);
}

void TImageLib::FillRect(int32_t X, int32_t Y, int32_t Width, int32_t Height, uint32_t Color) {
  char text[96];
  std::snprintf(text, sizeof text, "rect,%d,%d,%d,%d,$%.8x", X, Y, Width, Height, Color);
  LoadImage(text, true);
}

bool TImageLib::SaveToStream(TStream* Stream) {
  if (!Stream) return false;
  TImageState& s = state_;
  const TAnimationBMP& a = *animation_;
  s.StreamChannel = a.StreamChannel;
  s.EffectChannel = a.EffectChannelBase;
  s.Motion = a.CurrentMotion();
  s.Speed = Saturate(std::llround(double(a.Speed) * 100));
  for (int32_t i = 0; i < TImageState::kLayerCount; ++i) {
    s.LayerClocks[size_t(i)] = Saturate(std::llround(double(a.LayerClock(i))));
    s.LayerDelays[size_t(i)] = Saturate(std::llround(double(a.LayerDelay(i))));
  }

  TImageState copy = s;
  auto zeroAsMinusOne = [](int32_t& v) {
    if (v == 0) v = -1;
  };
  zeroAsMinusOne(copy.Speed);
  zeroAsMinusOne(copy.CurveStrength);
  for (auto* zoom : {&copy.ZoomX, &copy.ZoomY})
    for (int32_t& v : *zoom) zeroAsMinusOne(v);
  copy.VolumeGroup = Saturate(int64_t{copy.VolumeGroup} + 1);
  std::array<TSavedImage, kFileCount> images;
  for (size_t i = 0; i < images.size(); ++i) {
    copy.MemoryFlags[i] = 0;
    if (memoryImages_[i] && !memoryNames_[i].empty() &&
        EncodeMemoryImage(*memoryImages_[i], memoryNames_[i], images[i]))
      copy.MemoryFlags[i] = 1;
  }

  TFixedRecord record(image_record::kSize);
  EncodeImageState(copy, record.Bytes());
  bool ok = record.WriteTo(*Stream);
  for (const std::string& filter : filters_) ok = ok && WriteWordStringToStream(Stream, filter);
  for (size_t i = 0; i < images.size() && ok; ++i) {
    if (!copy.MemoryFlags[i]) continue;
    ok = WriteWordStringToStream(Stream, images[i].Name) &&
         Stream->WriteI32(static_cast<int32_t>(images[i].Bytes.size())) &&
         Stream->Write(images[i].Bytes.data(), images[i].Bytes.size()) == images[i].Bytes.size();
  }
  return ok;
}

void TImageLib::TakeOver(TImageLib& Loaded) {
  if (&Loaded == this) return;
  Reset();
  std::swap(state_, Loaded.state_);
  std::swap(animation_, Loaded.animation_);
  // Each animation plays on the sound front of the widget that holds it.
  animation_->SoundFront = sound_;
  Loaded.animation_->SoundFront = Loaded.sound_;
  memoryImages_.swap(Loaded.memoryImages_);
  memoryNames_.swap(Loaded.memoryNames_);
  pendingMotion_.swap(Loaded.pendingMotion_);
  std::swap(recordedEnabled_, Loaded.recordedEnabled_);
  filters_.swap(Loaded.filters_);
  std::swap(cachedAngle_, Loaded.cachedAngle_);
  std::swap(cachedSin_, Loaded.cachedSin_);
  std::swap(cachedCos_, Loaded.cachedCos_);
  Loaded.Reset();
}

void TImageLib::LoadFromStream(TStream* Stream) {
  if (!Stream) return;
  Reset();
  // The record is read on the stack: a game load reads one per image
  // object, and the heap is the larger part of its cost.
  std::array<uint8_t, image_record::kSize> record;
  bool damaged = false;
  auto logDamage = [](const std::string& File) { LogError(std::string(image_texts::kDamagedState) + File); };
  if (Stream->Read(record.data(), record.size()) != record.size()) {
    logDamage("");
    return;
  }
  TImageState loaded;
  DecodeImageState(record, loaded, &damaged);
  // An older save holds 0 where it meant the default; -1 stands for 0.
  auto adjust = [](int32_t& v, int32_t Default) {
    if (v == 0)
      v = Default;
    else if (v == -1)
      v = 0;
  };
  adjust(loaded.Speed, 100);
  adjust(loaded.CurveStrength, 100);
  for (auto* zoom : {&loaded.ZoomX, &loaded.ZoomY})
    for (int32_t& v : *zoom) adjust(v, kUnit);
  if (loaded.VolumeGroup == 0) loaded.VolumeGroup = 3;
  loaded.VolumeGroup = Saturate(int64_t{loaded.VolumeGroup} - 1);

  for (auto& filter : filters_) {
    std::string text;
    if (!ReadWordStringFromStream(Stream, text)) {
      damaged = true;
      break;
    }
    filter = std::move(text);
  }
  for (int32_t i = 0; i < kFileCount && !damaged; ++i) {
    if (!loaded.MemoryFlags[size_t(i)]) continue;
    std::string name;
    int32_t size = 0;
    if (!ReadWordStringFromStream(Stream, name) || !Stream->ReadI32(size) || size < 0 ||
        size > Stream->Remaining() || size > kMaxMemoryImageBytes) {
      damaged = true;
      break;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (Stream->Read(bytes.data(), bytes.size()) != bytes.size()) {
      damaged = true;
      break;
    }
    TMemoryStream bmp;
    if (!DecodeMemoryImage(std::move(bytes), bmp)) {
      damaged = true;
      continue;
    }
    SetMemoryImage(i, &bmp, ChangeFileExtension(name, ".bmp"));
  }
  loaded.MemoryFlags = {};

  if (!loaded.Files[0].empty()) LoadImage(loaded.Files, true, true);
  state_ = std::move(loaded);
  ApplySoundSettings();
  TAnimationBMP& a = *animation_;
  a.SetMotion(state_.Motion);
  for (int32_t i = 0; i < TImageState::kLayerCount; ++i) {
    a.SetLayerClock(i, static_cast<float>(state_.LayerClocks[size_t(i)]));
    a.SetLayerDelay(i, static_cast<float>(state_.LayerDelays[size_t(i)]));
  }
  a.SnapshotKeys();
  if (damaged) logDamage(state_.Files[0]);
}

}  // namespace kiv
