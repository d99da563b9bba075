// The screen transition layer of a script thread. It owns the thread's
// compositor and stands between the scene and the display: it can freeze
// the screen into a captured picture, fade between that picture and the
// live scene (plainly or through a rule picture), lay a colour over the
// screen in a blend mode, or play a ".b" animation over it, either over the
// whole screen (depth 65535) or at one depth so that what lies above stays
// live. Its state is saved with a game, with the captured picture and the
// frame as JPEG pictures.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivGraphicLib_Record.h"

namespace kiv {

class TARGB8888CellDraw;
class TDDDD7;
class TImageLib;
class TSound;
class TStream;

class TKivGraphic {
 public:
  static constexpr int32_t kWholeScreen = TKivGraphicState::kWholeScreen;
  // A frozen whole screen is queued at this depth, so that deeper objects
  // (the interface above the scene) stay live over it.
  static constexpr int32_t kFrozenDepth = 60000;
  // The depth of a ".b" transition's animation.
  static constexpr int32_t kAnimationDepth = 65500;
  // The largest saved picture read back, in bytes of JPEG.
  static constexpr int32_t kMaxPictureBytes = 64 << 20;

  // Sound: the sound front of the ".b" animations (not owned; may be null).
  // The compositor and both pictures take the settings' screen size.
  explicit TKivGraphic(TSound* Sound = nullptr);
  virtual ~TKivGraphic();
  TKivGraphic(const TKivGraphic&) = delete;
  TKivGraphic& operator=(const TKivGraphic&) = delete;

  // The thread's compositor.
  virtual TARGB8888CellDraw* Compositor();
  // A compositor and pictures of the new size; nothing when unchanged.
  void SetSize(int32_t Width, int32_t Height);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Everything back to a new layer's state but the size; background black.
  virtual void Reset();

  // Ends any transition. A frozen screen leaves the captured picture in the
  // frame, a whole-screen fade out or colour fade the picture it showed.
  void Stop();
  void Clear() { Stop(); }
  // Freezes the screen: the scene below Z (all of it at 65535) becomes the
  // captured picture; the layers above Z stay live.
  void Capture(int32_t Z);
  void StartFadeIn(int32_t Duration, int32_t Z);
  void StartFadeOut(int32_t Duration, int32_t Z);
  // RuleType 0..7 is the softness of the rule's edge; any other value is 3.
  void StartRuleFadeIn(int32_t Duration, int32_t Z, int32_t RuleType, const std::string& FileName);
  void StartRuleFadeOut(int32_t Duration, int32_t Z, int32_t RuleType, const std::string& FileName);
  // The rule picture's blue byte becomes the captured picture's alpha; a
  // picture of another size is scaled to the screen. A file that cannot be
  // found or decoded leaves the alpha as it was.
  void LoadRuleImage(const std::string& FileName);
  // From the current colour to Color (0xAARRGGBB) laid over in blend mode
  // 2 + Blend (Blend 0..6).
  void StartColorFade(int32_t Duration, int32_t Z, int32_t Blend, uint32_t Color);
  // A ".b" file played over the screen, the captured picture as its image
  // 0; any other file changes nothing.
  void StartAnimation(int32_t Duration, int32_t Z, const std::string& FileName);
  // No file: a plain fade; a ".b" file: an animation; any other: a rule.
  void FadeIn(int32_t Duration, int32_t Z, int32_t RuleType, const std::string& FileName);
  // No file: a plain fade; a ".b" file: nothing; any other: a rule.
  void FadeOut(int32_t Duration, int32_t Z, int32_t RuleType, const std::string& FileName);

  // The colour behind the scene, 0xFFRRGGBB.
  uint32_t BackgroundColor() const { return state_.BackgroundColor; }
  void SetBackgroundColor(uint32_t Rgb) { state_.BackgroundColor = Rgb | 0xFF000000u; }
  // While on, every render starts the compositor's afterimage.
  void SetRenderFlag(bool On) { state_.Afterimage = On ? 1 : 0; }
  // Taken by the next animation.
  void SetEffectChannel(int32_t Index) { state_.EffectChannel = static_cast<uint8_t>(Index); }
  void SetStreamChannel(int32_t Index) { state_.StreamChannel = static_cast<uint8_t>(Index); }
  void Nop() {}

  // Moves a transition on by Ms milliseconds and ends it when its time is
  // up (an animation: when its motion has finished).
  virtual void Advance(int32_t Ms);
  // Renders the queued scene up to depth MaxZ into the compositor's frame
  // over the background colour, with the transition; the camera zoom
  // applies below depth 1000.
  virtual void Render(bool Interlace, int32_t MaxZ, float CameraX, float CameraY, float ZoomX, float ZoomY);
  // Presents the screen at (X, Y) of the display: the transition picture
  // whole, or the strips the last render drew (the whole frame when asked
  // or after a change of mode).
  virtual void Present(TDDDD7& Target, int32_t X, int32_t Y, bool Interlace, bool Whole);
  // What the screen shows: the transition picture while a whole-screen
  // fade or colour fade runs, else the compositor's frame.
  TARGB8888* GetScreenImage();
  // The screen picture made opaque and written as a BMP file.
  bool WriteScreenBitmap(TStream* Stream);

  // The state, the image widget's state and the pictures. A damaged save
  // loads as the live scene with one logged error (a damaged picture alone
  // stays black); false then, and the stream's position is past the layer's
  // part only when the answer is true.
  bool SaveToStream(TStream* Stream);
  bool LoadFromStream(TStream* Stream);
  // Becomes what Loaded read from a stream (its state, widget and pictures,
  // taken without copying or decoding them again), as if it had read the
  // same bytes itself. Loaded is left reset, holding this layer's former
  // pictures. The layer keeps its compositor, its sound front and its hooks.
  // False, with nothing changed, when the two are of different sizes.
  bool TakeOver(TKivGraphic& Loaded);

  // Draws the owning thread's scene into the compositor up to a depth,
  // without presenting, ending with this layer's Render (installed by the
  // thread): (interlaced, wait icons, depth limit).
  std::function<void(bool, bool, int32_t)> OnDraw;

  const TKivGraphicState& State() const { return state_; }
  TARGB8888& CaptureImage() { return Capture(); }
  TARGB8888& BufferImage() { return Buffer(); }
  TImageLib& Widget() { return *widget_; }
  // The progress 0..255 of the running transition.
  int32_t Progress() const;

 private:
  void SetMode(uint8_t Mode);
  // Whether the screen shows the buffer picture (a whole-screen fade or
  // colour fade) rather than the compositor's frame.
  bool ShowsBuffer() const;
  // Both pictures read as opaque black from now on. The fill is made on
  // their next use, so that the stops and resets of a layer whose pictures
  // are never shown do not write megabytes of black each time.
  void OweBlack();
  // The pictures, black filled first when it is owed.
  TARGB8888& Capture();
  TARGB8888& Buffer();
  // Queues the transition of a mode drawn at a depth (or frozen, or
  // animated) on the compositor before it renders.
  void QueueTransition(int32_t Progress);
  // Draws a whole-screen transition of the rendered frame into the buffer.
  void ApplyToBuffer(int32_t Progress, bool Interlace);
  void StartFade(uint8_t Mode, int32_t Duration, int32_t Z);
  void StartRuleFade(uint8_t Mode, int32_t Duration, int32_t Z, int32_t RuleType,
                     const std::string& FileName);
  void DrawScene(int32_t DepthLimit);
  // The frame's picture copied into Image.
  void CopyFrameTo(TARGB8888& Image);
  void CopyToFrame(const TARGB8888& Image);
  void GiveCaptureToAnimation();
  // Reads a saved picture into Image at 0, 0; false when it is damaged.
  bool ReadPicture(TStream& Stream, TARGB8888& Image);

  TSound* sound_;
  std::unique_ptr<TImageLib> widget_;
  // The next present sends the whole frame.
  bool changed_ = true;
  TARGB8888 capture_;
  TARGB8888 buffer_;
  bool captureOwed_ = false;
  bool bufferOwed_ = false;
  std::unique_ptr<TARGB8888CellDraw> compositor_;
  TKivGraphicState state_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace kiv
