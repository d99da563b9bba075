// The transition layer: its modes, how each is drawn (queued on the
// compositor at a depth, or applied to the whole rendered frame into the
// buffer picture), how the time moves them on, and presenting the result.
#include "objects/KivGraphicLib.h"

#include <algorithm>

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uFilePack.h"
#include "foundation/uMisc_Sjis.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/AnimationBmpLib_Data.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/display/ARGB8888SurfaceCopy.h"
#include "graphics/display/dddd7.h"
#include "objects/widgets/ImageLib.h"

namespace kiv {

namespace {

// The scene layer zooms with the camera only below this depth, so that the
// frames and buttons of the interface stay in place.
constexpr int32_t SceneZoomDepthLimit = 1000;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kNoMultiply = 0xFFFFFF;

// Whether the file is a ".b" animation (letter case ignored).
bool IsAnimationFile(const std::string& FileName) {
  if (FileName.empty()) return false;
  // Replacing the extension with ".b" changes nothing only when the name already ends in ".b" in
  // some case. "Fade.B" is true, while "fade.png" and "fade" are false.
  return SjisLowerCase(ChangeFileExtension(FileName, ".b")) == SjisLowerCase(FileName);
}

void FillOpaqueBlack(TARGB8888& Image) {
  // A picture with no size is left as it is.
  if (Image.Empty()) return;
  Image.FillRect(0, 0, Image.Width(), Image.Height(), kOpaqueBlack);
  Image.Changed();
}

}  // namespace

TKivGraphic::TKivGraphic(TSound* Sound)
    : sound_(Sound),
      widget_(std::make_unique<TImageLib>(Sound)),
      compositor_(std::make_unique<TARGB8888CellDraw>()) {
  state_.EffectChannel = static_cast<uint8_t>(widget_->State().EffectChannel);
  state_.StreamChannel = static_cast<uint8_t>(widget_->State().StreamChannel);
  state_.BackgroundColor = kOpaqueBlack;
  SetSize(SystemSettings.ScreenWidth, SystemSettings.ScreenHeight);
  // Set after SetSize, so the first Present always passes the whole-frame flag.
  changed_ = true;
}

TKivGraphic::~TKivGraphic() = default;

void TKivGraphic::OweBlack() {
  // The fill is deferred: Capture() and Buffer() paint their picture opaque black on the first
  // access after this, so a resize or Stop costs no fill until the picture is used.
  captureOwed_ = bufferOwed_ = true;
}

TARGB8888& TKivGraphic::Capture() {
  // Every internal use of the capture goes through here rather than through capture_, so an owed
  // black fill is always paid before the picture is read or drawn into.
  if (captureOwed_) FillOpaqueBlack(capture_);
  captureOwed_ = false;
  return capture_;
}

TARGB8888& TKivGraphic::Buffer() {
  if (bufferOwed_) FillOpaqueBlack(buffer_);
  bufferOwed_ = false;
  return buffer_;
}

TARGB8888CellDraw* TKivGraphic::Compositor() {
  return compositor_.get();
}

void TKivGraphic::SetSize(int32_t Width, int32_t Height) {
  // An unchanged size keeps the pictures and their contents, and owes no black.
  if (Width == width_ && Height == height_) return;
  compositor_->SetSize(Width, Height);
  capture_.SetSize(Width, Height);
  buffer_.SetSize(Width, Height);
  OweBlack();
  width_ = Width;
  height_ = Height;
  changed_ = true;
}

void TKivGraphic::Reset() {
  state_ = TKivGraphicState();
  // Stop runs after the state has gone back to its defaults, so its switch sees the default mode
  // rather than the running transition.
  Stop();
  compositor_->Reset();
  widget_->Reset();
  // The animation's sound channels go back to the ones the widget keeps for
  // itself, as at creation, rather than to channel 0, which the scripts'
  // own music and voices use.
  state_.EffectChannel = static_cast<uint8_t>(widget_->State().EffectChannel);
  state_.StreamChannel = static_cast<uint8_t>(widget_->State().StreamChannel);
  state_.BackgroundColor = kOpaqueBlack;
}

void TKivGraphic::SetMode(uint8_t Mode) {
  state_.Mode = Mode;
  // Every cell is invalidated and changed_ is set, so the next Present sends the whole frame.
  compositor_->InvalidateAll();
  changed_ = true;
}

int32_t TKivGraphic::Progress() const {
  if (state_.Duration <= 0) return 0;
  // The result is in 255ths: 500 ms of 2000 gives 63. The product is 64-bit, and an Elapsed beyond
  // Duration still gives at most 255.
  const int64_t a = int64_t{state_.Elapsed} * 255 / state_.Duration;
  return static_cast<int32_t>(std::clamp<int64_t>(a, 0, 255));
}

bool TKivGraphic::ShowsBuffer() const {
  const uint8_t mode = state_.Mode;
  // At the whole-screen depth, plain fades, rule fades, colour fades and any unnamed mode are
  // drawn into the buffer by ApplyToBuffer. Live, frozen and animation are shown through the
  // compositor's frame.
  return state_.Z == kWholeScreen && mode != gmLive && mode != gmFrozen && mode != gmAnimation;
}

TARGB8888* TKivGraphic::GetScreenImage() {
  return ShowsBuffer() ? &Buffer() : &compositor_->FrameImage;
}

void TKivGraphic::CopyFrameTo(TARGB8888& Image) {
  compositor_->FrameImage.DrawRectTo(&Image, 0, 0, 0, 0, width_, height_);
  Image.Changed();
}

void TKivGraphic::CopyToFrame(const TARGB8888& Image) {
  Image.DrawRectTo(&compositor_->FrameImage, 0, 0, 0, 0, width_, height_);
}

void TKivGraphic::DrawScene(int32_t DepthLimit) {
  // When no OnDraw is set, nothing is drawn and the frame keeps its contents.
  if (OnDraw) OnDraw(false, true, DepthLimit);
}

// ------------------------------------------------------------- starting and stopping

void TKivGraphic::Stop() {
  switch (state_.Mode) {
    case gmFrozen:
      // The frozen picture is written into the frame, so the frame shows it until the scene is
      // drawn again.
      CopyToFrame(Capture());
      break;
    case gmFadeOut:
    case gmRuleFadeOut:
    case gmColorFade:
      // The buffer holds what the screen showed only when the transition
      // covered the whole screen; at a depth the frame holds it already.
      if (ShowsBuffer()) CopyToFrame(Buffer());
      break;
    default:
      break;
  }
  // The lines below return to a live whole-screen state, and OweBlack blanks the capture and
  // buffer at their next use.
  compositor_->InvalidateAll();
  widget_->Reset();
  state_.FileName.clear();
  state_.Elapsed = 0;
  state_.Z = kWholeScreen;
  state_.Mode = gmLive;
  state_.Duration = 0;
  state_.Color = 0;
  state_.Blend = 0;
  state_.Afterimage = 0;
  changed_ = true;
  OweBlack();
}

void TKivGraphic::Capture(int32_t Z) {
  widget_->Reset();
  // A second capture while frozen keeps the first picture; only the widget is reset.
  if (state_.Mode == gmFrozen) return;
  // The scene is drawn up to depth Z and copied into the capture. For a depth below the whole
  // screen it is then drawn again in full, so the frame holds every depth once more.
  DrawScene(Z);
  CopyFrameTo(Capture());
  if (Z != kWholeScreen) DrawScene(kWholeScreen);
  Capture().SetAlphaRect(0, 0, width_, height_, 255);
  Capture().Changed();
  state_.Z = Z;
  state_.Elapsed = 0;
  state_.Duration = 0;
  // A colour fade started after this blends from opaque black, since StartColorFade takes Color as
  // its previous colour.
  state_.Color = kOpaqueBlack;
  state_.Blend = 0;
  SetMode(gmFrozen);
}

void TKivGraphic::StartFade(uint8_t Mode, int32_t Duration, int32_t Z) {
  widget_->Reset();
  state_.FileName.clear();
  state_.Z = Z;
  state_.Elapsed = 0;
  state_.Duration = Duration;
  SetMode(Mode);
}

void TKivGraphic::StartFadeIn(int32_t Duration, int32_t Z) {
  StartFade(gmFadeIn, Duration, Z);
}

void TKivGraphic::StartFadeOut(int32_t Duration, int32_t Z) {
  StartFade(gmFadeOut, Duration, Z);
}

void TKivGraphic::StartRuleFade(uint8_t Mode, int32_t Duration, int32_t Z, int32_t RuleType,
                                const std::string& FileName) {
  widget_->Reset();
  // A rule type outside 0..7 becomes 3, so both 9 and -1 give 3.
  state_.RuleType = RuleType >= 0 && RuleType <= 7 ? RuleType : 3;
  state_.Z = Z;
  state_.Elapsed = 0;
  state_.Duration = Duration;
  // The rule image becomes the capture's alpha before the mode is set. The stored name is cut to
  // the record's length by FitRecordText.
  LoadRuleImage(FileName);
  state_.FileName = std::string(FitRecordText(FileName, TKivGraphicState::kFileLength));
  SetMode(Mode);
}

void TKivGraphic::StartRuleFadeIn(int32_t Duration, int32_t Z, int32_t RuleType,
                                  const std::string& FileName) {
  StartRuleFade(gmRuleFadeIn, Duration, Z, RuleType, FileName);
}

void TKivGraphic::StartRuleFadeOut(int32_t Duration, int32_t Z, int32_t RuleType,
                                   const std::string& FileName) {
  StartRuleFade(gmRuleFadeOut, Duration, Z, RuleType, FileName);
}

void TKivGraphic::LoadRuleImage(const std::string& FileName) {
  // This uses capture_ directly, so an empty capture skips the load without paying an owed fill.
  if (FileName.empty() || capture_.Empty()) return;
  const std::unique_ptr<TMemoryStream> stream = OpenDataFileStream(FileName);
  if (!stream) return;
  TARGB8888 rule;
  try {
    rule.LoadFromStream(stream.get(), FileName);
  } catch (const std::exception&) {
    // A rule that fails to load, like a file that does not open, leaves the capture's alpha as it
    // was, and the fade still runs.
    return;
  }
  if (rule.Empty()) return;
  if (rule.Width() == width_ && rule.Height() == height_) {
    // If black is owed, Capture() first fills the picture, then takes the rule's alpha.
    Capture().SetAlphaFromImage(&rule);
  } else {
    // A rule of another size covers the screen all the same: scaled to it.
    TARGB8888 scaled;
    scaled.SetSize(width_, height_);
    rule.ZoomRectTo(&scaled, 0, 0, width_, height_, 0, 0, rule.Width(), rule.Height());
    Capture().SetAlphaFromImage(&scaled);
  }
  Capture().Changed();
}

void TKivGraphic::StartColorFade(int32_t Duration, int32_t Z, int32_t Blend, uint32_t Color) {
  widget_->Reset();
  // Each colour fade starts from the last colour asked for, so the previous colour is 0 after Stop
  // and opaque black after a capture.
  state_.PreviousColor = state_.Color;
  state_.Z = Z;
  state_.Elapsed = 0;
  state_.Duration = Duration;
  state_.Color = Color;
  state_.Blend = static_cast<uint8_t>(Blend);
  state_.FileName.clear();
  SetMode(gmColorFade);
}

void TKivGraphic::GiveCaptureToAnimation() {
  TABMPImage10& images = widget_->Animation().Images();
  // The capture goes to the animation's first picture only when that entry exists.
  if (images.Count() > 0 && images.Entries[0]) images.Entries[0]->AssignImage(&Capture());
}

void TKivGraphic::StartAnimation(int32_t Duration, int32_t Z, const std::string& FileName) {
  widget_->Reset();
  // A name that is not ".b" returns here after the widget reset, leaving the mode and state as
  // they were.
  if (!IsAnimationFile(FileName)) return;
  state_.Z = Z;
  state_.Elapsed = 0;
  state_.Duration = Duration;
  state_.FileName = std::string(FitRecordText(FileName, TKivGraphicState::kFileLength));
  SetMode(gmAnimation);
  widget_->LoadImage(FileName);
  widget_->MoveTo(0, 0, kAnimationDepth, 100, 100, 0, 0);
  GiveCaptureToAnimation();
  widget_->SetMotion(0, true);
  widget_->SetSoundChannel(state_.StreamChannel);
  widget_->SetEffectChannel(state_.EffectChannel);
  widget_->EnableNow();
}

void TKivGraphic::FadeIn(int32_t Duration, int32_t Z, int32_t RuleType, const std::string& FileName) {
  // An empty name gives a plain fade, a ".b" file gives an animation, and any other name is a rule
  // image.
  if (FileName.empty())
    StartFadeIn(Duration, Z);
  else if (IsAnimationFile(FileName))
    StartAnimation(Duration, Z, FileName);
  else
    StartRuleFadeIn(Duration, Z, RuleType, FileName);
}

void TKivGraphic::FadeOut(int32_t Duration, int32_t Z, int32_t RuleType, const std::string& FileName) {
  // A fade-out has no animation form, so a ".b" name starts nothing and the state stays as it was.
  if (FileName.empty())
    StartFadeOut(Duration, Z);
  else if (!IsAnimationFile(FileName))
    StartRuleFadeOut(Duration, Z, RuleType, FileName);
}

// ------------------------------------------------------------- frames

void TKivGraphic::Advance(int32_t Ms) {
  TKivGraphicState& s = state_;
  if (Ms < 0) Ms = 0;
  // A negative Ms counts as 0, and Elapsed grows only up to Duration, in 64-bit. A Duration of 0
  // or less is done at once.
  if (s.Elapsed < s.Duration)
    s.Elapsed = static_cast<int32_t>(std::min<int64_t>(int64_t{s.Elapsed} + Ms, s.Duration));
  const bool done = s.Elapsed >= s.Duration;
  switch (s.Mode) {
    case gmFadeIn:
    case gmRuleFadeIn:
      if (done) SetMode(gmLive);
      break;
    case gmFadeOut:
    case gmRuleFadeOut:
      // A finished fade-out stays frozen on the capture until Stop or another transition.
      if (done) SetMode(gmFrozen);
      break;
    case gmColorFade:
      // Only a target colour whose alpha byte is 0 returns to live; any other colour stays on the
      // screen.
      if (done && (s.Color >> 24) == 0) SetMode(gmLive);
      break;
    case gmAnimation: {
      TAnimationBMP& animation = widget_->Animation();
      const int32_t length = animation.Data() ? animation.Data()->Length : 0;
      // Speed stretches the animation to the duration: a length of 2000 over 1000 ms gives 2.0. A
      // missing length or duration plays at 1.0.
      animation.Speed = length == 0 || s.Duration < 1 ? 1.0f : float(length) / float(s.Duration);
      // The widget gets the frame's full Ms even after Elapsed has reached Duration.
      widget_->Update(0, Ms);
      if (animation.MotionFinished()) SetMode(gmLive);
      break;
    }
    default:
      break;
  }
}

void TKivGraphic::QueueTransition(int32_t A) {
  TARGB8888CellDraw& cd = *compositor_;
  const TKivGraphicState& s = state_;
  const float z = static_cast<float>(s.Z);
  const float w = static_cast<float>(capture_.Width()), h = static_cast<float>(capture_.Height());
  switch (s.Mode) {
    case gmFrozen:
      // A frozen picture is drawn opaque, no deeper than kFrozenDepth.
      cd.AddImageRect(&Capture(), 0, 0, 0, 0, 0, w, h, static_cast<float>(std::min(s.Z, kFrozenDepth)), 0,
                      255, 0, kNoMultiply, bmCopy);
      break;
    case gmFadeIn:
    case gmFadeOut:
      // A is 0 at the start, so a fade-in begins with the capture fully covering the scene and
      // ends with it gone, while a fade-out runs the other way.
      cd.AddImageRect(&Capture(), 0, 0, 0, 0, 0, w, h, z, 0, s.Mode == gmFadeIn ? 255 - A : A, 0, kNoMultiply,
                      bmAlpha);
      break;
    case gmRuleFadeIn:
    case gmRuleFadeOut:
      cd.AddImageBlit(&Capture(), s.Mode == gmRuleFadeIn ? 255 - A : A, 0, 0, 0, 0, w, h, z, 0, 0,
                      kNoMultiply, bmAlpha, s.RuleType);
      break;
    case gmColorFade:
      cd.AddFillRect(LerpColor(s.PreviousColor, s.Color, A), static_cast<uint8_t>(bmAlpha + s.Blend), 0, 0, w,
                     h, z, 0);
      break;
    case gmAnimation:
      // The animation is drawn whatever the depth: every pass bit is given.
      widget_->Draw(&cd, -1, 0, 0, 1.0f, 1.0f, 0);
      break;
    default:
      break;
  }
}

void TKivGraphic::ApplyToBuffer(int32_t A, bool Interlace) {
  const TKivGraphicState& s = state_;
  TARGB8888& frame = compositor_->FrameImage;
  const int32_t w = capture_.Width(), h = capture_.Height();
  TARGB8888* const buffer = &Buffer();
  // The global InterlaceDrawing is set for the kernels below and put back afterwards, so no other
  // drawing sees this call's setting.
  const uint8_t savedInterlace = InterlaceDrawing;
  InterlaceDrawing = Interlace ? 1 : 0;
  switch (s.Mode) {
    case gmFadeIn:
    case gmFadeOut:
      Capture().CrossFadeTo(buffer, &frame, 0, 0, 0, 0, w, h,
                            static_cast<uint8_t>(s.Mode == gmFadeIn ? 255 - A : A));
      break;
    case gmRuleFadeIn:
    case gmRuleFadeOut: {
      const int32_t progress = s.Mode == gmRuleFadeIn ? 255 - A : A;
      // At progress 0 the rule passes nothing of the picture and the kernel
      // writes nothing: the screen is the live frame.
      if (progress < 1)
        frame.DrawRectTo(buffer, 0, 0, 0, 0, w, h);
      else
        Capture().RuleFadeTo(buffer, &frame, 0, 0, 0, 0, w, h, static_cast<uint8_t>(progress),
                             static_cast<uint8_t>(s.RuleType));
      break;
    }
    case gmColorFade:
      frame.ColorBlendRectTo(buffer, 0, 0, w, h, LerpColor(s.PreviousColor, s.Color, A),
                             static_cast<uint8_t>(bmAlpha + s.Blend));
      break;
    default:
      break;
  }
  InterlaceDrawing = savedInterlace;
}

void TKivGraphic::Render(bool Interlace, int32_t MaxZ, float CameraX, float CameraY, float ZoomX,
                         float ZoomY) {
  compositor_->ZoomDepthLimit = SceneZoomDepthLimit;
  // Render is where the whole-screen and depth paths split. At the whole screen, with neither
  // frozen nor animation, the compositor renders the plain scene and ApplyToBuffer then mixes it
  // with the transition. Any other case queues the transition before rendering, so the compositor
  // draws it at its depth.
  if (state_.Afterimage) compositor_->StartAfterimage();
  const int32_t a = Progress();
  const uint8_t mode = state_.Mode;
  const bool whole = state_.Z == kWholeScreen && mode != gmFrozen && mode != gmAnimation;
  if (!whole) QueueTransition(a);
  compositor_->Render(state_.BackgroundColor, Interlace, CameraX, CameraY, ZoomX, ZoomY, MaxZ);
  // A live whole-screen state touches neither the queue nor the buffer.
  if (whole && mode != gmLive) ApplyToBuffer(a, Interlace);
}

void TKivGraphic::Present(TDDDD7& Target, int32_t X, int32_t Y, bool Interlace, bool Whole) {
  // The buffer path always sends the whole picture and flips. The compositor path sends the whole
  // frame only when asked or after a change, and changed_ is cleared in both cases.
  if (ShowsBuffer()) {
    TARGB8888& buffer = Buffer();
    DrawToBackBuffer(buffer, &Target, X, Y, 0, 0, buffer.Width(), buffer.Height(), Interlace);
    Target.Flip(true);
  } else {
    compositor_->PresentToDirectDraw(Target, X, Y, Interlace, Whole || changed_);
  }
  changed_ = false;
}

bool TKivGraphic::WriteScreenBitmap(TStream* Stream) {
  TARGB8888* image = GetScreenImage();
  if (image == &compositor_->FrameImage) return compositor_->SaveFrameToStream(Stream);
  // A buffer picture is made fully opaque before it is written, while the frame is saved by the
  // compositor.
  image->SetAlphaRect(0, 0, image->Width(), image->Height(), 255);
  return image->SaveToStream(Stream);
}

}  // namespace kiv
