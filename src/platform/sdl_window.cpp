// The main window over SDL2: one window with a renderer and a streaming
// texture that holds the last frame.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/codepage.h"
#include "platform/input_state.h"
#include "platform/sdl_keys.h"
#include "platform/window.h"

namespace kiv::platform {

// sdl_native.cpp
uint64_t X11WindowOf(SDL_Window* window);
bool HasWindowManager(SDL_Window* window);
bool OffersDirectRendering(SDL_Window* window);

namespace {

// Floor division, so that points left of or above the frame stay negative.
int FloorDiv(int64_t a, int64_t b) {
  return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b));
}

class TSdlWindow final : public TWindow, public TDisplay {
 public:
  TSdlWindow(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {
    SDL_GetWindowSize(window_, &bufferWidth_, &bufferHeight_);
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }

  ~TSdlWindow() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (overlay_) SDL_DestroyTexture(overlay_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void SetHandler(TWindowHandler* handler) override { handler_ = handler; }

  void SetCaption(std::string_view sjisCaption) override {
    // The frame loop sets its caption once a second; an unchanged one costs
    // no conversion and no round to the X server.
    if (captionSet_ && sjisCaption == caption_) return;
    caption_ = sjisCaption;
    captionSet_ = true;
    SDL_SetWindowTitle(window_, SjisToUtf8(sjisCaption).c_str());
  }
  std::string Caption() const override { return caption_; }

  void SetClientSize(int width, int height) override {
    if (fullScreen_) {
      bufferWidth_ = width;
      bufferHeight_ = height;
      return;
    }
    SDL_SetWindowSize(window_, width, height);
  }
  void GetClientSize(int& width, int& height) const override {
    if (fullScreen_) {
      width = bufferWidth_;
      height = bufferHeight_;
    } else {
      SDL_GetWindowSize(window_, &width, &height);
    }
  }
  void SetPosition(int left, int top) override { SDL_SetWindowPosition(window_, left, top); }
  void GetPosition(int& left, int& top) const override { SDL_GetWindowPosition(window_, &left, &top); }
  void Center() override {
    SDL_Rect bounds{0, 0, 0, 0};
    SDL_GetDisplayBounds(DisplayIndex(), &bounds);
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SetPosition(bounds.x + (bounds.w - width) / 2, bounds.y + (bounds.h - height) / 2);
  }
  void Show() override {
    SDL_ShowWindow(window_);
    Redraw();
  }
  void Hide() override { SDL_HideWindow(window_); }
  void BringToFront() override { SDL_RaiseWindow(window_); }
  void Minimize() override { SDL_MinimizeWindow(window_); }
  void Restore() override { SDL_RestoreWindow(window_); }
  bool IsMinimized() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
  bool IsVisible() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }
  bool IsActive() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

  void ProcessEvents() override {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Dispatch(event);
    if (TakeQuitSignal()) SystemQuitRequest();
  }

  uint64_t EventCount() const override { return events_; }

  bool WaitEvent(uint32_t timeoutMs) override {
    // A quit signal pushes an event of its own, so it ends the wait too.
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint32_t>(timeoutMs, INT32_MAX))) == 1;
  }

  void Run() override {
    while (!terminated_) {
      ProcessEvents();
      if (terminated_) break;
      bool done = handler_ ? handler_->OnIdle() : true;
      // Nothing more to do: sleep until the next event (the time-out only
      // guards against a wake-up the window system never sends).
      if (done && !terminated_) SDL_WaitEventTimeout(nullptr, 500);
    }
  }
  void Terminate() override { terminated_ = true; }
  bool Terminated() const override { return terminated_; }

  void GetKeyboardState(uint8_t state[kKeyCount]) const override { input_.Fill(state); }
  bool IsKeyDown(int key) const override { return input_.IsDown(key); }
  void GetCursorPos(int& x, int& y) const override {
    x = input_.CursorX();
    y = input_.CursorY();
  }
  void SetCursorPos(int x, int y) override {
    TRect target = Target();
    int frameWidth = 0, frameHeight = 0;
    FrameSize(frameWidth, frameHeight);
    int wx = x, wy = y;
    if (target.width > 0 && frameWidth > 0) {
      wx = target.x + static_cast<int>(int64_t{x} * target.width / frameWidth);
      wy = target.y + static_cast<int>(int64_t{y} * target.height / frameHeight);
    }
    SDL_WarpMouseInWindow(window_, wx, wy);
    input_.MoveCursor(x, y);
  }
  void SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
  int TakeWheelDelta() override { return input_.TakeWheel(); }
  void PostKey(int key, bool down) override { input_.SetKey(key, down); }
  void PostWheel(int delta) override { input_.Wheel(delta); }

  TDisplay& Display() override { return *this; }
  uint64_t NativeHandle() const override { return X11WindowOf(window_); }

  // ---- TDisplay ----
  bool SetMode(bool fullScreen, int width, int height) override {
    if (width <= 0 || height <= 0) return false;
    bufferWidth_ = width;
    bufferHeight_ = height;
    if (fullScreen) {
      if (!fullScreen_ && !HasWindowManager(window_)) {
        // Cover the display with a window without borders.
        coveringScreen_ = true;
        SDL_Rect bounds{0, 0, 0, 0};
        SDL_GetDisplayBounds(DisplayIndex(), &bounds);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        SDL_RaiseWindow(window_);
      } else if (!coveringScreen_) {
        const int result = SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        if (result != 0) return Failed(result);
      }
    } else {
      if (coveringScreen_) {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        coveringScreen_ = false;
      } else if (const int result = SDL_SetWindowFullscreen(window_, 0); result != 0) {
        return Failed(result);
      }
      SDL_SetWindowSize(window_, width, height);
      Center();
    }
    fullScreen_ = fullScreen;
    // Black until the next frame, whose texture is made now (frames come at
    // the back buffer's size; one that cannot be made is tried again then).
    frameShown_ = false;
    DropOverlay();
    MakeTexture(width, height, Format32());
    Redraw();
    return true;
  }
  bool IsFullScreen() const override { return fullScreen_; }
  int BufferWidth() const override { return bufferWidth_; }
  int BufferHeight() const override { return bufferHeight_; }
  void GetDesktopSize(int& width, int& height) const override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(DisplayIndex(), &mode) == 0) {
      width = mode.w;
      height = mode.h;
    } else {
      width = 800;
      height = 600;
    }
  }
  std::vector<TDisplayMode> DisplayModes() const override {
    std::vector<TDisplayMode> modes;
    int index = DisplayIndex();
    int count = SDL_GetNumDisplayModes(index);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(index, i, &mode) == 0)
        modes.push_back({mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format)), mode.refresh_rate});
    }
    if (modes.empty()) {
      TDisplayMode desktop;
      GetDesktopSize(desktop.width, desktop.height);
      desktop.bitsPerPixel = 32;
      modes.push_back(desktop);
    }
    return modes;
  }

  bool Present(const uint32_t* pixels, int width, int height, int pitch) override {
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 4) return false;
    if (!MakeTexture(width, height, Format32())) return false;
    void* destination = nullptr;
    int destinationPitch = 0;
    if (const int result = SDL_LockTexture(texture_, nullptr, &destination, &destinationPitch); result != 0)
      return Failed(result);
    const auto* source = reinterpret_cast<const uint8_t*>(pixels);
    auto* target = static_cast<uint8_t*>(destination);
    for (int y = 0; y < height; ++y)
      std::memcpy(target + size_t(y) * destinationPitch, source + size_t(y) * pitch, size_t(width) * 4);
    SDL_UnlockTexture(texture_);
    frameShown_ = true;
    return Redraw();
  }

  // Without a frame the window is painted black, whatever its size.
  bool PresentBlack(int width, int height) override {
    if (width <= 0 || height <= 0) return false;
    frameShown_ = false;
    return Redraw();
  }

  bool SetOverlay(const uint8_t* const* planes, const int* strides, int width, int height,
                  TRect place) override {
    if (planes) {
      if (width <= 0 || height <= 0 || !strides || strides[0] < width) return false;
      if (!overlay_ || width != overlayWidth_ || height != overlayHeight_) {
        DropOverlay();
        overlay_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!overlay_) return Failed(-1);
        SDL_SetTextureBlendMode(overlay_, SDL_BLENDMODE_NONE);
        overlayWidth_ = width;
        overlayHeight_ = height;
      }
      if (const int result = SDL_UpdateYUVTexture(overlay_, nullptr, planes[0], strides[0], planes[1],
                                                  strides[1], planes[2], strides[2]);
          result != 0)
        return Failed(result);
    } else if (!overlay_) {
      return false;
    }
    overlayPlace_ = place;
    overlayShown_ = true;
    overlayChanged_ = true;
    return true;
  }
  void HideOverlay() override {
    if (overlayShown_) overlayChanged_ = true;
    overlayShown_ = false;
  }

  std::vector<TDisplayDriver> Drivers() const override {
    std::vector<TDisplayDriver> drivers;
    const char* video = SDL_GetCurrentVideoDriver();
    const int count = SDL_GetNumRenderDrivers();
    for (int i = 0; i < count; ++i) {
      SDL_RendererInfo info;
      if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name)
        drivers.push_back({info.name, video ? video : ""});
    }
    return drivers;
  }
  std::string ActiveDriver() const override {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer_, &info) == 0 && info.name ? info.name : "";
  }
  TDisplayError LastError() const override { return lastError_; }
  bool SurfacesLost() const override { return lost_; }
  bool RestoreSurfaces() override {
    // The texture is made anew by the next frame, which is uploaded whole
    // (the picture over it by its owner's next SetOverlay).
    DropFrame();
    DropOverlay();
    lost_ = false;
    return true;
  }

  bool ScreenSaverAllowed() const override { return SDL_IsScreenSaverEnabled() == SDL_TRUE; }
  void AllowScreenSaver(bool allow) override {
    if (allow)
      SDL_EnableScreenSaver();
    else
      SDL_DisableScreenSaver();
  }

  bool PresentRows(const uint32_t* pixels, int width, int height, int pitch, int top, int bottom) override {
    // No frame since a mode change, a new size, or a texture lost with the
    // renderer's device: the whole frame.
    if (!frameShown_ || width != textureWidth_ || height != textureHeight_ || textureFormat_ != Format32())
      return Present(pixels, width, height, pitch);
    if (!pixels || pitch < width * 4) return false;
    top = std::max(top, 0);
    bottom = std::min(bottom, height);
    // Nothing changed: nothing to upload or draw, unless the picture over
    // the frame did.
    if (top >= bottom) return overlayChanged_ ? Redraw() : true;
    SDL_Rect rows{0, top, width, bottom - top};
    const auto* first = reinterpret_cast<const uint8_t*>(pixels) + size_t(top) * pitch;
    if (const int result = SDL_UpdateTexture(texture_, &rows, first, pitch); result != 0)
      return Failed(result);
    return Redraw();
  }

  bool LockRows(int width, int height, int depth, int top, int bottom, uint8_t*& pixels, int& pitch) override {
    const uint32_t format = FormatOf(depth);
    if (format == SDL_PIXELFORMAT_UNKNOWN || width <= 0 || height <= 0 || top < 0 || bottom > height ||
        top >= bottom || rowsLocked_)
      return false;
    if (!MakeTexture(width, height, format)) return false;
    const SDL_Rect rows{0, top, width, bottom - top};
    void* memory = nullptr;
    if (const int result = SDL_LockTexture(texture_, &rows, &memory, &pitch); result != 0)
      return Failed(result);
    pixels = static_cast<uint8_t*>(memory);
    rowsLocked_ = true;
    return true;
  }
  void UnlockRows() override {
    if (!rowsLocked_) return;
    rowsLocked_ = false;
    SDL_UnlockTexture(texture_);
  }
  bool HoldsFrame(int width, int height, int depth) const override {
    return texture_ && frameShown_ && width == textureWidth_ && height == textureHeight_ &&
           textureFormat_ == FormatOf(depth);
  }
  bool ShowRows(int top, int bottom) override {
    if (!texture_ || rowsLocked_) return false;
    frameShown_ = true;
    top = std::max(top, 0);
    bottom = std::min(bottom, textureHeight_);
    if (top >= bottom) return overlayChanged_ ? Redraw() : true;
    // SDL's software renderer draws into the window's own memory, which
    // keeps the last picture: a frame shown pixel for pixel over the whole
    // window, with nothing over it, needs only its changed rows drawn there
    // and handed to the window system.
    if (software_ && !overlayChanged_ && !(overlay_ && overlayShown_)) {
      int areaWidth = 0, areaHeight = 0;
      SDL_GetRendererOutputSize(renderer_, &areaWidth, &areaHeight);
      if (areaWidth == textureWidth_ && areaHeight == textureHeight_) {
        const SDL_Rect rows{0, top, textureWidth_, bottom - top};
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        if (SDL_RenderCopy(renderer_, texture_, &rows, &rows) == 0 && SDL_RenderFlush(renderer_) == 0 &&
            SDL_UpdateWindowSurfaceRects(window_, &rows, 1) == 0)
          return true;
        // The window's memory went (a new size): the whole picture anew.
      }
    }
    return Redraw();
  }

 private:
  // The texture format of frames of 32 bits: the window's own where it is
  // one of the two the frames fit, so that drawing the frame there is a
  // plain copy.
  uint32_t Format32() const {
    const uint32_t window = SDL_GetWindowPixelFormat(window_);
    return window == SDL_PIXELFORMAT_ARGB8888 ? window : uint32_t{SDL_PIXELFORMAT_RGB888};
  }
  uint32_t FormatOf(int depth) const {
    switch (depth) {
      case 32: return Format32();
      case 24: return SDL_PIXELFORMAT_BGR24;
      case 16: return SDL_PIXELFORMAT_RGB565;
      case 15: return SDL_PIXELFORMAT_RGB555;
      default: return SDL_PIXELFORMAT_UNKNOWN;
    }
  }

  int DisplayIndex() const {
    int index = SDL_GetWindowDisplayIndex(window_);
    return index < 0 ? 0 : index;
  }

  // The size of the frame being shown (the back buffer until one is).
  void FrameSize(int& width, int& height) const {
    width = frameShown_ ? textureWidth_ : bufferWidth_;
    height = frameShown_ ? textureHeight_ : bufferHeight_;
  }

  TRect Target() const {
    int areaWidth = 0, areaHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &areaWidth, &areaHeight);
    int frameWidth = 0, frameHeight = 0;
    FrameSize(frameWidth, frameHeight);
    return FitFrame(frameWidth, frameHeight, areaWidth, areaHeight);
  }

  // A texture for frames of width x height in the format, unless it is
  // there already; no frame shows from a new one until it is filled. A new
  // one starts black rather than with whatever its memory held (black is
  // all bytes 0 in every format but the alpha).
  bool MakeTexture(int width, int height, uint32_t format) {
    if (texture_ && width == textureWidth_ && height == textureHeight_ && format == textureFormat_) return true;
    DropFrame();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) return Failed(-1);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    textureWidth_ = width;
    textureHeight_ = height;
    textureFormat_ = format;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
      const bool alpha = format == SDL_PIXELFORMAT_ARGB8888;
      for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(pixels) + size_t(y) * pitch;
        if (alpha)
          std::fill_n(reinterpret_cast<uint32_t*>(row), width, 0xFF000000u);
        else
          std::memset(row, 0, size_t(width) * SDL_BYTESPERPIXEL(format));
      }
      SDL_UnlockTexture(texture_);
    }
    return true;
  }

  // Keeps a failing call's result and SDL's text for it.
  bool Failed(int result) {
    lastError_ = {result, Utf8ToSjis(SDL_GetError())};
    return false;
  }

  void DropFrame() {
    if (texture_) SDL_DestroyTexture(texture_);
    ForgetTexture();
  }
  // No texture any more (destroyed, or gone with the renderer's device).
  void ForgetTexture() {
    texture_ = nullptr;
    textureWidth_ = textureHeight_ = 0;
    textureFormat_ = 0;
    frameShown_ = false;
    rowsLocked_ = false;
  }
  void DropOverlay() {
    if (overlay_) SDL_DestroyTexture(overlay_);
    overlay_ = nullptr;
    overlayWidth_ = overlayHeight_ = 0;
  }

  // Shows the last frame again (black around it, or all black before one).
  bool Redraw() {
    bool ok = true;
    TRect target = Target();
    SDL_Rect rect{target.x, target.y, target.width, target.height};
    int areaWidth = 0, areaHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &areaWidth, &areaHeight);
    // Black around the frame; a frame that fills the window needs none.
    if (!frameShown_ || rect.x > 0 || rect.y > 0 || rect.w < areaWidth || rect.h < areaHeight) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
    }
    if (frameShown_) {
      // The picture over the frame, scaled with it and cut to it.
      SDL_Rect place{};
      const bool overlay = overlay_ && overlayShown_ && textureWidth_ > 0 && textureHeight_ > 0;
      if (overlay) {
        auto scaleX = [&](int x) { return target.x + int(int64_t{x} * target.width / textureWidth_); };
        auto scaleY = [&](int y) { return target.y + int(int64_t{y} * target.height / textureHeight_); };
        place = {scaleX(overlayPlace_.x), scaleY(overlayPlace_.y), 0, 0};
        place.w = scaleX(overlayPlace_.x + overlayPlace_.width) - place.x;
        place.h = scaleY(overlayPlace_.y + overlayPlace_.height) - place.y;
      }
      // A picture covering the whole frame hides it: the frame is not drawn.
      const bool covered = overlay && place.x <= rect.x && place.y <= rect.y &&
                           place.x + place.w >= rect.x + rect.w && place.y + place.h >= rect.y + rect.h;
      if (!covered) {
        // Whole multiples of the frame keep every pixel square and sharp
        // with the nearest pixel; other sizes are scaled smoothly.
        const bool whole = rect.w % textureWidth_ == 0 && rect.h % textureHeight_ == 0;
        SDL_SetTextureScaleMode(texture_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        ok = SDL_RenderCopy(renderer_, texture_, nullptr, &rect) == 0;
      }
      if (overlay && place.w > 0 && place.h > 0) {
        SDL_RenderSetClipRect(renderer_, &rect);
        ok = SDL_RenderCopy(renderer_, overlay_, nullptr, &place) == 0 && ok;
        SDL_RenderSetClipRect(renderer_, nullptr);
      }
    }
    overlayChanged_ = false;
    SDL_RenderPresent(renderer_);
    return ok;
  }

  // Window pixels to frame pixels.
  void ToFrame(int wx, int wy) {
    TRect target = Target();
    int frameWidth = 0, frameHeight = 0;
    FrameSize(frameWidth, frameHeight);
    if (target.width <= 0 || target.height <= 0) {
      input_.MoveCursor(wx, wy);
      return;
    }
    input_.MoveCursor(FloorDiv(int64_t{wx - target.x} * frameWidth, target.width),
                      FloorDiv(int64_t{wy - target.y} * frameHeight, target.height));
  }

  void SystemQuitRequest() {
    if (handler_)
      handler_->OnSystemQuitRequest();
    else
      terminated_ = true;
  }

  static int ButtonKey(uint8_t button) {
    switch (button) {
      case SDL_BUTTON_LEFT:
        return kVkLButton;
      case SDL_BUTTON_RIGHT:
        return kVkRButton;
      case SDL_BUTTON_MIDDLE:
        return kVkMButton;
      case SDL_BUTTON_X1:
        return kVkXButton1;
      case SDL_BUTTON_X2:
        return kVkXButton2;
      default:
        return 0;
    }
  }

  void Dispatch(const SDL_Event& event) {
    ++events_;
    switch (event.type) {
      case SDL_QUIT:  // the system asks the program to end
        SystemQuitRequest();
        break;
      case SDL_RENDER_DEVICE_RESET:
        // The texture went with the device: the next frame is uploaded
        // whole, and the engine is asked to paint one.
        ForgetTexture();
        lost_ = true;
        Redraw();
        if (handler_) handler_->OnPaint();
        break;
      case SDL_RENDER_TARGETS_RESET:
        lost_ = true;
        Redraw();
        if (handler_) handler_->OnPaint();
        break;
      case SDL_WINDOWEVENT:
        if (event.window.windowID != SDL_GetWindowID(window_)) break;
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            if (handler_) handler_->OnCloseRequest();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            Redraw();
            if (handler_) handler_->OnPaint();
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (handler_) handler_->OnActiveChanged(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Key-ups that happen elsewhere never arrive.
            input_.ReleaseAll();
            if (handler_) handler_->OnActiveChanged(false);
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        input_.SetKey(VirtualKeyFromScancode(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEMOTION:
        ToFrame(event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        ToFrame(event.button.x, event.button.y);
        input_.SetKey(ButtonKey(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
        break;
      case SDL_MOUSEWHEEL: {
        int steps = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
        if (steps == 0) break;
        input_.Wheel(steps * kWheelDelta);
        if (handler_) handler_->OnMouseWheel(steps * kWheelDelta);
        break;
      }
    }
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  bool frameShown_ = false;  // the texture holds the frame to show
  int textureWidth_ = 0, textureHeight_ = 0;
  uint32_t textureFormat_ = 0;
  bool rowsLocked_ = false;  // rows of the texture are locked for writing
  bool software_ = false;    // SDL's software renderer
  // The picture over the frame (a movie's).
  SDL_Texture* overlay_ = nullptr;
  int overlayWidth_ = 0, overlayHeight_ = 0;
  TRect overlayPlace_;
  bool overlayShown_ = false;
  bool overlayChanged_ = false;
  int bufferWidth_ = 0, bufferHeight_ = 0;
  bool fullScreen_ = false;
  bool coveringScreen_ = false;  // full screen without a window manager
  bool lost_ = false;            // the device or its targets were reset
  uint64_t events_ = 0;          // events handled (EventCount)
  TDisplayError lastError_;
  bool terminated_ = false;
  TWindowHandler* handler_ = nullptr;
  TInputState input_;
  std::string caption_;
  // False until the first SetCaption: the window starts with SDL's title.
  bool captionSet_ = false;
};

// The OpenGL renderer string of an OpenGL renderer just made (its context
// is current); empty for any other renderer.
std::string GlRendererOf(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return {};
  using TGetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  auto getString = reinterpret_cast<TGetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

// SDL's software renderer, drawing into the window's own surface (shared
// memory images on X11) rather than into a texture of another renderer.
SDL_Renderer* CreateSoftwareRenderer(SDL_Window* window) {
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// The renderer by what the machine offers. Frames are drawn in software and
// only copied, scaled and shown here, so a GPU's renderer is worth having,
// but OpenGL on a software rasteriser is not: starting it costs a quarter
// of a second and every frame costs several times the processor time of
// SDL's software renderer, which scales as smoothly. Without direct
// rendering the software renderer is taken at once; otherwise SDL's first
// choice, given up for the software renderer when its OpenGL turns out to
// be a software rasteriser. A renderer named in SDL_RENDER_DRIVER is
// SDL's first choice.
SDL_Renderer* CreateRenderer(SDL_Window* window) {
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool chosen = named && *named;
  if (!chosen && !OffersDirectRendering(window))
    if (SDL_Renderer* renderer = CreateSoftwareRenderer(window)) return renderer;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer && !chosen && IsSoftwareRasteriser(GlRendererOf(renderer))) {
    SDL_DestroyRenderer(renderer);
    renderer = CreateSoftwareRenderer(window);
  }
  if (!renderer) renderer = CreateSoftwareRenderer(window);
  return renderer;
}

// Starts SDL's video. On X11 SDL opens the input method there, and the
// local input method reads the locale's whole Compose table (thousands of
// lines) for it, a good part of the start-up's processor time. The engine
// takes no text through SDL: keys are read as keys, and typed text belongs
// to the GTK forms, whose own input method is not touched. So the table is
// an empty file for SDL's start only; the player's setting is put back
// after.
// Now and then the display server refuses a connection that a second
// attempt gets (seen with several programs connecting at once): the start
// tries a few times before it reports no video.
constexpr int kVideoAttempts = 3;

bool InitVideoWithoutComposeTable() {
  const char* set = std::getenv("XCOMPOSEFILE");
  const std::optional<std::string> saved = set ? std::optional<std::string>(set) : std::nullopt;
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  bool started = false;
  for (int attempt = 0; attempt < kVideoAttempts && !started; ++attempt)
    started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (saved)
    setenv("XCOMPOSEFILE", saved->c_str(), 1);
  else
    unsetenv("XCOMPOSEFILE");
  return started;
}

}  // namespace

std::unique_ptr<TWindow> CreateMainWindow(std::string* error) {
  auto fail = [&](const char* what) -> std::unique_ptr<TWindow> {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    return nullptr;
  };
  // The engine decides what closing means; SDL must not end the program
  // when the window's close button is pressed.
  SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (!InitVideoWithoutComposeTable()) return fail("no video");
  // The window of the original program: 320 x 240 at the screen centre
  // until the engine sizes it.
  SDL_Window* window = SDL_CreateWindow("MainWindow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320,
                                        240, SDL_WINDOW_HIDDEN);
  if (!window) {
    auto result = fail("no window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return result;
  }
  SDL_Renderer* renderer = CreateRenderer(window);
  if (!renderer) {
    auto result = fail("no renderer");
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return result;
  }
  // Keys are read as keys; text entry belongs to the dialogs.
  SDL_StopTextInput();
  return std::make_unique<TSdlWindow>(window, renderer);
}

}  // namespace kiv::platform
