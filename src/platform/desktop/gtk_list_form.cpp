// The GTK view of the list form: the list box and the two buttons placed in
// pixels as the model gives them, each action handed to the model, which
// decides; the view then shows what the model holds (selection, OK's state)
// and closes when the model says so. Widgets carry the controls' names
// ("FileListBox", "OkButton", "CancelButton") so that tests find them.
#include "platform/gtk_list_form.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/codepage.h"
#include "platform/gtk_script_forms.h"
#include "platform/list_form.h"
#include "platform/window.h"

namespace kiv::platform {
namespace {

// The state every handler of this form shares through its user-data pointer. It lives on the stack
// of GtkShowListForm, so the handlers are only ever called from that function's own event loop,
// and they end that loop by setting done.
struct TListView {
  // The model that decides each action; after every call the view reads its ItemIndex, Items,
  // OkEnabled and Closed.
  TListFormModel* form = nullptr;
  GtkWidget* list = nullptr;
  GtkWidget* ok = nullptr;
  // Ends the loop in GtkShowListForm; set when the model reports Closed, on Cancel and when the
  // window is closed.
  bool done = false;
  // Set while the view changes the selection itself, so that the change is
  // not taken for the player's click.
  bool syncing = false;
};

// The store is flat and the selection single, so the first index of the selected path is the row;
// -1 when nothing is selected. The path is freed once its index is read.
int32_t SelectedRow(GtkWidget* list) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list));
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return -1;
  GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
  const int32_t row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return row;
}

// Shows what the model holds after an action.
void Sync(TListView& view) {
  // Raised before the selection is changed below, so SelectionChanged returns at once instead of
  // reporting the view's own change back to the model as a click.
  view.syncing = true;
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view.list));
  const int32_t index = view.form->ItemIndex;
  // An index outside the items, such as -1, or 5 with five items, clears the selection rather than
  // selecting a row the store does not have.
  if (index < 0 || index >= static_cast<int32_t>(view.form->Items.size())) {
    gtk_tree_selection_unselect_all(selection);
  } else if (SelectedRow(view.list) != index) {
    // Reached only when the shown row differs, so a selection that already matches is left alone.
    GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
  }
  // OK's sensitivity follows the model after each action, not the selection directly.
  gtk_widget_set_sensitive(view.ok, view.form->OkEnabled ? TRUE : FALSE);
  view.syncing = false;
  // Checked after syncing is lowered; the window is not destroyed here but after the loop in
  // GtkShowListForm sees done.
  if (view.form->Closed) view.done = true;
}

// A change made by the player writes the new row, or -1, into ItemIndex before ListClick, so the
// model judges the row now selected. Sync then shows whatever the model made of it, which may be
// another row.
void SelectionChanged(GtkTreeSelection*, gpointer data) {
  TListView& view = *static_cast<TListView*>(data);
  if (view.syncing) return;
  view.form->ItemIndex = SelectedRow(view.list);
  view.form->ListClick();
  Sync(view);
}

// Only plain single presses go to the model; the extra press events of a double click return
// early. The model hears whether the press landed on a row, e.g. false for a press below the last
// item.
gboolean ListPressed(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  TListView& view = *static_cast<TListView*>(data);
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  GtkTreePath* path = nullptr;
  const bool onItem = gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(widget), static_cast<gint>(event->x),
                                                    static_cast<gint>(event->y), &path, nullptr, nullptr,
                                                    nullptr) != FALSE;
  // The path only tells whether a row was hit, so it is freed at once.
  if (path) gtk_tree_path_free(path);
  view.form->ListMouseDown(onItem);
  Sync(view);
  // FALSE lets the tree view go on handling the press, so a click on a row still changes the
  // selection.
  return FALSE;
}

// Double click or Enter on a row: the activated row's index becomes ItemIndex before
// ListDoubleClick, whatever the selection showed.
void RowActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer data) {
  TListView& view = *static_cast<TListView*>(data);
  view.form->ItemIndex = gtk_tree_path_get_indices(path)[0];
  view.form->ListDoubleClick();
  Sync(view);
}

// Whether OK closes is the model's choice; Sync sets done only when the model reports Closed.
void OkClicked(GtkButton*, gpointer data) {
  TListView& view = *static_cast<TListView*>(data);
  view.form->OkClick();
  Sync(view);
}

// Cancel ends the loop once the model has heard it, with no Sync and no check of Closed.
void CancelClicked(GtkButton*, gpointer data) {
  TListView& view = *static_cast<TListView*>(data);
  view.form->CancelClick();
  view.done = true;
}

// Closing the window counts as Cancel. TRUE stops GTK from destroying the window here;
// GtkShowListForm destroys it after the loop.
gboolean WindowDeleted(GtkWidget*, GdkEvent*, gpointer data) {
  TListView& view = *static_cast<TListView*>(data);
  view.form->CancelClick();
  view.done = true;
  return TRUE;
}

// A face and a height in pixels as CSS for one widget.
void SetFont(GtkWidget* widget, const std::string& sjisFace, int32_t height) {
  // A negative height is taken by its size, so -12 and 12 both give 12px; an empty face leaves the
  // family unset.
  std::string css = "* { font-size: " + std::to_string(height < 0 ? -height : height) + "px;";
  if (!sjisFace.empty()) css += " font-family: \"" + SjisToUtf8(sjisFace) + "\";";
  css += " }";
  // The provider goes only into this widget's own style context, at application priority; the
  // context keeps its own reference, so the local one is dropped.
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

// The caption is converted from Shift-JIS; the size is a requested minimum in pixels.
GtkWidget* NewButton(const std::string& sjisCaption, const char* name, int32_t width, int32_t height) {
  GtkWidget* button = gtk_button_new_with_label(SjisToUtf8(sjisCaption).c_str());
  gtk_widget_set_name(button, name);
  gtk_widget_set_size_request(button, width, height);
  return button;
}

}  // namespace

// Builds the window from the model and runs its own modal loop until done or the program's quit
// signal, then destroys the window. A quit before done still gives the model CancelClick, so the
// model always gets an answer.
void GtkShowListForm(TListFormModel& form, const TWindow* owner) {
  TListView view;
  view.form = &form;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), SjisToUtf8(form.Caption).c_str());
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_widget_set_name(window, "QuickLoadForm");

  GtkWidget* fixed = gtk_fixed_new();
  // 400×239 holds the 400×201 list at the top and the two 25-pixel-high buttons at y 208.
  gtk_widget_set_size_request(fixed, 400, 239);
  gtk_container_add(GTK_CONTAINER(window), fixed);
  SetFont(fixed, form.FontName, form.FontHeight);

  GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
  for (const std::string& item : form.Items) {
    GtkTreeIter iter;
    gtk_list_store_append(store, &iter);
    gtk_list_store_set(store, &iter, 0, SjisToUtf8(item).c_str(), -1);
  }
  view.list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  // The tree view keeps its own reference to the store, so dropping this one leaves the store to
  // the view.
  g_object_unref(store);
  gtk_widget_set_name(view.list, "FileListBox");
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view.list), FALSE);
  GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
  // No vertical padding, so the rows stay as tight as the font allows.
  g_object_set(renderer, "ypad", 0, nullptr);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view.list), -1, "", renderer, "text", 0, nullptr);
  SetFont(view.list, form.ListFontName, form.ListFontHeight);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
  gtk_widget_set_size_request(scroll, 400, 201);
  gtk_container_add(GTK_CONTAINER(scroll), view.list);
  gtk_fixed_put(GTK_FIXED(fixed), scroll, 0, 0);

  view.ok = NewButton(form.OkCaption, "OkButton", 99, 25);
  GtkWidget* cancel = NewButton(form.CancelCaption, "CancelButton", 97, 25);
  gtk_fixed_put(GTK_FIXED(fixed), view.ok, 168, 208);
  gtk_fixed_put(GTK_FIXED(fixed), cancel, 288, 208);

  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view.list));
  // At most one row, which SelectedRow relies on.
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
  g_signal_connect(selection, "changed", G_CALLBACK(SelectionChanged), &view);
  g_signal_connect(view.list, "button-press-event", G_CALLBACK(ListPressed), &view);
  g_signal_connect(view.list, "row-activated", G_CALLBACK(RowActivated), &view);
  g_signal_connect(view.ok, "clicked", G_CALLBACK(OkClicked), &view);
  g_signal_connect(cancel, "clicked", G_CALLBACK(CancelClicked), &view);
  g_signal_connect(window, "delete-event", G_CALLBACK(WindowDeleted), &view);

  // Only the contents are shown here; the window itself appears at gtk_window_present, after it
  // has been placed over its owner.
  gtk_widget_show_all(fixed);
  // Shows the model's first selection and OK state with the handlers already connected; syncing
  // keeps that first selection from reaching the model as a click.
  Sync(view);
  PlaceDialogOver(window, owner);
  gtk_window_present(GTK_WINDOW(window));
  while (!view.done && !QuitSignalArrived()) gtk_main_iteration();
  // The loop ended on the quit signal, so the model hears Cancel as if the player had pressed it.
  if (!view.done) form.CancelClick();
  // The window is destroyed and the events still pending for it are handled before returning, so
  // it is gone when the caller reads the model.
  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace kiv::platform
