// GTK views of the start-up settings form and the gamepad settings form:
// each builds its widgets at the places of the form's design, runs its own
// modal loop, hands the player's actions to the model and shows the model's
// state again; the model decides (startup_forms.h). Widgets carry the names
// of the form's controls (gtk_widget_set_name) so that tests find them.
#include "platform/gtk_pixels.h"
#include "platform/gtk_startup_forms.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/gtk_script_forms.h"
#include "platform/startup_forms.h"
#include "platform/window.h"

namespace kiv::platform {
namespace {

// Every model string is Shift-JIS and goes through this before it reaches GTK, whose widget text
// must be UTF-8.
std::string Utf8(const std::string& sjis) {
  return SjisToUtf8Lines(sjis);
}

// Returns the same widget so the call can wrap a constructor inline; the name is what tests look
// up.
GtkWidget* Named(GtkWidget* widget, const std::string& name) {
  gtk_widget_set_name(widget, name.c_str());
  return widget;
}

// Builds a modal, fixed-size dialog window centred on screen; RunModal may later move it over the
// owner window.
GtkWidget* NewWindow(const std::string& sjisCaption) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), Utf8(sjisCaption).c_str());
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  return window;
}

// The size request is only a minimum; the compact style added in StyleCompact lets the button
// actually shrink to it.
GtkWidget* NewButton(const std::string& sjisCaption, const char* name, int width, int height) {
  GtkWidget* button = Named(gtk_button_new_with_label(Utf8(sjisCaption).c_str()), name);
  gtk_widget_set_size_request(button, width, height);
  return button;
}

GtkWidget* NewLabel(const std::string& sjisText) {
  GtkWidget* label = gtk_label_new(Utf8(sjisText).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  return label;
}

// Items are appended in the model's order, so an index into model.Items is the same as the combo's
// active index that the Refresh and ComboChanged functions pass back and forth. A height of -1
// keeps the natural height.
GtkWidget* NewCombo(const TFormCombo& model, const std::string& name, int width) {
  GtkWidget* combo = Named(gtk_combo_box_text_new(), name);
  for (const std::string& item : model.Items)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), Utf8(item).c_str());
  gtk_widget_set_size_request(combo, width, -1);
  return combo;
}

// A frame with a caption whose inside is a fixed area of the given size.
GtkWidget* NewGroup(const std::string& sjisCaption, const char* name, int width, int height,
                    GtkWidget** inside) {
  // The caller puts children into *inside with coordinates relative to the frame's inner area, not
  // to the window.
  GtkWidget* frame = Named(gtk_frame_new(Utf8(sjisCaption).c_str()), name);
  gtk_widget_set_size_request(frame, width, height);
  *inside = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(frame), *inside);
  return frame;
}

// A provider added to a style context styles only that widget, so this walks the whole tree;
// gtk_container_forall also reaches internal children such as a button's label. Widgets created
// after the call are not styled.
void UseProvider(GtkWidget* widget, gpointer provider) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), UseProvider, provider);
}

// Compact controls on this form only, so that the form's design fits its
// pixels.
void StyleCompact(GtkWidget* window) {
  static const char kCss[] =
      "* { font-size: 12px; }\n"
      "button { min-height: 0; min-width: 0; padding: 0 4px; }\n";
  // The style contexts keep their own references to the provider, so it can be released once it
  // has been attached everywhere.
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kCss, -1, nullptr);
  UseProvider(window, provider);
  g_object_unref(provider);
}

// Set by a handler when the model asks to close or the window is closed; FinishModal polls it.
struct TModal {
  bool done = false;
};

// Shows and presents the form but does not block. Because show_all shows every child, callers hide
// widgets only after this call.
void RunModal(GtkWidget* window, const TWindow* owner, GtkWidget* focus) {
  StyleCompact(window);
  gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(window)));
  if (owner) PlaceDialogOver(window, owner);
  gtk_window_present(GTK_WINDOW(window));
  if (focus) gtk_widget_grab_focus(focus);
}

// Runs GTK one iteration at a time until a handler sets done or a quit signal arrives. It then
// destroys the window and drains the pending events, so that every event is handled while the view
// the handlers point to still exists.
void FinishModal(GtkWidget* window, TModal& modal) {
  while (!modal.done && !QuitSignalArrived()) gtk_main_iteration();
  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration();
}

// ---- The gamepad settings form ----

struct TPadView {
  // Not owned: the caller's model, which outlives the view.
  TPadFormModel* form = nullptr;
  GtkWidget* window = nullptr;
  // combos[i] shows form.Combos[i]; the order is the one used when the form is built.
  std::vector<GtkWidget*> combos;
  GtkWidget *speed = nullptr, *deadZone = nullptr, *speedText = nullptr, *deadZoneText = nullptr;
  // True while RefreshPad writes to widgets. Setting a combo or a range emits "changed" or
  // "value-changed", and the handlers must ignore those echoes.
  bool updating = false;
  TModal modal;
};

// Copies the model's state into every widget. It runs after each action because one change in the
// model can alter other combos, slider positions or value texts.
void RefreshPad(TPadView& view) {
  TPadFormModel& form = *view.form;
  view.updating = true;
  for (size_t i = 0; i < view.combos.size(); ++i)
    gtk_combo_box_set_active(GTK_COMBO_BOX(view.combos[i]), form.Combos[i].Index);
  gtk_range_set_value(GTK_RANGE(view.speed), form.Speed.Position);
  gtk_range_set_value(GTK_RANGE(view.deadZone), form.DeadZone.Position);
  gtk_label_set_text(GTK_LABEL(view.speedText), Utf8(form.Speed.ValueText).c_str());
  gtk_label_set_text(GTK_LABEL(view.deadZoneText), Utf8(form.DeadZone.ValueText).c_str());
  view.updating = false;
  if (form.CloseRequested) view.modal.done = true;
}

// Finds the combo that fired and stores its index. The model numbers combos from 1, matching the
// widget names: the third combo (i = 2) is "ComboBox3" and calls ComboChanged(3).
void PadComboChanged(GtkComboBox* combo, gpointer data) {
  auto* view = static_cast<TPadView*>(data);
  if (view->updating) return;
  for (size_t i = 0; i < view->combos.size(); ++i) {
    if (view->combos[i] != GTK_WIDGET(combo)) continue;
    view->form->Combos[i].Index = gtk_combo_box_get_active(combo);
    view->form->ComboChanged(int32_t(i + 1));
  }
  RefreshPad(*view);
}

void PadSliderChanged(GtkRange* range, gpointer data) {
  auto* view = static_cast<TPadView*>(data);
  if (view->updating) return;
  // The range works in doubles, so the value is rounded to the model's integer position; for
  // example, 12.6 becomes 13.
  const int32_t position = int32_t(std::lround(gtk_range_get_value(range)));
  // Only the two sliders are connected, so anything that is not the speed slider is the dead-zone
  // slider.
  if (GTK_WIDGET(range) == view->speed) {
    view->form->Speed.Position = position;
    view->form->SpeedChanged();
  } else {
    view->form->DeadZone.Position = position;
    view->form->DeadZoneChanged();
  }
  RefreshPad(*view);
}

// One "clicked" callback per model method, chosen at compile time; after the action the view is
// refreshed so that a close request is seen.
template <void (TPadFormModel::*Action)()>
void PadAction(GtkWidget*, gpointer data) {
  auto* view = static_cast<TPadView*>(data);
  (view->form->*Action)();
  RefreshPad(*view);
}

// Closing the window counts as Cancel. Returning TRUE stops GTK from destroying the window itself,
// leaving that to FinishModal.
gboolean PadDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* view = static_cast<TPadView*>(data);
  view->form->CancelClick();
  view->modal.done = true;
  return TRUE;
}

// A slider with its caption, end labels and value text inside a group, at
// the top edge Y.
GtkWidget* PutSlider(GtkWidget* fixed, const TFormTrackBar& model, const char* name, int y,
                     GtkWidget** text) {
  // Step 1 and zero round digits keep dragging on whole positions between model.Min and model.Max.
  GtkWidget* scale =
      Named(gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, model.Min, model.Max, 1), name);
  gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
  gtk_range_set_round_digits(GTK_RANGE(scale), 0);
  gtk_widget_set_size_request(scale, 129, 25);
  // The caption sits to the left of the slider, the end labels sit under its two ends, and the
  // value text sits under the caption.
  gtk_fixed_put(GTK_FIXED(fixed), NewLabel(model.Label), 8, y + 4);
  gtk_fixed_put(GTK_FIXED(fixed), scale, 104, y);
  gtk_fixed_put(GTK_FIXED(fixed), NewLabel(model.MinLabel), 108, y + 24);
  GtkWidget* maxLabel = NewLabel(model.MaxLabel);
  gtk_fixed_put(GTK_FIXED(fixed), maxLabel, 206, y + 24);
  *text = NewLabel(model.ValueText);
  gtk_fixed_put(GTK_FIXED(fixed), *text, 8, y + 22);
  return scale;
}

// ---- The start-up settings form ----

struct TStartupView {
  // Not owned, like TPadView::form.
  TStartupFormModel* form = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* preview = nullptr;
  GtkWidget* pages = nullptr;
  GtkWidget* memo = nullptr;
  std::vector<GtkWidget*> combos;
  // The last SystemInfo written to the memo, so the text buffer is rewritten only when the model's
  // text changes.
  std::string memoShown;
  // The GLib source id of the running timer, or 0 when none is running.
  guint timer = 0;
  // The interval the running timer was created with; it is compared with the model's TimerInterval
  // on each tick.
  int32_t interval = 0;
  bool updating = false;
  TModal modal;
};

void RefreshStartup(TStartupView& view) {
  TStartupFormModel& form = *view.form;
  view.updating = true;
  for (size_t i = 0; i < view.combos.size(); ++i)
    gtk_combo_box_set_active(GTK_COMBO_BOX(view.combos[i]), form.Combos[i].Index);
  if (form.SystemInfo != view.memoShown) {
    view.memoShown = form.SystemInfo;
    const std::string text = Utf8(form.SystemInfo);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view.memo)), text.c_str(),
                             gint(text.size()));
  }
  view.updating = false;
  if (form.CloseRequested) view.modal.done = true;
}

void StartTimer(TStartupView& view);

// Before each Tick the model learns which page is showing, and the preview is redrawn from the
// model's pixels afterwards.
gboolean StartupTimer(gpointer data) {
  auto* view = static_cast<TStartupView*>(data);
  // The preview runs only while the form is the active window.
  if (gtk_window_is_active(GTK_WINDOW(view->window))) {
    view->form->ActivePage = gtk_notebook_get_current_page(GTK_NOTEBOOK(view->pages));
    view->form->Tick();
    gtk_widget_queue_draw(view->preview);
    RefreshStartup(*view);
  }
  // A changed TimerInterval cannot be applied to a running timeout. A new timeout is started
  // instead, and this one ends by returning G_SOURCE_REMOVE.
  if (view->form->TimerInterval != view->interval) {
    view->timer = 0;
    StartTimer(*view);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void StartTimer(TStartupView& view) {
  // A non-positive model interval falls back to 30 ms; for example, 0 gives a 30 ms timeout and 16
  // gives 16 ms.
  view.interval = view.form->TimerInterval > 0 ? view.form->TimerInterval : 30;
  view.timer = g_timeout_add(guint(view.interval), StartupTimer, &view);
}

// Paints the model's current preview pixels at their own size; returning TRUE stops other draw
// handlers.
gboolean DrawPreview(GtkWidget*, cairo_t* cr, gpointer data) {
  const TStartupFormModel& form = *static_cast<TStartupView*>(data)->form;
  PaintPixels(cr, form.Preview, form.PreviewWidth, form.PreviewHeight);
  return TRUE;
}

// Same scheme as PadComboChanged: combos[i] stands for model combo i + 1.
void StartupComboChanged(GtkComboBox* combo, gpointer data) {
  auto* view = static_cast<TStartupView*>(data);
  if (view->updating) return;
  for (size_t i = 0; i < view->combos.size(); ++i) {
    if (view->combos[i] != GTK_WIDGET(combo)) continue;
    view->form->Combos[i].Index = gtk_combo_box_get_active(combo);
    view->form->ComboChanged(int32_t(i + 1));
  }
  RefreshStartup(*view);
}

template <void (TStartupFormModel::*Action)()>
void StartupAction(GtkWidget*, gpointer data) {
  auto* view = static_cast<TStartupView*>(data);
  (view->form->*Action)();
  RefreshStartup(*view);
}

// The reset buttons carry their page.
constexpr char kPageKey[] = "kiv-page";

void StartupReset(GtkWidget* button, gpointer data) {
  auto* view = static_cast<TStartupView*>(data);
  view->form->ResetClick(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kPageKey)));
  RefreshStartup(*view);
}

// Closing the window counts as Exit; TRUE leaves destruction to FinishModal.
gboolean StartupDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* view = static_cast<TStartupView*>(data);
  view->form->ExitClick();
  view->modal.done = true;
  return TRUE;
}

}  // namespace

// The view lives on this stack frame and every handler gets &view, so the function must not return
// before FinishModal has destroyed the window and drained its events.
void GtkShowPadForm(TPadFormModel& form, const TWindow* owner) {
  TPadView view;
  view.form = &form;
  view.window = NewWindow(form.Caption);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, 273, 321);
  gtk_container_add(GTK_CONTAINER(view.window), fixed);

  GtkWidget* mouse = nullptr;
  gtk_fixed_put(GTK_FIXED(fixed), NewGroup(form.MouseGroupCaption, "GroupBox1", 257, 273, &mouse), 8, 8);
  GtkWidget* shortcuts = nullptr;
  GtkWidget* shortcutGroup = NewGroup(form.ShortcutGroupCaption, "GroupBox2", 217, 225, &shortcuts);
  // The first five combos go into the mouse group, the rest into the shortcut group, in rows 24 px
  // apart; for example, i = 6 lands in the shortcut group at y = 8 + 24 * 1 = 32.
  for (int32_t i = 0; i < TPadFormModel::kComboCount; ++i) {
    GtkWidget* combo = NewCombo(form.Combos[size_t(i)], "ComboBox" + std::to_string(i + 1), 125);
    view.combos.push_back(combo);
    const bool isMouse = i < 5;
    GtkWidget* inside = isMouse ? mouse : shortcuts;
    const int y = 8 + 24 * (isMouse ? i : i - 5);
    gtk_fixed_put(GTK_FIXED(inside), NewLabel(form.Combos[size_t(i)].Label), 8, y + 4);
    gtk_fixed_put(GTK_FIXED(inside), combo, 108, y);
  }
  view.speed = PutSlider(mouse, form.Speed, "TrackBar1", 136, &view.speedText);
  view.deadZone = PutSlider(mouse, form.DeadZone, "TrackBar2", 184, &view.deadZoneText);
  GtkWidget* mouseReset = NewButton(form.MouseResetCaption, "Button3", 91, 25);
  gtk_fixed_put(GTK_FIXED(mouse), mouseReset, 0, 224);
  GtkWidget* shortcutReset = NewButton(form.ShortcutResetCaption, "Button4", 91, 25);
  gtk_fixed_put(GTK_FIXED(shortcuts), shortcutReset, 8, 176);
  GtkWidget* ok = NewButton(form.OkCaption, "Button1", 105, 25);
  GtkWidget* cancel = NewButton(form.CancelCaption, "Button2", 105, 25);
  gtk_fixed_put(GTK_FIXED(fixed), ok, 24, 288);
  gtk_fixed_put(GTK_FIXED(fixed), cancel, 144, 288);

  // The initial values reach the widgets before any handler is connected.
  RefreshPad(view);
  for (GtkWidget* combo : view.combos) g_signal_connect(combo, "changed", G_CALLBACK(PadComboChanged), &view);
  for (GtkWidget* slider : {view.speed, view.deadZone})
    g_signal_connect(slider, "value-changed", G_CALLBACK(PadSliderChanged), &view);
  g_signal_connect(mouseReset, "clicked", G_CALLBACK(PadAction<&TPadFormModel::MouseResetClick>), &view);
  g_signal_connect(shortcutReset, "clicked", G_CALLBACK(PadAction<&TPadFormModel::ShortcutResetClick>),
                   &view);
  g_signal_connect(ok, "clicked", G_CALLBACK(PadAction<&TPadFormModel::OkClick>), &view);
  g_signal_connect(cancel, "clicked", G_CALLBACK(PadAction<&TPadFormModel::CancelClick>), &view);
  g_signal_connect(view.window, "delete-event", G_CALLBACK(PadDelete), &view);
  // Focus starts on the first combo.
  RunModal(view.window, owner, view.combos[0]);
  // The shortcut group is not part of this form's settings: kept hidden
  // unless the model shows it.
  if (!form.ShortcutGroupVisible) gtk_widget_hide(shortcutGroup);
  FinishModal(view.window, view.modal);
}

// Builds the preview on the left and a notebook of pages on the right. A timer drives the model's
// Tick and the preview, and the view state is kept on the stack as in GtkShowPadForm.
void GtkShowStartupForm(TStartupFormModel& form, const TWindow* owner) {
  TStartupView view;
  view.form = &form;
  view.window = NewWindow(form.Caption);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, 570, 245);
  gtk_container_add(GTK_CONTAINER(view.window), fixed);

  view.preview = Named(gtk_drawing_area_new(), "Image1");
  // The drawing area takes the model's preview size, the same size DrawPreview paints.
  gtk_widget_set_size_request(view.preview, form.PreviewWidth, form.PreviewHeight);
  gtk_fixed_put(GTK_FIXED(fixed), view.preview, 1, 1);

  view.pages = Named(gtk_notebook_new(), "PageControl1");
  gtk_widget_set_size_request(view.pages, 321, 209);
  gtk_fixed_put(GTK_FIXED(fixed), view.pages, 248, 0);
  static const char* const kPageNames[] = {"GraphicTab", "SoundTab", "GamePadTab", "OptionTab",
                                           "SystemInfoTab"};
  // The boxes of each page, in order from the top.
  static const std::vector<int> kPageBoxes[] = {{1, 4, 2, 5}, {6}, {3}, {7, 9, 8}, {}};
  std::vector<GtkWidget*> pageWidgets;
  std::vector<GtkWidget*> resets;
  // Kept so that each box's label and combo can be hidden together once the form is shown.
  std::vector<std::pair<GtkWidget*, int>> rowWidgets;  // label and combo of each box
  // Sized up front because boxes fill the slots by number, not in page order.
  view.combos.resize(TStartupFormModel::kComboCount);
  GtkWidget* padButton = nullptr;
  GtkWidget* copyButton = nullptr;
  for (int page = 0; page < TStartupFormModel::kPageCount; ++page) {
    GtkWidget* inside = Named(gtk_fixed_new(), kPageNames[page]);
    int y = 8;
    for (int box : kPageBoxes[page]) {
      const TFormCombo& model = form.Combos[size_t(box - 1)];
      GtkWidget* label = NewLabel(model.Label);
      GtkWidget* combo = NewCombo(model, "ComboBox" + std::to_string(box), 170);
      view.combos[size_t(box - 1)] = combo;
      gtk_fixed_put(GTK_FIXED(inside), label, 8, y + 4);
      gtk_fixed_put(GTK_FIXED(inside), combo, 128, y);
      rowWidgets.push_back({label, box});
      rowWidgets.push_back({combo, box});
      y += 32;
    }
    if (page == TStartupFormModel::pgGamePad) {
      padButton = NewButton(form.PadButtonCaption, "Button2", 145, 25);
      gtk_fixed_put(GTK_FIXED(inside), padButton, 8, y + 8);
    }
    if (page == TStartupFormModel::pgGraphic || page == TStartupFormModel::pgSound ||
        page == TStartupFormModel::pgOption) {
      static const char* const kResetNames[] = {"GraphicResetButton", "SoundResetButton", "",
                                                "OptionResetButton"};
      GtkWidget* reset = NewButton(form.ResetCaption, kResetNames[page], 145, 25);
      // Tags the button with its page, which StartupReset passes to ResetClick.
      g_object_set_data(G_OBJECT(reset), kPageKey, GINT_TO_POINTER(page));
      gtk_fixed_put(GTK_FIXED(inside), reset, 8, 146);
      resets.push_back(reset);
    }
    if (page == TStartupFormModel::pgSystemInfo) {
      view.memo = Named(gtk_text_view_new(), "SystemInfoMemo");
      gtk_text_view_set_editable(GTK_TEXT_VIEW(view.memo), FALSE);
      gtk_text_view_set_monospace(GTK_TEXT_VIEW(view.memo), TRUE);
      GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_widget_set_size_request(scroll, 305, 140);
      gtk_container_add(GTK_CONTAINER(scroll), view.memo);
      gtk_fixed_put(GTK_FIXED(inside), scroll, 4, 4);
      copyButton = NewButton(form.CopyCaption, "Button4", 145, 25);
      gtk_fixed_put(GTK_FIXED(inside), copyButton, 8, 150);
    }
    // The tab caption comes from the model's page captions, indexed by page number.
    gtk_notebook_append_page(GTK_NOTEBOOK(view.pages), inside,
                             gtk_label_new(Utf8(form.PageCaptions[size_t(page)]).c_str()));
    pageWidgets.push_back(inside);
  }
  GtkWidget* start = NewButton(form.StartCaption, "Button1", 145, 25);
  GtkWidget* exit = NewButton(form.ExitCaption, "Button3", 145, 25);
  gtk_fixed_put(GTK_FIXED(fixed), start, 256, 216);
  gtk_fixed_put(GTK_FIXED(fixed), exit, 416, 216);

  // As in the pad form, the model's starting state is written before the handlers are connected.
  RefreshStartup(view);
  for (GtkWidget* combo : view.combos)
    g_signal_connect(combo, "changed", G_CALLBACK(StartupComboChanged), &view);
  for (GtkWidget* reset : resets) g_signal_connect(reset, "clicked", G_CALLBACK(StartupReset), &view);
  g_signal_connect(padButton, "clicked", G_CALLBACK(StartupAction<&TStartupFormModel::PadClick>), &view);
  g_signal_connect(copyButton, "clicked", G_CALLBACK(StartupAction<&TStartupFormModel::CopyClick>), &view);
  g_signal_connect(start, "clicked", G_CALLBACK(StartupAction<&TStartupFormModel::StartClick>), &view);
  g_signal_connect(exit, "clicked", G_CALLBACK(StartupAction<&TStartupFormModel::ExitClick>), &view);
  g_signal_connect(view.preview, "draw", G_CALLBACK(DrawPreview), &view);
  g_signal_connect(view.window, "delete-event", G_CALLBACK(StartupDelete), &view);

  // Everything is shown here, so the hiding that follows must come after this call.
  RunModal(view.window, owner, start);
  // What the game hides of the form.
  for (int page = 0; page < TStartupFormModel::kPageCount; ++page)
    if (!form.PageVisible[size_t(page)]) gtk_widget_hide(pageWidgets[size_t(page)]);
  for (const auto& [widget, box] : rowWidgets)
    if (!form.Combos[size_t(box - 1)].Visible) gtk_widget_hide(widget);
  if (!form.ResetVisible)
    for (GtkWidget* reset : resets) gtk_widget_hide(reset);
  // The model decides which page opens first; focus then returns to the start button.
  gtk_notebook_set_current_page(GTK_NOTEBOOK(view.pages), form.ActivePage);
  gtk_widget_grab_focus(start);
  // The preview's timer runs while the form is shown.
  StartTimer(view);
  FinishModal(view.window, view.modal);
  // The timeout still holds &view, so it is removed if it is still registered before the view goes
  // out of scope.
  if (view.timer) g_source_remove(view.timer);
}

}  // namespace kiv::platform
