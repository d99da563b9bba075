// The frame compositor driven with arbitrary commands: kinds (the five and
// others), modes, opacities, parameters, depths, coordinates from raw float
// bits (NaN, infinities, huge values), images of odd sizes, with and without
// alpha, frames of odd sizes, zoom, camera, depth limits, interlace and
// afterimages, and presents to a display. No frame may crash, change a
// source image, or draw again once its queue has stayed the same for three
// frames.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzReader.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/display/dddd7.h"
#include "platform/display.h"

namespace {

using kiv::fuzz::Check;

// Adds a Float that mostly yields coordinates near the frame and sometimes any bit pattern, on top
// of the shared reader's Byte, Word, Small and AnyFloat.
class TReader : public kiv::fuzz::TFuzzReader {
 public:
  using TFuzzReader::TFuzzReader;
  // Mostly coordinates near the frame, sometimes any float bit pattern.
  float Float() {
    const uint8_t kind = Byte();
    // Kinds below 220 give a byte shifted down by 40 plus a quarter step, so -40.0 to 215.75. For
    // example kind 5 and byte 100 give 100 - 40 + 0.25 = 60.25. The other 36 kinds take AnyFloat.
    if (kind < 220) return float(Byte()) - 40.0f + float(kind % 4) * 0.25f;
    return AnyFloat();
  }
};

void MakeImage(kiv::TARGB8888& Image, TReader& In) {
  // A zero width or height leaves the image empty and reads no seed word, so every later read
  // moves back by four bytes.
  const int32_t w = In.Byte() % 40, h = In.Byte() % 40;
  if (w == 0 || h == 0) return;  // left empty
  Image.SetSize(w, h);
  uint32_t seed = In.Word();
  // Bit 0 of the seed decides whether every pixel gets alpha 0xFF, so both opaque and translucent
  // sources reach the compositor.
  const bool opaque = seed & 1;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // A linear congruential step gives each pixel its own value from a single input word.
      seed = seed * 1664525u + 1013904223u;
      Image.ScanLine(y)[x] = opaque ? seed | 0xFF000000u : seed;
    }
  // Runs once the last pixel is written, so it sees the final contents.
  Image.UpdateAlphaInUse();
}

// Flattens the rows, each cut to Width pixels, into one vector so that two snapshots compare with
// ==. An empty image gives an empty vector.
std::vector<uint32_t> Pixels(const kiv::TARGB8888& Image) {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < Image.Height(); ++y)
    pixels.insert(pixels.end(), Image.ScanLine(y), Image.ScanLine(y) + Image.Width());
  return pixels;
}

// Display stub that lets TDDDD7 initialise and present without a window. SetMode records the size
// that the buffer getters report, and Present discards the pixels and succeeds.
class TNullDisplay : public kiv::platform::TDisplay {
 public:
  // The comma expression stores both sizes and then yields true.
  bool SetMode(bool, int w, int h) override { return width_ = w, height_ = h, true; }
  bool IsFullScreen() const override { return false; }
  int BufferWidth() const override { return width_; }
  int BufferHeight() const override { return height_; }
  void GetDesktopSize(int& w, int& h) const override { w = 640, h = 480; }
  std::vector<kiv::platform::TDisplayMode> DisplayModes() const override { return {{640, 480, 32, 60}}; }
  bool Present(const uint32_t*, int, int, int) override { return true; }

 private:
  int width_ = 0, height_ = 0;
};

// One queued command, read once and queued again on repeated frames.
struct TQueued {
  // Selects the Add call in Queue: 0 to 7 each name one call, and 8 goes to AddCommand.
  uint8_t Op;
  kiv::TQuad Quad;
  // Queue reads at most f[0] to f[6]; f[7] is read from input but not passed on.
  float F[8];
  int32_t N[4];
  uint32_t Add, Mul;
  uint8_t Mode;
  int32_t Opacity;
  // Indices 0 to 3 into the three images; 3 stands for no image and becomes nullptr.
  int Image1, Image2;
};

// Turns one record into one Add call, so queueing the same records gives the compositor an
// identical queue on every repeat.
void Queue(kiv::TARGB8888CellDraw& Cd, const TQueued& C, const kiv::TARGB8888* Images) {
  const kiv::TARGB8888* i1 = C.Image1 < 3 ? &Images[C.Image1] : nullptr;
  const kiv::TARGB8888* i2 = C.Image2 < 3 ? &Images[C.Image2] : nullptr;
  const float* f = C.F;
  switch (C.Op) {
    case 0:
      Cd.AddQuad(C.Quad, i1, f[0], C.N[0], C.Opacity, C.Add, C.Mul, C.Mode);
      break;
    case 1:
      Cd.AddImageRect(i1, C.N[0], f[0], f[1], f[2], f[3], f[4], f[5], f[6], 0, C.Opacity, C.Add, C.Mul,
                      C.Mode);
      break;
    case 2:
      Cd.AddImageBlit(i1, C.Opacity, f[0], f[1], f[2], f[3], f[4], f[5], f[6], 0, C.Add, C.Mul, C.Mode,
                      C.N[1]);
      break;
    case 3:
      Cd.AddSolidRect(C.Opacity, C.Add, f[0], f[1], f[2], f[3], f[4], 0, C.Mul, C.Mode);
      break;
    case 4:
      Cd.AddFillRect(C.Mul, C.Mode, f[0], f[1], f[2], f[3], f[4], 0);
      break;
    case 5:
      Cd.AddCrossFadeQuad(C.Quad, i1, f[0], i2, C.N[0], C.Opacity, C.N[1], C.Add, C.Mul, C.Mode);
      break;
    case 6:
      Cd.AddRuleQuad(C.Quad, i1, f[0], i2, C.N[0], C.Opacity, C.N[1], C.N[2], C.Add, C.Mul, C.Mode);
      break;
    case 7:
      Cd.AddMaskQuad(C.Quad, i1, f[0], i2, C.N[0], C.Opacity, C.N[1], C.Add, C.Mul, C.Mode);
      break;
    // Op 8 derives the command kind from Add % 7 (0 to 6), while Add itself is also passed
    // unchanged as the colour term.
    default:
      Cd.AddCommand(C.Add % 7, C.Mode, C.Quad, f[0], C.Opacity, C.Add, C.Mul, i1, i2, C.N[0], C.N[1], C.N[2],
                    C.N[3]);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  TReader in(data, size);
  // The sources are built and snapshotted before any drawing; the check after each frame compares
  // against these snapshots.
  TARGB8888 images[3];
  for (TARGB8888& image : images) MakeImage(image, in);
  std::vector<uint32_t> before[3];
  for (int i = 0; i < 3; ++i) before[i] = Pixels(images[i]);

  TARGB8888CellDraw cd;
  // The one added keeps both cell sizes at least 1: 1 to 70 wide and 1 to 200 high.
  const int32_t cellWidth = 1 + in.Byte() % 70;
  const int32_t cellHeight = 1 + in.Byte() % 200;
  cd.SetSize(cellWidth, cellHeight);
  TNullDisplay display;
  TDDDD7 draw(&display);
  draw.GameWidth = 1 + in.Byte() % 90, draw.GameHeight = 1 + in.Byte() % 220;
  draw.BitDepth = 32;
  // Initialisation must succeed against the null display whatever game size was read.
  Check(draw.TryInitialize());

  // Up to six frames while input lasts, each with a freshly read queue.
  for (int frame = 0; frame < 6 && in.More(); ++frame) {
    // 0 to 39 commands; an empty queue is repeated and checked just the same.
    std::vector<TQueued> queue(in.Byte() % 40);
    for (TQueued& c : queue) {
      c.Op = in.Byte() % 9;
      for (float* corner : {c.Quad.X, c.Quad.Y, c.Quad.U1, c.Quad.V1, c.Quad.U2, c.Quad.V2})
        for (int i = 0; i < 4; ++i) corner[i] = in.Float();
      for (float& v : c.F) v = in.Float();
      for (int32_t& v : c.N) {
        v = in.Small();
        // One value in four is multiplied by 1000, so N reaches far past Small's range.
        if (in.Byte() % 4 == 0) v *= 1000;
      }
      c.Add = in.Word(), c.Mul = in.Word();
      c.Mode = in.Byte();
      c.Opacity = in.Small() * 3;
      c.Image1 = in.Byte() % 4, c.Image2 = in.Byte() % 4;
    }
    const uint32_t back = in.Word();
    const bool interlace = in.Byte() % 3 == 0;
    // Camera, zoom and depth keep neutral defaults unless a selector byte enables them. maxZ and
    // ZoomDepthLimit may then be any word cast to int32_t, which includes negative values.
    const float camera = in.Byte() % 4 == 0 ? in.Float() : 0.0f;
    const float zoomX = in.Byte() % 3 == 0 ? in.Float() : 1.0f;
    const float zoomY = in.Byte() % 3 == 0 ? in.Float() : 1.0f;
    const int32_t maxZ = in.Byte() % 4 == 0 ? int32_t(in.Word()) : 65536;
    cd.ZoomDepthLimit = in.Byte() % 4 == 0 ? int32_t(in.Word()) : 70000;
    // A started afterimage can keep a frame redrawing, and that exempts the last repeat from the
    // no-change check.
    if (in.Byte() % 5 == 0) cd.StartAfterimage();
    if (in.Byte() % 5 == 0) {
      float rect[4];
      for (float& edge : rect) edge = in.Float();
      // The edges may be NaN, infinite or reversed.
      cd.InvalidateRect(rect[0], rect[1], rect[2], rect[3]);
    }
    // The same present offset is used for all four repeats.
    const int32_t x = in.Small(), y = in.Small();
    // The same queue four times: the last frame draws nothing, unless an
    // afterimage keeps it running.
    for (int repeat = 0; repeat < 4; ++repeat) {
      const std::vector<uint32_t> frameBefore = Pixels(cd.FrameImage);
      for (const TQueued& c : queue) Queue(cd, c, images);
      // Flipped before each render, so consecutive interlaced repeats alternate parity.
      ToggleFrameParity();
      cd.Render(back, interlace, camera, camera, zoomX, zoomY, maxZ);
      // The last argument is true only on the first present of the whole input.
      cd.PresentToDirectDraw(draw, x, y, interlace, repeat == 0 && frame == 0);
      bool afterimage = false;
      for (int32_t count : cd.AfterimageCount) afterimage = afterimage || count > 0;
      // By repeat 3 the same queue has been rendered in repeats 1, 2 and 3 unchanged. So every
      // RedrawCount must be zero and FrameImage must equal its state before this repeat.
      if (repeat == 3 && !afterimage) {
        for (int32_t count : cd.RedrawCount) Check(count == 0);
        Check(Pixels(cd.FrameImage) == frameBefore);
      }
    }
    // No frame may have written into a source image.
    for (int i = 0; i < 3; ++i) Check(Pixels(images[i]) == before[i]);
  }
  return 0;
}
