/*
 * Keeps the notification-area icon and the main window's visibility in step with the tray mode and
 * the window's minimised state. The constructor routes clicks on the icon, and the popup menu's
 * one item, to showing and restoring the window. TimerTick drives Tick at most once per 500 ms.
 * Tick acts only when the minimised state changed since the last tick. The shown and hidden flags
 * make repeated show and hide calls do nothing.
 */
#include "engine/app/TaskTray.h"

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "platform/clock.h"

namespace kiv {

namespace {

constexpr uint32_t kTimerInterval = 500;
// The tray menu's one item.
const char kShowItem[] = "??";

}  // namespace

// Steps whole characters by their Shift JIS size and stops before one that would pass byte 63:
// with 62 bytes kept and a two-byte character next, 64 > 63 keeps 62.
std::string TrayTip(const std::string& title) {
  size_t end = 0;
  while (end < title.size()) {
    const size_t n = SjisCharSize(title, end);
    if (end + n > 63) break;
    end += n;
  }
  return title.substr(0, end);
}

TTaskTray::TTaskTray(platform::TWindow& window, std::unique_ptr<platform::TTrayIcon> icon)
    : window_(window), icon_(icon ? std::move(icon) : platform::CreateTrayIcon()) {
  lastTick_ = platform::TimeGetTime();
  icon_->OnLeftClick = [this] {
    ShowApplication();
    window_.Restore();
  };
  icon_->OnRightClick = [this] {
    icon_->PopupMenu(kShowItem, [this] {
      ShowApplication();
      window_.Restore();
    });
  };
  icon_->OnAreaRecreated = [this] {
    // The recreated area has lost the icon, so the flag is cleared; otherwise ShowIcon would
    // return early and never add it again.
    iconShown_ = false;
    ShowIcon();
  };
}

TTaskTray::~TTaskTray() {
  HideIcon();
  icon_->OnLeftClick = nullptr;
  icon_->OnRightClick = nullptr;
  icon_->OnAreaRecreated = nullptr;
}

void TTaskTray::ShowIcon() {
  if (iconShown_) return;
  icon_->Add(TrayTip(Tip.empty() ? SystemSettings.GameTitle : Tip));
  iconShown_ = true;
}

void TTaskTray::HideIcon() {
  if (!iconShown_) return;
  icon_->Remove();
  iconShown_ = false;
}

void TTaskTray::ShowApplication() {
  if (!applicationHidden_) return;
  applicationHidden_ = false;
  window_.Show();
}

void TTaskTray::HideApplication() {
  window_.Hide();
  applicationHidden_ = true;
}

void TTaskTray::SetMode(int32_t mode) {
  if (mode == mode_) return;
  mode_ = mode;
  ShowApplication();
  if (mode == 1 || mode == 2)
    ShowIcon();
  else
    HideIcon();
}

void TTaskTray::TimerTick() {
  icon_->ProcessEvents();
  const uint32_t now = platform::TimeGetTime();
  // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
  if (now - lastTick_ < kTimerInterval) return;
  lastTick_ = now;
  Tick();
}

void TTaskTray::Tick() {
  // Guards against re-entry through OnMinimize or the window calls below.
  if (inTimer_) return;
  inTimer_ = true;
  const bool iconic = window_.IsMinimized();
  if (iconic != lastIconic_) {
    if (OnMinimize) OnMinimize(iconic);
    if (iconic) {
      if (mode_ == 0) {
        HideIcon();
      } else {
        ShowIcon();
        // Modes 2 and 3 hide the window while it is minimised.
        if (mode_ >= 2) HideApplication();
      }
    } else {
      ShowApplication();
      if (mode_ == 1 || mode_ == 2)
        ShowIcon();
      else
        HideIcon();
    }
  }
  // lastIconic_ starts true, so a first tick with the window not minimised counts as a change and
  // applies the mode.
  lastIconic_ = iconic;
  inTimer_ = false;
}

}  // namespace kiv
