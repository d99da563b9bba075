// The animation player's load of ".b" files: the current forms "abmp12",
// "abmp11" and "abmp10" with their byte-pair compressed motion data, and
// the oldest form "ABMP7".
#include "graphics/animation/AnimationBmpLib.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib_Format.h"
#include "graphics/animation/uARGB8888Manager.h"

namespace kiv {

int32_t MessageLayerAlpha = 255;

namespace abmp_format {

int ReadTag(TStream& Stream, std::initializer_list<const char*> Tags, size_t Size) {
  const int64_t start = Stream.Position();
  char field[32] = {};
  if (Size > sizeof field || Stream.Read(field, Size) != Size) {
    Stream.SetPosition(start);
    return -1;
  }
  const std::string text(field, strnlen(field, Size));
  int index = 0;
  for (const char* tag : Tags) {
    if (text == tag) return index;
    ++index;
  }
  Stream.SetPosition(start);
  return -1;
}

}  // namespace abmp_format

namespace {

bool ReadMotionDataBody(TStream& Stream, TABMPData10& Data, int32_t Version);
std::unique_ptr<TMemoryStream> ExpandBody(TStream& Stream, uint32_t Size);

}  // namespace

namespace abmp_format {

std::unique_ptr<TABMPData10> ReadMotionDataRecord(TStream& Stream) {
  const int64_t start = Stream.Position();
  const int tag = ReadTag(Stream, {"abdata10", "abdata11", "abdata12"});
  if (tag < 0) return nullptr;
  uint32_t size = 0;
  if (!Stream.ReadU32(size) || size > Stream.Remaining()) {
    Stream.SetPosition(start);
    return nullptr;
  }
  std::unique_ptr<TMemoryStream> body = ExpandBody(Stream, size);
  auto parsed = std::make_unique<TABMPData10>();
  if (body && ReadMotionDataBody(*body, *parsed, 10 + tag)) {
    if (tag >= 1) ResolveReplacementLayers(*parsed);
    return parsed;
  }
  return std::make_unique<TABMPData10>();
}

}  // namespace abmp_format

namespace {

// Holds motion data taken from the motion-data cache: the last holder gives
// it back to the cache instead of freeing it.
std::shared_ptr<TABMPData10> HoldCachedData(TABMPData10* Data) {
  return std::shared_ptr<TABMPData10>(Data, [](TABMPData10* Held) {
    if (MotionDataManager) MotionDataManager->Release(Held);
  });
}

// The byte-pair compressed body of Size bytes at the stream's position,
// expanded; null when the stream holds fewer bytes or the body is damaged.
std::unique_ptr<TMemoryStream> ExpandBody(TStream& Stream, uint32_t Size) {
  if (Size > Stream.Remaining()) return nullptr;
  auto body = std::make_unique<TMemoryStream>();
  if (!body->SetSize(Size) || (Size > 0 && Stream.Read(body->Memory(), Size) != Size)) return nullptr;
  // A compressed block expands to at most 8192 bytes and takes at least 7
  // bytes of the stream (a 4-byte pair table, its length, one byte), so an
  // expanded size beyond that is a damaged body; refusing it spares the
  // zero-filling of up to 64 MiB for each nested animation of a hostile file.
  constexpr uint32_t kMagic = 0xFF435031u;
  uint32_t first = 0, expanded = 0;
  body->ReadU32(first);
  if (first == kMagic) {
    body->SetPosition(8);
    body->ReadU32(expanded);
  } else {
    expanded = first;
  }
  if (expanded > (int64_t{Size} / 7 + 1) * 8192) return nullptr;
  return BytePairExpandStream(std::move(body));
}

// A zero-padded name field of Size bytes.
bool ReadPaddedName(TStream& Stream, std::string& Name, size_t Size) {
  char field[32];
  if (Size > sizeof field || Stream.Read(field, Size) != Size) return false;
  Name.assign(field, strnlen(field, Size));
  return true;
}

bool ReadLayer(TStream& Stream, TABMPLayer10& Layer) {
  const int tag =
      abmp_format::ReadTag(Stream, {"ablayer10", "ablayer11", "ablayer12", "ablayer13", "ablayer14"});
  if (tag < 0) return false;
  Layer.Version = 10 + tag;
  uint8_t count = 0;
  Layer.GroupMode = 0;
  if (!ReadWordStringFromStream(&Stream, Layer.LayerName) || !Stream.ReadU8(count)) return false;
  if (Layer.Version >= 11 && !Stream.ReadU8(Layer.GroupMode)) return false;
  const size_t size = Layer.Version == 14 ? TABMPKey::kSize : TABMPKey::kOldSize;
  uint8_t bytes[TABMPKey::kSize];
  Layer.Keys.resize(count);
  for (auto& key : Layer.Keys) {
    if (Stream.Read(bytes, size) != size) return false;
    if (size == TABMPKey::kSize)
      key.Decode(bytes);
    else
      key.DecodeOld(bytes);
    // Layer version 12 numbered a new kind 4: older kinds 4 and 5 move up.
    if (Layer.Version <= 11 && (key.Kind == 4 || key.Kind == 5)) ++key.Kind;
  }
  return true;
}

bool ReadMotion(TStream& Stream, TABMPMotion10& Motion) {
  if (abmp_format::ReadTag(Stream, {"abmotion10"}) < 0) return false;
  uint8_t count = 0;
  if (!ReadWordStringFromStream(&Stream, Motion.MotionName) || !Stream.ReadU8(count)) return false;
  Motion.Version = 10;
  Motion.SetLayerCount(count);
  for (auto& layer : Motion.Layers)
    if (!ReadLayer(Stream, *layer)) return false;
  return true;
}

// The fields of an expanded "abdata1x" body (x = Version - 10).
bool ReadMotionDataBody(TStream& Stream, TABMPData10& Data, int32_t Version) {
  Data.Version = Version;
  uint8_t count = 0;
  if (!ReadWordStringFromStream(&Stream, Data.DataName) || !Stream.ReadI32(Data.Width) ||
      !Stream.ReadI32(Data.Height))
    return false;
  if (Version >= 11 && !Stream.ReadI32(Data.Length)) return false;
  if (Version >= 12 && !Stream.ReadI32(Data.LoopStart)) return false;
  if (Version >= 11 && !ReadWordStringFromStream(&Stream, Data.Text)) return false;
  if (!Stream.ReadU8(count)) return false;
  Data.SetMotionCount(count);
  for (auto& motion : Data.Motions)
    if (!ReadMotion(Stream, *motion)) return false;
  return true;
}

// An "ABMP7" key widened into the current record: time, rectangles,
// depth, colour and opacity, drawing mode, interpolation modes, action.
struct TOldKey {
  int32_t Time;
  int16_t Source[4];
  int16_t Destination[4];
  int16_t Depth;
  uint32_t Color;
  uint8_t Mode, SourceMode, GeometryMode, ColorMode, Action, Argument;
};

bool ReadOldKey(TStream& Stream, TOldKey& Key) {
  bool ok = Stream.ReadI32(Key.Time);
  for (auto& v : Key.Source) ok = ok && Stream.ReadI16(v);
  for (auto& v : Key.Destination) ok = ok && Stream.ReadI16(v);
  return ok && Stream.ReadI16(Key.Depth) && Stream.ReadU32(Key.Color) && Stream.ReadU8(Key.Mode) &&
         Stream.ReadU8(Key.SourceMode) && Stream.ReadU8(Key.GeometryMode) && Stream.ReadU8(Key.ColorMode) &&
         Stream.ReadU8(Key.Action) && Stream.ReadU8(Key.Argument);
}

TABMPKey WidenOldKey(const TOldKey& Old, const TOldKey& Previous) {
  TABMPKey key;
  key.Time = Old.Time;
  for (int i = 0; i < 4; ++i) key.Source1[i] = Old.Source[i];
  key.X = Old.Destination[0];
  key.Y = Old.Destination[1];
  key.Width = Old.Destination[2];
  key.Height = Old.Destination[3];
  key.Depth = Old.Depth;
  key.Opacity = static_cast<uint8_t>(Old.Color >> 24);
  key.SourceMode = Old.SourceMode;
  key.GeometryMode = Old.GeometryMode;
  key.ColorMode = Old.ColorMode;
  key.Action = Old.Action;
  key.Arguments[0] = Old.Argument;
  // Drawing mode: layer kind and blend number (-1: the blend stays).
  struct TModeMap {
    uint8_t Kind;
    int Blend;
  };
  static const TModeMap kModes[21] = {{0, 1}, {2, 1}, {2, 2}, {2, 3}, {2, 4},  {2, 1},  {2, 1},
                                      {2, 1}, {1, 1}, {3, 1}, {3, 2}, {3, 3},  {3, 4},  {3, 1},
                                      {1, 1}, {1, 2}, {1, 3}, {1, 4}, {5, -1}, {6, -1}, {0, 1}};
  if (Old.Mode < 21) {
    key.Kind = kModes[Old.Mode].Kind;
    if (kModes[Old.Mode].Blend >= 0) key.Blend = static_cast<uint8_t>(kModes[Old.Mode].Blend);
  }
  // The colour follows the previous key's mode while that key fades its
  // colour into this one, unless that mode is itself a colour mode.
  auto colourMode = [](uint8_t M) { return M == 5 || M == 6 || M == 8 || (M >= 14 && M <= 17); };
  const uint8_t deciding = Previous.ColorMode != 0 && !colourMode(Previous.Mode) ? Previous.Mode : Old.Mode;
  const uint32_t rgb = Old.Color & 0xFFFFFF;
  key.AddColor = 0;
  key.MulColor = 0xFFFFFF;
  if (deciding == 5)
    key.AddColor = rgb;
  else if (colourMode(deciding))
    key.MulColor = rgb;
  return key;
}

// The "ABMP7" motion body: per motion a 32-byte name and a u32 layer count,
// per layer a 32-byte name and exactly 32 keys.
bool ReadOldMotionBody(TStream& Stream, TABMPData10& Data, uint8_t MotionCount) {
  // The player keeps one clock per layer, 256 in all.
  constexpr uint32_t kMaxLayers = 256;
  Data.Version = 7;
  Data.SetMotionCount(MotionCount);
  for (auto& motion : Data.Motions) {
    uint32_t layers = 0;
    if (!ReadPaddedName(Stream, motion->MotionName, 32) || !Stream.ReadU32(layers) || layers > kMaxLayers)
      return false;
    motion->Version = 7;
    motion->SetLayerCount(static_cast<int32_t>(layers));
    for (int32_t l = 0; l < motion->LayerCount(); ++l) {
      TABMPLayer10& layer = *motion->Layers[l];
      if (!ReadPaddedName(Stream, layer.LayerName, 32)) return false;
      layer.Version = 7;
      layer.GroupMode = l == 0 ? 1 : 0;
      layer.Keys.resize(32);
      TOldKey previous{}, old{};
      for (int k = 0; k < 32; ++k) {
        if (!ReadOldKey(Stream, old)) return false;
        layer.Keys[k] = WidenOldKey(old, k == 0 ? old : previous);
        previous = old;
      }
    }
  }
  return true;
}

}  // namespace

TAnimationBMP::TAnimationBMP(int32_t NestingDepth)
    : nestingDepth_(NestingDepth), hits_(std::make_unique<TCollusionStack>(32)) {
  // The layer records have just been made at their defaults: refilling
  // their 8 KB would only write the same values again.
  Clear(false);
}

TAnimationBMP::~TAnimationBMP() = default;

void TAnimationBMP::Clear() { Clear(true); }

void TAnimationBMP::Clear(bool ResetLayerClocks) {
  BuildHitAreas();
  version_ = 11;
  SetName("none");
  data_ = std::make_shared<TABMPData10>();
  ownData_ = true;
  dataFromCache_ = false;
  images_ = std::make_unique<TABMPImage10>(this, nestingDepth_);
  images_->SetCount(1);
  sounds_ = std::make_unique<TABMPSound10>(this);
  sounds_->SetCount(1);
  Volume = 255;
  VolumeGroup = 2;
  lastMotion_ = 0;
  if (ResetLayerClocks) std::fill(std::begin(layerClocks_), std::end(layerClocks_), TLayerClock{});
  SetMotion(0);
  Speed = 1.0f;
  LipSyncGain = 1.0f;
}

void TAnimationBMP::ResetForFile(const std::string& FileName) {
  Clear();
  const size_t dot = FileName.find_last_of('.');
  SetName(dot == std::string::npos ? FileName : FileName.substr(0, dot));
}

bool TAnimationBMP::LoadFromStream(TStream* Stream, const std::string& FileName) {
  if (!Stream) return false;
  BuildHitAreas();
  const std::string extension = LoadExtension(FileName);
  if (extension != ".b") return LoadSingleFromStream(*Stream, extension, FileName);
  // Each form is tried from the same place, also after a form whose tag
  // matched failed further on.
  const int64_t start = Stream->Position();
  for (int32_t form : {12, 11, 10}) {
    if (ReadAbmp(*Stream, FileName, form)) return true;
    Stream->SetPosition(start);
  }
  if (ReadAbmp7(*Stream, FileName)) return true;
  // A form whose tag matched has already reset the player on failure; a
  // stream that no form accepts leaves it as it was.
  Stream->SetPosition(start);
  return false;
}

bool TAnimationBMP::ReadAbmp(TStream& Stream, const std::string& FileName, int32_t FormVersion) {
  const std::string tag = "abmp" + std::to_string(FormVersion);
  if (abmp_format::ReadTag(Stream, {tag.c_str()}) < 0) return false;
  ResetForFile(FileName);
  // The record's tag and size are read ahead, and the cache is asked for
  // the whole record: a cached one is skipped and shared.
  const int64_t record = Stream.Position();
  uint32_t size = 0;
  if (abmp_format::ReadTag(Stream, {"abdata10", "abdata11", "abdata12"}) < 0 || !Stream.ReadU32(size) ||
      size > Stream.Remaining() || size > INT32_MAX - 20 || !MotionDataManager) {
    Clear();
    return false;
  }
  Stream.SetPosition(record);
  const std::string key = FullName() + "_Data";
  const bool cached = MotionDataManager->IndexOf(key) >= 0;
  TABMPData10* taken = MotionDataManager->GetData(&Stream, static_cast<int32_t>(size + 20), key);
  if (!taken) {
    Clear();
    return false;
  }
  std::shared_ptr<TABMPData10> data = HoldCachedData(taken);
  if (!images_->LoadFromStream(Stream) || !sounds_->LoadFromStream(Stream)) {
    Clear();
    return false;
  }
  dataFromCache_ = cached;
  data_ = data;
  ownData_ = false;
  if (cached) {
    version_ = FormVersion;
    return true;
  }
  if (FormVersion == 10)
    for (auto& motion : data->Motions)
      if (motion->LayerCount() > 0) motion->Layers[0]->GroupMode = 1;
  if (FormVersion <= 11) {
    if (data->MotionCount() > 0 && data->Motions[0]->LayerCount() > 0 &&
        data->Motions[0]->Layers[0]->Version < 13) {
      abmp_format::RectangleUpgrade(*data);
      abmp_format::BlendUpgrade(*data);
    }
    abmp_format::AnchorUpgrade(*data, *images_);
    abmp_format::ScaleUpgrade(*data);
  }
  data_ = std::move(data);
  ownData_ = false;
  version_ = FormVersion;
  return true;
}

bool TAnimationBMP::ReadAbmp7(TStream& Stream, const std::string& FileName) {
  if (abmp_format::ReadTag(Stream, {"ABMP7"}, 8) < 0) return false;
  ResetForFile(FileName);
  uint8_t motions = 0, reserved = 0, imageType = 0, soundCount = 0;
  uint32_t size = 0;
  auto fail = [this] {
    Clear();
    return false;
  };
  if (!Stream.ReadU8(motions) || !Stream.ReadU8(reserved) || !Stream.ReadU8(imageType) ||
      !Stream.ReadU8(soundCount) || !Stream.ReadU32(size) || size > Stream.Remaining())
    return fail();
  if (!MotionDataManager) return fail();
  const std::string key = FullName() + "_Data";
  std::shared_ptr<TABMPData10> data;
  if (TABMPData10* cached = MotionDataManager->Lookup(key, true, true)) {
    Stream.Seek(size, TSeekOrigin::Current);
    data = HoldCachedData(cached);
    dataFromCache_ = true;
  } else {
    std::unique_ptr<TMemoryStream> body = ExpandBody(Stream, size);
    auto parsed = std::make_unique<TABMPData10>();
    if (!body || !ReadOldMotionBody(*body, *parsed, motions)) parsed = std::make_unique<TABMPData10>();
    parsed->Width = parsed->Height = 0;
    parsed->SetName(MotionDataManager->MakeKey(key));
    TABMPData10* raw = parsed.get();
    // A "$$$" name is never cached: the data then stays this player's own.
    if (MotionDataManager->Add(parsed, key))
      data = HoldCachedData(raw);
    else
      data = std::shared_ptr<TABMPData10>(parsed.release());
  }
  // The one image.
  if (!Stream.ReadU32(size) || size > Stream.Remaining()) return fail();
  if (size > 0) {
    TMemoryStream picture;
    if (!picture.SetSize(size) || Stream.Read(picture.Memory(), size) != size) return fail();
    static const char* const kExtensions[] = {".bmp", ".jpg", ".png", ".png"};
    TABMPImageData10& entry = *images_->Entries[0];
    entry.LoadData(picture, entry.FullName() + (imageType < 4 ? kExtensions[imageType] : ""));
  }
  // The sounds, Ogg Vorbis each.
  sounds_->SetCount(soundCount);
  for (auto& entry : sounds_->Entries) {
    std::string name;
    if (!ReadPaddedName(Stream, name, 32) || !Stream.ReadU32(size) || size > Stream.Remaining())
      return fail();
    TMemoryStream sound;
    if (!sound.SetSize(size) || (size > 0 && Stream.Read(sound.Memory(), size) != size)) return fail();
    if (size > 0) entry->LoadData(sound, entry->FullName() + ".ogg");
    entry->RecordName = name;
  }
  if (!dataFromCache_) {
    abmp_format::RectangleUpgrade(*data);
    abmp_format::AnchorUpgrade(*data, *images_);
    abmp_format::ScaleUpgrade(*data);
  }
  data_ = std::move(data);
  ownData_ = false;
  version_ = 7;
  return true;
}

}  // namespace kiv
