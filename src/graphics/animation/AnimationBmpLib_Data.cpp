// The animation data classes: key records, layers, motions, motion data,
// and the image and sound entries with their list records.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/AnimationBmpLib_Format.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "graphics/animation/uMovieDecoder.h"
#include "graphics/image/ARGB8888Lib.h"
#include "sound/uWaveDataManager.h"

namespace kiv {

namespace {

// Reads a little-endian signed 16-bit value from B[At] and B[At + 1]; for example, the bytes 0xFE,
// 0xFF give -2.
int16_t I16At(const uint8_t* B, size_t At) {
  return static_cast<int16_t>(B[At] | B[At + 1] << 8);
}
// Reads a little-endian unsigned 32-bit value from four bytes, with the lowest byte first.
uint32_t U32At(const uint8_t* B, size_t At) {
  return static_cast<uint32_t>(B[At]) | static_cast<uint32_t>(B[At + 1]) << 8 |
         static_cast<uint32_t>(B[At + 2]) << 16 | static_cast<uint32_t>(B[At + 3]) << 24;
}

// The lower-cased extension of Name (from its last "."), and the name
// without it.
void SplitExtension(const std::string& Name, std::string& Base, std::string& Extension) {
  // A dot that comes before the last slash or backslash belongs to a folder name, so "a.d/file"
  // gives no extension. "Pic.PNG" gives the base "Pic" and the extension ".png", with the dot
  // kept.
  const size_t dot = Name.find_last_of('.');
  const size_t slash = Name.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    Base = Name;
    Extension.clear();
    return;
  }
  Base = Name.substr(0, dot);
  Extension = SjisLowerCase(Name.substr(dot));
}

// Copies Size bytes from the stream's position into a memory stream; null
// when the stream holds fewer.
std::unique_ptr<TMemoryStream> CopyBytes(TStream& Stream, uint32_t Size) {
  // Comparing against Remaining before allocating means a damaged size that exceeds the stream
  // fails without reserving memory for it.
  if (Size > Stream.Remaining()) return nullptr;
  auto copy = std::make_unique<TMemoryStream>();
  if (!copy->SetSize(Size)) return nullptr;
  // A size of 0 skips the read and returns an empty memory stream.
  if (Size > 0 && Stream.Read(copy->Memory(), Size) != Size) return nullptr;
  return copy;
}

}  // namespace

// Decodes one key record at fixed offsets, little-endian. B must cover every offset read here, up
// to 72 plus the size of Reserved.
void TABMPKey::Decode(const uint8_t* B) {
  Time = static_cast<int32_t>(U32At(B, 0));
  Kind = B[4];
  Blend = B[5];
  Image1 = B[6];
  Image2 = B[7];
  for (int i = 0; i < 4; ++i) Source1[i] = I16At(B, 8 + 2 * i);
  FrameTime = static_cast<int32_t>(U32At(B, 16));
  Value2 = static_cast<int32_t>(U32At(B, 20));
  X = I16At(B, 24);
  Y = I16At(B, 26);
  Width = I16At(B, 28);
  Height = I16At(B, 30);
  Depth = I16At(B, 32);
  Angle = I16At(B, 34);
  AddColor = U32At(B, 36);
  MulColor = U32At(B, 40);
  Opacity = B[44];
  SourceMode = B[45];
  SourceCurve = B[46];
  SourceAnchor = B[47];
  GeometryMode = B[48];
  GeometryCurve = B[49];
  QuadAnchor = B[50];
  ColorMode = B[51];
  Action = B[52];
  std::memcpy(Arguments, B + 53, 4);
  Mix = B[57];
  RuleParameter = B[58];
  ColorCurve = B[59];
  FrameMode = B[60];
  FrameCurve = B[61];
  ImageMode = B[62];
  ImageCurve = B[63];
  for (int i = 0; i < 4; ++i) Source2[i] = I16At(B, 64 + 2 * i);
  std::memcpy(Reserved, B + 72, sizeof Reserved);
}

// Copies the shorter old record into a zeroed full-size buffer. It fills the seven bytes right
// after the old record from widened and leaves all later bytes at zero, so Decode reads one layout
// for both forms.
void TABMPKey::DecodeOld(const uint8_t* Bytes) {
  uint8_t wide[kSize] = {};
  std::memcpy(wide, Bytes, kOldSize);
  const uint8_t widened[] = {255, 0, 100, 1, 100, 0, 100};
  std::memcpy(wide + kOldSize, widened, sizeof widened);
  Decode(wide);
}

namespace {

// The lowered name is searched inside Keyword, not the other way round. For example, "*MES"
// becomes "*mes", which is found in both "*message" and "*messurface", so both message tests pass
// for it.
bool NameInKeyword(std::string_view Name, std::string_view Keyword) {
  if (Name.empty() || Name[0] != '*') return false;
  return Keyword.find(SjisLowerCase(Name)) != std::string_view::npos;
}

}  // namespace

bool IsMessageName(std::string_view Name) {
  return NameInKeyword(Name, "*message");
}

bool IsMesAlphaName(std::string_view Name) {
  return NameInKeyword(Name, "*mesalpha");
}

bool IsMesSurfaceName(std::string_view Name) {
  return NameInKeyword(Name, "*messurface");
}

// The "*rep" may appear anywhere after the leading "*", so "*a*REP" also passes.
bool IsReplacementName(std::string_view Name) {
  return !Name.empty() && Name[0] == '*' && SjisLowerCase(Name).find("*rep") != std::string::npos;
}

bool IsLinkName(std::string_view Name) {
  // Lower-casing leaves "*" as it is and makes no "*" of another first
  // byte, so most names are decided without being copied.
  if (Name.empty() || Name[0] != '*') return false;
  // Only the start is compared, after lower-casing, so "*LINK,x" passes but "*x*link" does not.
  return SjisLowerCase(Name).starts_with("*link");
}

bool IsLinkTargetName(std::string_view Name) {
  return !Name.empty() && Name[0] == '@';
}

// Walks up the owner chain, appending each owner's full name. For example, "ImgDat0" in a list
// named "Image" that has no owner gives "ImgDat0_Image".
std::string TABMPBaseClass::FullName() const {
  return owner_ ? name_ + "_" + owner_->FullName() : name_;
}

TABMPLayer10::TABMPLayer10() {
  SetKeyCount(4);
}

// Keeping the old time preserves the order of key times that ShiftKeyTime maintains. An index
// outside the keys does nothing.
void TABMPLayer10::InitKey(int32_t Index) {
  if (Index < 0 || Index >= KeyCount()) return;
  const int32_t time = Keys[Index].Time;
  Keys[Index] = TABMPKey();
  Keys[Index].Time = time;
}

// A negative count is treated as 0.
void TABMPLayer10::SetKeyCount(int32_t Count) {
  if (Count < 0) Count = 0;
  const int32_t old = KeyCount();
  // The last time is read before resizing, because new keys continue from it. With four keys
  // ending at 3000, a count of 6 adds keys at 4000 and 5000; from no keys, a count of 3 gives 0,
  // 1000 and 2000.
  const int32_t last = old > 0 ? Keys[old - 1].Time : 0;
  Keys.resize(Count);
  for (int32_t i = old; i < Count; ++i) {
    Keys[i] = TABMPKey();
    Keys[i].Time = old > 0 ? last + (i - old + 1) * 1000 : i * 1000;
  }
}

void TABMPLayer10::ShiftKeyTime(int32_t Index, int32_t Delta, bool Following) {
  if (Index < 0 || Index >= KeyCount()) return;
  // In 64 bits, then kept within the 32-bit range: large deltas and times
  // near the limits cannot wrap.
  constexpr int64_t kMax = INT32_MAX;
  const int64_t time = Keys[Index].Time;
  int64_t delta = Delta;
  // The delta is limited so that the shifted key stays at or above 0 for key 0, or at least 1 ms
  // after its predecessor. With keys 0, 1000 and 2000, shifting key 2 by -1500 becomes -999, which
  // leaves key 2 at 1001.
  if (Index == 0) {
    if (time + delta < 0) delta = -time;
  } else {
    const int64_t least = int64_t{Keys[Index - 1].Time} + 1;
    if (time + delta < least) delta = least - time;
  }
  const int32_t last = Following ? KeyCount() - 1 : Index;
  for (int32_t i = Index; i <= last; ++i)
    Keys[i].Time = static_cast<int32_t>(std::clamp<int64_t>(Keys[i].Time + delta, INT32_MIN, kMax));
  // This repair pass restores strictly rising times after a shift that did not carry the following
  // keys. With keys 0, 1000 and 2000, shifting key 1 by +1500 without Following gives 2500, and
  // key 2 then becomes 2501. Behind a predecessor at INT32_MAX, a key stays equal to it.
  for (int32_t i = 1; i < KeyCount(); ++i)
    if (Keys[i].Time <= Keys[i - 1].Time)
      Keys[i].Time = Keys[i - 1].Time == kMax ? kMax : Keys[i - 1].Time + 1;
}

// Only the layer fields are copied; the base name and owner stay as they are. The self-check skips
// copying onto itself.
void TABMPLayer10::Assign(const TABMPLayer10& Layer) {
  if (&Layer == this) return;
  Version = Layer.Version;
  LayerName = Layer.LayerName;
  GroupMode = Layer.GroupMode;
  Keys = Layer.Keys;
}

namespace {

// Grows or shrinks a list of owned entries; new entries start as new
// objects, a negative count empties the list.
template <class T>
void ResizeOwned(std::vector<std::unique_ptr<T>>& List, int32_t Count) {
  // Entries that already exist are kept. When the list shrinks, the dropped entries are destroyed
  // with their unique_ptr.
  const size_t old = List.size();
  List.resize(static_cast<size_t>(std::max(Count, 0)));
  for (size_t i = old; i < List.size(); ++i) List[i] = std::make_unique<T>();
}

}  // namespace

TABMPMotion10::TABMPMotion10() {
  SetLayerCount(1);
}

void TABMPMotion10::SetLayerCount(int32_t Count) {
  ResizeOwned(Layers, Count);
}

TABMPData10::TABMPData10() {
  SetMotionCount(1);
}

void TABMPData10::SetMotionCount(int32_t Count) {
  ResizeOwned(Motions, Count);
}

// Image entries.

TABMPImageData10::TABMPImageData10(std::string Name, TABMPBaseClass* Owner, int32_t NestingDepth)
    : TABMPBaseClass(std::move(Name), Owner), nestingDepth_(NestingDepth) {}

TABMPImageData10::~TABMPImageData10() {
  ReleasePicture();
}

// The pointer is cleared before it is released. An own copy is deleted, a cache picture is given
// back to the manager, and without a manager the pointer is simply dropped.
void TABMPImageData10::ReleasePicture() {
  TARGB8888* picture = std::exchange(picture_, nullptr);
  if (!picture) return;
  if (pictureOwned_)
    delete picture;
  else if (ARGB8888Manager)
    ARGB8888Manager->Release(picture);
  pictureOwned_ = false;
}

// Besides freeing the pictures, Clear empties RecordName and ContentKey, which is why callers set
// these again after loading.
void TABMPImageData10::Clear() {
  ReleasePicture();
  Filtered.reset();
  Movie.reset();
  Animation.reset();
  Effect.clear();
  RecordName.clear();
  ContentKey.clear();
  ContentType = kPng;
}

bool TABMPImageData10::LoadData(TStream& Stream, const std::string& Name) {
  Clear();
  std::string base, extension;
  SplitExtension(Name, base, extension);
  // Rewinding makes the decoders see the whole stream, wherever the caller left its position.
  Stream.Rewind();
  struct TPictureType {
    const char* Extension;
    uint8_t Type;
  };
  static const TPictureType kPictures[] = {{".bmp", kBmp}, {".jpg", kJpeg}, {".png", kPng}, {".argb", kArgb}};
  for (const auto& picture : kPictures) {
    // ContentType is set as soon as the extension matches, so it stays set even when decoding then
    // fails.
    if (extension != picture.Extension) continue;
    ContentType = picture.Type;
    if (!ARGB8888Manager) return false;
    picture_ =
        ARGB8888Manager->GetImage(&Stream, static_cast<int32_t>(Stream.Size()), base + picture.Extension);
    return picture_ != nullptr;
  }
  if (extension == ".m") {
    ContentType = kMovie;
    auto movie = std::make_unique<TARGB8888Movie>();
    // Movie is only assigned after a successful load, so a failed load leaves the entry without
    // one.
    if (!movie->LoadFromStream(&Stream, Stream.Size())) return false;
    Movie = std::move(movie);
    return true;
  }
  if (extension == ".b") {
    ContentType = kAnimation;
    // Each nested animation is built one level deeper. An entry that is already at kMaxNesting
    // refuses ".b" content.
    if (nestingDepth_ >= kMaxNesting) return false;
    auto animation = std::make_unique<TAnimationBMP>(nestingDepth_ + 1);
    if (!animation->LoadFromStream(&Stream, base + ".b")) return false;
    Animation = std::move(animation);
    return true;
  }
  return false;
}

TARGB8888* TABMPImageData10::GetImage() const {
  if (Movie) return Movie->GetImage();
  if (Filtered) return Filtered.get();
  return picture_;
}

const TARGB8888* TABMPImageData10::ShownPicture() const {
  if (Movie) return Movie->Image();
  if (Filtered) return Filtered.get();
  return picture_;
}

// The copy stays in a unique_ptr until it is complete. pictureOwned_ makes ReleasePicture delete
// it rather than hand it to the cache. Clear has already emptied Effect, so no filtered picture is
// built.
void TABMPImageData10::AssignImage(const TARGB8888* Source) {
  Clear();
  if (!Source || Source->Empty()) return;
  auto copy = std::make_unique<TARGB8888>();
  copy->Assign(Source);
  picture_ = copy.release();
  pictureOwned_ = true;
}

void TABMPImageData10::AssignBitmap(const TBitmap* Bitmap) {
  Clear();
  if (!Bitmap) return;
  auto copy = std::make_unique<TARGB8888>();
  copy->AssignBitmap(Bitmap);
  // Emptiness is checked after the conversion, because a bitmap can convert to nothing.
  if (copy->Empty()) return;
  picture_ = copy.release();
  pictureOwned_ = true;
}

void TABMPImageData10::SetEffect(const std::string& Text) {
  // The comparison ignores letter case, so changing "Blur" to "blur" neither rebuilds the picture
  // nor stores the new spelling.
  if (SjisCompareText(Text, Effect) == 0) return;
  Effect = Text;
  ApplyEffects();
}

namespace {

// Filter arguments from effect strings are bounded before they reach the
// filters: sizes and positions to +-kMaxArgument, factors to +-kMaxFactor,
// NaN to the default.
constexpr double kMaxArgument = 65536;
constexpr double kMaxFactor = 1000;

// Whether only spaces follow: a value with other text after its number is
// not a number.
bool OnlySpacesFrom(const char* At) {
  while (*At == ' ') ++At;
  return *At == 0;
}

// Texts holds the pieces after the effect word, so argument a1 is Texts[0].
struct TEffectValues {
  std::vector<std::string> Texts;
  // Value a<Number> (1-based), or Default when missing or not a number.
  double Get(size_t Number, double Default) const {
    if (Number == 0 || Number > Texts.size()) return Default;
    const std::string& text = Texts[Number - 1];
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod skips leading spaces, so " 12 " reads as 12, while "12px" and "nan" fall back to
    // Default.
    if (end == text.c_str() || !OnlySpacesFrom(end) || std::isnan(v)) return Default;
    return v;
  }
  int32_t Int(size_t Number, double Default) const {
    // Truncates toward zero and then bounds the value: "3.9" gives 3, "-2.5" gives -2, and "1e9"
    // gives 65536.
    return static_cast<int32_t>(std::clamp(std::trunc(Get(Number, Default)), -kMaxArgument, kMaxArgument));
  }
  // Value / 100 as a factor.
  float Percent(size_t Number, double Default) const {
    // "150" gives 1.5, and "1e6" is bounded to 1000.
    return static_cast<float>(std::clamp(Get(Number, Default) / 100, -kMaxFactor, kMaxFactor));
  }
};

// Empty pieces are kept: "a,,b" gives "a", "", "b", and "" gives one empty piece, so front() in
// ApplyEffect always has an element.
std::vector<std::string> SplitAt(const std::string& Text, char Separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t at = Text.find(Separator, from);
    parts.push_back(Text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

void ApplyEffect(TARGB8888& Image, const std::string& Effect) {
  TEffectValues v;
  v.Texts = SplitAt(Effect, ',');
  const std::string word = v.Texts.front();
  v.Texts.erase(v.Texts.begin());
  if (word == "zoom" || word == "zoom2") {
    // The vertical factor defaults to the horizontal raw value, so "zoom,10,20,150" zooms both
    // ways by 1.5.
    const double zx = v.Get(3, 100);
    const float x = v.Percent(3, 100), y = v.Percent(4, zx);
    if (word == "zoom")
      Image.ZoomFilter(v.Int(1, 0), v.Int(2, 0), x, y);
    else
      Image.Zoom2Filter(v.Int(1, 0), v.Int(2, 0), x, y);
  } else if (word == "stretch") {
    Image.StretchFilter(v.Int(1, 0), v.Int(2, 0), v.Int(3, 0), v.Int(4, 0));
  } else if (word == "blur") {
    // The second radius defaults to the first: "blur" alone gives 4 and 4, and "blur,2" gives 2
    // and 2.
    const int32_t x = v.Int(1, 4);
    Image.BlurFilter(x, v.Int(2, x));
  } else if (word == "bright") {
    Image.BrightFilter(v.Percent(1, 0), v.Percent(2, 0));
  } else if (word == "gamma") {
    Image.GammaFilter(v.Percent(1, 100));
  } else if (word == "range") {
    Image.RangeFilter(v.Int(1, 0), v.Int(2, 255));
  } else if (word == "toneline") {
    Image.ToneLineFilter(v.Int(1, 0), v.Int(2, 0), v.Int(3, 255), v.Int(4, 255));
  } else if (word == "color") {
    // The colour is read as a 64-bit integer of which the low 32 bits count.
    uint32_t color = 0;
    if (!v.Texts.empty()) {
      // Decimal, or hexadecimal after "$".
      const std::string& text = v.Texts[0];
      // After "$" the digits are read as hexadecimal. A decimal "-1" keeps its low 32 bits and
      // becomes 0xFFFFFFFF. Text left after the number keeps the colour at 0.
      const bool hex = !text.empty() && text[0] == '$';
      const char* digits = text.c_str() + (hex ? 1 : 0);
      char* end = nullptr;
      const long long whole = std::strtoll(digits, &end, hex ? 16 : 10);
      if (end != digits && OnlySpacesFrom(end))
        color = static_cast<uint32_t>(static_cast<unsigned long long>(whole));
    }
    const int32_t mode = v.Int(2, 0);
    // Modes 0 to 5 are passed to the colour filter as 2 to 7; any other mode skips the filter.
    if (mode >= 0 && mode <= 5) Image.ColorFilter(color, static_cast<uint8_t>(2 + mode));
  } else if (word == "chroma") {
    Image.ChromaFilter(v.Percent(1, 0));
  } else if (word == "mirror") {
    // Arguments are truncated before the test, so "1.7" also flips.
    Image.MirrorFilter(v.Int(1, 0) == 1, v.Int(2, 0) == 1);
  }
}

}  // namespace

// Filtered is dropped first, so an empty effect or a missing picture leaves none. The lowered
// effect string is split at backslashes, and each piece filters the same copy in turn. Empty
// pieces and unknown words change nothing.
void TABMPImageData10::ApplyEffects() {
  Filtered.reset();
  if (Effect.empty() || !picture_ || picture_->Empty()) return;
  auto filtered = std::make_unique<TARGB8888>();
  filtered->Assign(picture_);
  for (const std::string& effect : SplitAt(SjisLowerCase(Effect), '\\'))
    if (!effect.empty()) ApplyEffect(*filtered, effect);
  Filtered = std::move(filtered);
}

int32_t TABMPImageData10::Duration() const {
  // A picture entry counts as lasting 1.
  if (Movie) return static_cast<int32_t>(Movie->TotalTime());
  if (Animation) return Animation->Data()->Length;
  return 1;
}

int32_t TABMPImageData10::Width() const {
  if (Animation) return Animation->Data()->Width;
  // For a movie entry, GetImage asks the movie for its current image.
  const TARGB8888* image = GetImage();
  return image ? image->Width() : 0;
}

int32_t TABMPImageData10::Height() const {
  if (Animation) return Animation->Data()->Height;
  const TARGB8888* image = GetImage();
  return image ? image->Height() : 0;
}

TABMPImage10::TABMPImage10(TABMPBaseClass* Owner, int32_t NestingDepth)
    : TABMPBaseClass("Image", Owner), nestingDepth_(NestingDepth) {}

// New entries are named by index ("ImgDat0", "ImgDat1", and so on) and share this list's nesting
// depth. Existing entries keep their names and contents.
void TABMPImage10::SetCount(int32_t Count) {
  if (Count < 0) Count = 0;
  const auto old = Entries.size();
  Entries.resize(Count);
  char name[32];
  for (size_t i = old; i < Entries.size(); ++i) {
    std::snprintf(name, sizeof name, "ImgDat%d", static_cast<int>(i));
    Entries[i] = std::make_unique<TABMPImageData10>(name, this, nestingDepth_);
  }
}

namespace {

// The common head of image and sound records: tag, name, content key (for
// version 11), type and size; then the embedded file, handed to Load under
// its load name. False when the record is damaged or cut short.
template <typename TEntry>
bool ReadEmbeddedRecord(TStream& Stream, TEntry& Entry, const char* Tag10, const char* Tag11,
                        const char* const* Extensions, size_t ExtensionCount) {
  const int version = abmp_format::ReadTag(Stream, {Tag10, Tag11});
  if (version < 0) return false;
  std::string name, key;
  uint8_t type = 0;
  uint32_t size = 0;
  if (!ReadWordStringFromStream(&Stream, name)) return false;
  // Version 1 adds a content key after the name.
  if (version == 1 && !ReadWordStringFromStream(&Stream, key)) return false;
  if (!Stream.ReadU8(type) || !Stream.ReadU32(size)) return false;
  if (size != 0) {
    std::unique_ptr<TMemoryStream> file = CopyBytes(Stream, size);
    if (!file) return false;
    // A type outside the table loads nothing and is no failure.
    const std::string loadName =
        (key.empty() ? Entry.FullName() : key) + (type < ExtensionCount ? Extensions[type] : "");
    // The LoadData result is ignored because the embedded bytes have already been consumed, so
    // reading goes on with the next record.
    Entry.LoadData(*file, loadName);
  }
  // These are set after LoadData because its Clear empties them.
  Entry.RecordName = name;
  Entry.ContentKey = version == 1 ? key : std::string();
  return true;
}

}  // namespace

bool TABMPImage10::LoadFromStream(TStream& Stream) {
  static const char* const kExtensions[] = {".bmp", ".jpg", ".png", ".png", ".m", ".argb", ".b"};
  uint8_t count = 0;
  // The count is a single byte, so a list holds at most 255 entries. Reading stops at the first
  // bad record, and the entries before it stay loaded.
  if (abmp_format::ReadTag(Stream, {"abimage10"}) < 0 || !Stream.ReadU8(count)) return false;
  SetCount(count);
  for (auto& entry : Entries)
    if (!ReadEmbeddedRecord(Stream, *entry, "abimgdat10", "abimgdat11", kExtensions, 7)) return false;
  return true;
}

// Sound entries.

TABMPSoundData10::~TABMPSoundData10() {
  Clear();
}

void TABMPSoundData10::Clear() {
  // Without a manager, the pointer is simply dropped.
  if (TMemoryStream* wave = std::exchange(wave_, nullptr); wave && WaveDataManager)
    WaveDataManager->Release(wave);
  RecordName.clear();
  ContentKey.clear();
  ContentType = kWave;
}

bool TABMPSoundData10::LoadData(TStream& Stream, const std::string& Name) {
  Clear();
  std::string base, extension;
  SplitExtension(Name, base, extension);
  // As with images, ContentType is set before loading and stays set when loading fails.
  if (extension == ".wav")
    ContentType = kWave;
  else if (extension == ".ogg")
    ContentType = kOgg;
  else
    return false;
  if (!WaveDataManager) return false;
  Stream.Rewind();
  try {
    wave_ = WaveDataManager->GetWave(&Stream, static_cast<int32_t>(Stream.Size()), base + extension);
  } catch (const std::exception&) {
    // A file the Vorbis library refuses loads nothing.
    wave_ = nullptr;
  }
  return wave_ != nullptr;
}

TABMPSound10::TABMPSound10(TABMPBaseClass* Owner) : TABMPBaseClass("Sound", Owner) {}

void TABMPSound10::SetCount(int32_t Count) {
  if (Count < 0) Count = 0;
  const auto old = Entries.size();
  Entries.resize(Count);
  char name[32];
  for (size_t i = old; i < Entries.size(); ++i) {
    // Entries are named "SndDat0", "SndDat1" and so on; existing entries keep their names.
    std::snprintf(name, sizeof name, "SndDat%d", static_cast<int>(i));
    Entries[i] = std::make_unique<TABMPSoundData10>(name, this);
  }
}

bool TABMPSound10::LoadFromStream(TStream& Stream) {
  static const char* const kExtensions[] = {".wav", ".ogg"};
  uint8_t count = 0;
  if (abmp_format::ReadTag(Stream, {"absound10"}) < 0 || !Stream.ReadU8(count)) return false;
  SetCount(count);
  for (auto& entry : Entries)
    if (!ReadEmbeddedRecord(Stream, *entry, "absnddat10", "absnddat11", kExtensions, 2)) return false;
  return true;
}

}  // namespace kiv
