// The animation player's clocks, key actions, drawing pass and hit areas.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/uMisc_Color.h"
#include "foundation/uMisc_Math.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/image/ARGB8888Blend.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace {

constexpr int32_t kClockCount = 256;
constexpr float kSlice = 50.0f;

// Read from the key times, which the update has in the cache, rather than
// from the last key record.
float LastKeyTime(const TABMPLayer10& Layer) {
  return Layer.Keys.empty() ? 0.0f : static_cast<float>(Layer.Keys.Times()[Layer.Keys.size() - 1]);
}

// A key index read from an action argument, kept within the layer's keys.
int32_t BoundKey(const TABMPLayer10& Layer, int32_t Index) {
  return std::clamp(Index, 0, std::max(Layer.KeyCount() - 1, 0));
}

int32_t LayerCount(const TABMPMotion10& Motion) {
  return std::min(Motion.LayerCount(), kClockCount);
}

bool Degenerate(const float V[4]) {
  // Corners a whole unit or more apart round apart: no need to round them.
  constexpr double kInRange = 4.0e18;
  const double d0 = V[0];
  if (std::fabs(d0) < kInRange)
    for (int c = 1; c < 4; ++c) {
      const double d = V[c];
      if (std::fabs(d) < kInRange && std::fabs(d0 - d) >= 1.0) return false;
    }
  const int64_t a = std::llround(V[0]);
  return a == std::llround(V[1]) && a == std::llround(V[2]) && a == std::llround(V[3]);
}

// The first entry named Target (case-insensitive, beginning with "@") in
// Images or, depth first, in their nested animations.
TABMPImageData10* FindLinkTarget(TABMPImage10& Images, const std::string& Target, int32_t Depth) {
  if (Depth > TABMPImageData10::kMaxNesting) return nullptr;
  for (auto& entry : Images.Entries) {
    if (IsLinkTargetName(entry->RecordName) && SjisLowerCase(entry->RecordName) == Target) return entry.get();
    if (entry->Animation)
      if (TABMPImageData10* found = FindLinkTarget(entry->Animation->Images(), Target, Depth + 1))
        return found;
  }
  return nullptr;
}

}  // namespace

// What one drawing or hit pass hands down into nested animations.
struct TAnimationBMP::TPass {
  // Rotation by A turns, keeping sine and cosine while the angle repeats.
  struct TRotation {
    float Angle = 0, Sin = 0, Cos = 1;
    // Whole turns leave a point where it is.
    static bool Turns(float A) { return A != 0 && A != std::floor(A); }
    void Apply(float A, float& X, float& Y) {
      if (!Turns(A)) return;
      if (A != Angle) {
        const float r = A * 2.0f * 3.14159265f;
        Sin = std::sin(r);
        Cos = std::cos(r);
        Angle = A;
      }
      const float x = X * Cos - Y * Sin;
      Y = X * Sin + Y * Cos;
      X = x;
    }
  };
  TARGB8888CellDraw* Compositor;  // null: hit mode
  TAnimationBMP* Top;
  TAnimationBMP* Updater;
  intptr_t Tag;
  int32_t Depth;
  TRotation Rotation;
};

inline int32_t TAnimationBMP::KeyInForce(const TABMPLayer10& Layer, int32_t Index, int32_t Known) const {
  const TLayerClock& c = layerClocks_[Index];
  return Index < Known && c.StepClock == c.Clock && c.StepStamp == Layer.Keys.Stamp()
             ? c.StepKey
             : FindKeyAt(Layer, c.Clock, c.LastKey);
}

void TAnimationBMP::SetMotion(int32_t Index) {
  if (Index < 0 || Index >= data_->MotionCount()) return;
  BuildHitAreas();
  currentMotion_ = Index;
  lastMotion_ = -1;
  const TABMPMotion10& motion = *data_->Motions[size_t(Index)];
  for (int32_t i = 0; i < LayerCount(motion); ++i) {
    layerClocks_[i].Clock = 0;
    layerClocks_[i].Delay = 0;
    // A key of action 2 starts its layer at the time of day as a fraction of
    // a day (below 1 ms).
    for (const TABMPKey& key : motion.Layers[size_t(i)]->Keys)
      if (key.Action == 2) {
        const time_t now = time(nullptr);
        layerClocks_[i].Clock = static_cast<float>(now % 86400) / 86400.0f;
        break;
      }
  }
}

int32_t TAnimationBMP::FindMotion(const std::string& Name) const {
  const std::string lower = SjisLowerCase(Name);
  for (int32_t i = 0; i < data_->MotionCount(); ++i)
    if (SjisLowerCase(data_->Motions[size_t(i)]->MotionName) == lower) return i;
  return -1;
}

void TAnimationBMP::GetMotionName(int32_t Index, std::string& Name) const {
  if (Index >= 0 && Index < data_->MotionCount()) Name = data_->Motions[size_t(Index)]->MotionName;
}

bool TAnimationBMP::MotionFinished() const {
  if (currentMotion_ < 0 || currentMotion_ >= data_->MotionCount()) return true;
  const TABMPMotion10& motion = *data_->Motions[size_t(currentMotion_)];
  for (int32_t i = 0; i < LayerCount(motion); ++i)
    if (layerClocks_[i].Clock < LastKeyTime(*motion.Layers[size_t(i)])) return false;
  return true;
}

void TAnimationBMP::SetLayerClock(int32_t Layer, float Time) {
  BuildHitAreas();
  if (Layer < 0 || Layer >= kClockCount) {
    SetEveryClock(Time);
    return;
  }
  layerClocks_[Layer].Clock = Time;
  layerClocks_[Layer].Delay = 0;
}

void TAnimationBMP::SetEveryClock(float Time) {
  for (TLayerClock& each : layerClocks_) {
    each.Clock = Time;
    each.Delay = 0;
  }
}

void TAnimationBMP::SetLayerDelay(int32_t Layer, float Delay) {
  if (Layer < 0 || Layer >= kClockCount)
    for (TLayerClock& each : layerClocks_) each.Delay = Delay;
  else
    layerClocks_[Layer].Delay = Delay;
}

void TAnimationBMP::SnapshotKeys() {
  lastMotion_ = currentMotion_;
  if (currentMotion_ < 0 || currentMotion_ >= data_->MotionCount()) return;
  const TABMPMotion10& motion = *data_->Motions[size_t(currentMotion_)];
  for (int32_t i = 0; i < LayerCount(motion); ++i)
    layerClocks_[i].LastKey = FindKeyAt(*motion.Layers[size_t(i)], layerClocks_[i].Clock);
}

void TAnimationBMP::PrefetchKeys() {
  for (int32_t h = 0; h < hintCount_; ++h) __builtin_prefetch(hints_[h]);
  // The player's own records of the layers (two to a line), the hit list
  // the update clears and the group stack the drawing clears.
  for (int32_t i = 0; i < std::min(hintLayers_, kHintLayers); i += 2) __builtin_prefetch(&layerClocks_[i]);
  __builtin_prefetch(hits_.get());
  __builtin_prefetch(&keyStack_);
  hintCount_ = 0;
  if (currentMotion_ < 0 || currentMotion_ >= data_->MotionCount()) return;
  const auto& slot = data_->Motions[size_t(currentMotion_)];
  const TABMPMotion10& motion = *slot;
  const int32_t layers = LayerCount(motion);
  hintLayers_ = layers;
  int32_t hints = 0;
  hints_[hints++] = &data_->Motions;
  hints_[hints++] = &slot;
  hints_[hints++] = &motion.Layers;
  hints_[hints++] = motion.Layers.data();
  hints_[hints++] = images_->Entries.data();
  if (!images_->Entries.empty() && images_->Entries[0]) hints_[hints++] = &images_->Entries[0]->Movie;
  // The lines of [From, From + Size): Size is at most 192 bytes and known
  // when compiling, so the lines are asked for without a loop.
  auto fetch = [](const void* From, size_t Size) __attribute__((always_inline)) {
    const char* at = static_cast<const char*>(From);
    __builtin_prefetch(at);
    if (Size > 64) __builtin_prefetch(at + 64);
    if (Size > 128) __builtin_prefetch(at + 128);
    __builtin_prefetch(at + Size - 1);
  };
  // The layer records first, all at once: the keys are found through them.
  // An update reads only the group mode and the key list of a layer.
  for (int32_t i = 0; i < layers; ++i) {
    const TABMPLayer10* layer = motion.Layers[size_t(i)].get();
    const char* from = reinterpret_cast<const char*>(&layer->GroupMode);
    fetch(from, size_t(reinterpret_cast<const char*>(&layer->Keys + 1) - from));
    if (i < kHintLayers) hints_[hints++] = from;
  }
  for (int32_t i = 0; i < layers; ++i) {
    const TABMPKeyList& keys = motion.Layers[size_t(i)]->Keys;
    if (keys.empty()) continue;
    const int32_t count = static_cast<int32_t>(keys.size());
    // The key times the searches read, and the key found last with the one
    // after it (the clock mostly stays there or moves on to the next one):
    // the key in force and the one a straight line runs to. Only the
    // curves read the keys beyond those, and few keys are curved.
    const int32_t* times = keys.Times();
    __builtin_prefetch(times);
    __builtin_prefetch(times + count - 1);
    const int32_t from = std::clamp(layerClocks_[i].LastKey, 0, count - 1);
    fetch(keys.data() + from, sizeof(TABMPKey));
    if (from + 1 < count) fetch(keys.data() + from + 1, sizeof(TABMPKey));
    if (i < kHintLayers) {
      hints_[hints++] = times;
      hints_[hints++] = keys.data() + from;
    }
  }
  hintCount_ = hints;
}

void TAnimationBMP::Update(float Elapsed, bool Jump, float X, float Y, float Z, float ScaleX, float ScaleY,
                           float Angle, intptr_t Tag) {
  // The update reads the keys of every layer a few times over; after a
  // frame's drawing they are mostly out of the cache, and fetching them all
  // at once waits for memory once instead of once a layer.
  if (!prefetched_) PrefetchKeys();
  prefetched_ = false;
  // The list an earlier update left to be built is replaced unbuilt: its
  // pass would have changed nothing else.
  hitsPending_ = false;
  pendingAreas_.clear();
  stepKeyCount_ = 0;
  if (Jump) {
    SetLayerClock(-1, Elapsed);
    AdvanceSlice(0);
  } else {
    // An infinite or huge speed would otherwise never end the loop.
    double remaining = static_cast<double>(Elapsed) * Speed;
    for (int32_t n = 0; remaining > 0 && n < kMaxSlices; ++n, remaining -= kSlice)
      AdvanceSlice(static_cast<float>(std::min<double>(remaining, kSlice)));
  }
  hits_->Clear();
  if (HitPassIsPure()) {
    pendingPass_ = {X, Y, Z, ScaleX, ScaleY, Angle, Tag};
    hitsPending_ = true;
  } else {
    TPass pass{nullptr, this, this, Tag, 0, {}};
    Pass(pass, X, Y, Z, -1, 0, 0xFFFFFF, 0, ScaleX, ScaleY, Angle, 0);
  }
}

bool TAnimationBMP::HitPassIsPure() const {
  // A nested animation's motion and clocks move when it is passed, a movie
  // attaches its picture when it is asked for, and the pictures of "*"
  // entries depend on the message window and other entries.
  for (const auto& entry : images_->Entries)
    if (entry &&
        (entry->Movie || entry->Animation || (!entry->RecordName.empty() && entry->RecordName[0] == '*')))
      return false;
  if (currentMotion_ < 0 || currentMotion_ >= data_->MotionCount()) return true;
  const TABMPMotion10& motion = *data_->Motions[size_t(currentMotion_)];
  const int32_t layers = LayerCount(motion);
  const int32_t known = stepMotion_ == currentMotion_ ? stepKeyCount_ : 0;
  // The layers the hit pass evaluates, found as it finds them: no key it
  // evaluates may draw random numbers or nest an animation.
  for (int32_t i = 0; i < layers; ++i) {
    const TABMPLayer10& layer = *motion.Layers[size_t(i)];
    // Most layers have no such key at all.
    if (!layer.Keys.AnyNestedOrRandom()) continue;
    const int32_t k = KeyInForce(layer, i, known);
    if (layer.GroupMode == 0) {
      if (k < 0) continue;
      const uint8_t kind = layer.Keys[size_t(k)].Kind;
      if (kind != 6 && kind != 7 && kind != 8) continue;
    }
    const int32_t e = EvaluatedKey(layer, layerClocks_[i].Clock, k);
    if (e < 0) continue;
    const TABMPKey& key = layer.Keys[size_t(e)];
    if (key.Kind == 7 || key.DrawsRandom()) return false;
  }
  return true;
}

void TAnimationBMP::BuildHitAreas() {
  if (!hitsPending_) return;
  hitsPending_ = false;
  const THitPass& h = pendingPass_;
  TPass pass{nullptr, this, this, h.Tag, 0, {}};
  Pass(pass, h.X, h.Y, h.Z, -1, 0, 0xFFFFFF, 0, h.ScaleX, h.ScaleY, h.Angle, 0);
  for (const TCollusionRecord& area : pendingAreas_) hits_->Push(area);
  pendingAreas_.clear();
}

namespace {

// Every picture Images and the animations nested in them show.
void CollectShownPictures(const TABMPImage10& Images, std::vector<const TARGB8888*>& Out, int32_t Depth) {
  if (Depth > TABMPImageData10::kMaxNesting) return;
  for (const auto& entry : Images.Entries) {
    if (!entry) continue;
    if (const TARGB8888* picture = entry->ShownPicture()) Out.push_back(picture);
    if (entry->Animation) CollectShownPictures(std::as_const(*entry->Animation).Images(), Out, Depth + 1);
  }
}

}  // namespace

void TAnimationBMP::ForgetReleasedPictures() {
  if (!hits_->AnyPicture()) return;
  std::vector<const TARGB8888*> shown;
  CollectShownPictures(*images_, shown, 0);
  std::sort(shown.begin(), shown.end());
  hits_->DropPicturesOutside(shown);
}

void TAnimationBMP::AddHitArea(const TCollusionRecord& Record) {
  if (hitsPending_)
    pendingAreas_.push_back(Record);
  else
    hits_->Push(Record);
}

void TAnimationBMP::AdvanceSlice(float Dt) {
  if (currentMotion_ < 0 || currentMotion_ >= data_->MotionCount()) return;
  const TABMPMotion10* motion = data_->Motions[size_t(currentMotion_)].get();
  // Counted once: the clocks written below are not the motion's layers.
  int32_t layers = LayerCount(*motion);
  for (int32_t i = 0; i < layers; ++i) {
    const float last = LastKeyTime(*motion->Layers[size_t(i)]);
    TLayerClock& c = layerClocks_[i];
    if (c.Clock < last) {
      if (c.Delay - Dt <= 0) {
        c.Clock += Dt - c.Delay;
        c.Delay = 0;
      } else {
        c.Delay -= Dt;
      }
    } else {
      c.Clock = last;
    }
  }
  StepKeys();
  // A key action may have changed the motion.
  motion = data_->Motions[size_t(currentMotion_)].get();
  layers = LayerCount(*motion);
  for (int32_t i = 0; i < layers; ++i)
    layerClocks_[i].Clock = std::min(layerClocks_[i].Clock, LastKeyTime(*motion->Layers[size_t(i)]));
  lastMotion_ = currentMotion_;
}

void TAnimationBMP::StepKeys() {
  const TABMPMotion10& motion = *data_->Motions[size_t(currentMotion_)];
  if (stepMotion_ != currentMotion_) {
    stepKeyCount_ = 0;
    stepMotion_ = currentMotion_;
  }
  const int32_t layers = LayerCount(motion);
  for (int32_t i = 0; i < layers; ++i) {
    const TABMPLayer10& layer = *motion.Layers[size_t(i)];
    TLayerClock& c = layerClocks_[i];
    const int32_t k = FindKeyAt(layer, c.Clock, c.LastKey);
    c.StepKey = k;
    c.StepClock = c.Clock;
    c.StepStamp = layer.Keys.Stamp();
    stepKeyCount_ = std::max(stepKeyCount_, i + 1);
    if (k < 0) {
      c.LastKey = k;
      continue;
    }
    const TABMPKey& key = layer.Keys[size_t(k)];
    const float over = c.Clock - static_cast<float>(key.Time);
    const int32_t a1 = key.Arguments[0], a2 = key.Arguments[1], a3 = key.Arguments[2], a4 = key.Arguments[3];
    const bool reached = currentMotion_ != lastMotion_ || k != c.LastKey;
    auto keyTime = [&layer](int32_t Index) { return static_cast<float>(layer.Keys[size_t(Index)].Time); };
    switch (key.Action) {
      case 1: {
        const int32_t target = BoundKey(layer, a1);
        c.Clock = target == k ? keyTime(k) : keyTime(target) + over;
        break;
      }
      case 3:
        if (reached) c.Delay = static_cast<float>(TableRandom(a1 * 1000));
        break;
      case 4:
        if (LayerLevel() > (a2 == 0 ? 32 : a2)) c.Clock = keyTime(BoundKey(layer, a1)) + over;
        break;
      case 5:
        if (reached) {
          SetMotion(a1);
          for (TLayerClock& each : layerClocks_) each.Clock += over;
          return;
        }
        break;
      case 6:
        if (reached) c.Delay = static_cast<float>(a1 * 1000);
        break;
      case 7:
        for (int32_t j = 0; j < layers; ++j) layerClocks_[j].Clock = LastKeyTime(*motion.Layers[size_t(j)]);
        break;
      case 8:
        if (reached) PlayLayerSound(a1, a4, a2 == 0 ? 255 : a2, a3 != 0);
        break;
      case 9:
        if (reached) c.Delay = static_cast<float>(TableRandom(a1 * 10));
        break;
      case 10:
        if (reached) c.Delay = static_cast<float>(a1 * 10);
        break;
      case 11:
        if (reached) StopLayerSound(a1);
        break;
      case 12:
        if (reached) SetEveryClock(static_cast<float>(a1 * 1000) + over);
        break;
      case 13:
        if (reached) SetEveryClock(c.Clock);
        break;
      default:
        break;
    }
    c.LastKey = k;
  }
}

int32_t TAnimationBMP::LayerLevel() const {
  TSSound* streams = SoundFront ? SoundFront->Streams() : nullptr;
  if (!streams) return 0;
  return static_cast<int32_t>(std::lround(streams->GetLevel(StreamChannel, 2) * LipSyncGain * 255));
}

void TAnimationBMP::PlayLayerSound(int32_t Index, int32_t Offset, int32_t Vol, bool Loop) {
  TDSound* statics = SoundFront ? SoundFront->Statics() : nullptr;
  if (!statics || Index < 0 || Index >= sounds_->Count()) return;
  const int32_t channel = EffectChannelBase + Offset;
  const TABMPSoundData10& entry = *sounds_->Entries[size_t(Index)];
  if (channel < 0 || channel >= statics->ChannelCount() || !entry.Wave()) return;
  statics->LoadFromStream(channel, entry.Wave(), Name() + entry.RecordName, VolumeGroup, false);
  statics->SetVolume(channel, Vol * Volume / 255);
  statics->Play(channel, Loop, 0);
}

void TAnimationBMP::StopLayerSound(int32_t Offset) {
  if (TDSound* statics = SoundFront ? SoundFront->Statics() : nullptr)
    statics->Stop(EffectChannelBase + Offset);
}

void TAnimationBMP::DrawEx(TARGB8888CellDraw* Compositor, int32_t Opacity, float X, float Y, float Z,
                           int32_t Time, uint32_t MulColor, uint32_t AddColor, float ScaleX, float ScaleY,
                           float Angle, int32_t Blend) {
  if (!Compositor) return;
  if (Time != -1) BuildHitAreas();
  TPass pass{Compositor, this, this, 0, 0, {}};
  Pass(pass, X, Y, Z, Time, Opacity, MulColor, AddColor, ScaleX, ScaleY, Angle, Blend);
}

void TAnimationBMP::Pass(TPass& P, float X, float Y, float Z, int32_t Time, int32_t Opacity,
                         uint32_t MulColor, uint32_t AddColor, float ScaleX, float ScaleY, float Angle,
                         int32_t Blend) {
  keyStack_.Clear();
  if (currentMotion_ < 0 || currentMotion_ >= data_->MotionCount()) return;
  const TABMPMotion10& motion = *data_->Motions[size_t(currentMotion_)];
  const int32_t layers = LayerCount(motion);
  if (Time != -1)
    for (int32_t i = 0; i < layers; ++i) layerClocks_[i].Clock = static_cast<float>(Time);
  const bool hitMode = P.Compositor == nullptr;
  // A key StepKeys found for the same motion, layer, clock and keys is the
  // key at that clock: the frame's drawing takes the keys its update found.
  const int32_t known = Time == -1 && stepMotion_ == currentMotion_ ? stepKeyCount_ : 0;
  // EvaluateLayer sets every field, so one record serves every layer.
  TABMPLayerState st;
  for (int32_t i = 0; i < layers; ++i) {
    const TABMPLayer10& layer = *motion.Layers[size_t(i)];
    const int32_t k = KeyInForce(layer, i, known);
    if (layer.GroupMode == 0) {
      if (k < 0) continue;
      // Each pass evaluates only the layers it uses: the hit pass (run by
      // every update) the hit areas and nested animations, the drawing pass
      // everything but the hit areas, which draw nothing.
      const uint8_t kind = layer.Keys[size_t(k)].Kind;
      if (kind == 0 || (hitMode ? kind != 6 && kind != 7 && kind != 8 : kind == 6 || kind == 8)) continue;
    }
    if (hitMode)
      EvaluateHitArea(layer, st, layerClocks_[i].Clock, k);
    else
      EvaluateLayer(layer, st, layerClocks_[i].Clock, k);
    FillSourceRectangles(st);
    if (st.Kind != 0 || layer.GroupMode != 0) {
      switch (layer.GroupMode) {
        case 1:
          keyStack_.Push(st);
          keyStack_.ApplyTop(st);
          break;
        case 2:
          keyStack_.ApplyTop(st);
          keyStack_.Pop();
          break;
        default:
          keyStack_.ApplyTop(st);
          break;
      }
    }
    if (st.Kind == 0) continue;

    auto entryAt = [&](int32_t Index) -> TABMPImageData10* {
      if (Index < 0 || Index >= images_->Count()) return nullptr;
      TABMPImageData10* entry = images_->Entries[size_t(Index)].get();
      // A link's record name begins with "*".
      if (!entry->RecordName.empty() && entry->RecordName[0] == '*' && IsLinkName(entry->RecordName)) {
        const size_t comma = entry->RecordName.find(',');
        if (comma != std::string::npos)
          if (TABMPImageData10* target =
                  FindLinkTarget(*P.Top->images_, SjisLowerCase(entry->RecordName.substr(comma + 1)), 0))
            return target;
      }
      return entry;
    };
    TABMPImageData10* entry1 = entryAt(st.Image1);
    // Only the kinds that mix two pictures draw a second one.
    TABMPImageData10* entry2 = st.Kind >= 9 && st.Kind <= 11 ? entryAt(st.Image2) : nullptr;
    const TARGB8888* picture1 = entry1 ? entry1->GetImage() : nullptr;
    const TARGB8888* picture2 = entry2 ? entry2->GetImage() : nullptr;

    int32_t opacity = st.Opacity;
    if (!hitMode) {
      const std::string& name = layer.LayerName;
      if (!name.empty() && name[0] == '*') {
        if (IsMessageName(name) || IsMesAlphaName(name)) opacity = opacity * MessageLayerAlpha / 255;
        if (IsMesSurfaceName(name) && MessageSurfaceEnabled && MessageImage) picture1 = MessageImage;
      }
      if (entry1 && !entry1->RecordName.empty() && entry1->RecordName[0] == '*') {
        if (IsMesAlphaName(entry1->RecordName)) opacity = opacity * MessageLayerAlpha / 255;
        if (IsMesSurfaceName(entry1->RecordName) && MessageSurfaceEnabled && MessageImage)
          picture1 = MessageImage;
      }
    }
    const uint32_t mul =
        (MulColor == 0xFFFFFF ? st.MulColor : MultiplyArgb(MulColor, st.MulColor)) & 0xFFFFFF;
    const uint32_t add = (AddColor == 0 ? st.AddColor : AddArgbSaturated(AddColor, st.AddColor)) & 0xFFFFFF;
    if (Opacity != 255) opacity = opacity * Opacity / 255;
    const int32_t b = Blend != 0 ? Blend : st.Blend;
    const uint8_t mode = b >= 1 && b <= 8 ? static_cast<uint8_t>(b + 1) : st.BlendMode;
    const float depth = Z + st.Depth;

    // The quad of a size, placed by the state and then by the caller.
    TQuad quad{};
    const float quadAnchorX = static_cast<float>(st.QuadAnchor % 3);
    const float quadAnchorY = static_cast<float>(st.QuadAnchor / 3);
    const bool turns = TPass::TRotation::Turns(st.Angle) || TPass::TRotation::Turns(Angle);
    auto place = [&](float W, float H) {
      const float ax = (W / 2) * quadAnchorX;
      const float ay = (H / 2) * quadAnchorY;
      const float xs[4] = {-ax, W - ax, W - ax, -ax}, ys[4] = {-ay, -ay, H - ay, H - ay};
      for (int c = 0; c < 4; ++c) {
        float x = xs[c], y = ys[c];
        if (turns) P.Rotation.Apply(st.Angle, x, y);
        x = (x + st.X) * ScaleX;
        y = (y + st.Y) * ScaleY;
        if (turns) P.Rotation.Apply(Angle, x, y);
        quad.X[c] = x + X;
        quad.Y[c] = y + Y;
      }
      return !Degenerate(quad.X) && !Degenerate(quad.Y);
    };
    const float sourceAnchorX = static_cast<float>(st.SourceAnchor % 3);
    const float sourceAnchorY = static_cast<float>(st.SourceAnchor / 3);
    auto sourceCorners = [&](const float* R, float* U, float* V) {
      const float bx = (R[2] / 2) * sourceAnchorX;
      const float by = (R[3] / 2) * sourceAnchorY;
      U[0] = U[3] = R[0] - bx;
      U[1] = U[2] = R[0] + R[2] - bx;
      V[0] = V[1] = R[1] - by;
      V[2] = V[3] = R[1] + R[3] - by;
    };
    sourceCorners(st.Source1, quad.U1, quad.V1);
    sourceCorners(st.Source2, quad.U2, quad.V2);
    const float scaledW = st.Source1[2] * st.Width, scaledH = st.Source1[3] * st.Height;
    auto record = [&](const TARGB8888* Image) {
      TCollusionRecord r;
      std::memcpy(r.X, quad.X, sizeof r.X);
      std::memcpy(r.Y, quad.Y, sizeof r.Y);
      std::memcpy(r.U, quad.U1, sizeof r.U);
      std::memcpy(r.V, quad.V1, sizeof r.V);
      r.Image = Image;
      r.Depth = depth;
      r.Motion = currentMotion_;
      r.Layer = i;
      r.Key = k;
      r.Animation = this;
      r.Updater = P.Updater;
      r.Tag = P.Tag;
      P.Top->hits_->Push(r);
    };
    auto nested = [&]() {
      TAnimationBMP* child = entry1 ? entry1->Animation.get() : nullptr;
      // Links can lead a nested animation back to an entry above it; the
      // depth bound ends such a cycle.
      if (!child || P.Depth >= TABMPImageData10::kMaxNesting) return;
      const float w = static_cast<float>(child->Data()->Width) * st.Width;
      const float h = static_cast<float>(child->Data()->Height) * st.Height;
      if (!place(w, h)) return;
      if (st.Image2 != child->CurrentMotion()) child->SetMotion(st.Image2);
      int64_t t = st.FrameTime;
      const int64_t length = child->Data()->Length;
      if (length > 0) {
        const int64_t s = child->Data()->LoopStart;
        int64_t len = length - s;
        if (len < 1) len = length;
        t = t > s ? (t - s) % len + s : t % len;
      }
      TPass inner{P.Compositor, P.Top, P.Updater, P.Tag, P.Depth + 1, {}};
      if (hitMode)
        child->Pass(inner, quad.X[0], quad.Y[0], depth, static_cast<int32_t>(t), 255, 0xFFFFFF, 0,
                    ScaleX * st.Width, ScaleY * st.Height, Angle + st.Angle, 0);
      else
        child->Pass(inner, quad.X[0], quad.Y[0], depth, static_cast<int32_t>(t), opacity, mul, add,
                    ScaleX * st.Width, ScaleY * st.Height, Angle + st.Angle, b);
    };

    if (hitMode) {
      switch (st.Kind) {
        case 6:
          if (place(st.Width, st.Height)) record(nullptr);
          break;
        case 8:
          if (place(scaledW, scaledH)) record(picture1);
          break;
        case 7:
          nested();
          break;
        default:
          break;
      }
      continue;
    }
    TARGB8888CellDraw& out = *P.Compositor;
    switch (st.Kind) {
      case 1:
        if (place(st.Width, st.Height))
          out.AddQuad(quad, nullptr, depth, st.FrameTime, opacity, add, mul, mode);
        break;
      // A picture that is missing leaves a solid quad in the multiply
      // colour (the compositor's image command without image); a missing
      // second picture leaves picture 1 alone (the compositor's two-picture
      // commands fall back to it).
      case 2:
        if (place(st.Source1[2], st.Source1[3]))
          out.AddQuad(quad, picture1, depth, st.FrameTime, opacity, add, mul, mode);
        break;
      case 3:
        if (place(st.Width, st.Height))
          out.AddQuad(quad, picture1, depth, st.FrameTime, opacity, add, mul, mode);
        break;
      case 4:
        if (place(scaledW, scaledH))
          out.AddQuad(quad, picture1, depth, st.FrameTime, opacity, add, mul, mode);
        break;
      case 5:
        out.StartAfterimage();
        break;
      case 7:
        nested();
        break;
      case 9:
      case 10:
      case 11:
        if (!place(scaledW, scaledH)) break;
        if (!picture1)
          out.AddQuad(quad, nullptr, depth, st.FrameTime, opacity, add, mul, mode);
        else if (st.Kind == 9)
          out.AddCrossFadeQuad(quad, picture1, depth, picture2, st.FrameTime, opacity, st.Mix, add, mul,
                               mode);
        else if (st.Kind == 10)
          out.AddRuleQuad(quad, picture1, depth, picture2, st.FrameTime, opacity, st.Mix, st.RuleParameter,
                          add, mul, mode);
        else
          out.AddMaskQuad(quad, picture1, depth, picture2, st.FrameTime, opacity, st.Mix, add, mul, mode);
        break;
      default:
        break;
    }
  }
}

TCollusionStack::TCollusionStack(int32_t Capacity)
    : records_(size_t(std::max(Capacity, 0))), order_(size_t(std::max(Capacity, 0))) {}

void TCollusionStack::Clear() {
  count_ = 0;
  needsSorting_ = true;
}

void TCollusionStack::Push(const TCollusionRecord& Record) {
  if (count_ >= static_cast<int32_t>(records_.size())) return;
  records_[size_t(count_++)] = Record;
  needsSorting_ = true;
}

bool TCollusionStack::AnyPicture() const {
  for (int32_t i = 0; i < count_; ++i)
    if (records_[size_t(i)].Image) return true;
  return false;
}

void TCollusionStack::DropPicturesOutside(const std::vector<const TARGB8888*>& Pictures) {
  int32_t kept = 0;
  for (int32_t i = 0; i < count_; ++i) {
    const TCollusionRecord& r = records_[size_t(i)];
    if (r.Image && !std::binary_search(Pictures.begin(), Pictures.end(), r.Image)) continue;
    if (kept != i) records_[size_t(kept)] = r;
    ++kept;
  }
  if (kept != count_) needsSorting_ = true;
  count_ = kept;
}

void TCollusionStack::SortByDepth() {
  for (int32_t i = 0; i < count_; ++i) order_[size_t(i)] = i;
  for (int32_t pass = 0; pass < count_; ++pass)
    for (int32_t i = 0; i + 1 < count_ - pass; ++i)
      if (records_[size_t(order_[size_t(i)])].Depth < records_[size_t(order_[size_t(i + 1)])].Depth)
        std::swap(order_[size_t(i)], order_[size_t(i + 1)]);
  needsSorting_ = false;
}

bool TCollusionStack::HitTest(const TCollusionRecord& R, float X, float Y) {
  if (!PointInQuad(R.X, R.Y, X, Y)) return false;
  if (!R.Image) return true;
  const float maxU = static_cast<float>(R.Image->Width()) - 0.5f;
  const float maxV = static_cast<float>(R.Image->Height()) - 0.5f;
  if (maxU < 0 || maxV < 0) return false;
  float u[4], v[4];
  // Corners on pixel centres: a picture's left edge (0) lies half a pixel
  // left of pixel 0's centre, which GetPixel's rounding then reads.
  for (int c = 0; c < 4; ++c) {
    u[c] = std::clamp(R.U[c] - 0.5f, 0.0f, maxU);
    v[c] = std::clamp(R.V[c] - 0.5f, 0.0f, maxV);
  }
  float left = 1e6f, right = -1e6f, lu = 0, lv = 0, ru = 0, rv = 0;
  const int64_t line = std::llround(Y);
  auto take = [&](float Ex, float Eu, float Ev) {
    if (Ex < left) left = Ex, lu = Eu, lv = Ev;
    if (Ex > right) right = Ex, ru = Eu, rv = Ev;
  };
  for (int c = 0; c < 4; ++c) {
    const int d = (c + 1) % 4;
    const float y0 = R.Y[c], y1 = R.Y[d];
    if (std::llround(y0) == std::llround(y1)) {
      if (std::llround(y0) == line) {
        take(R.X[c], u[c], v[c]);
        take(R.X[d], u[d], v[d]);
      }
      continue;
    }
    if ((Y < std::min(y0, y1)) || (Y > std::max(y0, y1))) continue;
    const float f = (Y - y0) / (y1 - y0);
    take(R.X[c] + (R.X[d] - R.X[c]) * f, u[c] + (u[d] - u[c]) * f, v[c] + (v[d] - v[c]) * f);
  }
  if (X < left || X > right) return false;
  const float f = right > left ? (X - left) / (right - left) : 0.0f;
  const uint32_t pixel = R.Image->GetPixel(lu + (ru - lu) * f, lv + (rv - lv) * f);
  return (pixel >> 24) >= 128;
}

std::vector<const TCollusionRecord*> TCollusionStack::HitList(float X, float Y) {
  if (needsSorting_) SortByDepth();
  std::vector<const TCollusionRecord*> hits;
  for (int32_t i = 0; i < count_; ++i) {
    const TCollusionRecord& r = records_[size_t(order_[size_t(i)])];
    if (HitTest(r, X, Y)) hits.push_back(&r);
  }
  return hits;
}

bool TCollusionStack::AnyHit(float X, float Y) {
  return !HitList(X, Y).empty();
}

}  // namespace kiv

namespace kiv {

namespace {

bool IsSingleImageExtension(const std::string& Extension) {
  return Extension == ".bmp" || Extension == ".jpg" || Extension == ".png" || Extension == ".m" ||
         Extension == ".argb";
}

}  // namespace

std::string TAnimationBMP::LoadExtension(const std::string& FileName) {
  const size_t dot = FileName.find_last_of('.');
  return dot == std::string::npos ? std::string() : SjisLowerCase(FileName.substr(dot));
}

bool TAnimationBMP::LoadClearsFirst(const std::string& FileName) {
  return IsSingleImageExtension(LoadExtension(FileName));
}

bool TAnimationBMP::LoadSingleFromStream(TStream& Stream, const std::string& Extension,
                                         const std::string& FileName) {
  if (!IsSingleImageExtension(Extension)) return false;
  return LoadSingleImage(Stream, FileName);
}

void TAnimationBMP::OwnData() {
  // Motion data from the cache is shared with every player of that
  // animation: a player that rewrites a motion takes a copy of its own.
  if (ownData_) return;
  auto own = std::make_shared<TABMPData10>();
  own->Version = data_->Version;
  own->DataName = data_->DataName;
  own->Width = data_->Width;
  own->Height = data_->Height;
  own->Length = data_->Length;
  own->LoopStart = data_->LoopStart;
  own->Text = data_->Text;
  own->SetMotionCount(data_->MotionCount());
  for (size_t m = 0; m < data_->Motions.size(); ++m) {
    const TABMPMotion10& from = *data_->Motions[m];
    TABMPMotion10& to = *own->Motions[m];
    to.Version = from.Version;
    to.MotionName = from.MotionName;
    to.SetLayerCount(from.LayerCount());
    for (size_t l = 0; l < from.Layers.size(); ++l) to.Layers[l]->Assign(*from.Layers[l]);
  }
  data_ = std::move(own);
  dataFromCache_ = false;
  ownData_ = true;
}

bool TAnimationBMP::LoadSingleImage(TStream& Stream, const std::string& FileName) {
  Clear();
  const bool loaded = images_->Entries[0]->LoadData(Stream, FileName);
  data_->SetMotionCount(1);
  MakeSingleImageMotion(0);
  return loaded;
}

bool TAnimationBMP::LoadImage(int32_t Index, TStream* Stream, const std::string& FileName) {
  if (!Stream || Index < 0 || Index >= images_->Count()) return false;
  BuildHitAreas();
  return images_->Entries[size_t(Index)]->LoadData(*Stream, FileName);
}

void TAnimationBMP::MakeSingleImageMotion(int32_t Index) {
  const TABMPImageData10& entry = *images_->Entries[0];
  const TARGB8888* picture = entry.GetImage();
  if (!picture || Index < 0 || Index >= data_->MotionCount() ||
      data_->Motions[size_t(Index)]->LayerCount() == 0)
    return;
  BuildHitAreas();
  OwnData();
  TABMPMotion10& motion = *data_->Motions[size_t(Index)];
  motion.Layers.clear();
  motion.SetLayerCount(1);
  TABMPLayer10& layer = *motion.Layers[0];
  TABMPKey& first = layer.Keys[0];
  first.Time = 0;
  std::fill(std::begin(first.Source1), std::end(first.Source1), int16_t{0});
  first.FrameTime = 0;
  first.Kind = 2;
  first.Blend = 1;
  const int32_t duration = entry.Duration();
  const int32_t d = duration > 50 ? duration : 1000;
  layer.ShiftKeyTime(1, d - layer.Keys[1].Time, true);
  TABMPKey& second = layer.Keys[1];
  second.FrameTime = duration;
  second.Kind = 2;
  second.Blend = 1;
  second.Action = 1;
  second.Arguments[0] = 0;
  data_->Width = picture->Width();
  data_->Height = picture->Height();
}

void TAnimationBMP::SetStillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, uint32_t Color) {
  SetMotionStill(0, 1, Left, Top, Right, Bottom, Color);
}

void TAnimationBMP::SetMotionStill(int32_t Motion, uint8_t Blend, int32_t Left, int32_t Top, int32_t Right,
                                   int32_t Bottom, uint32_t Color) {
  if (Motion < 0 || Motion >= data_->MotionCount() || data_->Motions[size_t(Motion)]->LayerCount() == 0)
    return;
  BuildHitAreas();
  OwnData();
  TABMPMotion10& motion = *data_->Motions[size_t(Motion)];
  motion.Layers.clear();
  motion.SetLayerCount(1);
  TABMPLayer10& layer = *motion.Layers[0];
  TABMPKey& key = layer.Keys[0];
  key.Time = 0;
  key.X = static_cast<int16_t>(Left);
  key.Y = static_cast<int16_t>(Top);
  key.Width = static_cast<int16_t>(Right - Left);
  key.Height = static_cast<int16_t>(Bottom - Top);
  key.MulColor = Color & 0xFFFFFF;
  key.Opacity = static_cast<uint8_t>(Color >> 24);
  key.Kind = 1;
  key.Blend = Blend;
  layer.Keys[1].Time = 1000;
  layer.Keys[1].Action = 1;
  layer.Keys[1].Arguments[0] = 0;
}

}  // namespace kiv
