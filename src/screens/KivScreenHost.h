// What the system screens (menu, log, save and load) ask of the engine. The
// engine object drives a screen once a frame (layout test, open, update
// with the elapsed milliseconds, draw, close, reset) and acts on its result
// code itself: the frame states, saving, loading and the game thread's
// events are the engine's, so a screen never jumps or requests anything of
// a thread. What a screen needs while it is open reaches it through this
// interface, which engine/app implements over `GameThread`.
//
// Still to come with the screens that need them: the header of a save file
// (save time and texts, for the save and load screens and the quick-load
// form) will be answered here once the save files exist in engine/save.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

class TInput;
class TSound;
class TKivGraphic;
class TKivLogData;

// The layout names a script sets in the thread's state record.
enum class TScreenLayout : uint8_t { Menu, Log, Save, Load };

class TKivScreenHost {
 public:
  virtual ~TKivScreenHost() = default;

  // The services a screen listens and plays with (not owned; nullptr when
  // the engine has none).
  virtual TInput* Input() = 0;
  virtual TSound* Sound() = 0;
  // The game thread's transition layer: its frame compositor, the screen
  // picture and size the screens draw with.
  virtual TKivGraphic* Graphic() = 0;
  // The message log the log screen shows.
  virtual TKivLogData* LogData() = 0;

  // The game thread's lock word (the lock bits the screens lock their
  // buttons by).
  virtual uint32_t LockBits() = 0;
  // The layout name the script chose for a screen (empty: the default).
  virtual std::string LayoutName(TScreenLayout screen) = 0;
  // Draws the game's scene without presenting it (a screen's frozen
  // background): with or without the wait icons, up to a depth limit.
  virtual void DrawScene(bool waitIcons, int32_t depthLimit) = 0;
  // The game thread's key bindings: the system action that fired this frame
  // (0 when none) and its parameter.
  virtual int32_t PollSystemKey(int32_t& parameter) = 0;
  // Runs script statements in the game thread at once.
  virtual void ExecuteText(const std::string& text) = 0;
  // A script variable seen from the game thread's current routine: false
  // when there is no such variable (or, reading, it holds an error).
  virtual bool ReadIntVariable(std::string_view name, int32_t& value) = 0;
  virtual bool WriteIntVariable(std::string_view name, int32_t value) = 0;

  // The menu screen:
  // The game thread's play-mode and scene-return switches, by which the
  // menu locks its buttons.
  virtual bool SkipAllowedUnread() = 0;
  virtual bool AutoAllowed() = 0;
  virtual bool SkipAllowed() = 0;
  virtual bool SceneReturnPossible() = 0;
  virtual bool SceneReturnFlag() = 0;
  // Whether "SaveData\" holds a save file of that name.
  virtual bool SaveFileExists(const std::string& fileName) = 0;
};

}  // namespace kiv
