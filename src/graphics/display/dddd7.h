// dddd7: the display component of the main window, named after the
// DirectDraw 7 interface whose place it takes over the platform display. It
// holds the display mode (a window of the game's size, or full screen on the
// desktop's own mode with the picture scaled to fit), the table of modes the
// display offers, and the back surface every frame is composed into before
// it is presented.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/display/ARGB8888SurfaceCopy.h"
#include "graphics/image/ARGB8888Clip.h"
#include "platform/display.h"

namespace kiv {

class TDDDD7;
class TStream;

// A bitmap that cannot be loaded into a surface; the message says why.
class EDDDDError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A surface of the component: its description and a lock for one copy.
class TDDDDGenSurface {
 public:
  // A 32-bit surface over the memory.
  TDDDDGenSurface(uint8_t* Pixels, int32_t Width, int32_t Height, int32_t Pitch);
  // A surface of BitCount bits per pixel (32, 24, 16 as 5-6-5, 15 as
  // 5-5-5 in 16 bits) over the memory.
  TDDDDGenSurface(uint8_t* Pixels, int32_t Width, int32_t Height, int32_t Pitch, int32_t BitCount);
  virtual ~TDDDDGenSurface() = default;
  TDDDDGenSurface(const TDDDDGenSurface&) = delete;
  TDDDDGenSurface& operator=(const TDDDDGenSurface&) = delete;

  // The component the surface belongs to, which logs its failures (not
  // owned; null for none).
  TDDDD7* Owner = nullptr;
  // Fills Desc with the surface's address, pitch and pixel format; false
  // when the surface has no memory.
  bool Lock(TSurfaceDesc& Desc);
  void Unlock() { locked_ = false; }
  bool Locked() const { return locked_; }
  // Fills the rectangle, clipped to the surface, with Color given in the
  // surface's own pixel format (the low 16 or 24 bits at those depths).
  // False when the surface has no memory or is locked.
  bool ColorFill(const TClipRect& Rect, uint32_t Color);
  const TSurfaceDesc& SurfaceDesc() const { return desc_; }
  // A colour of 8-bit channels in the surface's format: for each channel
  // with a mask, (value >> its loss) << its shift.
  uint32_t PackColor(uint8_t A, uint8_t R, uint8_t G, uint8_t B) const;

  // Loads a BMP of 8, 16 (5-5-5), 24 or 32 bits per pixel from a file of
  // the game, or from an entry of an ID archive, into the surface: as many
  // rows and columns as both have, from the top left. A missing file or
  // entry is logged and raised (EDDDDError, EQDAError).
  virtual void LoadFromFile(const std::string& FileName);
  virtual void LoadFromArchive(const std::string& FileName, const std::string& ID);
  // The BMP at the stream's position. A short or damaged header raises
  // EDDDDError; a bit count outside 8..32 and a failed lock are checked
  // steps of the owner (nothing is loaded).
  void LoadFromStream(TStream& Stream);

 private:
  // One channel of the pixel format: its mask, the bits it lacks of 8 and
  // the position of its lowest bit (32 for no mask).
  struct TChannel {
    uint32_t Mask = 0;
    int32_t Loss = 8;
    int32_t Shift = 32;
  };
  void AnalysePixelFormat();
  // Logs and checks a failed step through the owner.
  void Fail(std::string_view Text) const;

  TSurfaceDesc desc_;
  TChannel channels_[4];  // alpha, red, green, blue
  bool locked_ = false;
};

// A picture the component shows over its frame, as a child window over the
// game's picture would be (a playing movie's). Before every present the
// component has it bring the display up to date.
class TDDDDOverlay {
 public:
  virtual ~TDDDDOverlay() = default;
  // Hands the display the newest picture and its place, or hides it; true
  // when what shows over the frame changed.
  virtual bool UpdateOverlay(platform::TDisplay& Display) = 0;
  // The display lost the picture (a new mode, restored surfaces): the next
  // update hands it over again.
  virtual void OverlayLost() {}
};

// The component's debug options (bits of DebugOption).
enum TDDDDDebugOption : uint32_t {
  ddoHaltOnError = 1,   // a failed checked step ends the program at once
  ddoDebugMessage = 2,  // log lines go to "dddd.debug" in the program folder
  ddoDetailedLog = 4,   // with ddoDebugMessage: the informational lines too
};

// Called in place of ending the program when a checked step fails under
// ddoHaltOnError (tests set it); unset, the program ends.
extern void (*DDDDHaltHook)();

// Back to the start of a run: no halt hook, and the next line of
// "dddd.debug" numbered 1 (it starts the file afresh).
void ResetDDDDProcessState();

class TDDDD7 {
  friend class TDDDDGenSurface;

 public:
  // The display is not owned; nullptr for none (nothing is shown).
  explicit TDDDD7(platform::TDisplay* display = nullptr);
  virtual ~TDDDD7();
  TDDDD7(const TDDDD7&) = delete;
  TDDDD7& operator=(const TDDDD7&) = delete;

  // The most display modes the table keeps.
  static constexpr int32_t MaxDisplayModes = 511;

  // The size of the back surface: the game screen in a window, the chosen
  // mode's size in full screen (the game screen is centred in it).
  int32_t GameWidth = 0;
  int32_t GameHeight = 0;
  // Full screen (on the desktop's mode) or a window.
  bool FullScreen = false;
  // Bits per pixel of the back surface: 32, 24, 16 (5-6-5) or 15 (5-5-5).
  int32_t BitDepth = 32;
  // Where surfaces live (0 video memory, 2 system memory); kept for the
  // settings, every surface is in system memory here.
  int32_t SurfaceLocation = 0;
  int32_t WindowBackBufferLocation = 0;
  // The memory of the back surface: GameWidth x GameHeight pixels
  // 0xAARRGGBB at 32 bits; rows of GameWidth x bytes per pixel otherwise.
  std::vector<uint32_t> BackBuffer;
  // The back buffer as a surface to lock and copy into (null before the
  // display mode is set).
  std::unique_ptr<TDDDDGenSurface> BackSurface;
  // Keep the system screen saver off from the first mode until the
  // component is destroyed, which gives it back its state.
  bool DisableScreenSaver = true;
  // TDDDDDebugOption bits.
  uint32_t DebugOption = ddoHaltOnError;
  // The modes offered, as filled by TryInitialize (at most MaxDisplayModes).
  std::vector<platform::TDisplayMode> DisplayModeTable;
  // The display's drivers as "description (name)", filled by the first
  // TryInitialize. A full-screen mode may name one; the display keeps the
  // renderer it was made with, so the name only chooses what the log says.
  std::vector<std::string> DriverList;

  // Shown over the frame at every present (not owned; null for none).
  TDDDDOverlay* Overlay = nullptr;
  // An overlay going away: when it is the one shown, its picture is taken
  // off the display at the next present.
  void ReleaseOverlay(const TDDDDOverlay* Leaving);

  // Called when assigned: after the surfaces were released for a new mode,
  // and after a new mode was set once the component is initialised.
  std::function<void()> OnCleanUp;
  std::function<void()> OnChangeDisplayMode;
  // Called at the end of a successful TryInitialize; NeedChange is true
  // when the first mode is only the window the component starts in, so the
  // owner still has to set the mode it wants.
  std::function<void(bool& NeedChange)> OnInit;
  // Called at every paint of the active window once the component is
  // initialised, after lost surfaces were restored.
  std::function<void()> OnRestore;
  // Called when the component is destroyed, before the surfaces go.
  std::function<void()> OnDestroy;
  // Called when a menu of the window opens and closes.
  std::function<void()> OnEnterMenuLoop;
  std::function<void()> OnExitMenuLoop;

  // Sets the first display mode (FullScreen, GameWidth x GameHeight at 32
  // bits) and fills the mode table; false when the display cannot show it.
  virtual bool TryInitialize();
  bool Initialized() const { return initialized_; }

  // Releases the surfaces, sets the mode on the display and makes a new back
  // surface of Width x Height, filled with black. False (the surfaces
  // released) when the size is not above 0, too large for a surface, or the
  // display refuses. The refresh rate and driver name are kept for callers;
  // the display keeps the desktop's own mode in full screen.
  virtual bool SetDisplayMode(bool FullScreen, int32_t Width, int32_t Height, int32_t BitDepth,
                              int32_t RefreshRate, const std::string& DriverName);
  // A window shows the desktop's depth.
  bool SetWindowMode(int32_t Width, int32_t Height) {
    return SetDisplayMode(false, Width, Height, 32, 0, "");
  }
  bool SetFullScreenMode(int32_t Width, int32_t Height, int32_t BitDepth, int32_t RefreshRate,
                         const std::string& DriverName) {
    return SetDisplayMode(true, Width, Height, BitDepth, RefreshRate, DriverName);
  }
  // True when the mode table holds a mode equal in every argument that is
  // not 0.
  bool TestDisplayMode(int32_t Width, int32_t Height, int32_t BitDepth, int32_t RefreshRate) const;
  // Fills Table with the modes the display offers, each size and rate at
  // every depth the back surface can take (32, 24, 16, 15), stopping after
  // Limit + 1 records; returns the number stored.
  int32_t EnumDisplayModes(int32_t Limit, std::vector<platform::TDisplayMode>& Table) const;

  // Shows the back buffer.
  virtual bool Flip(bool Force = true);
  // Shows the back buffer of which only rows [Top, Bottom) were redrawn
  // since the last flip: only they go to the display, and nothing does when
  // the range is empty.
  virtual bool FlipRows(int32_t Top, int32_t Bottom);
  // Frames written straight into the picture the display shows, where the
  // display keeps one in memory of its own: no copy through the back
  // surface. LockShownRows locks rows [Top, Bottom) of it for a copy in the
  // back surface's format; Desc describes those rows alone (GameWidth x
  // (Bottom - Top), its first row being row Top). False, with nothing
  // locked, when the display keeps no picture to write into or the range is
  // empty or outside: frames then go through the back surface and Flip.
  bool LockShownRows(int32_t Top, int32_t Bottom, TSurfaceDesc& Desc);
  void UnlockShownRows();
  // Whether the display's picture still holds the last frame shown, so that
  // a writer need only write the rows that changed.
  bool HoldsShownFrame() const;
  // Shows the picture written through LockShownRows, of which rows
  // [Top, Bottom) changed since the last present (none: only a changed
  // picture over the frame is shown).
  bool ShowRows(int32_t Top, int32_t Bottom);
  // The window painted: when it is the active one and the component is
  // initialised and not between modes, the display's lost surfaces are
  // restored (the next frame goes to it whole) and OnRestore runs. The
  // window's own painting follows.
  void FormPaint(bool Active);
  // A menu of the window opened or closed. Full screen is the desktop's own
  // mode, so a menu shows over the game without a mode change: only the
  // hooks run.
  void EnterMenuLoop();
  void ExitMenuLoop();

  // The area the game screen is centred on.
  virtual int32_t DisplayWidth() const { return GameWidth; }
  virtual int32_t DisplayHeight() const { return GameHeight; }

 private:
  void Release();
  // A line of the debug log; Detail lines only with ddoDetailedLog.
  void Log(std::string_view Text, bool Detail) const;
  // A failed step (Result not 0) is logged with its code and, under
  // ddoHaltOnError, ends the program. Returns Result.
  // Detail (the display's own text for the failure) follows the code.
  uint32_t CheckResult(uint32_t Result, std::string_view Text, std::string_view Detail = {}) const;
  // Has the overlay bring the display up to date; true when what shows over
  // the frame changed.
  bool UpdateOverlay();
  // Widens rows [Top, Bottom) of a back surface of another depth into shown_.
  void WidenRows(int32_t Top, int32_t Bottom);
  // Copies rows [Top, Bottom) of the back surface straight into the
  // display's picture; false when the display keeps none.
  bool CopyBackRowsToShown(int32_t Top, int32_t Bottom);

  // Fills DriverList from the display, once.
  void EnumDrivers();
  // Logs which driver a full-screen mode asked for is used.
  void LogDriverChoice(const std::string& DriverName) const;

  platform::TDisplay* display_;
  bool initialized_ = false;
  bool releasing_ = false;  // between the release and the new surfaces
  bool driversListed_ = false;
  bool screenSaverTaken_ = false;
  bool screenSaverWasAllowed_ = false;
  bool overlayReleased_ = false;
  // The back surface widened to 32 bits for the display, at other depths.
  std::vector<uint32_t> shown_;
};

}  // namespace kiv
