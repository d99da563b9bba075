// GTK views of the script forms: each builds its widgets from the model,
// runs its own modal loop and writes the player's answer back into the
// model; the model decides (script_forms.h). Widgets carry the names of the
// form's controls (gtk_widget_set_name) so that tests find them.
#include "platform/gtk_pixels.h"
#include "platform/gtk_script_forms.h"

#include <gtk/gtk.h>

#include <cstring>

#include "platform/codepage.h"
#include "platform/desktop/gtk_toolkit.h"
#include "platform/forms.h"
#include "platform/script_forms.h"
#include "platform/window.h"

namespace kiv::platform {
namespace {

// Every text from the model passes through this one conversion from Shift-JIS before it reaches a
// widget.
std::string Utf8(const std::string& sjis) {
  return SjisToUtf8Lines(sjis);
}

// Each form window here is modal, marked as a dialog, kept out of the taskbar and kept above; only
// the memo form asks to be resizable.
GtkWidget* NewDialogWindow(const std::string& sjisCaption, bool resizable) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), Utf8(sjisCaption).c_str());
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window), resizable ? TRUE : FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  // Above the game window, also when the game fills the screen.
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  return window;
}

// Returns the widget, so a constructor call can be wrapped in place.
GtkWidget* Named(GtkWidget* widget, const char* name) {
  gtk_widget_set_name(widget, name);
  return widget;
}

GtkWidget* NewButton(const std::string& sjisCaption, const char* name, int width, int height) {
  GtkWidget* button = Named(gtk_button_new_with_label(Utf8(sjisCaption).c_str()), name);
  gtk_widget_set_size_request(button, width, height);
  return button;
}

// Text is aligned to the left.
GtkWidget* NewLabel(const std::string& sjisText, const char* name) {
  GtkWidget* label = Named(gtk_label_new(Utf8(sjisText).c_str()), name);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  return label;
}

// The modal loop of a form: GTK's events until it is done; the program
// ending closes it.
struct TModal {
  // Raised by a form's handlers or by closing the window; each form's loop checks it between
  // events.
  bool done = false;
};

// Shows only the contents, so the window appears after it has been placed; it is destroyed and its
// pending events handled before returning, so the caller reads results with the window gone. Only
// the font form uses this loop; the other forms repeat its steps inline.
void RunModal(GtkWidget* window, const TWindow* owner, TModal& modal) {
  gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(window)));
  PlaceDialogOver(window, owner);
  gtk_window_present(GTK_WINDOW(window));
  while (!modal.done && !QuitSignalArrived()) gtk_main_iteration();
  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration();
}

// Closing the window only ends the loop; TRUE stops GTK from destroying the window here, since
// each form destroys it after its loop.
gboolean OnDeleteDone(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<TModal*>(data)->done = true;
  return TRUE;
}

// ---- Typing filter of the edits ----

// Limit in Shift-JIS bytes of an entry, kept on the widget.
constexpr char kLimitKey[] = "kiv-limit";

// A length of -1 means the text is NUL-terminated. The entry's current text is counted in
// Shift-JIS bytes and AcceptTypedText returns the part of the typed text that may go in. When that
// is all of it, GTK inserts it as usual.
void OnEntryInsert(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer) {
  const size_t limit = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(editable), kLimitKey));
  const std::string typed(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
  const size_t current = Utf8ToSjis(gtk_entry_get_text(GTK_ENTRY(editable))).size();
  const std::string accepted = AcceptTypedText(typed, current, limit);
  if (accepted == typed) return;
  // Only what has a Shift-JIS form and fits goes in.
  g_signal_stop_emission_by_name(editable, "insert-text");
  if (accepted.empty()) {
    // Nothing at all is accepted: the bell sounds and the entry stays as it was.
    gtk_widget_error_bell(GTK_WIDGET(editable));
    return;
  }
  // Blocked while the accepted part is inserted, so this handler does not filter its own insertion
  // again; position is moved past the inserted text.
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(OnEntryInsert), nullptr);
  gtk_editable_insert_text(editable, accepted.c_str(), static_cast<gint>(accepted.size()), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(OnEntryInsert), nullptr);
}

// Every edit is named Edit1. The limit is stored and the starting text set before the filter is
// connected, so the starting text is not filtered. Enter activates the window's default button.
GtkWidget* NewEdit(const std::string& sjisText, size_t limit) {
  GtkWidget* entry = Named(gtk_entry_new(), "Edit1");
  g_object_set_data(G_OBJECT(entry), kLimitKey, GSIZE_TO_POINTER(limit));
  gtk_entry_set_text(GTK_ENTRY(entry), SjisToUtf8(sjisText).c_str());
  g_signal_connect(entry, "insert-text", G_CALLBACK(OnEntryInsert), nullptr);
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  return entry;
}

// The entry's UTF-8 text, converted back to Shift-JIS for the model.
std::string EntryText(GtkWidget* entry) {
  return Utf8ToSjis(gtk_entry_get_text(GTK_ENTRY(entry)));
}

// ---- TTextInputDlg ----

struct TTextInputView {
  TTextInputDlg* form;
  const TWindow* owner;
  GtkWidget* window;
  GtkWidget* edit;
  TModal modal;
};

// The text goes into the model before OkClick, so the model judges what was typed. A returned
// message means the text was refused: the message is shown with the form's caption and one OK
// button, focus returns to the edit and the form stays open.
void TextInputOk(GtkButton*, gpointer data) {
  auto* view = static_cast<TTextInputView*>(data);
  view->form->Text = EntryText(view->edit);
  if (const auto message = view->form->OkClick()) {
    TMessageBox box;
    box.caption = view->form->Caption;
    box.text = *message;
    box.buttons = {{"OK", 0}};
    GtkDesktopDialogs().ShowMessageBox(box, nullptr);
    gtk_widget_grab_focus(view->edit);
    return;
  }
  view->modal.done = true;
}

// Only ends the loop; the text is still written back after the loop.
void TextInputCancel(GtkButton*, gpointer data) {
  static_cast<TTextInputView*>(data)->modal.done = true;
}

// ---- TTextInputDialogForm ----

struct TPlainInputView {
  TTextInputDialogForm* form;
  GtkWidget* edit;
  TModal modal;
};

// Both the OK button and Enter in the edit end here, hence the plain widget parameter: the model
// hears OkClick and the loop ends.
void PlainInputOk(GtkWidget*, gpointer data) {
  auto* view = static_cast<TPlainInputView*>(data);
  view->form->OkClick();
  view->modal.done = true;
}

void PlainInputCancel(GtkButton*, gpointer data) {
  static_cast<TPlainInputView*>(data)->modal.done = true;
}

// ---- TKivMemoDialogForm ----

struct TMemoView {
  TKivMemoDialogForm* form;
  GtkWidget* memo;
  TModal modal;
};

// The whole buffer as UTF-8, leaving out hidden text; a null result gives an empty string.
std::string MemoText(GtkWidget* memo) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(memo));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

void MemoCopy(GtkButton*, gpointer data) {
  auto* view = static_cast<TMemoView*>(data);
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  const std::string text = MemoText(view->memo);
  // The text goes to the clipboard as UTF-8, not Shift-JIS.
  gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
  // Asks the clipboard manager to keep the text after the window, or the program, is gone.
  gtk_clipboard_store(clipboard);
}

void MemoOk(GtkButton*, gpointer data) {
  auto* view = static_cast<TMemoView*>(data);
  // Only the result is set here; the text is written back after the loop however the form closed.
  view->form->Result = TModalResult::Ok;
  view->modal.done = true;
}

void MemoCancel(GtkButton*, gpointer data) {
  auto* view = static_cast<TMemoView*>(data);
  view->form->Result = TModalResult::Cancel;
  view->modal.done = true;
}

// ---- The font form ----

struct TFontView {
  TFontFormModel* form;
  const TWindow* owner;
  // True while RefreshFontView writes into the widgets; the change handlers return early
  // meanwhile.
  bool updating = false;
  GtkWidget *names, *quality, *bold, *shadow, *outline, *strength, *colourButton, *swatch, *preview;
  TModal modal;
};

// Replaces all items, converting each from Shift-JIS.
void FillCombo(GtkWidget* combo, const std::vector<std::string>& items) {
  gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(combo));
  for (const std::string& item : items)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), Utf8(item).c_str());
}

// Shows the model's state; the change handlers stay quiet meanwhile.
void RefreshFontView(TFontView& view) {
  TFontFormModel& form = *view.form;
  view.updating = true;
  gtk_combo_box_set_active(GTK_COMBO_BOX(view.names), form.FontIndex);
  gtk_combo_box_set_active(GTK_COMBO_BOX(view.quality), form.Quality);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view.bold), form.Bold);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view.shadow), form.Shadow);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view.outline), form.Outline);
  gtk_combo_box_set_active(GTK_COMBO_BOX(view.strength), form.Strength);
  for (GtkWidget* widget :
       {view.quality, view.bold, view.shadow, view.outline, view.strength, view.colourButton, view.swatch})
    gtk_widget_set_sensitive(widget, form.StyleEnabled);
  gtk_widget_queue_draw(view.swatch);
  gtk_widget_queue_draw(view.preview);
  view.updating = false;
}

// A change in any of the six controls reads all six back into the model, then ControlsChanged runs
// and the refresh shows the model's state, which may differ from what the player set.
void FontControlChanged(GtkWidget*, gpointer data) {
  auto* view = static_cast<TFontView*>(data);
  if (view->updating) return;
  TFontFormModel& form = *view->form;
  form.FontIndex = gtk_combo_box_get_active(GTK_COMBO_BOX(view->names));
  form.Quality = gtk_combo_box_get_active(GTK_COMBO_BOX(view->quality));
  form.Bold = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(view->bold));
  form.Shadow = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(view->shadow));
  form.Outline = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(view->outline));
  form.Strength = gtk_combo_box_get_active(GTK_COMBO_BOX(view->strength));
  form.ControlsChanged();
  RefreshFontView(*view);
}

// Both the colour button and a press on the swatch end here; the model decides what a colour click
// does.
void FontColour(GtkWidget*, gpointer data) {
  auto* view = static_cast<TFontView*>(data);
  if (view->updating) return;
  view->form->ColourClicked();
  RefreshFontView(*view);
}

gboolean FontSwatchPressed(GtkWidget* widget, GdkEventButton*, gpointer data) {
  FontColour(widget, data);
  return TRUE;
}

gboolean DrawSwatch(GtkWidget* widget, cairo_t* cr, gpointer data) {
  // The colour is read with red in bits 16 to 23, unlike the 0x00BBGGRR of GtkChooseColour; e.g.
  // 0xFF8000 paints red 1.0, green about 0.5, blue 0.
  const uint32_t c = static_cast<TFontView*>(data)->form->SwatchColour;
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  // Black first, then the colour one pixel in from each edge, which leaves a black border.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
  cairo_rectangle(cr, 1, 1, w - 2, h - 2);
  cairo_fill(cr);
  return TRUE;
}

gboolean DrawPreview(GtkWidget*, cairo_t* cr, gpointer data) {
  TFontFormModel& form = *static_cast<TFontView*>(data)->form;
  PaintPixels(cr, form.Preview, form.PreviewWidth, form.PreviewHeight);
  return TRUE;
}

void FontOk(GtkButton*, gpointer data) {
  auto* view = static_cast<TFontView*>(data);
  view->form->Result = TModalResult::Ok;
  view->modal.done = true;
}

void FontCancel(GtkButton*, gpointer data) {
  auto* view = static_cast<TFontView*>(data);
  view->form->Result = TModalResult::Cancel;
  view->modal.done = true;
}

// Closing the window counts as Cancel.
gboolean FontDelete(GtkWidget*, GdkEvent*, gpointer data) {
  FontCancel(nullptr, data);
  return TRUE;
}

// The child gets a 6-pixel border inside the frame.
GtkWidget* Group(const std::string& sjisCaption, const char* name, GtkWidget* child) {
  GtkWidget* frame = Named(gtk_frame_new(Utf8(sjisCaption).c_str()), name);
  gtk_container_set_border_width(GTK_CONTAINER(child), 6);
  gtk_container_add(GTK_CONTAINER(frame), child);
  return frame;
}

// A file pattern that matches letters in either case, as the desktop's file
// names are told apart by case and the game's are not.
std::string AnyCasePattern(const std::string& pattern) {
  std::string result;
  for (char c : pattern) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      result += '[';
      result += static_cast<char>(c | 0x20);
      result += static_cast<char>(c & ~0x20);
      result += ']';
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

// FormShow runs first, so the model's captions and text are ready before the widgets are built
// from them.
void GtkShowTextInputDlg(TTextInputDlg& form, const TWindow* owner) {
  form.FormShow();
  // The edit is built later; the other fields start empty.
  TTextInputView view{&form, owner, NewDialogWindow(form.Caption, false), nullptr, {}};
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, 529, 180);
  GtkWidget* group = Group(form.GroupCaption, "GroupBox1", fixed);
  // The frame sits 8 pixels in from the window's edge.
  gtk_container_set_border_width(GTK_CONTAINER(group), 8);
  gtk_container_add(GTK_CONTAINER(view.window), group);
  view.edit = NewEdit(form.Text, form.EditLimit());
  gtk_widget_set_size_request(view.edit, 513, 29);
  gtk_fixed_put(GTK_FIXED(fixed), NewLabel(form.Prompt, "Label1"), 8, 8);
  gtk_fixed_put(GTK_FIXED(fixed), view.edit, 8, 32);
  gtk_fixed_put(GTK_FIXED(fixed), NewLabel(form.LimitLabel, "Label4"), 8, 64);
  gtk_fixed_put(GTK_FIXED(fixed), NewLabel(form.NoticeLabel, "Label2"), 8, 88);
  gtk_fixed_put(GTK_FIXED(fixed), NewLabel(form.ForbiddenLabel, "Label3"), 8, 112);
  GtkWidget* ok = NewButton(form.OkCaption, "Button1", 99, 25);
  GtkWidget* cancel = NewButton(form.CancelCaption, "Button2", 99, 25);
  gtk_fixed_put(GTK_FIXED(fixed), ok, 304, 144);
  gtk_fixed_put(GTK_FIXED(fixed), cancel, 416, 144);
  // OK is the default, so Enter in the edit presses it and goes through TextInputOk and the
  // model's check.
  gtk_widget_set_can_default(ok, TRUE);
  gtk_window_set_default(GTK_WINDOW(view.window), ok);
  g_signal_connect(ok, "clicked", G_CALLBACK(TextInputOk), &view);
  g_signal_connect(cancel, "clicked", G_CALLBACK(TextInputCancel), &view);
  g_signal_connect(view.window, "delete-event", G_CALLBACK(OnDeleteDone), &view.modal);
  gtk_widget_grab_focus(view.edit);
  // The text goes back however the form closed.
  gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(view.window)));
  PlaceDialogOver(view.window, owner);
  gtk_window_present(GTK_WINDOW(view.window));
  while (!view.modal.done && !QuitSignalArrived()) gtk_main_iteration();
  form.Text = EntryText(view.edit);
  gtk_widget_destroy(view.window);
  while (gtk_events_pending()) gtk_main_iteration();
}

// Accepted is cleared first, so the model sees false unless something during the form sets it.
void GtkShowTextInputDialogForm(TTextInputDialogForm& form, const TWindow* owner) {
  form.Accepted = false;
  TPlainInputView view{&form, nullptr, {}};
  GtkWidget* window = NewDialogWindow(form.Caption, false);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, 505, 105);
  gtk_container_add(GTK_CONTAINER(window), fixed);
  view.edit = NewEdit(form.Text, form.EditLimit());
  // Enter is taken by the edit's own activate signal, connected to PlainInputOk below, rather than
  // by a default button.
  gtk_entry_set_activates_default(GTK_ENTRY(view.edit), FALSE);
  gtk_widget_set_size_request(view.edit, 473, 24);
  GtkWidget* inner = gtk_fixed_new();
  gtk_fixed_put(GTK_FIXED(inner), view.edit, 0, 0);
  GtkWidget* group = Group(form.GroupCaption, "GroupBox1", inner);
  gtk_widget_set_size_request(group, 489, 57);
  gtk_fixed_put(GTK_FIXED(fixed), group, 8, 8);
  GtkWidget* ok = NewButton(form.OkCaption, "Button1", 105, 25);
  GtkWidget* cancel = NewButton(form.CancelCaption, "Button2", 107, 25);
  gtk_fixed_put(GTK_FIXED(fixed), ok, 272, 72);
  gtk_fixed_put(GTK_FIXED(fixed), cancel, 392, 72);
  g_signal_connect(ok, "clicked", G_CALLBACK(PlainInputOk), &view);
  g_signal_connect(view.edit, "activate", G_CALLBACK(PlainInputOk), &view);
  g_signal_connect(cancel, "clicked", G_CALLBACK(PlainInputCancel), &view);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDeleteDone), &view.modal);
  gtk_widget_show_all(fixed);
  // Hidden after show_all, which would otherwise show it; Enter in the edit still reaches
  // PlainInputOk.
  if (!form.OkVisible) gtk_widget_hide(ok);
  gtk_widget_grab_focus(view.edit);
  PlaceDialogOver(window, owner);
  gtk_window_present(GTK_WINDOW(window));
  while (!view.modal.done && !QuitSignalArrived()) gtk_main_iteration();
  // The text goes back however the form closed.
  form.Text = EntryText(view.edit);
  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration();
}

// Result starts as Cancel, so closing the window or the program's quit leaves Cancel.
void GtkShowMemoForm(TKivMemoDialogForm& form, const TWindow* owner) {
  form.Result = TModalResult::Cancel;
  TMemoView view{&form, nullptr, {}};
  GtkWidget* window = NewDialogWindow(form.Caption, true);
  // The first size is at least 480×320, larger when the form's minimum asks for it.
  gtk_window_set_default_size(GTK_WINDOW(window), std::max(form.MinClientWidth, 480),
                              std::max(form.MinClientHeight, 320));
  GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(rows), 8);
  // The minimum less the 8-pixel border on each side, e.g. MinClientWidth 600 gives 584; never
  // below 0.
  gtk_widget_set_size_request(rows, std::max(form.MinClientWidth - 16, 0),
                              std::max(form.MinClientHeight - 16, 0));
  gtk_container_add(GTK_CONTAINER(window), rows);

  view.memo = Named(gtk_text_view_new(), "Memo");
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view.memo), form.Editable ? TRUE : FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view.memo), form.Editable ? TRUE : FALSE);
  const std::string text = Utf8(form.Text);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view.memo)), text.c_str(),
                           static_cast<gint>(text.size()));
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(scroll), view.memo);
  GtkWidget* group = Named(gtk_frame_new(Utf8(form.GroupCaption).c_str()), "GroupBox5");
  gtk_container_add(GTK_CONTAINER(group), scroll);
  gtk_box_pack_start(GTK_BOX(rows), group, TRUE, TRUE, 0);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 15);
  gtk_box_pack_start(GTK_BOX(rows), buttons, FALSE, FALSE, 0);
  GtkWidget* copy = NewButton(form.CopyCaption, "CopyButton", TKivMemoDialogForm::kButtonWidth, 25);
  GtkWidget* ok = NewButton(form.OkCaption, "OkButton", TKivMemoDialogForm::kButtonWidth, 25);
  GtkWidget* cancel = NewButton(form.CancelCaption, "CancelButton", TKivMemoDialogForm::kButtonWidth, 25);
  gtk_box_pack_start(GTK_BOX(buttons), copy, FALSE, FALSE, 0);
  // Packed from the end, Cancel first, so Cancel sits rightmost with OK beside it and Copy on the
  // left.
  gtk_box_pack_end(GTK_BOX(buttons), cancel, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(buttons), ok, FALSE, FALSE, 0);
  g_signal_connect(copy, "clicked", G_CALLBACK(MemoCopy), &view);
  g_signal_connect(ok, "clicked", G_CALLBACK(MemoOk), &view);
  g_signal_connect(cancel, "clicked", G_CALLBACK(MemoCancel), &view);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDeleteDone), &view.modal);
  gtk_widget_show_all(rows);
  // A button with an empty caption is hidden, after show_all has shown everything.
  if (form.CopyCaption.empty()) gtk_widget_hide(copy);
  if (form.OkCaption.empty()) gtk_widget_hide(ok);
  if (form.CancelCaption.empty()) gtk_widget_hide(cancel);
  PlaceDialogOver(window, owner);
  gtk_window_present(GTK_WINDOW(window));
  while (!view.modal.done && !QuitSignalArrived()) gtk_main_iteration();
  // The text goes back however the form closed, converted to Shift-JIS.
  form.Text = Utf8ToSjis(MemoText(view.memo));
  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration();
}

// Result starts as Cancel. The model's state is shown before any handler is connected, so that
// first refresh reaches the model as no change. The model hears Closed after the window is gone.
void GtkShowFontForm(TFontFormModel& form, const TWindow* owner) {
  TFontView view{};
  view.form = &form;
  view.owner = owner;
  form.Result = TModalResult::Cancel;
  GtkWidget* window = NewDialogWindow(form.Caption, false);
  GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(rows), 8);
  gtk_container_add(GTK_CONTAINER(window), rows);

  GtkWidget* fontRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  view.names = Named(gtk_combo_box_text_new(), "FontNameBox");
  view.quality = Named(gtk_combo_box_text_new(), "FontAABox");
  FillCombo(view.names, form.FontNames);
  FillCombo(view.quality, form.QualityNames);
  gtk_box_pack_start(GTK_BOX(fontRow), view.names, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(fontRow), view.quality, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(rows), Group(form.FontGroupCaption, "GroupBox2", fontRow), FALSE, FALSE, 0);

  GtkWidget* styleRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  view.bold = Named(gtk_check_button_new_with_label(Utf8(form.BoldCaption).c_str()), "FontCheckBold");
  view.shadow = Named(gtk_check_button_new_with_label(Utf8(form.ShadowCaption).c_str()), "FontCheckShadow");
  view.outline =
      Named(gtk_check_button_new_with_label(Utf8(form.OutlineCaption).c_str()), "FontCheckOutline");
  view.strength = Named(gtk_combo_box_text_new(), "OutLineBoldList");
  FillCombo(view.strength, form.StrengthNames);
  view.swatch = Named(gtk_drawing_area_new(), "FontImageStyleColor");
  gtk_widget_set_size_request(view.swatch, 24, 24);
  gtk_widget_add_events(view.swatch, GDK_BUTTON_PRESS_MASK);
  // Named Button1 for tests, like the OK button of the text input forms.
  view.colourButton = NewButton(form.ColourCaption, "Button1", 75, 25);
  for (GtkWidget* widget : {view.bold, view.shadow, view.outline})
    gtk_box_pack_start(GTK_BOX(styleRow), widget, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(styleRow), NewLabel(form.OutlineStrengthCaption, "Label1"), FALSE, FALSE, 0);
  for (GtkWidget* widget : {view.strength, view.swatch, view.colourButton})
    gtk_box_pack_start(GTK_BOX(styleRow), widget, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(rows), Group(form.StyleGroupCaption, "StyleGroup", styleRow), FALSE, FALSE, 0);

  view.preview = Named(gtk_drawing_area_new(), "FontImageSample");
  gtk_widget_set_size_request(view.preview, form.PreviewWidth, form.PreviewHeight);
  GtkWidget* previewBox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_box_pack_start(GTK_BOX(previewBox), view.preview, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(rows), Group(form.PreviewGroupCaption, "GroupBox1", previewBox), FALSE, FALSE,
                     0);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  GtkWidget* ok = NewButton(form.OkCaption, "Button4", 99, 25);
  GtkWidget* cancel = NewButton(form.CancelCaption, "Button5", 99, 25);
  gtk_box_pack_end(GTK_BOX(buttons), cancel, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(buttons), ok, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(rows), buttons, FALSE, FALSE, 0);

  RefreshFontView(view);
  for (GtkWidget* combo : {view.names, view.quality, view.strength})
    g_signal_connect(combo, "changed", G_CALLBACK(FontControlChanged), &view);
  for (GtkWidget* check : {view.bold, view.shadow, view.outline})
    g_signal_connect(check, "toggled", G_CALLBACK(FontControlChanged), &view);
  g_signal_connect(view.colourButton, "clicked", G_CALLBACK(FontColour), &view);
  g_signal_connect(view.swatch, "button-press-event", G_CALLBACK(FontSwatchPressed), &view);
  g_signal_connect(view.swatch, "draw", G_CALLBACK(DrawSwatch), &view);
  g_signal_connect(view.preview, "draw", G_CALLBACK(DrawPreview), &view);
  g_signal_connect(ok, "clicked", G_CALLBACK(FontOk), &view);
  g_signal_connect(cancel, "clicked", G_CALLBACK(FontCancel), &view);
  g_signal_connect(window, "delete-event", G_CALLBACK(FontDelete), &view);
  RunModal(window, owner, view.modal);
  form.Closed();
}

// Returns true only when the player chose OK; otherwise the colour is left untouched. The dialog
// has no transient parent, but it is kept above and placed over the owner.
bool GtkChooseColour(uint32_t& colour, const std::string& title, const TWindow* owner) {
  GtkWidget* dialog = gtk_color_chooser_dialog_new(Utf8(title).c_str(), nullptr);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
  // 0x00BBGGRR, as the game gives and takes it.
  GdkRGBA rgba{(colour & 255) / 255.0, ((colour >> 8) & 255) / 255.0, ((colour >> 16) & 255) / 255.0, 1.0};
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
  PlaceDialogOver(dialog, owner);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  const bool chosen = response == GTK_RESPONSE_OK;
  if (chosen) {
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
    // Rounds to the nearest byte, e.g. 0.5 gives 128.
    auto byte = [](double v) { return static_cast<uint32_t>(v * 255.0 + 0.5) & 255; };
    colour = byte(rgba.red) | byte(rgba.green) << 8 | byte(rgba.blue) << 16;
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return chosen;
}

// Returns the chosen path as GTK gives it, a local file name not converted to Shift-JIS, or
// nothing when the player cancels or gives no file. Only local files can be chosen.
std::optional<std::string> GtkChooseFile(const TFileDialogRequest& request, const TWindow* owner) {
  const GtkFileChooserAction action =
      request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
  // An empty title passes null, leaving the title to GTK.
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      request.title.empty() ? nullptr : Utf8(request.title).c_str(), nullptr, action, "_Cancel",
      GTK_RESPONSE_CANCEL, request.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // A save over an existing file asks first.
  if (request.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // The folder is used as given, while the file name is converted from Shift-JIS.
  if (!request.initialFolder.empty())
    gtk_file_chooser_set_current_folder(chooser, request.initialFolder.c_str());
  if (!request.fileName.empty()) {
    const std::string name = SjisToUtf8(request.fileName);
    // When saving, the name fills the name field; when opening, GTK is asked to select that file.
    if (request.save)
      gtk_file_chooser_set_current_name(chooser, name.c_str());
    else
      gtk_file_chooser_set_filename(chooser, name.c_str());
  }
  // One GtkFileFilter per parsed entry, its patterns matching letters in either case.
  for (const TFileFilter& item : ParseFileFilter(request.filter)) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, SjisToUtf8(item.name).c_str());
    for (const std::string& pattern : item.patterns)
      gtk_file_filter_add_pattern(filter, AnyCasePattern(SjisToUtf8(pattern)).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  PlaceDialogOver(dialog, owner);
  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
      chosen = name;
      g_free(name);
    }
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  // The default extension is added only when the last part of the path has no dot; dots in folder
  // names are not counted. E.g. "/home/a.b/save" with "dat" gives "/home/a.b/save.dat", while
  // "save.old" stays as it is.
  if (chosen && request.save && !request.defaultExtension.empty()) {
    const size_t slash = chosen->rfind('/');
    if (chosen->find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
      *chosen += "." + SjisToUtf8(request.defaultExtension);
  }
  return chosen;
}

}  // namespace kiv::platform
