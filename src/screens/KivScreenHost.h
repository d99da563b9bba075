// What the system screens (menu, log, save and load) ask of the engine. The
// engine object drives a screen once a frame (layout test, open, update
// with the elapsed milliseconds, draw, close, reset) and acts on its result
// code itself: the frame states, saving, loading and the game thread's
// events are the engine's, so a screen never jumps or requests anything of
// a thread. What a screen needs while it is open reaches it through this
// interface, which engine/app implements over `GameThread`.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

class TInput;
class TSound;
class TKivGraphic;
class TKivLogData;
class TARGB8888;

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

  // The save and load screens and the quick-load form:
  // What they show of a save file: its five texts and its save time (days
  // since 30 December 1899, the fraction the time of day) with the time's
  // parts in local time.
  struct TSaveFileHeader {
    std::string Texts[5];
    double Time = 0;
    int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  };
  // The header of a save file (a game path such as "SaveData\SaveData3.svd")
  // read under the game's CodeKey; false when the file is missing or is no
  // save file of this game.
  virtual bool ReadSaveHeader(const std::string& file, TSaveFileHeader& header) = 0;
  // The thumbnail of a save file into the image; false when there is none
  // or the file does not read.
  virtual bool ReadSaveThumbnail(const std::string& file, TARGB8888& image) = 0;
  // Exchanges two save files (a missing one simply takes the other's
  // place) so that a crash at any moment keeps both games; false when it
  // could not be done (both files then are as they were).
  virtual bool SwapSaveFiles(const std::string& a, const std::string& b) = 0;
  virtual bool DeleteSaveFile(const std::string& file) = 0;
  // Shows the quick-load form modally: the chosen quick-save file (without
  // folder), or empty.
  virtual std::string ShowQuickLoadForm() = 0;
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
