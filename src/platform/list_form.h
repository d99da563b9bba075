// A small modal form that lists texts and answers with OK or Cancel (the
// quick-load form), as a toolkit-neutral model: the model holds what the
// form shows and decides what the player's actions do; the toolkit's view
// (gtk_list_form.cpp) only shows it and hands the actions back. Texts are
// Shift-JIS.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kiv::platform {

class TListFormModel {
 public:
  virtual ~TListFormModel() = default;

  // What the view shows: the caption, the two buttons' captions and the
  // list's entries. The client area is 400 x 239 pixels: the list at 0, 0,
  // 400 x 201 (entries 13 pixels high), OK at 168, 208, 99 x 25 and Cancel
  // at 288, 208, 97 x 25.
  std::string Caption;
  std::string OkCaption;
  std::string CancelCaption;
  std::vector<std::string> Items;
  // The form's face and the list's face (Shift-JIS names) and their heights
  // in pixels.
  std::string FontName;
  int32_t FontHeight = 12;
  std::string ListFontName;
  int32_t ListFontHeight = 13;

  // Kept up to date by the view and the model: the selected entry (-1 for
  // none), whether OK takes clicks, and whether the form is to close.
  int32_t ItemIndex = -1;
  bool OkEnabled = true;
  bool Closed = false;

  // The player's actions, each after the view has set ItemIndex: a click on
  // an entry; a press of a mouse button in the list (OnItem false when it
  // is below the last entry: the view then clears the selection first); a
  // double click on an entry; OK; Cancel or closing the window.
  virtual void ListClick() {}
  virtual void ListMouseDown(bool /*onItem*/) {}
  virtual void ListDoubleClick() { OkClick(); }
  virtual void OkClick() { Closed = true; }
  virtual void CancelClick() { Closed = true; }
};

}  // namespace kiv::platform
