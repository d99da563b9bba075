// The in-memory model of an animation as the ".b" reader fills it: motion
// data (motions of layers of key records), and the image and sound entries
// a player loads from the file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/animation/AnimationKeyList.h"

namespace kiv {

class TStream;
class TMemoryStream;
class TARGB8888;
class TBitmap;
class TARGB8888Movie;
class TAnimationBMP;

// Base of every animation class: an owner (not owned) and a name, which
// together make the full names that key the caches.
class TABMPBaseClass {
 public:
  explicit TABMPBaseClass(std::string Name = {}, TABMPBaseClass* Owner = nullptr)
      : name_(std::move(Name)), owner_(Owner) {}
  virtual ~TABMPBaseClass() = default;
  TABMPBaseClass(const TABMPBaseClass&) = delete;
  TABMPBaseClass& operator=(const TABMPBaseClass&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string Name) { name_ = std::move(Name); }
  TABMPBaseClass* Owner() const { return owner_; }
  // The name followed by "_" and the owner's full name when there is one.
  std::string FullName() const;

 private:
  std::string name_;
  TABMPBaseClass* owner_;
};

class TABMPLayer10 : public TABMPBaseClass {
 public:
  // Version 12, "NoName", four default keys at 0, 1000, 2000, 3000 ms.
  TABMPLayer10();

  int32_t KeyCount() const { return static_cast<int32_t>(Keys.size()); }
  // The key gets the defaults of a new key (its time is left as it is).
  void InitKey(int32_t Index);
  // Shrinking drops keys; growing adds default keys 1000 ms apart after the
  // last one (after 0 when there was none).
  void SetKeyCount(int32_t Count);
  // Copies version, name, group mode and keys.
  void Assign(const TABMPLayer10& Layer);
  // Moves the time of key Index by Delta (and, when Following, the times of
  // all later keys), keeping key 0 at or above 0 and every key at least
  // 1 ms after its predecessor. Nothing when Index is outside the keys.
  void ShiftKeyTime(int32_t Index, int32_t Delta, bool Following);

  int32_t Version = 12;  // 7, 10 .. 14
  std::string LayerName = "NoName";
  uint8_t GroupMode = 0;  // 0 plain, 1 group start, 2 group end
  TABMPKeyList Keys;
};

class TABMPMotion10 : public TABMPBaseClass {
 public:
  // Version 10, "NoName", one initial layer.
  TABMPMotion10();
  int32_t LayerCount() const { return static_cast<int32_t>(Layers.size()); }
  void SetLayerCount(int32_t Count);

  int32_t Version = 10;  // 7 or 10
  std::string MotionName = "NoName";
  std::vector<std::unique_ptr<TABMPLayer10>> Layers;  // index 0 drawn first
};

// The motion data of an animation.
class TABMPData10 : public TABMPBaseClass {
 public:
  // Version 10, "NoName", one initial motion, sizes, length, loop start 0.
  TABMPData10();
  int32_t MotionCount() const { return static_cast<int32_t>(Motions.size()); }
  void SetMotionCount(int32_t Count);

  int32_t Version = 10;  // 7, 10, 11 or 12
  std::string DataName = "NoName";
  std::vector<std::unique_ptr<TABMPMotion10>> Motions;
  int32_t Width = 0;  // canvas, pixels
  int32_t Height = 0;
  int32_t Length = 0;  // ms, 0 = not given
  int32_t LoopStart = 0;
  std::string Text;  // kept, not interpreted
};

// Special layer and image record names, tested on the Shift-JIS-safe
// lower case of the name. The message tests look for the name inside the
// keyword: "*message", and any piece of it that begins with "*", passes.
bool IsMessageName(std::string_view Name);     // "*message": message opacity
bool IsMesAlphaName(std::string_view Name);    // "*mesalpha": as "*message"
bool IsMesSurfaceName(std::string_view Name);  // "*messurface": the message image
// Begins with "*" and contains "*rep": a copy of another layer.
bool IsReplacementName(std::string_view Name);
// Begins with "*link": drawn as the entry named after the first ",".
bool IsLinkName(std::string_view Name);
// Begins with "@": can be the target of a "*link".
bool IsLinkTargetName(std::string_view Name);

// The state of a layer at a clock, evaluated from its keys; also the entry
// type of the group transform stack.
struct TABMPLayerState {
  uint8_t Kind = 0;
  uint8_t BlendMode = 0;  // a blend mode number of the compositor
  uint8_t Blend = 0;      // the key's raw blend byte
  int32_t Image1 = 0;
  int32_t Image2 = 0;
  float Source1[4] = {};  // x, y, width, height
  float Source2[4] = {};
  int32_t FrameTime = 0;  // ms
  int32_t Value2 = 0;
  float X = 0, Y = 0;
  float Width = 0, Height = 0;  // pixels, or scales (1 = 100 %) by kind
  float Unused[8] = {};
  float Depth = 0;
  float Angle = 0;  // turns
  uint32_t AddColor = 0;
  uint32_t MulColor = 0;
  int32_t Opacity = 0;  // 0..255
  uint8_t Action = 0;
  int32_t SourceAnchor = 0;
  int32_t QuadAnchor = 0;
  int32_t Mix = 0;  // 0..255
  int32_t RuleParameter = 0;
  uint8_t Arguments[4] = {};
};

// The group transform stack: a group-start layer pushes its state, the
// layers after it inherit the top entry's position, depth, angle, colours
// and opacity, and a group-end layer pops it.
class TKeyStack {
 public:
  static constexpr int32_t kCapacity = 32;
  // Pushes beyond this many are ignored.
  static constexpr int32_t kMaxDepth = 31;

  void Clear() { count_ = 0; }
  // Adds State combined with the top entry (a copy of State on an empty
  // stack); nothing when the stack is full.
  void Push(const TABMPLayerState& State);
  // Combines State with the top entry; nothing on an empty stack.
  void ApplyTop(TABMPLayerState& State) const;
  void Pop() {
    if (count_ > 0) --count_;
  }
  int32_t Count() const { return count_; }

 private:
  int32_t count_ = 0;  // first, beside the owner's other fields
  TABMPLayerState entries_[kCapacity];
};

// One picture of a player's image list.
class TABMPImageData10 : public TABMPBaseClass {
 public:
  enum : uint8_t { kBmp = 0, kJpeg = 1, kPng = 3, kMovie = 4, kArgb = 5, kAnimation = 6 };

  TABMPImageData10(std::string Name, TABMPBaseClass* Owner, int32_t NestingDepth);
  ~TABMPImageData10() override;

  // Clears the entry, then loads the whole of Stream by the lower-cased
  // extension of Name (".bmp", ".jpg", ".png", ".argb" pictures, ".m"
  // movies, ".b" nested animations). False for any other extension, for a
  // picture that cannot be decoded and for a nested animation deeper than
  // kMaxNesting below the top one.
  bool LoadData(TStream& Stream, const std::string& Name);
  void Clear();

  // The movie's current image, else the filtered picture, else the picture
  // (null when empty).
  TARGB8888* GetImage() const;
  // The picture GetImage answers, found without decoding a movie frame.
  const TARGB8888* ShownPicture() const;
  // The movie's total time, else the nested animation's length, else 1.
  int32_t Duration() const;
  // The nested animation's canvas size, else the size of GetImage.
  int32_t Width() const;
  int32_t Height() const;

  // Nested animations inside nested animations stop at this depth, so that
  // a file cannot recurse without end.
  static constexpr int32_t kMaxNesting = 8;

  // Clears the entry; the picture becomes an own copy of Source (not a
  // cache picture). An empty or missing source leaves the entry empty.
  void AssignImage(const TARGB8888* Source);
  // As AssignImage, from a bitmap made 32-bit and opaque when it is not.
  void AssignBitmap(const TBitmap* Bitmap);
  // Stores Effect and rebuilds the filtered picture when the text differs
  // from the current one, letter case aside.
  void SetEffect(const std::string& Effect);
  // Rebuilds the filtered picture from the picture and the effect string.
  void ApplyEffects();

  uint8_t ContentType = kPng;
  std::string Effect;
  // Handed out by the image cache and given back to it (an own copy after
  // AssignImage); never freed here.
  TARGB8888* Picture() const { return picture_; }
  // The picture with the effects applied; null without effects.
  std::unique_ptr<TARGB8888> Filtered;
  std::unique_ptr<TARGB8888Movie> Movie;
  std::unique_ptr<TAnimationBMP> Animation;
  std::string RecordName;
  std::string ContentKey;

 private:
  void ReleasePicture();

  TARGB8888* picture_ = nullptr;
  bool pictureOwned_ = false;  // AssignImage: not a cache picture
  int32_t nestingDepth_;
};

// A player's image list (base name "Image"; entries "ImgDat%d").
class TABMPImage10 : public TABMPBaseClass {
 public:
  explicit TABMPImage10(TABMPBaseClass* Owner = nullptr, int32_t NestingDepth = 0);
  int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
  void SetCount(int32_t Count);
  // Reads the image list record; false when it or one of its records is
  // damaged or cut short.
  bool LoadFromStream(TStream& Stream);

  std::vector<std::unique_ptr<TABMPImageData10>> Entries;

 private:
  int32_t nestingDepth_;
};

// One sound of a player's sound list.
class TABMPSoundData10 : public TABMPBaseClass {
 public:
  enum : uint8_t { kWave = 0, kOgg = 1 };
  using TABMPBaseClass::TABMPBaseClass;
  ~TABMPSoundData10() override;

  // Clears the entry, then by the lower-cased extension of Name (".wav",
  // ".ogg") takes the decoded sound of the whole of Stream from the
  // decoded-sound cache under Name's base and that extension; false for any
  // other extension and for a sound that cannot be decoded.
  bool LoadData(TStream& Stream, const std::string& Name);
  // Gives the decoded sound back to its cache.
  void Clear();

  uint8_t ContentType = kWave;
  std::string RecordName;
  // 44100 Hz 16-bit stereo PCM handed out by the decoded-sound cache and
  // given back to it; null when nothing was decoded.
  TMemoryStream* Wave() const { return wave_; }
  std::string ContentKey;

 private:
  TMemoryStream* wave_ = nullptr;
};

// A player's sound list (base name "Sound"; entries "SndDat%d").
class TABMPSound10 : public TABMPBaseClass {
 public:
  explicit TABMPSound10(TABMPBaseClass* Owner = nullptr);
  int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
  void SetCount(int32_t Count);
  bool LoadFromStream(TStream& Stream);

  std::vector<std::unique_ptr<TABMPSoundData10>> Entries;
};

}  // namespace kiv
