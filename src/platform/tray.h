// The desktop's notification area: one icon with a tip, told about clicks.
// Where the desktop has no notification area the icon reports that it is not
// available, and adding it does nothing.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kiv::platform {

class TTrayIcon {
 public:
  virtual ~TTrayIcon() = default;
  // Whether the desktop has a notification area to show the icon in.
  virtual bool Available() const = 0;
  // Shows the icon with a tip (Shift-JIS), or takes it away.
  virtual void Add(std::string_view sjisTip) = 0;
  virtual void Remove() = 0;
  // Shows a menu with one item at the cursor; choosing it calls back.
  virtual void PopupMenu(std::string_view sjisItem, std::function<void()> chosen) = 0;
  // Handles the icon's waiting events (clicks) without blocking.
  virtual void ProcessEvents() = 0;

  std::function<void()> OnLeftClick;
  std::function<void()> OnRightClick;
  // The notification area was made anew (the icon must be added again).
  std::function<void()> OnAreaRecreated;
};

// The desktop's icon (GTK status icon); never nullptr.
std::unique_ptr<TTrayIcon> CreateTrayIcon();

}  // namespace kiv::platform
