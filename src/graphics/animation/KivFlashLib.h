// The Flash player, in three layers:
// - TShockwaveFlashEx: the Flash control with mouse events of its own, the
//   click rule and the suppression of the control's right-click menu;
// - TFlashPlayer: one control for one movie file, keeping place, quality,
//   the menu flag and the event handlers while no control exists, and
//   giving them to each control it makes;
// - TKivFlashLib: the engine's single Flash object behind the script's
//   "flash" object, shared by both script threads: it finds the file in the
//   game's "movie\" folder, keeps the place in game coordinates (centred on
//   a display larger than the game screen) and keeps its state as the
//   2198-byte record that save data and screen-mode changes store.
//
// The control comes from the platform (platform/flash.h). There is no Flash
// player for Linux: the control made there shows nothing and answers as a
// movie of 0 frames that never plays, so a loaded movie reports state 1
// (loaded, not playing), frame 0 and 0 frames, every variable reads empty,
// and no FSCommand event ever comes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/uMisc_FixedRecord.h"
#include "platform/flash.h"

namespace kiv {

class TDirectXPack;
class TStream;

// Raised when the control cannot be made ("FlashObjectの生成に失敗しました").
class EFlashError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The saved state of the Flash player, 2198 bytes.
namespace FlashRecord {
constexpr size_t Size = 2198;
// 0 nothing loaded, 1 loaded, 2 playing.
constexpr TRecordU8 State{0};
// The name as given to Open: a length byte and up to 127 bytes.
constexpr TRecordText FileName{1, 128};
constexpr TRecordI32 X{129};
constexpr TRecordI32 Y{133};
constexpr TRecordI32 Width{137};
constexpr TRecordI32 Height{141};
// The movie's frame when saved.
constexpr TRecordI32 Frame{145};
constexpr TRecordZero Reserved{149, 2049};
static_assert(RecordLayoutTiles(Size, {State, FileName, X, Y, Width, Height, Frame, Reserved}));
}  // namespace FlashRecord

class TFlashSaveRecord : public TFixedRecord {
 public:
  TFlashSaveRecord() : TFixedRecord(FlashRecord::Size) {}
};

class TShockwaveFlashEx;

// Mouse events of the control: the control, the button (0 left), the
// modifier state (always empty) and the place in the control's pixels.
enum TFlashMouseButton : int32_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
using TFlashMouseEvent = std::function<void(TShockwaveFlashEx* Sender, TFlashMouseButton Button,
                                            uint32_t Shift, int32_t X, int32_t Y)>;
using TFlashMouseMoveEvent =
    std::function<void(TShockwaveFlashEx* Sender, uint32_t Shift, int32_t X, int32_t Y)>;
using TFlashNotifyEvent = std::function<void(TShockwaveFlashEx* Sender)>;
// A movie's FSCommand call: the command and its arguments.
using TFlashCommandEvent = std::function<void(const std::string& Command, const std::string& Args)>;

// The window messages the control's window sees before the control.
enum class TFlashMessage { MouseMove, LButtonDown, LButtonUp, RButtonDown, RButtonUp, MouseLeave };

class TShockwaveFlashEx {
 public:
  // Takes over the platform's control.
  explicit TShockwaveFlashEx(std::unique_ptr<platform::TFlashControl> Control);
  TShockwaveFlashEx(const TShockwaveFlashEx&) = delete;
  TShockwaveFlashEx& operator=(const TShockwaveFlashEx&) = delete;

  TFlashMouseEvent OnMouseDown;
  TFlashMouseEvent OnMouseUp;
  TFlashMouseMoveEvent OnMouseMove;
  TFlashNotifyEvent OnClick;
  // The movie's FSCommand calls reach this while assigned.
  TFlashCommandEvent OnFSCommand;
  // Keeps button releases from the control.
  bool LockMouseClick = false;
  // The control's pop-up menu (none in the engine): opened at a place in
  // the window's pixels.
  std::function<void(int32_t X, int32_t Y)> PopupMenu;

  // A message for the control's window; LParam holds X in its low and Y in
  // its high 16 bits, both signed. The mouse events run first; true when the
  // message then goes on to the control, false when it is swallowed.
  bool WndProc(TFlashMessage Message, uint32_t LParam);
  bool Pressed() const { return pressed_; }

  void MouseDown(TFlashMouseButton Button, uint32_t Shift, int32_t X, int32_t Y);
  void MouseMove(uint32_t Shift, int32_t X, int32_t Y);
  void MouseUp(TFlashMouseButton Button, uint32_t Shift, int32_t X, int32_t Y);
  void Click();

  // The control beneath (its properties and methods).
  platform::TFlashControl& Control() { return *control_; }
  const platform::TFlashControl& Control() const { return *control_; }
  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height);

 private:
  std::unique_ptr<platform::TFlashControl> control_;
  bool pressed_ = false;
  int32_t left_ = 0, top_ = 0;
};

class TFlashPlayer {
 public:
  // Factory: makes the controls (empty: the platform's own).
  explicit TFlashPlayer(platform::TFlashControlFactory Factory = {});
  ~TFlashPlayer();
  TFlashPlayer(const TFlashPlayer&) = delete;
  TFlashPlayer& operator=(const TFlashPlayer&) = delete;

  // Frees the control; place 0, 0; size 320 x 240; quality "AutoHigh"; menu
  // flag off.
  void Reset();
  // With an existing file: keeps its full path and makes a control for it
  // (EFlashError when that fails). True in every case; a missing file
  // changes nothing.
  bool LoadMovie(const std::string& FileName);
  // Makes a control for MovieFile, loaded, hidden, stopped and rewound.
  bool CreateControl();
  void FreeControl();
  // Shows the control and plays; FSCommand calls reach OnFSCommand from now.
  void Play();
  // Stops at the frame, still shown.
  void Stop();
  // Stops, rewinds and hides.
  void StopAndHide();
  void Rewind();
  // The frame raised to 0, then lowered to TotalFrames - 1 (so -1 for a
  // movie of 0 frames).
  void GotoFrame(int32_t Frame);
  void SetPosition(int32_t X, int32_t Y);
  // With a control: made anew at the size and shown, whatever it was.
  void SetSize(int32_t Width, int32_t Height);
  void SetQuality(const std::string& Text);
  void SetMenuFlag(bool Flag);
  void SetVariable(const std::string& Name, const std::string& Value);
  void GetVariable(const std::string& Name, std::string& Value);
  int32_t TotalFrames();
  int32_t CurrentFrame();
  bool IsLoaded() const;
  bool IsPlaying() const;

  std::string MovieFile;
  int32_t X = 0, Y = 0, Width = 320, Height = 240;
  std::string Quality;
  bool MenuFlag = false;
  TFlashMouseMoveEvent OnMouseMove;
  TFlashMouseEvent OnMouseDown;
  TFlashMouseEvent OnMouseUp;
  TFlashNotifyEvent OnClick;
  TFlashCommandEvent OnFSCommand;
  // The control (null when none).
  TShockwaveFlashEx* Control() const { return control_.get(); }

 private:
  platform::TFlashControlFactory factory_;
  std::unique_ptr<TShockwaveFlashEx> control_;
};

class TKivFlashLib {
 public:
  // Screen: the screen-mode owner, for the display's size (not owned; null
  // for none). Factory: makes the controls (empty: the platform's own).
  explicit TKivFlashLib(TDirectXPack* Screen = nullptr, platform::TFlashControlFactory Factory = {});
  virtual ~TKivFlashLib();
  TKivFlashLib(const TKivFlashLib&) = delete;
  TKivFlashLib& operator=(const TKivFlashLib&) = delete;

  // Resets the player and zeroes the record.
  virtual void Clear();
  // The file Name in the data folder's "movie\" folder; false, nothing
  // changed, when it is missing. EFlashError when the control cannot be made.
  bool Open(const std::string& Name);
  void Play();
  void Stop();
  void GotoFrame(int32_t Frame);
  int32_t CurrentFrame();
  int32_t TotalFrames();
  void SetVariable(const std::string& Name, const std::string& Value);
  void GetVariable(const std::string& Name, std::string& Value);
  // Game coordinates; centred on a display larger than the game screen.
  void SetPosition(int32_t X, int32_t Y);
  void SetSize(int32_t Width, int32_t Height);
  // 2 playing, 1 loaded, 0 nothing loaded.
  int32_t GetState();

  // The 2198-byte record, with the current state and frame.
  bool SaveToStream(TStream& Stream);
  // Reads a record and restores the movie, its place, size and frame, and
  // plays it when it was playing. False when the stream holds less than a
  // record (the player is then cleared).
  bool LoadFromStream(TStream& Stream);
  // The record as bytes, and back (kept while the screen mode changes).
  virtual std::string SaveState();
  virtual void LoadState(const std::string& State);

  const TFlashSaveRecord& Record() const { return record_; }
  TFlashPlayer& Player() { return *player_; }

  // The engine's handler of the movie's FSCommand calls (command and its
  // arguments), installed as the player's.
  TFlashCommandEvent OnEvent;

 private:
  TDirectXPack* screen_;
  TFlashSaveRecord record_;
  std::unique_ptr<TFlashPlayer> player_;
};

}  // namespace kiv
