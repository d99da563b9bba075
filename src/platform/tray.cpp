#include "platform/tray.h"

#include <utility>

#include "platform/desktop.h"

namespace kiv::platform {
namespace {

// The program's side of the icon: the desktop module (and GTK with it) is
// loaded only when the icon is first shown, not when the engine sets up its
// tray before the first frame. An icon never added answers as the module's
// own does before its first Add: not available, no menu, no events.
class TIconMadeOnFirstAdd final : public TTrayIcon {
 public:
  explicit TIconMadeOnFirstAdd(std::function<std::unique_ptr<TTrayIcon>()> make) : make_(std::move(make)) {}

  ~TIconMadeOnFirstAdd() override {
    // The icon made may still report while it goes: not to this one.
    if (icon_) icon_->OnLeftClick = icon_->OnRightClick = icon_->OnAreaRecreated = nullptr;
  }

  bool Available() const override { return icon_ && icon_->Available(); }

  void Add(std::string_view sjisTip) override {
    if (make_) Make();
    if (icon_) icon_->Add(sjisTip);
  }
  void Remove() override {
    if (icon_) icon_->Remove();
  }
  void PopupMenu(std::string_view sjisItem, std::function<void()> chosen) override {
    if (icon_) icon_->PopupMenu(sjisItem, std::move(chosen));
  }
  void ProcessEvents() override {
    if (icon_) icon_->ProcessEvents();
  }

 private:
  // Makes the icon, once: `make_` is spent by it.
  void Make() {
    icon_ = std::exchange(make_, nullptr)();
    if (!icon_) return;
    // The handlers are read when a click comes, so that those set on this
    // icon later (or cleared) are the ones called.
    icon_->OnLeftClick = [this] {
      if (OnLeftClick) OnLeftClick();
    };
    icon_->OnRightClick = [this] {
      if (OnRightClick) OnRightClick();
    };
    icon_->OnAreaRecreated = [this] {
      if (OnAreaRecreated) OnAreaRecreated();
    };
  }

  std::function<std::unique_ptr<TTrayIcon>()> make_;
  std::unique_ptr<TTrayIcon> icon_;
};

}  // namespace

std::unique_ptr<TTrayIcon> TrayIconMadeOnFirstAdd(std::function<std::unique_ptr<TTrayIcon>()> make) {
  return std::make_unique<TIconMadeOnFirstAdd>(std::move(make));
}

std::unique_ptr<TTrayIcon> CreateTrayIcon() {
  return TrayIconMadeOnFirstAdd([] { return Desktop().CreateTrayIcon(); });
}

}  // namespace kiv::platform
