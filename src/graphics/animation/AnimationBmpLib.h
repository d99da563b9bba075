// The animation player behind every visual widget: it holds what a ".b"
// file gives it (motion data, image and sound lists, the form's version),
// keeps one clock per layer of the current motion, advances the clocks in
// slices while running the key actions, queues the current motion's layers
// on the compositor and records hit areas for mouse tests.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/uMisc_Math.h"
#include "graphics/animation/AnimationBmpLib_Data.h"

namespace kiv {

class TARGB8888CellDraw;
class TSound;
class TAnimationBMP;

// A hit area recorded while a motion is evaluated.
struct TCollusionRecord {
  float X[4] = {}, Y[4] = {};
  float U[4] = {}, V[4] = {};
  const TARGB8888* Image = nullptr;  // none for a plain quad
  float Depth = 0;
  int32_t Motion = 0, Layer = 0, Key = 0;
  TAnimationBMP* Animation = nullptr;  // the (nested) animation that drew it
  TAnimationBMP* Updater = nullptr;    // the player whose Update ran the pass
  intptr_t Tag = 0;
};

class TCollusionStack {
 public:
  explicit TCollusionStack(int32_t Capacity);
  void Clear();
  // Copies Record; ignored when the stack is full.
  void Push(const TCollusionRecord& Record);
  void SortByDepth();
  // Whether (X, Y) lies in the record's quad and, for a record with an
  // image, over a pixel of alpha 128 or more.
  static bool HitTest(const TCollusionRecord& Record, float X, float Y);
  // The records hit at (X, Y), top-most first (pointers into the stack).
  std::vector<const TCollusionRecord*> HitList(float X, float Y);
  bool AnyHit(float X, float Y);
  // Drops the records with a picture that is not in Pictures (sorted).
  void DropPicturesOutside(const std::vector<const TARGB8888*>& Pictures);
  bool AnyPicture() const;
  int32_t Count() const { return count_; }
  const TCollusionRecord& operator[](int32_t Index) const { return records_[size_t(Index)]; }

 private:
  std::vector<TCollusionRecord> records_;
  std::vector<int32_t> order_;
  int32_t count_ = 0;
  bool needsSorting_ = true;
};

// The opacity 0..255 of the message layers ("*message", "*mesalpha") of
// every animation: the player's `MessageAlpha` setting, handed over each
// time the settings are applied.
extern int32_t MessageLayerAlpha;

class TAnimationBMP : public TABMPBaseClass {
 public:
  // NestingDepth: 0 for a top animation, one more for each animation nested
  // in an image entry.
  explicit TAnimationBMP(int32_t NestingDepth = 0);
  ~TAnimationBMP() override;

  // Version 11, name "none", new empty motion data, image and sound lists of
  // one empty entry each, volume 255, volume group 2, clocks and delays 0,
  // motion 0, speed and lip-sync gain 1. Channels and sound front are kept.
  void Clear();
  // By the lower-cased extension of FileName: ".b" reads the animation file
  // (the forms "abmp12", "abmp11", "abmp10" and "ABMP7", tried in that order
  // from the stream's position). False for a missing stream and for a ".b"
  // stream no form accepts, the animation then cleared. ".bmp", ".jpg",
  // ".png", ".m" and ".argb" make a one-image animation.
  bool LoadFromStream(TStream* Stream, const std::string& FileName);
  // Whether LoadFromStream of any stream under FileName clears the player
  // first, whatever the stream holds: true for the one-image names, so a
  // caller about to load one need not clear the player itself.
  static bool LoadClearsFirst(const std::string& FileName);
  // A one-image animation of entry 0: a still picture shows for ever, a
  // movie plays to its total time and loops.
  bool LoadSingleImage(TStream& Stream, const std::string& FileName);
  // Replaces image entry Index; false without a stream or outside the list.
  bool LoadImage(int32_t Index, TStream* Stream, const std::string& FileName);
  void MakeSingleImageMotion(int32_t Index);
  void SetStillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, uint32_t Color);
  void SetMotionStill(int32_t Motion, uint8_t Blend, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                      uint32_t Color);

  // Motions. SetMotion ignores an index outside the motions.
  void SetMotion(int32_t Index);
  int32_t CurrentMotion() const { return currentMotion_; }
  int32_t FindMotion(const std::string& Name) const;
  void GetMotionName(int32_t Index, std::string& Name) const;
  bool MotionFinished() const;

  // A layer outside 0..255 means every layer.
  void SetLayerClock(int32_t Layer, float Time);
  void SetLayerDelay(int32_t Layer, float Delay);
  float LayerClock(int32_t Layer) const { return layerClocks_[size_t(Layer & 255)].Clock; }
  float LayerDelay(int32_t Layer) const { return layerClocks_[size_t(Layer & 255)].Delay; }
  // Marks the keys already reached, so that they run no entry actions.
  void SnapshotKeys();
  void SetMessageSurface(TARGB8888* Image) {
    BuildHitAreas();
    MessageImage = Image;
  }

  // Advances the clocks by Elapsed x speed ms in slices of at most 50 ms
  // (or, with Jump, sets every clock to Elapsed), then rebuilds the hit list.
  // The hit list is built when it is first asked for (HitAreas), unless
  // building it draws random numbers or moves a nested animation or a movie:
  // then it is built here, in the order those side effects always had.
  // Whatever changes what the list is built from (the motion, a clock, the
  // motion data through this player, the image list) builds it first, so a
  // list built late is the list of this update.
  void Update(float Elapsed, bool Jump, float X, float Y, float Z, float ScaleX, float ScaleY, float Angle,
              intptr_t Tag);
  void Step(float Elapsed, bool Jump, intptr_t Tag) { Update(Elapsed, Jump, 0, 0, 0, 1.0f, 1.0f, 0, Tag); }
  // Asks the processor for the motion data the next Update reads, for a
  // caller with work of its own to do first: the fetching then overlaps
  // that work, and the Update asks for nothing again.
  void Prefetch() {
    PrefetchKeys();
    prefetched_ = true;
  }
  // Queues the current motion on Compositor; never moves a clock unless
  // Time is not -1, which sets every clock of the motion to Time.
  void DrawEx(TARGB8888CellDraw* Compositor, int32_t Opacity, float X, float Y, float Z, int32_t Time,
              uint32_t MulColor, uint32_t AddColor, float ScaleX, float ScaleY, float Angle, int32_t Blend);
  void DrawAt(TARGB8888CellDraw* Compositor, int32_t Opacity, float X, float Y, float Z, uint32_t MulColor,
              uint32_t AddColor) {
    DrawEx(Compositor, Opacity, X, Y, Z, -1, MulColor, AddColor, 1.0f, 1.0f, 0, 0);
  }
  TCollusionStack& HitAreas() {
    BuildHitAreas();
    ForgetReleasedPictures();
    return *hits_;
  }
  // Adds a hit area after the ones the last update's motion records (at
  // once, or when the list is built).
  void AddHitArea(const TCollusionRecord& Record);

  // Set by callers directly.
  int32_t Volume = 255;
  int32_t StreamChannel = 0;
  int32_t EffectChannelBase = 0;
  int32_t VolumeGroup = 2;
  TSound* SoundFront = nullptr;       // not owned
  TARGB8888* MessageImage = nullptr;  // not owned
  bool MessageSurfaceEnabled = false;
  float Speed = 1.0f;
  float LipSyncGain = 1.0f;

  // An update runs at most this many slices; a huge speed or elapsed time
  // then moves the clocks by at most this many slices of 50 ms.
  static constexpr int32_t kMaxSlices = 1024;

  int32_t Version() const { return version_; }
  const std::shared_ptr<TABMPData10>& Data() const { return data_; }
  // Whether the motion data was taken from the motion-data cache instead of
  // being parsed. Motion data is shared under the animation's name followed
  // by "_Data", so animations of one name loaded while an earlier one still
  // lives share the earlier one's data.
  bool DataFromCache() const { return dataFromCache_; }
  // The writable image list: a change to it must not reach a hit list still
  // to be built, so the list is built first.
  TABMPImage10& Images() {
    BuildHitAreas();
    return *images_;
  }
  const TABMPImage10& Images() const { return *images_; }
  TABMPSound10& Sounds() { return *sounds_; }
  const TABMPSound10& Sounds() const { return *sounds_; }
  int32_t NestingDepth() const { return nestingDepth_; }

  // The index of the last key whose time is at or below Clock rounded half
  // away from zero to whole ms; -1 before the first key or without keys.
  static int32_t FindKeyAt(const TABMPLayer10& Layer, float Clock);
  // The same, looked for first at Hint (the key found last time). In line:
  // every update looks up every layer's key with it.
  static int32_t FindKeyAt(const TABMPLayer10& Layer, float Clock, int32_t Hint) {
    return Layer.Keys.AtOrBelow(RoundHalfAway(Clock), Hint);
  }
  // The state of Layer at Clock (ms) from its keys; all zero before the
  // first key, so that the layer is not drawn.
  static void EvaluateLayer(const TABMPLayer10& Layer, TABMPLayerState& State, float Clock);
  // The same, given FindKeyAt(Layer, Clock) as KeyAtClock.
  static void EvaluateLayer(const TABMPLayer10& Layer, TABMPLayerState& State, float Clock,
                            int32_t KeyAtClock);
  // As EvaluateLayer for the hit pass: a plain layer whose key in force is
  // a hit area gets only what a hit area uses (kind, images, position,
  // size, depth, angle, anchors, first source rectangle) interpolated; its
  // other fields hold the key's values, and the random numbers drawn are
  // the same as EvaluateLayer's.
  static void EvaluateHitArea(const TABMPLayer10& Layer, TABMPLayerState& State, float Clock,
                              int32_t KeyAtClock);
  // The key EvaluateLayer(Layer, State, Clock, KeyAtClock) reads.
  static int32_t EvaluatedKey(const TABMPLayer10& Layer, float Clock, int32_t KeyAtClock);
  // For kinds that draw a part of an image: a source rectangle left all 0
  // becomes the whole of its image entry (the message image's size for a
  // "*messurface" entry while the message surface is enabled).
  void FillSourceRectangles(TABMPLayerState& State) const;

 private:
  bool ReadAbmp(TStream& Stream, const std::string& FileName, int32_t FormVersion);
  bool ReadAbmp7(TStream& Stream, const std::string& FileName);
  void ResetForFile(const std::string& FileName);
  // The lower-cased extension of FileName (from its last dot) that
  // LoadFromStream goes by; empty without a dot.
  static std::string LoadExtension(const std::string& FileName);
  // Clear, leaving the layer records alone where they are known to be at
  // their defaults already.
  void Clear(bool ResetLayerClocks);

  struct TPass;
  bool LoadSingleFromStream(TStream& Stream, const std::string& Extension, const std::string& FileName);
  // Gives the player motion data of its own before it rewrites a motion.
  void OwnData();
  // Asks the processor to fetch the keys the next update will read.
  void PrefetchKeys();
  void AdvanceSlice(float Dt);
  // Whether the hit pass of the current motion, run now, changes nothing
  // but the hit list.
  bool HitPassIsPure() const;
  // Runs the hit pass an update left to be run, if any.
  void BuildHitAreas();
  // Drops the hit areas whose picture is no longer one this animation or
  // its nested ones show (an entry loaded, assigned, filtered or cleared
  // since the list was built): testing them would read freed pixels.
  void ForgetReleasedPictures();
  void StepKeys();
  // Every layer's clock set to Time and its delay to 0.
  void SetEveryClock(float Time);
  // The key in force of layer Index of the current motion: the one StepKeys
  // found, for the first Known layers whose clock and keys have not changed
  // since, or else searched for.
  int32_t KeyInForce(const TABMPLayer10& Layer, int32_t Index, int32_t Known) const;
  int32_t LayerLevel() const;
  void PlayLayerSound(int32_t Index, int32_t Offset, int32_t Volume, bool Loop);
  void StopLayerSound(int32_t Offset);
  void Pass(TPass& P, float X, float Y, float Z, int32_t Time, int32_t Opacity, uint32_t MulColor,
            uint32_t AddColor, float ScaleX, float ScaleY, float Angle, int32_t Blend);

  // The fields every update reads come first, so that they share a few
  // cache lines; the large per-layer tables follow them.
  int32_t nestingDepth_;
  int32_t version_ = 11;
  int32_t lastMotion_ = 0;
  int32_t currentMotion_ = 0;
  int32_t stepKeyCount_ = 0;
  int32_t stepMotion_ = -1;
  std::shared_ptr<TABMPData10> data_;
  std::unique_ptr<TABMPImage10> images_;
  std::unique_ptr<TCollusionStack> hits_;
  bool dataFromCache_ = false;
  // Made by Clear, not taken from the motion-data cache.
  bool ownData_ = true;
  bool hitsPending_ = false;
  bool prefetched_ = false;  // by Prefetch, for the next Update
  // Where the last PrefetchKeys found the motion data: the motion list, the
  // motion's slot in it, the motion, its layer list, the image list and its
  // first entry, then for each of the first kHintLayers layers its record,
  // key times and key in force. Asked for first, all at once, since reaching
  // them again means waiting for each pointer on the way in turn. Only ever handed to the prefetch
  // instruction, which reads nothing and never faults, so an address left
  // behind by an edit of the motion data costs a wasted fetch, no more.
  static constexpr int32_t kHintLayers = 16;
  const void* hints_[6 + 3 * kHintLayers] = {};
  int32_t hintCount_ = 0;
  int32_t hintLayers_ = 0;  // the layers of the motion then
  // The hit pass the last update left to be run: its placement and the
  // areas added after it.
  struct THitPass {
    float X, Y, Z, ScaleX, ScaleY, Angle;
    intptr_t Tag;
  };
  THitPass pendingPass_{};
  std::vector<TCollusionRecord> pendingAreas_;
  std::unique_ptr<TABMPSound10> sounds_;
  // What the player keeps of each layer of the current motion, in one
  // record so that the few layers an update walks share cache lines: the
  // clock and delay (ms), the key found last, and the key the last update's
  // last StepKeys found with the clock and keys it found it at (the first
  // stepKeyCount_ layers are set).
  struct TLayerClock {
    float Clock = 0;
    float Delay = 0;
    int32_t LastKey = -1;
    int32_t StepKey = -1;
    float StepClock = 0;
    uint64_t StepStamp = 0;  // the stamp of the layer's keys at that search
  };
  TLayerClock layerClocks_[256];
  TKeyStack keyStack_;
};

}  // namespace kiv
