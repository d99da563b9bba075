// Unit1: the main window's unit, under the name a program's first form unit
// traditionally has. It holds the main window: start-up on the first idle
// call, one engine frame per idle call after it, the close button, and the
// orderly shutdown. The window itself is the platform's; this is the
// program's side of it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/app/KivSystemLib.h"
#include "platform/window.h"

namespace kiv {

class TDDDD7;
class TDDSD7;
class TDirectXPack;
class TTaskTray;

// Draws one line of the stop or error screen into a frame of 32-bit pixels
// (Width x Height, rows Stride pixels apart; 0: Width): font slot 0 at 12
// pixels, pale yellow on a black box as wide as the characters.
void DrawStatusLine(uint32_t* Pixels, int32_t Width, int32_t Height, const TStatusText& Line,
                    int32_t Stride = 0);

class TForm1 : public platform::TWindowHandler, public TKivMainWindow {
 public:
  // The window is not owned and outlives the form.
  explicit TForm1(platform::TWindow& window);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Window events.
  void FormCreate();
  void FormDestroy();
  // The close button: true when the window may close.
  bool FormClose();
  void FormPaint();
  // F10, Alt and the Windows keys are swallowed (set to 0) so that none
  // reaches the window system's menu.
  void FormKeyDown(int& key);
  void FormKeyUp(int& key) { FormKeyDown(key); }

  // The idle handler: false while there is more to do (the next frame).
  bool ApplicationIdle();
  // Engine set-up in its 23 steps; false when the program is to end.
  bool SetupEngine();
  void ActiveChanged(bool minimized);
  void UpdateTrayIcon();
  // A packed data file failed its checksum: tell the player and end.
  void CRCCheckError(const std::string& fileName);

  // The process exit status once the window is gone (not 0 after a
  // start-up failure).
  int ExitCode() const { return exitCode_; }
  // Set when the program ends at once (a start-up failure or a checksum
  // failure): no further frames and no shutdown saves.
  bool Halted() const { return halted_; }

  // TWindowHandler
  bool OnIdle() override { return ApplicationIdle(); }
  void OnCloseRequest() override;
  // The system ends the program: no question and no close label; the
  // shutdown that follows the window's end saves as a quit does.
  void OnSystemQuitRequest() override;
  void OnPaint() override { FormPaint(); }

  // TKivMainWindow
  void SetCaption(const std::string& sjisCaption) override;
  bool IsActiveWindow() override;
  void Minimize() override;
  void DrawStatusTexts(const std::vector<TStatusText>& texts) override;
  uint32_t Color() const override { return color_; }
  void SetColor(uint32_t color) override { color_ = color; }
  platform::TWindow* InputWindow() override { return &window_; }

  // Run state: 0 set-up still to do, 1 running.
  int32_t RunState = 0;
  bool Busy = false;
  bool Terminate = false;
  bool MinimizedFlag = false;
  std::unique_ptr<TDDDD7> DDDD71;
  std::unique_ptr<TDDSD7> DDSD71;
  std::unique_ptr<TDirectXPack> DirectXPack;
  std::unique_ptr<TKivSystem> Engine;
  std::unique_ptr<TTaskTray> TaskTray;

 protected:
  // The steps that reach outside the program; a test replaces them.
  virtual bool HasMMX();
  virtual bool LoadSystemInfoLibrary();
  virtual bool LoadVorbisLibrary();
  virtual bool LoadRegExpLibrary();
  virtual void LoadTextReplaceLibrary();
  virtual void FreeLibraries();
  virtual bool InitializeDirectDraw();
  virtual bool InitializeDirectSound();
  // Starts opening the sound device when the set-up begins, for
  // InitializeDirectSound to take.
  virtual void PrepareDirectSound();
  // The start-up settings form: false when the player left without starting.
  virtual bool ShowStartupMenu();
  virtual std::unique_ptr<TKivSystem> NewEngine();
  virtual std::unique_ptr<TTaskTray> NewTaskTray();

  // Shows a start-up failure, writes it (or Console, when given) to
  // standard error and ends.
  void StartupFailure(const std::string& text, const std::string& button, const std::string& console = {});
  void Halt(int exitCode);
  void CloseWindow();
  // Saves the user settings to "GameData\System\config.txt".
  void SaveUserSettings();
  void RunCloseLabel(bool& allowed);
  void CloseQuestion(bool& allowed);

  platform::TWindow& window_;

 private:
  int exitCode_ = 0;
  uint32_t color_ = 0xFF000000;  // black
  bool halted_ = false;
};

}  // namespace kiv
