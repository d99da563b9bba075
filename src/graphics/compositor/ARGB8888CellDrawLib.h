// The frame compositor: the draw commands queued during a frame are sorted
// by depth and drawn into one ARGB frame image in horizontal strips of 60
// rows, and only the strips whose commands differ from the previous frame
// are drawn again and presented. An unchanged frame costs one comparison
// per strip and no pixel work.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/image/ARGB8888Lib.h"

namespace kiv {

class TBitmap;
class TDDDD7;
class TStream;

// What a command draws.
enum TCellDrawKind : uint32_t {
  cdkQuad = 0,       // an image on a quad, or a solid colour without image
  cdkRuleBlit = 1,   // Image1 at its own size, its alpha the rule
  cdkCrossFade = 2,  // Image1 (factor 0) into Image2 (factor 255)
  cdkRule = 3,       // Image1 the picture, Image2 the rule (blue byte)
  cdkMask = 4,       // Image1 the picture, Image2 the mask (blue byte)
};

// Rounds half up: -0.5 gives 0, -0.6 gives -1, 0.5 gives 1. Values beyond
// the 32-bit range are held at its ends; a value that is not finite gives 0
// (the queuing operations drop such commands before rounding).
int32_t RoundCoord(float V);

// One queued draw. Two commands are the same picture when every field from
// Kind through Param2 is the same word for word (images compared as
// references); the frame positions are not compared.
struct TCellDrawCommand {
  uint32_t Kind;
  uint32_t Mode;
  const TARGB8888* Image1;
  const TARGB8888* Image2;
  // Destination corners (top-left, top-right, bottom-right, bottom-left)
  // and each corner's position in Image1 and Image2: a TQuad.
  float X[4], Y[4];
  float U1[4], V1[4];
  float U2[4], V2[4];
  // RoundCoord(Z) x 256 + the queue index; 0 in the copies of strip lists.
  int32_t SortKey;
  uint32_t AddColor;
  // The multiply colour of an image (0xFFFFFF none); a solid's fill colour.
  uint32_t MulColor;
  int32_t Opacity;
  // The change serials of Image1 (low half) and Image2 (high half) when
  // queued: a picture whose pixels changed is drawn again.
  uint64_t ChangeWord;
  // Kind 1 the softness, 2 the mixing factor, 3 the progress, 4 the mask
  // factor.
  int32_t Param1;
  // Kind 3 the softness.
  int32_t Param2;
  // Handed to the images' frame hooks before they are drawn.
  int32_t FramePos1;
  int32_t FramePos2;

  TQuad Geometry() const;
  void SetGeometry(const TQuad& Quad);
  bool SamePicture(const TCellDrawCommand& Other) const;
};
static_assert(offsetof(TCellDrawCommand, X) + sizeof(TQuad) == offsetof(TCellDrawCommand, SortKey));
static_assert(offsetof(TCellDrawCommand, Param2) + 4 == offsetof(TCellDrawCommand, FramePos1),
              "the compared fields are contiguous");
static_assert(offsetof(TCellDrawCommand, ChangeWord) == offsetof(TCellDrawCommand, Opacity) + 4,
              "no padding inside the compared fields");

// The commands of one strip, in drawing order.
struct TCellDrawStrip {
  static constexpr int32_t MaxCommands = 64;
  int32_t Count;
  // 1 when the strip was marked dirty before this frame's Render or when
  // Render drew it.
  int32_t Changed;
  TCellDrawCommand Commands[MaxCommands];

  // Same count and the same picture command for command.
  bool SameAs(const TCellDrawStrip& Other) const;
};

class TARGB8888CellDraw {
 public:
  static constexpr int32_t StripRows = 60;
  static constexpr int32_t MaxCommands = 256;
  // Strips drawn again after a change: the change frame and the next two,
  // so that both row parities of interlaced drawing are filled.
  static constexpr int32_t RedrawFrames = 4;
  static constexpr int32_t AfterimageFrames = 16;
  // The frame image and the strip buffer start half a page into a memory
  // page, the pictures drawn into them at the start of one, so that no row
  // copy reads just where it has written a moment before (see TPixelWords).
  static constexpr size_t FramePageOffset = 2048;

  // Create: a 128 x 128 frame, ZoomDepthLimit 70000.
  TARGB8888CellDraw();
  virtual ~TARGB8888CellDraw();
  TARGB8888CellDraw(const TARGB8888CellDraw&) = delete;
  TARGB8888CellDraw& operator=(const TARGB8888CellDraw&) = delete;

  // Composed here only while a strip's afterimage runs: Width x 60.
  TARGB8888 StripBuffer;
  // The composed frame, kept from frame to frame.
  TARGB8888 FrameImage;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t StripCount = 0;
  std::vector<TCellDrawStrip> PreviousStrips;
  std::vector<TCellDrawStrip> CurrentStrips;
  // 1: the strip is drawn at the next Render.
  std::vector<uint8_t> DirtyFlags;
  std::vector<int32_t> AfterimageCount;
  std::vector<int32_t> RedrawCount;
  // Set by StartAfterimage, taken by the next Render.
  bool AfterimageRequest = false;
  int32_t CommandCount = 0;
  // The queue in queue order; one slot past MaxCommands keeps room for the
  // background that Render queues.
  std::vector<TCellDrawCommand> Commands;
  std::vector<int32_t> SortIndex;
  // Commands nearer than this depth are not zoomed.
  int32_t ZoomDepthLimit = 70000;

  // Queuing. Each appends one command, and is ignored when MaxCommands are
  // queued or when a coordinate or the depth is not finite. Z: larger is
  // nearer the viewer.
  void AddCommand(uint32_t Kind, uint8_t Mode, const TQuad& Geometry, float Z, int32_t Opacity,
                  uint32_t AddColor, uint32_t MulColor, const TARGB8888* Image1, const TARGB8888* Image2,
                  int32_t FramePos1, int32_t FramePos2, int32_t Param1, int32_t Param2);
  // Kind 0; X, Y, U1 and V1 rounded, U2 and V2 kept.
  void AddQuad(const TQuad& Quad, const TARGB8888* Image, float Z, int32_t FramePos, int32_t Opacity,
               uint32_t AddColor, uint32_t MulColor, uint8_t Mode);
  // Kind 0: the source rectangle at X, Y at its own size.
  void AddImageRect(const TARGB8888* Image, int32_t FramePos, float X, float Y, float SrcLeft, float SrcTop,
                    float SrcRight, float SrcBottom, float Z, float Unused, int32_t Opacity,
                    uint32_t AddColor, uint32_t MulColor, uint8_t Mode);
  // Kind 1: the rule blit of the source rectangle at X, Y; Param1 the
  // softness.
  void AddImageBlit(const TARGB8888* Image, int32_t Opacity, float X, float Y, float SrcLeft, float SrcTop,
                    float SrcRight, float SrcBottom, float Z, float Unused, uint32_t AddColor,
                    uint32_t MulColor, uint8_t Mode, int32_t Param1);
  // Kind 0 without image: Color fills the rectangle.
  void AddSolidRect(int32_t Opacity, uint32_t AddColor, float Left, float Top, float Right, float Bottom,
                    float Z, float Unused, uint32_t Color, uint8_t Mode);
  // A solid rectangle of the ARGB colour (its alpha the opacity).
  void AddFillRect(uint32_t Color, uint8_t Mode, float Left, float Top, float Right, float Bottom, float Z,
                   float Unused);
  void AddCrossFadeQuad(const TQuad& Quad, const TARGB8888* Image1, float Z, const TARGB8888* Image2,
                        int32_t FramePos, int32_t Opacity, int32_t Factor, uint32_t AddColor,
                        uint32_t MulColor, uint8_t Mode);
  void AddRuleQuad(const TQuad& Quad, const TARGB8888* Image1, float Z, const TARGB8888* Image2,
                   int32_t FramePos, int32_t Opacity, int32_t Progress, int32_t Param2, uint32_t AddColor,
                   uint32_t MulColor, uint8_t Mode);
  void AddMaskQuad(const TQuad& Quad, const TARGB8888* Image1, float Z, const TARGB8888* Image2,
                   int32_t FramePos, int32_t Opacity, int32_t Factor, uint32_t AddColor, uint32_t MulColor,
                   uint8_t Mode);

  // A new frame of the size (every pixel 0) and new strip tables.
  void SetSize(int32_t NewWidth, int32_t NewHeight);
  // A strip buffer of Width x 60 and the per-strip tables resized to the
  // strips of NewHeight (entries kept, new ones zero).
  void AllocStrips(int32_t NewWidth, int32_t NewHeight);

  // Composes the frame from the queue and empties the queue. Commands whose
  // rounded depth is MaxZ or more are not drawn.
  void Render(uint32_t BackColor, bool Interlace, float CameraX, float CameraY, float ZoomX, float ZoomY,
              int32_t MaxZ);
  // Copies the strips drawn by the last Render (or the whole frame) to
  // (X, Y) of the display's back surface and shows the rows copied.
  virtual void PresentToDirectDraw(TDDDD7& Draw, int32_t X, int32_t Y, bool Interlace, bool Full);
  // Copies the strips drawn by the last Render (or the whole frame) to
  // (X, Y) of a bitmap: one whole-frame copy when two thirds of the strips
  // or more were drawn. Returns the number of copies made.
  int32_t PresentToDC(TBitmap& DC, int32_t X, int32_t Y, bool Full);

  // Marks for redrawing every strip that rows Top..Bottom touch.
  void InvalidateRect(float Left, float Top, float Right, float Bottom);
  virtual void InvalidateAll();
  // Empties the queue and drops an afterimage request.
  void ResetQueue();
  // Every strip that receives a command in the next frame is redrawn.
  void Restart();
  // Everything redrawn at the next frame; the afterimage stopped.
  void Reset();
  void StartAfterimage() { AfterimageRequest = true; }
  void ClearAfterimage();
  // Makes the frame opaque and writes it as a BMP.
  bool SaveFrameToStream(TStream* Stream);

 private:
  // Sets every field of C but the geometry, C being the next slot of the
  // queue, and counts it.
  void FillCommand(TCellDrawCommand& C, uint32_t Kind, uint8_t Mode, float Z, int32_t Opacity,
                   uint32_t AddColor, uint32_t MulColor, const TARGB8888* Image1, const TARGB8888* Image2,
                   int32_t FramePos1, int32_t FramePos2, int32_t Param1, int32_t Param2);
  void AssignToStrips(const TCellDrawCommand& Command, int32_t Class);
  // Copies the strips drawn by the last Render (Whole: the whole frame)
  // straight into the picture the display shows and shows them; false when
  // the display keeps no picture to write into.
  bool PresentStraight(TDDDD7& Draw, int32_t X, int32_t Y, bool Whole);
  void DrawStrip(int32_t Strip, bool Afterimage);
};

}  // namespace kiv
