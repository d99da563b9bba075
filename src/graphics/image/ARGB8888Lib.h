// The engine's one image type: 32-bit ARGB pixels 0xAARRGGBB (bytes in
// memory blue, green, red, alpha), rows top to bottom with no gap, held in
// an own pixel store or shown from an attached one. Also the process-wide
// drawing state (interlaced drawing, frame parity, change serials) and the
// small colour routines.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/image/ARGB8888Bitmap.h"

namespace kiv {

class TStream;
struct TCharExtent;

// One row of the span table: the destination columns of a span's ends and the
// source coordinates of the first and second image at those ends.
struct TSpanRecord {
  float XLeft;
  float XRight;
  float ULeft;
  float URight;
  float VLeft;
  float VRight;
  float U2Left;
  float U2Right;
  float V2Left;
  float V2Right;
};

// The empty span's ends.
constexpr float EmptySpanLeft = 16777215.0f;
constexpr float EmptySpanRight = -1.0f;

// A quad: four destination corners and, for each corner, a position in the
// first and in the second image (pixels of that image, rectangle convention:
// a whole W x H image runs from 0 to W and 0 to H). Corner 0 is the picture's
// top-left, 1 its top-right, 2 its bottom-right, 3 its bottom-left; the edges
// run 0-1-2-3-0. One-image routines read only X, Y, U1 and V1.
struct TQuad {
  float X[4];
  float Y[4];
  float U1[4];
  float V1[4];
  float U2[4];
  float V2[4];
};
static_assert(sizeof(TQuad) == 24 * 4);

// Called by the compositor with a frame position before the image is drawn.
using TFrameHook = std::function<void(int32_t FramePos)>;
// When assigned, answers HasAlpha in place of the alpha-in-use flag.
using THasAlphaHook = std::function<bool()>;

class TARGB8888 {
 public:
  // Create: an empty image with a fresh change serial.
  TARGB8888();
  ~TARGB8888();
  TARGB8888(const TARGB8888&) = delete;
  TARGB8888& operator=(const TARGB8888&) = delete;

  // Frees the own bitmap, drops the attached one, clears both hooks and takes
  // a new change serial.
  void Clear();
  // A new own bitmap of the size, every pixel 0 (transparent black).
  // PageOffset: where a large bitmap's pixels start within a memory page
  // (see TPixelWords); pictures keep 0.
  void SetSize(int32_t Width, int32_t Height, size_t PageOffset = 0);
  // Becomes a copy of Source's active bitmap (null is ignored).
  void Assign(const TARGB8888* Source);
  // Becomes a copy of Bitmap, made 32-bit and opaque when it is not 32-bit
  // already (null is ignored).
  void AssignBitmap(const TBitmap* Bitmap);
  // Shows Bitmap (not owned) instead of the own bitmap; null shows the own
  // bitmap again. The change serial stays.
  void SetAttached(TBitmap* Bitmap);
  // Exchanges the pixels (own and attached bitmaps, alpha-in-use flag and
  // span table) with Other, without copying them; the hooks stay with each
  // image, and both take a new change serial.
  void SwapPixels(TARGB8888& Other);

  int32_t Width() const { return active_ ? active_->Width() : 0; }
  int32_t Height() const { return active_ ? active_->Height() : 0; }
  // No pixels to draw from or into. An attached bitmap that is not 32-bit
  // counts as empty for drawing, since its rows do not hold pixel words.
  bool Empty() const {
    return !active_ || active_->Width() <= 0 || active_->Height() <= 0 ||
           active_->PixelFormat() != TPixelFormat::pf32bit;
  }
  bool HasAlpha() const;
  void UpdateAlphaInUse();
  bool AlphaInUse() const { return alphaInUse_ != 0; }
  void SetAlphaInUse(bool Value) { alphaInUse_ = Value ? 1 : 0; }
  // Takes a new change serial.
  void Changed();
  int32_t ChangeSerial() const { return changeSerial_; }
  // Sets the change serial (kept to 24 bits); for an image whose contents
  // follow an outside source that names its own pictures, as movies do.
  void SetChangeSerial(int32_t Serial) { changeSerial_ = Serial & 0xFFFFFF; }

  // The pixels of row Y of the active bitmap (0 is the top row).
  uint32_t* ScanLine(int32_t Y) { return active_->Pixels(Y); }
  const uint32_t* ScanLine(int32_t Y) const { return active_->Pixels(Y); }
  TBitmap* ActiveBitmap() const { return active_; }
  TBitmap* OwnBitmap() const { return own_.get(); }
  TBitmap* AttachedBitmap() const { return attached_; }

  // Resizes the span table to Height rows when needed and empties the spans
  // of rows Top..Bottom (inclusive, within the image).
  void InitSpans(int32_t Top, int32_t Bottom);
  int32_t SpanHeight() const { return spanHeight_; }
  std::vector<TSpanRecord>& Spans() { return spans_; }

  // Rounds half away from zero (2.5 gives 3, -2.5 gives -3). Values beyond
  // the 32-bit range are held at its ends; NaN gives the lowest value.
  static int32_t RoundPos(float X);

  // Rectangles, fills and alpha operations. Routines named ...To draw this
  // image into Dest (null draws nothing); the others draw into this image.
  // Float positions are rounded with RoundPos; a NaN or infinite one draws
  // nothing. ClipTop, ClipBottom is the band of destination rows written.
  void BlendRectTo(TARGB8888* Dest, uint32_t AddColor, float X, float Y, float SrcLeft, float SrcTop,
                   float SrcRight, float SrcBottom, uint32_t MulColor, uint8_t Opacity, uint8_t Mode,
                   int32_t ClipTop, int32_t ClipBottom) const;
  // A plain copy of the source rectangle to X, Y, over every row of Dest.
  void DrawRectTo(TARGB8888* Dest, int32_t X, int32_t Y, int32_t SrcLeft, int32_t SrcTop, int32_t SrcRight,
                  int32_t SrcBottom) const;
  void FillRectEx(uint32_t Color, uint8_t Mode, float Left, float Top, float Right, float Bottom,
                  int32_t ClipTop, int32_t ClipBottom);
  // Writes Color into the rectangle, over every row of the image.
  void FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, uint32_t Color);
  void FillRectColor(uint32_t AddColor, uint32_t Color, float Left, float Top, float Right, float Bottom,
                     uint8_t Opacity, uint8_t Mode, int32_t ClipTop, int32_t ClipBottom);
  // Fills the quad's corners X, Y with a colour built like FillRectColor's.
  void FillQuad(const TQuad& Quad, uint32_t AddColor, uint32_t Color, uint8_t Opacity, uint8_t Mode,
                int32_t ClipTop, int32_t ClipBottom);
  // Dest's rectangle becomes Color blended in the mode over this image's pixels.
  void ColorBlendRectTo(TARGB8888* Dest, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                        uint32_t Color, uint8_t Mode) const;
  void SetAlphaRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Alpha);
  void SetAlphaFromImage(const TARGB8888* Mask);
  // Moves the whole contents by DX, DY; uncovered pixels become FillColor.
  void Scroll(int32_t DX, int32_t DY, uint32_t FillColor);
  // The pixel at (RoundPos(X), RoundPos(Y)), 0 outside the image.
  uint32_t GetPixel(float X, float Y) const;

  // Whole-rectangle transitions (ARGB8888Transition.cpp): pairs of pixels
  // only, no colour stage, no transparent-pixel skip.
  void CrossFadeTo(TARGB8888* Dest, const TARGB8888* Target, int32_t X, int32_t Y, int32_t SrcLeft,
                   int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom, uint8_t Factor) const;
  void RuleFadeTo(TARGB8888* Dest, const TARGB8888* Target, int32_t X, int32_t Y, int32_t SrcLeft,
                  int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom, uint8_t Progress,
                  uint8_t Softness) const;
  void RuleBlitTo(TARGB8888* Dest, int32_t X, int32_t Y, int32_t SrcLeft, int32_t SrcTop, int32_t SrcRight,
                  int32_t SrcBottom, uint32_t AddColor, uint32_t MulColor, uint8_t Opacity, uint8_t Softness,
                  uint8_t Mode, int32_t ClipTop, int32_t ClipBottom) const;
  void AverageRectTo(TARGB8888* Dest, int32_t X, int32_t Y, int32_t SrcLeft, int32_t SrcTop, int32_t SrcRight,
                     int32_t SrcBottom) const;

  // Transformed quads (ARGB8888Quad.cpp), sampled with the nearest source
  // pixel. Corners that are NaN, infinite or beyond QuadCoordinateLimit draw
  // nothing.
  void DrawQuadTo(TARGB8888* Dest, const TQuad& Quad, uint32_t AddColor, uint32_t MulColor, uint8_t Opacity,
                  uint8_t Mode, int32_t ClipTop, int32_t ClipBottom) const;
  void StretchRectTo(TARGB8888* Dest, uint32_t AddColor, float DestLeft, float DestTop, float DestRight,
                     float DestBottom, float SrcLeft, float SrcTop, float SrcRight, float SrcBottom,
                     uint32_t MulColor, uint8_t Opacity, uint8_t Mode, int32_t ClipTop,
                     int32_t ClipBottom) const;
  void DrawCrossFadeQuadTo(TARGB8888* Dest, const TARGB8888* Image2, const TQuad& Quad, uint32_t AddColor,
                           uint32_t MulColor, uint8_t Opacity, uint8_t Factor, uint8_t Mode, int32_t ClipTop,
                           int32_t ClipBottom) const;
  void DrawRuleQuadTo(TARGB8888* Dest, const TARGB8888* Image2, const TQuad& Quad, uint32_t AddColor,
                      uint32_t MulColor, uint8_t Opacity, uint8_t Progress, uint8_t Softness, uint8_t Mode,
                      int32_t ClipTop, int32_t ClipBottom) const;
  void DrawMaskQuadTo(TARGB8888* Dest, const TARGB8888* Image2, const TQuad& Quad, uint32_t AddColor,
                      uint32_t MulColor, uint8_t Opacity, uint8_t Factor, uint8_t Mode, int32_t ClipTop,
                      int32_t ClipBottom) const;

  // Image files (ARGB8888Files*.cpp). LoadFromStream empties the image and
  // decodes Stream by the extension of FileName (".bmp", ".jpg", ".png",
  // ".argb"; any other leaves the image empty); false only for a null
  // stream. A damaged BMP or PNG raises EInvalidGraphic, the image empty.
  bool LoadFromStream(TStream* Stream, const std::string& FileName);
  bool LoadBmpFromStream(TStream* Stream);
  bool LoadJpgFromStream(TStream* Stream);
  bool LoadPngFromStream(TStream* Stream);
  bool LoadArgbFromStream(TStream* Stream);
  // Writes the image as a 32-bit BMP file; false for a null stream, an empty
  // image or a failed write.
  bool SaveToStream(TStream* Stream) const;
  // Writes the image as a baseline JPEG (alpha dropped); nothing for an
  // empty image. Raises EInvalidGraphic when the encoder fails.
  void SaveToJpeg(TStream* Stream, int32_t Quality) const;
  // Writes the image as a PNG with its alpha (lossless); nothing for an
  // empty image. Raises EInvalidGraphic when the encoder fails.
  void SaveToPng(TStream* Stream) const;

  // Text (ARGB8888Text.cpp) through the font slots: Text laid out on one
  // line from X, Y, horizontally or (Vertical) downwards; a character that
  // the slot cannot draw (extent 0 x 0) is measured and drawn with slot 0.
  // No line breaks, no control characters; the change serial stays.
  void DrawText(int32_t X, int32_t Y, std::string_view Text, int32_t CharWidth, int32_t CharHeight,
                uint32_t Color, int32_t FontSlot, bool Vertical);
  // The advance of one character (one or two bytes) in the slot, or in
  // slot 0 when the slot answers 0 x 0.
  static void CharExtent(std::string_view Char, int32_t CharWidth, int32_t CharHeight, int32_t FontSlot,
                         bool Vertical, TCharExtent& Extent);

  // Filters (ARGB8888Filters*.cpp): whole-image changes in place.
  void ZoomRectTo(TARGB8888* Dest, int32_t DestLeft, int32_t DestTop, int32_t DestRight, int32_t DestBottom,
                  int32_t SrcLeft, int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom) const;
  void ZoomFilter(int32_t CX, int32_t CY, float ZoomX, float ZoomY);
  void Zoom2Filter(int32_t X, int32_t Y, float ZoomX, float ZoomY);
  void StretchFilter(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  void MirrorFilter(bool Horizontal, bool Vertical);
  void BlurFilter(int32_t SizeX, int32_t SizeY);
  void BrightFilter(float Brightness, float Contrast);
  void GammaFilter(float Gamma);
  void RangeFilter(int32_t Low, int32_t High);
  void ToneLineFilter(int32_t InLow, int32_t OutLow, int32_t InHigh, int32_t OutHigh);
  void ChromaFilter(float Amount);
  void ColorFilter(uint32_t Color, uint8_t Mode);
  void ApplyToneTable(const uint8_t* Table);
  void ApplyChannelTables(const uint8_t* RedTable, const uint8_t* GreenTable, const uint8_t* BlueTable);
  void ShrinkTo(TARGB8888* Dest, int32_t DestLeft, int32_t DestTop, int32_t DestRight, int32_t DestBottom,
                int32_t SrcLeft, int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom) const;

  TFrameHook FrameHook;
  THasAlphaHook HasAlphaHook;

 private:
  std::unique_ptr<TBitmap> own_;
  TBitmap* attached_ = nullptr;
  TBitmap* active_ = nullptr;
  uint8_t alphaInUse_ = 1;
  int32_t spanHeight_ = 0;
  int32_t changeSerial_ = 0;
  std::vector<TSpanRecord> spans_;
};

// Quad corners farther than this from the origin (or not finite) draw
// nothing: their rows and columns would not fit the fill loops' integers.
constexpr float QuadCoordinateLimit = 16777216.0f;

// Process-wide state of the image engine. Only the window's thread draws.
// Source of change serials, 24 bits.
extern int32_t ChangeCounter;
// When set, row loops write only destination rows y with (y AND 1) = FrameParity.
extern uint8_t InterlaceDrawing;
// 0 or 1.
extern int32_t FrameParity;

// Hands out ChangeCounter and advances it, wrapping from 16777215 to 0.
int32_t NextChangeSerial();
void ToggleFrameParity();
// Whether the processor can run the pixel loops (it reports MMX).
bool HasMMX();
// Whether a row loop writes destination row Y under the interlace setting.
inline bool RowIsDrawn(int32_t Y) {
  return !InterlaceDrawing || (Y & 1) == FrameParity;
}

// Colour routines on 0xAARRGGBB words.
uint32_t SwapRedBlue(uint32_t Color);
uint32_t MakeARGB(uint32_t A, uint32_t R, uint32_t G, uint32_t B);
uint32_t AddColorSaturated(uint32_t C1, uint32_t C2);
// Per channel (c1 x (255 - T) + c2 x T) / 255; T is held to 0..255.
uint32_t LerpColor(uint32_t C1, uint32_t C2, int32_t T);
// Makes Bitmap 32-bit and ORs OrMask into every pixel; nothing when it is
// 32-bit already and OrMask is 0 (null is ignored).
void ConvertTo32Bit(TBitmap* Bitmap, uint32_t OrMask);

}  // namespace kiv
