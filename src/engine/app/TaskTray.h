// The notification-area icon of the main window and the window's hiding
// while minimised, by `TaskTrayMode`: 0 no icon; 1 an icon always; 2 an icon
// always and the window hidden while minimised; 3 an icon and a hidden
// window only while minimised.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/tray.h"
#include "platform/window.h"

namespace kiv {

class TTaskTray {
 public:
  // The window is not owned; the icon defaults to the desktop's.
  explicit TTaskTray(platform::TWindow& window, std::unique_ptr<platform::TTrayIcon> icon = nullptr);
  ~TTaskTray();
  TTaskTray(const TTaskTray&) = delete;
  TTaskTray& operator=(const TTaskTray&) = delete;

  void ShowIcon();
  void HideIcon();
  void ShowApplication();
  void HideApplication();
  // Acts only on a change of mode.
  void SetMode(int32_t mode);
  // The 500 ms timer: follows the window's minimised state. Called often;
  // acts once 500 ms have passed since the last tick.
  void TimerTick();
  // The timer's work itself.
  void Tick();

  // Called with the new minimised state on each change.
  std::function<void(bool minimized)> OnMinimize;
  // The tip: the application title, cut to 63 bytes.
  std::string Tip;

  bool IconShown() const { return iconShown_; }
  bool ApplicationHidden() const { return applicationHidden_; }
  int32_t Mode() const { return mode_; }
  platform::TTrayIcon& Icon() { return *icon_; }

 private:
  platform::TWindow& window_;
  std::unique_ptr<platform::TTrayIcon> icon_;
  bool lastIconic_ = true;
  bool iconShown_ = false;
  bool inTimer_ = false;
  bool applicationHidden_ = false;
  int32_t mode_ = 0;
  uint32_t lastTick_ = 0;
};

// The tip shown for a title: at most 63 bytes, a two-byte character that
// would be cut in half left out.
std::string TrayTip(const std::string& title);

}  // namespace kiv
