// The notification-area icon over GTK's status icon. GTK keeps the icon in
// the desktop's notification area by itself, and puts it back when the area
// is made anew. Without a notification area (or without GTK) the icon is
// simply not embedded: Available() tells.
#include <gtk/gtk.h>

#include "platform/codepage.h"
#include "platform/desktop/gtk_toolkit.h"
#include "platform/tray.h"

// The status icon is GTK 3's only notification-area interface; it is marked
// deprecated in favour of desktop-specific services.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace kiv::platform {
namespace {

class TGtkTrayIcon final : public TTrayIcon {
 public:
  ~TGtkTrayIcon() override {
    if (menu_) gtk_widget_destroy(menu_);
    if (icon_) g_object_unref(icon_);
  }

  bool Available() const override { return icon_ && gtk_status_icon_is_embedded(icon_); }

  void Add(std::string_view sjisTip) override {
    if (!GtkStart()) return;
    if (!icon_) {
      icon_ = gtk_status_icon_new_from_icon_name("applications-games");
      g_signal_connect(icon_, "activate", G_CALLBACK(OnActivate), this);
      g_signal_connect(icon_, "popup-menu", G_CALLBACK(OnPopup), this);
      g_signal_connect(icon_, "notify::embedded", G_CALLBACK(OnEmbedded), this);
    }
    gtk_status_icon_set_tooltip_text(icon_, SjisToUtf8(sjisTip).c_str());
    gtk_status_icon_set_visible(icon_, TRUE);
  }

  void Remove() override {
    if (icon_) gtk_status_icon_set_visible(icon_, FALSE);
  }

  void PopupMenu(std::string_view sjisItem, std::function<void()> chosen) override {
    if (!icon_) return;
    chosen_ = std::move(chosen);
    if (menu_) gtk_widget_destroy(menu_);
    menu_ = gtk_menu_new();
    GtkWidget* item = gtk_menu_item_new_with_label(SjisToUtf8(sjisItem).c_str());
    g_signal_connect(item, "activate", G_CALLBACK(OnItem), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    gtk_widget_show_all(menu_);
    gtk_menu_popup_at_pointer(GTK_MENU(menu_), nullptr);
  }

  void ProcessEvents() override {
    if (!icon_) return;
    for (int i = 0; i < 64 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
  }

 private:
  static void OnActivate(GtkStatusIcon*, gpointer self) {
    auto* tray = static_cast<TGtkTrayIcon*>(self);
    if (tray->OnLeftClick) tray->OnLeftClick();
  }
  static void OnPopup(GtkStatusIcon*, guint, guint, gpointer self) {
    auto* tray = static_cast<TGtkTrayIcon*>(self);
    if (tray->OnRightClick) tray->OnRightClick();
  }
  static void OnEmbedded(GObject*, GParamSpec*, gpointer self) {
    auto* tray = static_cast<TGtkTrayIcon*>(self);
    const bool embedded = gtk_status_icon_is_embedded(tray->icon_);
    if (embedded && tray->wasEmbedded_ && tray->OnAreaRecreated) tray->OnAreaRecreated();
    if (embedded) tray->wasEmbedded_ = true;
  }
  static void OnItem(GtkMenuItem*, gpointer self) {
    auto* tray = static_cast<TGtkTrayIcon*>(self);
    if (tray->chosen_) tray->chosen_();
  }

  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::function<void()> chosen_;
  bool wasEmbedded_ = false;
};

}  // namespace

std::unique_ptr<TTrayIcon> CreateGtkTrayIcon() {
  return std::make_unique<TGtkTrayIcon>();
}

}  // namespace kiv::platform
