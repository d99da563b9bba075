// The GTK view of a paged form (paged_form.h): a page control of fixed
// pages whose widgets are built from the model's table and placed where it
// says, a panel that clips what scrolls in it, and the model's timer. After
// each action of the player, and after each tick, every widget shows the
// table again; the change handlers stay quiet meanwhile. Widgets carry the
// controls' names (gtk_widget_set_name) so that gui tests find them.
#include <gtk/gtk.h>

#include <cmath>
#include <cstring>
#include <map>

#include "platform/gtk_pixels.h"
#include "platform/codepage.h"
#include "platform/gtk_script_forms.h"
#include "platform/desktop/gtk_toolkit.h"
#include "platform/paged_form.h"
#include "platform/window.h"

namespace kiv::platform {
namespace {

// Every text from the model passes through this one conversion from Shift-JIS before it reaches a
// widget.
std::string Utf8(const std::string& sjis) {
  return SjisToUtf8Lines(sjis);
}

// Declared ahead because each control's record points back at its view.
struct TView;

// One control's widget and what the view last showed in it.
struct TControlWidget {
  // Signal handlers get only this record, so they reach the model and the updating flag through
  // it.
  TView* view = nullptr;
  // The control's fields are read afresh from the table through ControlOf on every refresh and
  // action, so the table must keep its order and size while the form is shown.
  size_t index = 0;          // into the model's table
  GtkWidget* widget = nullptr;  // the control's own widget
  GtkWidget* placed = nullptr;  // what sits in the page or panel (a frame for a memo)
  GtkWidget* container = nullptr;  // the fixed page or the panel's layout
  // Last caption shown; SetCaption compares against it and leaves the widget untouched when
  // nothing changed.
  std::string caption;
  // Last position given to the container; Build sets it at placement, so the first Refresh moves
  // nothing.
  int x = -1, y = -1;
};

// The whole view, living on the stack of GtkShowPagedForm. Controls are held by unique_ptr so each
// record's address, handed to its signals, stays fixed while the vector grows.
struct TView {
  TPagedFormModel* form = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* pages = nullptr;
  std::vector<GtkWidget*> pageWidgets;
  std::vector<std::unique_ptr<TControlWidget>> controls;
  // Filled while panels are built in the first pass of Build; a control whose Panel names a key
  // here goes into that layout.
  std::map<std::string, GtkWidget*> panels;  // name -> its layout
  // True while Refresh writes into widgets; the change handlers return early so those writes never
  // come back to the model as the player's actions.
  bool updating = false;
  // Ends the loop in GtkShowPagedForm; set by Refresh when the model asks to close, and by closing
  // the window.
  bool done = false;
};

const TFormControl& ControlOf(const TControlWidget& c) {
  return c.view->form->Controls[c.index];
}

// Skips work when the caption is unchanged, so a Memo's buffer or a Group's label is not rebuilt
// on every tick. Combo, Panel, Image and TrackBar show no caption and fall to the default.
void SetCaption(TControlWidget& c, const TFormControl& control) {
  if (c.caption == control.Caption) return;
  c.caption = control.Caption;
  const std::string text = Utf8(control.Caption);
  switch (control.Kind) {
    case TFormControlKind::Label: gtk_label_set_text(GTK_LABEL(c.widget), text.c_str()); break;
    case TFormControlKind::Button:
    case TFormControlKind::CheckBox: gtk_button_set_label(GTK_BUTTON(c.widget), text.c_str()); break;
    case TFormControlKind::Group: {
      char colour[16];
      // The low 24 bits are printed as six hex digits in the order they are stored, e.g.
      // 0x00FF8000 gives "#FF8000".
      std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(control.TextColour & 0xFFFFFF));
      // Escaped so that a caption with & or < cannot break the markup.
      gchar* escaped = g_markup_escape_text(text.c_str(), -1);
      const std::string markup = std::string("<span foreground=\"") + colour + "\">" + escaped + "</span>";
      g_free(escaped);
      GtkWidget* label = gtk_frame_get_label_widget(GTK_FRAME(c.widget));
      // The frame is made without a label, so the label widget is created on first use and kept
      // afterwards.
      if (!label) {
        label = gtk_label_new(nullptr);
        gtk_frame_set_label_widget(GTK_FRAME(c.widget), label);
        gtk_widget_show(label);
      }
      gtk_label_set_markup(GTK_LABEL(label), markup.c_str());
      break;
    }
    case TFormControlKind::Memo:
      gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(c.widget)), text.c_str(),
                               static_cast<gint>(text.size()));
      break;
    default: break;
  }
}

// Every widget shows the table again.
void Refresh(TView& view) {
  TPagedFormModel& form = *view.form;
  view.updating = true;
  // Pages beyond the shorter of the widget list and the model's list are left as they are.
  for (size_t p = 0; p < view.pageWidgets.size() && p < form.Pages.size(); ++p)
    gtk_widget_set_visible(view.pageWidgets[p], form.Pages[p].Visible);
  for (auto& owned : view.controls) {
    TControlWidget& c = *owned;
    const TFormControl& control = ControlOf(c);
    // The placed widget is hidden, which for a Memo is its scrolled frame, so the frame goes with
    // the text.
    gtk_widget_set_visible(c.placed, control.Visible);
    SetCaption(c, control);
    if (control.X != c.x || control.Y != c.y) {
      c.x = control.X, c.y = control.Y;
      // A control in a panel sits in a GtkLayout, any other in a GtkFixed, and each needs its own
      // move call.
      if (GTK_IS_LAYOUT(c.container))
        gtk_layout_move(GTK_LAYOUT(c.container), c.placed, control.X, control.Y);
      else
        gtk_fixed_move(GTK_FIXED(c.container), c.placed, control.X, control.Y);
    }
    switch (control.Kind) {
      case TFormControlKind::Combo: {
        const int items = static_cast<int>(control.Items.size());
        // A Value outside the items gives -1, no active item; e.g. Value 3 with three items shows
        // nothing selected.
        const int active = control.Value >= 0 && control.Value < items ? control.Value : -1;
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(c.widget));
        // The items are rebuilt only when their count differs from what the combo holds.
        if (gtk_tree_model_iter_n_children(model, nullptr) != items) {
          gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(c.widget));
          for (const std::string& item : control.Items)
            gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c.widget), Utf8(item).c_str());
        }
        if (gtk_combo_box_get_active(GTK_COMBO_BOX(c.widget)) != active)
          gtk_combo_box_set_active(GTK_COMBO_BOX(c.widget), active);
        break;
      }
      case TFormControlKind::TrackBar:
      case TFormControlKind::ScrollBar: {
        GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(c.widget));
        // The scrollbar's adjustment has a page size of 1, so an upper of Max + 1 lets the value
        // reach Max; e.g. Max 10 gives upper 11 and values 0 to 10. The scale has no page size, so
        // its upper is Max itself.
        const double upper = control.Kind == TFormControlKind::ScrollBar ? control.Max + 1 : control.Max;
        if (gtk_adjustment_get_upper(adjustment) != upper) gtk_adjustment_set_upper(adjustment, upper);
        if (gtk_range_get_value(GTK_RANGE(c.widget)) != control.Value)
          gtk_range_set_value(GTK_RANGE(c.widget), control.Value);
        break;
      }
      case TFormControlKind::CheckBox:
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c.widget)) != (control.Value != 0))
          gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.widget), control.Value != 0);
        break;
      // Pixels may change with any action or tick, so the image is redrawn on every refresh;
      // OnDrawImage reads them from the table.
      case TFormControlKind::Image: gtk_widget_queue_draw(c.widget); break;
      default: break;
    }
  }
  // The page the model shows (GTK turns away from a page it hides: the
  // model hears of that).
  if (form.ActivePage >= 0 && form.ActivePage < static_cast<int32_t>(view.pageWidgets.size()) &&
      gtk_notebook_get_current_page(GTK_NOTEBOOK(view.pages)) != form.ActivePage)
    gtk_notebook_set_current_page(GTK_NOTEBOOK(view.pages), form.ActivePage);
  // Read again, because GTK may be on another page than the model's, for instance when the model's
  // page is hidden or ActivePage is out of range.
  const int current = gtk_notebook_get_current_page(GTK_NOTEBOOK(view.pages));
  view.updating = false;
  // The model hears of the page GTK shows; what it changes in reply is shown by the next refresh,
  // not this one.
  if (current >= 0 && current != form.ActivePage) form.PageSelected(current);
  if (form.CloseRequested) view.done = true;
}

// Every handler of the player's actions ends here, after the model has heard the action.
void AfterAction(TView& view) {
  Refresh(view);
}

void OnComboChanged(GtkComboBox* combo, gpointer data) {
  auto* c = static_cast<TControlWidget*>(data);
  if (c->view->updating) return;
  // The active index, or -1 when nothing is chosen.
  c->view->form->Changed(ControlOf(*c).Name, gtk_combo_box_get_active(combo));
  AfterAction(*c->view);
}

void OnRangeChanged(GtkRange* range, gpointer data) {
  auto* c = static_cast<TControlWidget*>(data);
  if (c->view->updating) return;
  // The range's value is rounded to the nearest whole number, e.g. 2.6 gives 3.
  c->view->form->Changed(ControlOf(*c).Name, static_cast<int32_t>(std::lround(gtk_range_get_value(range))));
  AfterAction(*c->view);
}

void OnToggled(GtkToggleButton* button, gpointer data) {
  auto* c = static_cast<TControlWidget*>(data);
  if (c->view->updating) return;
  // Passed as 1 for checked and 0 for unchecked.
  c->view->form->Changed(ControlOf(*c).Name, gtk_toggle_button_get_active(button) ? 1 : 0);
  AfterAction(*c->view);
}

void OnClicked(GtkButton*, gpointer data) {
  auto* c = static_cast<TControlWidget*>(data);
  if (c->view->updating) return;
  c->view->form->Clicked(ControlOf(*c).Name);
  AfterAction(*c->view);
}

// No updating check is needed, as Refresh never presses an image; TRUE ends the press here.
gboolean OnImagePressed(GtkWidget*, GdkEventButton*, gpointer data) {
  auto* c = static_cast<TControlWidget*>(data);
  c->view->form->Clicked(ControlOf(*c).Name);
  AfterAction(*c->view);
  return TRUE;
}

gboolean OnDrawImage(GtkWidget*, cairo_t* cr, gpointer data) {
  const TFormControl& control = ControlOf(*static_cast<TControlWidget*>(data));
  // PaintPixels draws nothing when the pixel count does not match Width×Height.
  PaintPixels(cr, control.Pixels, control.Width, control.Height);
  return TRUE;
}

// Connected with g_signal_connect_after, so the notebook has already made the page current when
// the model hears of it; Refresh's own page changes stop at updating.
void OnSwitchPage(GtkNotebook*, GtkWidget*, guint page, gpointer data) {
  auto* view = static_cast<TView*>(data);
  if (view->updating) return;
  view->form->PageSelected(static_cast<int32_t>(page));
  AfterAction(*view);
}

gboolean OnTick(gpointer data) {
  auto* view = static_cast<TView*>(data);
  // The model's timer step, then every widget shows the table again; G_SOURCE_CONTINUE keeps the
  // timer running until GtkShowPagedForm removes it.
  view->form->Tick();
  Refresh(*view);
  return G_SOURCE_CONTINUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  // Closing the window only ends the loop; the model is not told. TRUE stops GTK from destroying
  // it here.
  static_cast<TView*>(data)->done = true;
  return TRUE;
}

// The widget of a control, connected to the view.
GtkWidget* NewWidget(TControlWidget& c, const TFormControl& control) {
  GtkWidget* widget = nullptr;
  switch (control.Kind) {
    case TFormControlKind::Combo:
      widget = gtk_combo_box_text_new();
      g_signal_connect(widget, "changed", G_CALLBACK(OnComboChanged), &c);
      break;
    case TFormControlKind::TrackBar:
      // The upper bound is at least 1, so Max 0 still gives a range of 0 to 1. One mark goes under
      // each whole value from 0 to Max, e.g. five marks for Max 4.
      widget = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, std::max(control.Max, 1), 1);
      gtk_scale_set_draw_value(GTK_SCALE(widget), FALSE);
      gtk_range_set_increments(GTK_RANGE(widget), 1, 1);
      gtk_range_set_round_digits(GTK_RANGE(widget), 0);
      for (int mark = 0; mark <= control.Max; ++mark)
        gtk_scale_add_mark(GTK_SCALE(widget), mark, GTK_POS_BOTTOM, nullptr);
      g_signal_connect(widget, "value-changed", G_CALLBACK(OnRangeChanged), &c);
      break;
    case TFormControlKind::ScrollBar:
      // Value 0, lower 0, upper Max + 1, steps of 1 and a page of 1, so the thumb covers one unit
      // and the value runs from 0 to Max.
      widget = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, gtk_adjustment_new(0, 0, control.Max + 1, 1, 1, 1));
      g_signal_connect(widget, "value-changed", G_CALLBACK(OnRangeChanged), &c);
      break;
    case TFormControlKind::CheckBox:
      widget = gtk_check_button_new_with_label("");
      g_signal_connect(widget, "toggled", G_CALLBACK(OnToggled), &c);
      break;
    case TFormControlKind::Button:
      widget = gtk_button_new_with_label("");
      g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), &c);
      break;
    case TFormControlKind::Label:
      widget = gtk_label_new("");
      gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
      break;
    // Made without a label; SetCaption adds the label widget the first time it runs.
    case TFormControlKind::Group: widget = gtk_frame_new(nullptr); break;
    // A layout, so a control inside it can be placed and moved with gtk_layout_put and
    // gtk_layout_move.
    case TFormControlKind::Panel: widget = gtk_layout_new(nullptr, nullptr); break;
    case TFormControlKind::Image:
      widget = gtk_drawing_area_new();
      // A drawing area gets no button presses unless asked for them.
      gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK);
      g_signal_connect(widget, "draw", G_CALLBACK(OnDrawImage), &c);
      g_signal_connect(widget, "button-press-event", G_CALLBACK(OnImagePressed), &c);
      break;
    case TFormControlKind::Memo:
      widget = gtk_text_view_new();
      gtk_text_view_set_editable(GTK_TEXT_VIEW(widget), FALSE);
      gtk_text_view_set_monospace(GTK_TEXT_VIEW(widget), TRUE);
      break;
  }
  gtk_widget_set_name(widget, control.Name.c_str());
  return widget;
}

// Builds the root fixed at the client size, the notebook at its place with one fixed per page, and
// a widget for each control in its container.
void Build(TView& view) {
  TPagedFormModel& form = *view.form;
  GtkWidget* root = gtk_fixed_new();
  gtk_widget_set_size_request(root, form.ClientWidth, form.ClientHeight);
  gtk_container_add(GTK_CONTAINER(view.window), root);
  view.pages = gtk_notebook_new();
  gtk_widget_set_name(view.pages, "PageControl1");
  gtk_widget_set_size_request(view.pages, form.PagesWidth, form.PagesHeight);
  gtk_fixed_put(GTK_FIXED(root), view.pages, form.PagesX, form.PagesY);
  for (const TFormPage& page : form.Pages) {
    GtkWidget* fixed = gtk_fixed_new();
    gtk_notebook_append_page(GTK_NOTEBOOK(view.pages), fixed, gtk_label_new(Utf8(page.Caption).c_str()));
    view.pageWidgets.push_back(fixed);
  }
  // Panels first, so that the controls in them find them.
  for (size_t pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < form.Controls.size(); ++i) {
      const TFormControl& control = form.Controls[i];
      const bool panel = control.Kind == TFormControlKind::Panel;
      // Pass 0 builds only panels, pass 1 the rest. A panel placed inside another panel finds it
      // only if that panel comes earlier in the table.
      if ((pass == 0) != panel) continue;
      auto owned = std::make_unique<TControlWidget>();
      TControlWidget& c = *owned;
      c.view = &view;
      c.index = i;
      c.widget = NewWidget(c, control);
      c.placed = c.widget;
      // A Memo sits in a scrolled window, which is then what gets sized, placed, moved and hidden.
      if (control.Kind == TFormControlKind::Memo) {
        c.placed = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_container_add(GTK_CONTAINER(c.placed), c.widget);
      }
      gtk_widget_set_size_request(c.placed, control.Width, control.Height);
      if (panel) view.panels[control.Name] = c.widget;
      const auto panelOf = view.panels.find(control.Panel);
      // A named panel that exists wins, then a page in range, else the root; e.g. an unknown panel
      // name with Page -1 puts the control on the root.
      if (!control.Panel.empty() && panelOf != view.panels.end())
        c.container = panelOf->second;
      else if (control.Page >= 0 && control.Page < static_cast<int32_t>(view.pageWidgets.size()))
        c.container = view.pageWidgets[size_t(control.Page)];
      else
        c.container = root;
      c.x = control.X, c.y = control.Y;
      if (GTK_IS_LAYOUT(c.container))
        gtk_layout_put(GTK_LAYOUT(c.container), c.placed, control.X, control.Y);
      else
        gtk_fixed_put(GTK_FIXED(c.container), c.placed, control.X, control.Y);
      // controls is in build order (panels first), while index keeps the control's place in the
      // model's table.
      view.controls.push_back(std::move(owned));
    }
  }
  // Connected after everything is built, so no earlier delete can reach the view.
  g_signal_connect(view.window, "delete-event", G_CALLBACK(OnDelete), &view);
}

}  // namespace

// Returns false without showing anything when GTK cannot start or the quit signal has already
// come; otherwise true once the form has been shown and closed, whatever the player did.
bool GtkShowPagedForm(TPagedFormModel& form, const TWindow* owner) {
  if (!GtkStart() || QuitSignalArrived()) return false;
  TView view;
  view.form = &form;
  view.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(view.window), Utf8(form.Caption).c_str());
  gtk_window_set_modal(GTK_WINDOW(view.window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(view.window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(view.window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(view.window), TRUE);
  // Above the game window, also when the game fills the screen.
  gtk_window_set_keep_above(GTK_WINDOW(view.window), TRUE);
  Build(view);
  // Only the contents are shown, so the window itself appears after it has been placed over its
  // owner.
  gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(view.window)));
  // Shows the model's state before switch-page is connected, so the page changes made while
  // building and refreshing never reach the model as the player's turns.
  Refresh(view);
  // The player's turns of the page, from now on.
  g_signal_connect_after(view.pages, "switch-page", G_CALLBACK(OnSwitchPage), &view);
  PlaceDialogOver(view.window, owner);
  gtk_window_present(GTK_WINDOW(view.window));
  // A timer only for a positive TickMs; id 0 stands for none.
  const guint timer = form.TickMs > 0 ? g_timeout_add(static_cast<guint>(form.TickMs), OnTick, &view) : 0;
  while (!view.done && !QuitSignalArrived()) gtk_main_iteration();
  // The timer goes before the window, so no tick runs against a view that is being torn down.
  if (timer) g_source_remove(timer);
  gtk_widget_destroy(view.window);
  while (gtk_events_pending()) gtk_main_iteration();
  return true;
}

}  // namespace kiv::platform
