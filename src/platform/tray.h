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

// The desktop's icon (GTK status icon); never nullptr. Nothing of the
// desktop is loaded until the icon is first added (TrayIconMadeOnFirstAdd).
std::unique_ptr<TTrayIcon> CreateTrayIcon();

// An icon that stands for the one `make` returns, and calls `make` only on
// its first Add: until then it is not available and does nothing, as an icon
// never added does. From then on it hands every call to the icon made (or
// does nothing where `make` gave none) and passes on the clicks it reports.
std::unique_ptr<TTrayIcon> TrayIconMadeOnFirstAdd(std::function<std::unique_ptr<TTrayIcon>()> make);

}  // namespace kiv::platform
