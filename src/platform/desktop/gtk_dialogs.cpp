// Message boxes over GTK 3, made transient for the main window on X11.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/codepage.h"
#include "platform/forms.h"
#include "platform/gtk_list_form.h"
#include "platform/gtk_script_forms.h"
#include "platform/desktop/gtk_toolkit.h"
#include "platform/gtk_startup_forms.h"
#include "platform/window.h"

namespace kiv::platform {
namespace {

// Caption, text and button captions all pass through this, so every CR LF reaches GTK as a single
// LF.
std::string DialogText(const std::string& sjis) {
  return SjisToUtf8Lines(sjis);
}

// Shared by the signal handlers and the modal loop in ShowMessageBox, and lives on that method's
// stack. answer starts as kMessageBoxClosed, so a box that is closed without a choice answers that
// value, and done ends the loop.
struct TBoxState {
  const TMessageBox* box = nullptr;
  std::vector<GtkWidget*> buttons;
  int answer = kMessageBoxClosed;
  bool done = false;
};

// Gives each button's "clicked" handler both the shared state and the button's index.
struct TButtonLink {
  TBoxState* state;
  int index;
};

void OnClicked(GtkButton*, gpointer data) {
  auto* link = static_cast<TButtonLink*>(data);
  link->state->answer = link->index;
  link->state->done = true;
}

// Returning TRUE stops GTK's default destroy, so the window stays alive until the loop has ended.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* state = static_cast<TBoxState*>(data);
  state->answer = kMessageBoxClosed;
  state->done = true;
  return TRUE;  // the box is destroyed by its owner below
}

// Tab and Shift+Tab in the box's own order of buttons.
bool MoveFocus(TBoxState& state, GtkWidget* window, bool backwards) {
  // With an empty tabOrder this returns false, so GTK moves focus its own way.
  const std::vector<int>& order = state.box->tabOrder;
  if (order.empty()) return false;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
  size_t at = 0;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] >= 0 && size_t(order[i]) < state.buttons.size() && state.buttons[size_t(order[i])] == focus)
      at = i;
  // When no button in the order has focus, at stays 0. Example: order {2,0,1} with button 0
  // focused gives at 1; Tab goes to next 2 (button 1), Shift+Tab to next 0 (button 2).
  const size_t next = backwards ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
  const int index = order[next];
  if (index >= 0 && size_t(index) < state.buttons.size()) gtk_widget_grab_focus(state.buttons[size_t(index)]);
  // The key counts as handled even when the target index is out of range.
  return true;
}

gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto* state = static_cast<TBoxState*>(data);
  // GDK_KEY_ISO_Left_Tab is what Shift+Tab usually sends, so it counts as backwards without the
  // shift mask.
  if (event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab ||
      event->keyval == GDK_KEY_KP_Tab)
    return MoveFocus(*state, window,
                     event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK));
  // A key letter is a typed character: not with Ctrl or Alt held.
  if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return FALSE;
  // The keyval is upper-cased before the Unicode lookup, and only ASCII letters take part,
  // matching the upper-cased button keys below.
  gunichar typed = gdk_keyval_to_unicode(gdk_keyval_to_upper(event->keyval));
  if (typed == 0 || typed >= 0x80) return FALSE;
  const TMessageBox& box = *state->box;
  // Without a keyOrder the buttons are searched in their own order.
  std::vector<int> order = box.keyOrder;
  if (order.empty())
    for (int i = 0; i < static_cast<int>(box.buttons.size()); ++i) order.push_back(i);
  int chosen = -1;
  // Each match overwrites chosen, so the last match in the order wins: two buttons with key 'o'
  // and order {0,1} choose button 1.
  for (int index : order) {
    if (index < 0 || index >= static_cast<int>(box.buttons.size())) continue;
    char key = box.buttons[size_t(index)].key;
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    if (key != 0 && static_cast<gunichar>(key) == typed) chosen = index;
  }
  // FALSE hands the key back to GTK, so it can still reach the focused widget.
  if (chosen < 0) return FALSE;
  state->answer = chosen;
  state->done = true;
  return TRUE;
}

// Keeps the box above the owner and centres it there.
void PlaceOver(GtkWidget* dialog, const TWindow* owner) {
  uint64_t id = owner ? owner->NativeHandle() : 0;
  GdkDisplay* display = gdk_display_get_default();
  // Without an owner handle or on a display other than X11, the box is only centred on the screen.
  if (id == 0 || !GDK_IS_X11_DISPLAY(display)) {
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    return;
  }
  // Wraps the owner's X window id so GDK can treat it as a window.
  GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(id));
  if (!foreign) {
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    return;
  }
  // Realizing first gives the dialog a GdkWindow that can be made transient.
  gtk_widget_realize(dialog);
  gdk_window_set_transient_for(gtk_widget_get_window(dialog), foreign);
  int x = 0, y = 0;
  gdk_window_get_origin(foreign, &x, &y);
  GtkRequisition size;
  gtk_widget_get_preferred_size(dialog, nullptr, &size);
  // Centres over the owner: owner at 100,50 sized 640x480 and box 300x120 give 100+170 = 270 and
  // 50+180 = 230.
  gtk_window_move(GTK_WINDOW(dialog), x + (gdk_window_get_width(foreign) - size.width) / 2,
                  y + (gdk_window_get_height(foreign) - size.height) / 2);
  // Releases the wrapper, not the owner's X window.
  g_object_unref(foreign);
}

// A CSS font family list: the face asked for, then a generic one.
std::string FontFamilies(const std::string& sjisFace, const char* generic) {
  // The face is quoted, with quotes and backslashes escaped, so the CSS stays valid: a"b gives
  // "a\"b", monospace.
  std::string families;
  if (!sjisFace.empty()) {
    families += '"';
    for (char c : SjisToUtf8(sjisFace)) {
      if (c == '"' || c == '\\') families += '\\';
      families += c;
    }
    families += "\", ";
  }
  return families + generic;
}

// Fonts and compact buttons of a box laid out in pixels, for this box's
// widgets only.
void StyleBox(GtkWidget* dialog, GtkWidget* label, const std::vector<GtkWidget*>& buttons,
              const TMessageBoxLayout& layout) {
  // The provider goes on each widget's style context, not on the screen, so other windows keep
  // their style.
  std::string css = "button { min-height: 0; min-width: 0; padding: 0 4px; }\n";
  css += "window { font-family: " + FontFamilies(layout.font, "sans-serif") + ";";
  // A height of zero or less leaves the toolkit's font size.
  if (layout.fontHeight > 0) css += " font-size: " + std::to_string(layout.fontHeight) + "px;";
  css += " }\n";
  css += "label.kiv-message { font-family: " + FontFamilies(layout.labelFont, "monospace") + ";";
  if (layout.labelFontHeight > 0) css += " font-size: " + std::to_string(layout.labelFontHeight) + "px;";
  css += " }\n";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  auto use = [provider](GtkWidget* widget) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  };
  use(dialog);
  use(label);
  // The class lets the label.kiv-message rule match only this label.
  gtk_style_context_add_class(gtk_widget_get_style_context(label), "kiv-message");
  for (GtkWidget* button : buttons) use(button);
  // Drops the creation reference once the style contexts have been given the provider.
  g_object_unref(provider);
}

// The label, the rule and the buttons at their places.
void PlaceFixed(GtkWidget* dialog, GtkWidget* label, const std::vector<GtkWidget*>& buttons,
                const TMessageBox& box) {
  // Sizes and places come in pixels from the layout. buttons is indexed in step with box.buttons,
  // so both must hold the same number of entries.
  const TMessageBoxLayout& layout = box.layout;
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, layout.width, layout.height);
  gtk_container_add(GTK_CONTAINER(dialog), fixed);
  gtk_widget_set_size_request(label, layout.labelWidth, layout.labelHeight);
  gtk_fixed_put(GTK_FIXED(fixed), label, layout.labelX, layout.labelY);
  GtkWidget* rule = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_widget_set_size_request(rule, layout.width, -1);
  gtk_fixed_put(GTK_FIXED(fixed), rule, 0, layout.ruleY);
  for (size_t i = 0; i < buttons.size(); ++i) {
    gtk_widget_set_size_request(buttons[i], box.buttons[i].width, layout.buttonHeight);
    gtk_fixed_put(GTK_FIXED(fixed), buttons[i], box.buttons[i].x, layout.buttonY);
  }
  StyleBox(dialog, label, buttons, layout);
}

// The toolkit's own arrangement: the label, a rule, then a row of buttons
// at the right (and those asked for at the left).
void PlaceInRows(GtkWidget* dialog, GtkWidget* label, const std::vector<GtkWidget*>& buttons,
                 const TMessageBox& box) {
  GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(dialog), rows);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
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
  for (GtkWidget* button : buttons) gtk_widget_set_size_request(button, 100, -1);
  // Buttons marked atLeft are packed from the start in their own order.
  for (size_t i = 0; i < buttons.size(); ++i)
    if (box.buttons[i].atLeft) gtk_box_pack_start(GTK_BOX(buttonRow), buttons[i], FALSE, FALSE, 0);
  // pack_end puts each new widget to the left of those packed before it, so walking backwards
  // keeps the right-hand buttons in box order: B then A gives A B.
  for (size_t i = buttons.size(); i-- > 0;)
    if (!box.buttons[i].atLeft) gtk_box_pack_end(GTK_BOX(buttonRow), buttons[i], FALSE, FALSE, 0);
}

// Each form method returns false when GTK cannot start or a quit signal has arrived, telling the
// caller the form was not shown, and true after the form has run. ChooseColour passes on the
// toolkit's own answer.
class TGtkDialogs : public TDialogs {
 public:
  bool ShowTextInputDlg(TTextInputDlg& form, const TWindow* owner) override {
    if (!GtkStart() || QuitSignalArrived()) return false;
    GtkShowTextInputDlg(form, owner);
    return true;
  }
  bool ShowTextInputDialogForm(TTextInputDialogForm& form, const TWindow* owner) override {
    if (!GtkStart() || QuitSignalArrived()) return false;
    GtkShowTextInputDialogForm(form, owner);
    return true;
  }
  bool ShowMemoForm(TKivMemoDialogForm& form, const TWindow* owner) override {
    if (!GtkStart() || QuitSignalArrived()) return false;
    GtkShowMemoForm(form, owner);
    return true;
  }
  bool ShowFontForm(TFontFormModel& form, const TWindow* owner) override {
    if (!GtkStart() || QuitSignalArrived()) return false;
    GtkShowFontForm(form, owner);
    return true;
  }
  bool ShowPadForm(TPadFormModel& form, const TWindow* owner) override {
    if (!GtkStart() || QuitSignalArrived()) return false;
    GtkShowPadForm(form, owner);
    return true;
  }
  bool ShowStartupForm(TStartupFormModel& form, const TWindow* owner) override {
    if (!GtkStart() || QuitSignalArrived()) return false;
    GtkShowStartupForm(form, owner);
    return true;
  }
  bool ChooseColour(uint32_t& colour, const std::string& title, const TWindow* owner) override {
    if (!GtkStart() || QuitSignalArrived()) return false;
    return GtkChooseColour(colour, title, owner);
  }
  std::optional<std::string> ChooseFile(const TFileDialogRequest& request, const TWindow* owner) override {
    if (!GtkStart() || QuitSignalArrived()) return std::nullopt;
    return GtkChooseFile(request, owner);
  }
  bool ShowListForm(TListFormModel& form, const TWindow* owner) override {
    if (!GtkStart() || QuitSignalArrived()) return false;
    GtkShowListForm(form, owner);
    return true;
  }

  // Answers std::nullopt only when GTK cannot start, and answers as if closed once the program is
  // ending.
  std::optional<int> ShowMessageBox(const TMessageBox& box, const TWindow* owner) override {
    if (!GtkStart()) return std::nullopt;
    // The program is ending: it asks nothing more.
    if (QuitSignalArrived()) return kMessageBoxClosed;
    TBoxState state;
    state.box = &box;

    GtkWidget* dialog = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(dialog), DialogText(box.caption).c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), TRUE);

    GtkWidget* label = gtk_label_new(DialogText(box.text).c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.5f);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    // Sized once and never resized, so the &links[i] handed to the signals stay valid while the
    // box runs.
    std::vector<TButtonLink> links(box.buttons.size());
    std::vector<GtkWidget*>& buttons = state.buttons;
    for (size_t i = 0; i < box.buttons.size(); ++i) {
      // The caption's key letter ("&X") is shown as GTK's mnemonic:
      // underlined, chosen with Alt and the letter.
      GtkWidget* button =
          gtk_button_new_with_mnemonic(MnemonicCaption(DialogText(box.buttons[i].caption)).c_str());
      // The index stored here is the one OnClicked returns as the answer.
      links[i] = {&state, static_cast<int>(i)};
      g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), &links[i]);
      buttons.push_back(button);
    }
    // A positive layout width chooses the placement in pixels; otherwise the toolkit arranges
    // rows.
    if (box.layout.width > 0)
      PlaceFixed(dialog, label, buttons, box);
    else
      PlaceInRows(dialog, label, buttons, box);

    g_signal_connect(dialog, "delete-event", G_CALLBACK(OnDelete), &state);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnKeyPress), &state);

    // The contents are shown before PlaceOver measures the dialog, and the window itself appears
    // only with gtk_window_present.
    gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(dialog)));
    PlaceOver(dialog, owner);
    // A focusButton outside the range of buttons leaves focus to GTK.
    if (box.focusButton >= 0 && box.focusButton < static_cast<int>(buttons.size()))
      gtk_widget_grab_focus(buttons[size_t(box.focusButton)]);
    gtk_window_present(GTK_WINDOW(dialog));

    // The modal loop: GTK's events only; the main window waits. The system
    // ending the program closes the box (its signal wakes the loop).
    while (!state.done && !QuitSignalArrived()) gtk_main_iteration();
    // The loop ends on a click, a chosen key letter, a close or a quit signal. The pending events
    // are then drained so the window is gone before state and links leave scope on return.
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    return state.answer;
  }
};

}  // namespace

// Takes void* so that callers need no GTK types; the pointer must be a GtkWidget that is a window.
void PlaceDialogOver(void* gtkWindow, const TWindow* owner) {
  PlaceOver(static_cast<GtkWidget*>(gtkWindow), owner);
}

// One instance for the whole run, handed out by the module's table.
TDialogs& GtkDesktopDialogs() {
  static TGtkDialogs dialogs;
  return dialogs;
}

}  // namespace kiv::platform
