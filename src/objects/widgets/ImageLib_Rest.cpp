// Whether the image widgets would change in frames without input: the
// question the engine asks before it stops drawing frames that would all
// look the same.
#include <algorithm>
#include <iterator>

#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/AnimationBmpLib_Data.h"
#include "objects/widgets/ButtonLib.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/MessageLib.h"

namespace kiv {

namespace {

// The interpolation mode that adds a random shake, even on a held key.
constexpr uint8_t kShakeMode = 6;

bool Shakes(uint8_t Mode) {
  return Mode == kShakeMode || (Mode & 127) == kShakeMode;
}

// The modes that give the value of the key itself whatever the next key
// holds (the value rule's "hold").
bool Holds(uint8_t Mode) {
  const uint8_t m = Mode & 127;
  return m == 0 || m > kShakeMode;
}

// Whether one interpolation channel stays at the key's value from key A to
// key B: held, or a straight line between equal ends. Curves and shakes are
// taken to move.
bool ChannelStill(uint8_t Mode, bool Equal) {
  return Holds(Mode) || ((Mode & 127) == 1 && Equal);
}

bool SameGeometry(const TABMPKey& A, const TABMPKey& B) {
  return A.X == B.X && A.Y == B.Y && A.Width == B.Width && A.Height == B.Height && A.Depth == B.Depth &&
         A.Angle == B.Angle;
}
bool SameSource(const TABMPKey& A, const TABMPKey& B) {
  return std::equal(std::begin(A.Source1), std::end(A.Source1), std::begin(B.Source1)) &&
         std::equal(std::begin(A.Source2), std::end(A.Source2), std::begin(B.Source2));
}
bool SameColour(const TABMPKey& A, const TABMPKey& B) {
  return A.AddColor == B.AddColor && A.MulColor == B.MulColor && A.Opacity == B.Opacity && A.Mix == B.Mix &&
         A.RuleParameter == B.RuleParameter;
}
bool SameImages(const TABMPKey& A, const TABMPKey& B) {
  return A.Image1 == B.Image1 && A.Image2 == B.Image2;
}

// Whether everything a layer draws stays as key A gives it until key B.
// The frame time is left out: only movie pictures read it, and those rest
// never.
bool SpanStill(const TABMPKey& A, const TABMPKey& B) {
  return ChannelStill(A.GeometryMode, SameGeometry(A, B)) && ChannelStill(A.SourceMode, SameSource(A, B)) &&
         ChannelStill(A.ColorMode, SameColour(A, B)) && ChannelStill(A.FrameMode, A.Value2 == B.Value2) &&
         ChannelStill(A.ImageMode, SameImages(A, B));
}

// Whether key B, once reached, draws what key A drew.
bool SameLook(const TABMPKey& A, const TABMPKey& B) {
  return A.Kind == B.Kind && A.Blend == B.Blend && A.SourceAnchor == B.SourceAnchor &&
         A.QuadAnchor == B.QuadAnchor && SameGeometry(A, B) && SameSource(A, B) && SameColour(A, B) &&
         SameImages(A, B) && A.Value2 == B.Value2;
}

// Whether the key a layer shows draws the same for ever: no action of its
// own (it would run again each time the key is reached), no shake, and a
// kind whose picture depends on nothing but the key (not an afterimage,
// which depends on earlier frames, and not a nested animation, which keeps
// its own time).
bool KeyStill(const TABMPKey& Key) {
  if (Key.Action != 0 || Key.Kind == 5 || Key.Kind == 7) return false;
  return !Shakes(Key.SourceMode) && !Shakes(Key.GeometryMode) && !Shakes(Key.ColorMode) &&
         !Shakes(Key.FrameMode) && !Shakes(Key.ImageMode);
}

// Whether a layer at Clock shows the same picture in every later frame: the
// keys from the current one on all look the same and hold, up to the last
// key or to a key that only jumps back among them (the loop a still picture
// is played as). Any other loop would need the time of its next key to rest
// until then.
bool LayerStill(const TABMPLayer10& Layer, float Clock) {
  if (Layer.Keys.empty()) return true;
  const int32_t k = TAnimationBMP::FindKeyAt(Layer, Clock);
  if (k < 0) return false;  // the first key comes
  const int32_t last = Layer.KeyCount() - 1;
  for (int32_t j = k;; ++j) {
    const TABMPKey& key = Layer.Keys[size_t(j)];
    if (!KeyStill(key)) return false;
    if (j == last) return true;
    const TABMPKey& next = Layer.Keys[size_t(j) + 1];
    if (next.Action == 1) {
      const int32_t target = std::clamp<int32_t>(next.Arguments[0], 0, last);
      return target >= k && target <= j && SpanStill(key, next);
    }
    if (!SpanStill(key, next) || !SameLook(key, next)) return false;
  }
}

// A motion at rest: every layer still at its clock, and no picture that
// plays by its own clock (movies, nested animations).
bool AnimationIsStill(const TAnimationBMP& Animation) {
  const auto& data = Animation.Data();
  const int32_t motion = Animation.CurrentMotion();
  if (!data || motion < 0 || motion >= data->MotionCount()) return true;
  const TABMPMotion10& m = *data->Motions[size_t(motion)];
  // The player keeps clocks for this many layers.
  if (m.LayerCount() > 256) return false;
  for (int32_t i = 0; i < m.LayerCount(); ++i)
    if (!LayerStill(*m.Layers[size_t(i)], Animation.LayerClock(i))) return false;
  for (const auto& entry : Animation.Images().Entries)
    if (entry && (entry->ContentType == TABMPImageData10::kMovie ||
                  entry->ContentType == TABMPImageData10::kAnimation))
      return false;
  return true;
}

}  // namespace

bool TImageLib::AtRest() const {
  const TImageState& s = state_;
  if (s.MoveRemaining > 0 || s.FadeRemaining > 0) return false;
  // A hidden widget does not advance its animation.
  if (!s.Shown) return true;
  if (s.SoundSync) return false;
  return AnimationIsStill(*animation_);
}

bool TMessageLib::AtRest() const {
  if (!TImageLib::AtRest()) return false;
  const TMessageState& m = ms_;
  if (m.State == msTyping) return false;
  // An idle window starts typing what is left on its next update.
  if (m.State == msIdle && (runPos_ < runText_.size() || size_t(std::max(m.PendingPos, 0)) < pendingText_.size()))
    return false;
  // The text's fade level moves until it reaches an end.
  if (m.FadeSpeed > 0 && m.FadeLevel < 1024) return false;
  if (m.FadeSpeed < 0 && m.FadeLevel > 0) return false;
  return true;
}

}  // namespace kiv
