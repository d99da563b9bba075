// Message boxes over GTK 3, made transient for the main window on X11.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/codepage.h"
#include "platform/forms.h"
#include "platform/gtk_start.h"
#include "platform/window.h"

namespace kiv::platform {
namespace {

// Converts Shift-JIS to UTF-8 and drops each CR that comes right before an LF, so CR LF and LF
// both become one line break in the GTK label.
std::string DialogText(const std::string& sjis) {
  std::string text = SjisToUtf8(sjis);
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  return lines;
}

// Shared by the signal handlers and the modal loop: done ends the loop and answer is returned; it
// lives on ShowMessageBox's stack for the life of the dialog.
struct TBoxState {
  const TMessageBox* box = nullptr;
  int answer = kMessageBoxClosed;
  bool done = false;
};

// Passed to a button's clicked handler so it knows which index to report.
struct TButtonLink {
  TBoxState* state;
  int index;
};

void OnClicked(GtkButton*, gpointer data) {
  auto* link = static_cast<TButtonLink*>(data);
  link->state->answer = link->index;
  link->state->done = true;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* state = static_cast<TBoxState*>(data);
  state->answer = kMessageBoxClosed;
  state->done = true;
  return TRUE;  // the box is destroyed by its owner below
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* state = static_cast<TBoxState*>(data);
  // Upper-cases the key value before converting it, so 'y' and 'Y' both match a button key of
  // either case; keys with no character or a non-ASCII one go on to GTK.
  gunichar typed = gdk_keyval_to_unicode(gdk_keyval_to_upper(event->keyval));
  if (typed == 0 || typed >= 0x80) return FALSE;
  const TMessageBox& box = *state->box;
  std::vector<int> order = box.keyOrder;
  if (order.empty())
    for (int i = 0; i < static_cast<int>(box.buttons.size()); ++i) order.push_back(i);
  int chosen = -1;
  // Every match overwrites chosen, so the last matching button in the order wins; out-of-range
  // indices and buttons with key 0 are skipped.
  for (int index : order) {
    if (index < 0 || index >= static_cast<int>(box.buttons.size())) continue;
    char key = box.buttons[size_t(index)].key;
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    if (key != 0 && static_cast<gunichar>(key) == typed) chosen = index;
  }
  // No match: returning FALSE lets the event go on to GTK's own key handling.
  if (chosen < 0) return FALSE;
  state->answer = chosen;
  state->done = true;
  return TRUE;
}

// Keeps the box above the owner and centres it there.
void PlaceOver(GtkWidget* dialog, const TWindow* owner) {
  uint64_t id = owner ? owner->NativeHandle() : 0;
  GdkDisplay* display = gdk_display_get_default();
  // Without an owner handle or an X11 display there is no window to anchor to, so the box is
  // centred on the screen.
  if (id == 0 || !GDK_IS_X11_DISPLAY(display)) {
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    return;
  }
  GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(id));
  if (!foreign) {
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    return;
  }
  // The dialog needs its own GdkWindow before it can be made transient for the foreign X window.
  gtk_widget_realize(dialog);
  gdk_window_set_transient_for(gtk_widget_get_window(dialog), foreign);
  int x = 0, y = 0;
  gdk_window_get_origin(foreign, &x, &y);
  GtkRequisition size;
  gtk_widget_get_preferred_size(dialog, nullptr, &size);
  // For example, an owner at 100,50 sized 640x480 and a box of 420x150 give 100+110=210 and
  // 50+165=215.
  gtk_window_move(GTK_WINDOW(dialog), x + (gdk_window_get_width(foreign) - size.width) / 2,
                  y + (gdk_window_get_height(foreign) - size.height) / 2);
  g_object_unref(foreign);
}

class TGtkDialogs : public TDialogs {
 public:
  std::optional<int> ShowMessageBox(const TMessageBox& box, const TWindow* owner) override {
    // When GTK cannot start, the caller learns that no box could be shown.
    if (!StartGtk()) return std::nullopt;
    TBoxState state;
    state.box = &box;

    GtkWidget* dialog = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(dialog), DialogText(box.caption).c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), TRUE);

    GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(dialog), rows);
    GtkWidget* label = gtk_label_new(DialogText(box.text).c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.5f);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    // The message area's minimum size; wrapping at about 60 characters keeps longer texts from
    // widening the box.
    gtk_widget_set_size_request(label, 404, 49);
    gtk_widget_set_margin_start(label, 8);
    gtk_widget_set_margin_end(label, 8);
    gtk_widget_set_margin_top(label, 8);
    gtk_widget_set_margin_bottom(label, 8);
    gtk_box_pack_start(GTK_BOX(rows), label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(rows), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE, 0);

    GtkWidget* buttonRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(buttonRow), 8);
    gtk_box_pack_start(GTK_BOX(rows), buttonRow, FALSE, FALSE, 0);
    // Sized before any handler is connected, so the addresses handed to g_signal_connect stay
    // valid throughout.
    std::vector<TButtonLink> links(box.buttons.size());
    std::vector<GtkWidget*> buttons;
    for (size_t i = 0; i < box.buttons.size(); ++i) {
      // Plain labels: an underscore in a caption is text, not a mnemonic.
      GtkWidget* button = gtk_button_new_with_label(DialogText(box.buttons[i].caption).c_str());
      gtk_widget_set_size_request(button, 100, -1);
      links[i] = {&state, static_cast<int>(i)};
      g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), &links[i]);
      buttons.push_back(button);
    }
    // atLeft buttons are packed from the start in order; the others are packed from the end in
    // reverse, so they too appear left to right in their given order.
    for (size_t i = 0; i < buttons.size(); ++i)
      if (box.buttons[i].atLeft) gtk_box_pack_start(GTK_BOX(buttonRow), buttons[i], FALSE, FALSE, 0);
    for (size_t i = buttons.size(); i-- > 0;)
      if (!box.buttons[i].atLeft) gtk_box_pack_end(GTK_BOX(buttonRow), buttons[i], FALSE, FALSE, 0);

    // Closing the window records kMessageBoxClosed; OnDelete returns TRUE so GTK does not destroy
    // the dialog itself.
    g_signal_connect(dialog, "delete-event", G_CALLBACK(OnDelete), &state);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnKeyPress), &state);

    // Shows only the contents; the window itself appears with gtk_window_present once it is
    // placed.
    gtk_widget_show_all(rows);
    PlaceOver(dialog, owner);
    if (box.focusButton >= 0 && box.focusButton < static_cast<int>(buttons.size()))
      gtk_widget_grab_focus(buttons[size_t(box.focusButton)]);
    gtk_window_present(GTK_WINDOW(dialog));

    // The modal loop: GTK's events only; the main window waits.
    while (!state.done) gtk_main_iteration();
    // Once an answer is set, the dialog is destroyed and pending events are drained so it is gone
    // before returning.
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    return state.answer;
  }
};

}  // namespace

TDialogs& DesktopDialogs() {
  // One instance for the process, built on first call.
  static TGtkDialogs dialogs;
  return dialogs;
}

}  // namespace kiv::platform
