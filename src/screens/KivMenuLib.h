// The built-in menu screen (frame state 7), drawn on `GameThread`'s
// compositor from the layout file "System\Menu\Layout.dat" (or the file the
// script named): buttons and images over a frozen picture of the scene.
//
// A button's action is a verb, or a verb, ":" and an argument. Most verbs
// end the menu with a result code that the engine turns into a frame state
// or a request; "script" runs its argument in the game thread and "value"
// toggles a script variable, both leaving the menu open. A verb the game
// does not allow now (the thread's lock word, its play-mode switches, a
// missing save file) locks its button when the menu opens.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/image/ARGB8888Lib.h"

namespace kiv {

class TButtonLib;
class TImageLib;
class TKivScreenHost;
class TLayoutFile;

// The result codes of the menu's verbs (0 while the menu runs).
enum TMenuResult : uint8_t {
  mrNone = 0,
  mrCancel = 1,
  mrLoad = 2,
  mrSave = 3,
  mrLog = 4,
  mrText = 5,
  mrView = 6,
  mrSkip = 7,
  mrAuto = 8,
  mrLogSkip = 9,
  mrScreen = 10,
  mrConfig = 11,
  mrExit = 12,
  mrReset = 13,
  mrQuickSave = 14,
  mrQuickLoad = 15,
  mrSelectLoad = 16,
  mrSceneReturn = 17,
  mrSceneSkipLoad = 18,
  mrSceneSkipNoLoad = 19,
};

class TKivMenu {
 public:
  // A layout asking for more buttons or images than this gets this many,
  // and one logged error for each count cut.
  static constexpr int32_t kMaxWidgets = 256;
  // The cap this menu applies (kMaxWidgets unless lowered; a harness that
  // opens many layouts lowers it to spare building hundreds of widgets).
  // Read when a layout is loaded; held to 0..kMaxWidgets.
  int32_t WidgetLimit = kMaxWidgets;
  // The folder of the layout files and of the widgets' pictures.
  static constexpr std::string_view kFolder = "System\\Menu\\";
  static constexpr std::string_view kDefaultLayout = "Layout.dat";

  explicit TKivMenu(TKivScreenHost* host);
  virtual ~TKivMenu();
  TKivMenu(const TKivMenu&) = delete;
  TKivMenu& operator=(const TKivMenu&) = delete;

  // Whether a layout file is there (the script's choice or the default);
  // without one the engine runs the script label "@@MENU" instead.
  virtual bool LayoutExists();
  // Reads the layout when it changed, captures the scene, sets each
  // button's lock and check from the game's state and starts the opening
  // mute time.
  virtual void Open();
  // One frame: 0 while the menu runs, else its result code (repeated by
  // every later call until the next Open).
  virtual int32_t Update(int64_t elapsed);
  // Queues the background and the widgets and renders the frame; the engine
  // presents it.
  virtual void Draw();
  // The engine left the menu's state: the menu keeps its picture and code
  // until the next Open.
  virtual void Close() {}
  // The engine's reset: everything goes, and the layout is read again.
  virtual void Reset() { Clear(); }

  // Frees the widgets and the background, closes and forgets the layout.
  void Clear();
  // A button's action: the OnClick hook of every menu button.
  void RunAction(TButtonLib* sender);

  // The state, for the engine's tests and the fuzz target.
  bool IsOpen() const { return isOpen_; }
  uint8_t ActionCode() const { return actionCode_; }
  int32_t MuteTime() const { return muteTime_; }
  uint32_t BlendColor() const { return blendColor_; }
  const std::string& LayoutName() const { return layoutName_; }
  int32_t ButtonCount() const { return static_cast<int32_t>(buttons_.size()); }
  int32_t ImageCount() const { return static_cast<int32_t>(images_.size()); }
  TButtonLib& Button(int32_t index) { return *buttons_[size_t(index)]; }
  TImageLib& Image(int32_t index) { return *images_[size_t(index)]; }
  // The button's action as the layout gave it (lower-cased, at most 63
  // bytes).
  std::string Action(int32_t index) const;
  const TARGB8888& Background() const { return background_; }

  // The result code of a verb (already lower-cased); 0 for "script",
  // "value" and any verb the menu does not know.
  static uint8_t VerbCode(std::string_view verb);

  TKivScreenHost* Host;  // not owned

 private:
  // The layout file Open reads: the script's choice when it resolves, else
  // the default; empty when neither does.
  std::string LayoutFileName();
  void LoadLayout();
  // One widget's picture, place and hit rectangle from its keys.
  void PlaceWidget(TImageLib& widget, const TLayoutFile& layout, const char* prefix, int32_t index);
  // The count a key asks for, held to 0..WidgetLimit.
  int32_t WidgetCount(const TLayoutFile& layout, const char* key);
  void CaptureBackground();
  // Whether the game does not allow the action now.
  bool ActionLocked(const std::vector<std::string>& items);
  void HandleMouse(int32_t x, int32_t y);
  // Mode 0 a click, 1 a cancel.
  void HandleClick(int32_t mode, int32_t x, int32_t y);
  void ResetButtons();

  std::vector<std::unique_ptr<TButtonLib>> buttons_;
  std::vector<std::unique_ptr<TImageLib>> images_;
  TARGB8888 background_;
  uint32_t blendColor_ = 0;
  bool isOpen_ = false;
  int32_t beginMuteTime_ = 0;
  int32_t endMuteTime_ = 0;
  int32_t clickMuteTime_ = 0;
  int32_t muteTime_ = 0;
  std::string layoutName_;
  uint8_t actionCode_ = 0;
};

}  // namespace kiv
