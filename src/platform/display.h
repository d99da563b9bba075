// Showing finished frames. The engine draws each frame in software into
// 32-bit 0xAARRGGBB pixels (the back buffer) and hands it over whole; the
// display shows it at the window's client rectangle, or scaled to fit and
// centred on the desktop in full screen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::platform {

struct TDisplayMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  int refreshRate = 0;  // 0 when unknown
};

// A way the display can draw: the renderer's name and the video driver
// beneath it.
struct TDisplayDriver {
  std::string description;
  std::string name;
};

// What the last failing call of the display library said: its result code
// and its own text (Shift-JIS).
struct TDisplayError {
  int code = 0;
  std::string text;
};

struct TRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class TDisplay {
 public:
  virtual ~TDisplay() = default;
  // Window mode: the client area becomes width x height, centred on the
  // desktop, and frames show pixel for pixel. Full screen: the window covers the desktop without
  // changing its mode, and frames of width x height are scaled to fit with
  // their shape kept, centred between black borders. False on failure.
  virtual bool SetMode(bool fullScreen, int width, int height) = 0;
  virtual bool IsFullScreen() const = 0;
  // The size of the back buffer set by the last SetMode.
  virtual int BufferWidth() const = 0;
  virtual int BufferHeight() const = 0;
  virtual void GetDesktopSize(int& width, int& height) const = 0;
  // The modes the display offers, largest first; at least the desktop's.
  virtual std::vector<TDisplayMode> DisplayModes() const = 0;
  // Shows a frame (pitch in bytes; alpha is ignored). False on failure.
  virtual bool Present(const uint32_t* pixels, int width, int height, int pitch) = 0;
  // Shows a black frame of width x height, as Present would; a display that
  // can paint the window black without a frame does so.
  virtual bool PresentBlack(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    const std::vector<uint32_t> frame(size_t(width) * size_t(height), 0xFF000000u);
    return Present(frame.data(), width, height, width * 4);
  }
  // The system screen saver: whether it may start, and allowing or keeping
  // it off while the program runs. Here there is none.
  virtual bool ScreenSaverAllowed() const { return false; }
  virtual void AllowScreenSaver(bool /*allow*/) {}
  // The drivers the display can draw with, in the library's order.
  virtual std::vector<TDisplayDriver> Drivers() const { return {}; }
  // The name of the driver it draws with (empty when it has none).
  virtual std::string ActiveDriver() const { return {}; }
  // What the last failing call said (code 0 and no text when none failed).
  virtual TDisplayError LastError() const { return {}; }
  // Whether the frame being shown went with the renderer's device or its
  // targets since the last RestoreSurfaces; restoring has the next frame
  // uploaded whole. Here nothing is ever lost.
  virtual bool SurfacesLost() const { return false; }
  virtual bool RestoreSurfaces() { return true; }
  // Shows a frame of which only rows [top, bottom) changed since the last
  // one: a display that keeps the last frame uploads only those rows, and
  // does nothing when the range is empty. Here the whole frame is shown.
  virtual bool PresentRows(const uint32_t* pixels, int width, int height, int pitch, int top, int bottom) {
    if (top >= bottom || bottom <= 0 || top >= height) return true;
    return Present(pixels, width, height, pitch);
  }
  // Frames written in place. A display that keeps the frame it shows in
  // memory of its own (a streaming texture) lets a writer put rows straight
  // into it, in the writer's pixel format, rather than hand over a frame to
  // be copied again. Depth: 32 (0xAARRGGBB, alpha ignored), 24 (bytes blue,
  // green, red), 16 (5-6-5) or 15 (5-5-5 in 16 bits).
  //
  // Locks rows [top, bottom) of a width x height frame of that depth for
  // writing: pixels points at row top, pitch is the bytes per row. Rows
  // outside keep what they held. False (nothing locked) when the display
  // has no such memory, the range is empty or outside the frame; the writer
  // then presents with Present or PresentRows.
  virtual bool LockRows(int /*width*/, int /*height*/, int /*depth*/, int /*top*/, int /*bottom*/,
                        uint8_t*& /*pixels*/, int& /*pitch*/) {
    return false;
  }
  virtual void UnlockRows() {}
  // Whether the memory LockRows writes holds the last frame of that size and
  // depth shown, so that a writer need only write the rows that changed; a
  // new size or depth, a new mode and lost surfaces each start it anew
  // (black), and a writer then writes every row.
  virtual bool HoldsFrame(int /*width*/, int /*height*/, int /*depth*/) const { return false; }
  // Shows the frame written in place, of which rows [top, bottom) changed
  // since the last one shown: only they are drawn where the display can draw
  // part of a frame. An empty range shows nothing new, unless the picture
  // over the frame changed.
  virtual bool ShowRows(int /*top*/, int /*bottom*/) { return false; }
  // A picture shown over the frame as a child window over the game's
  // picture would be (a playing movie): width x height pixels of planar YUV
  // 4:2:0 (planes Y, U, V with their row strides in bytes), turned into
  // colours and scaled into place, a rectangle in frame pixels that scales
  // with the frame. It shows from the next present, which redraws even when
  // no row of the frame changed. planes null: the picture kept from before
  // goes to the new place. False when the display cannot show it.
  virtual bool SetOverlay(const uint8_t* const* /*planes*/, const int* /*strides*/, int /*width*/,
                          int /*height*/, TRect /*place*/) {
    return false;
  }
  // Takes the picture away (from the next present).
  virtual void HideOverlay() {}
};

// Where a frame of frameWidth x frameHeight goes in an area: as large as
// fits with its shape kept, centred.
TRect FitFrame(int frameWidth, int frameHeight, int areaWidth, int areaHeight);

// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that
// runs on the processor (Mesa's llvmpipe, softpipe, swrast and the like).
bool IsSoftwareRasteriser(std::string_view glRenderer);

}  // namespace kiv::platform
