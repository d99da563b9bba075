// A form of pages of standard controls as a toolkit-neutral model: a table
// of named controls, each with its place, caption, items, value and
// visibility. The model decides everything; the toolkit's view
// (gtk_paged_form.cpp) builds widgets from the table, shows it again after
// every call and hands the player's actions back by control name. The
// settings form is such a model (screens/KivConfigForm.h). Texts are
// Shift-JIS.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kiv::platform {

class TWindow;

enum class TFormControlKind : uint8_t {
  Combo,      // Items, Value the chosen index (-1 none)
  TrackBar,   // Value 0..Max
  CheckBox,   // Caption, Value 0 or 1
  Label,      // Caption
  Button,     // Caption; a click
  Group,      // a frame with Caption in TextColour
  Panel,      // a clipped area that controls naming it in Panel sit in
  ScrollBar,  // vertical, Value 0..Max
  Image,      // Pixels; a click
  Memo,       // read-only text (Caption, lines separated by CR LF)
};

struct TFormControl {
  std::string Name;
  TFormControlKind Kind = TFormControlKind::Label;
  // The page it sits on; -1 below the pages.
  int32_t Page = -1;
  // The panel it sits in (places are then the panel's), or none.
  std::string Panel;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  std::string Caption;
  std::vector<std::string> Items;
  int32_t Value = 0;
  int32_t Max = 0;
  bool Visible = true;
  uint32_t TextColour = 0;  // 0x00RRGGBB
  // An image's picture: Width x Height pixels 0xAARRGGBB, rows top to
  // bottom (shown opaque).
  std::vector<uint32_t> Pixels;
};

struct TFormPage {
  std::string Caption;
  bool Visible = true;
};

class TPagedFormModel {
 public:
  virtual ~TPagedFormModel() = default;

  std::string Caption;
  int32_t ClientWidth = 0;
  int32_t ClientHeight = 0;
  // The page control's place; its pages in order.
  int32_t PagesX = 0, PagesY = 0, PagesWidth = 0, PagesHeight = 0;
  std::vector<TFormPage> Pages;
  int32_t ActivePage = 0;
  std::vector<TFormControl> Controls;
  // Set by the model when the form is to close.
  bool CloseRequested = false;
  // How often the view calls Tick while the form is shown.
  int32_t TickMs = 0;

  // The control of that name (the first, should two share one), or nullptr.
  // Lookups go through an index of the names, which catches up with
  // controls put into the list directly and with a list that shrank; a
  // control keeps the name it was added with.
  TFormControl* Find(std::string_view name);
  const TFormControl* Find(std::string_view name) const;
  // Adds a control and answers it (valid until the next one is added).
  TFormControl& Add(TFormControl control);

  // The view's calls, each after the player acted; the view then shows the
  // table again. Changed: a combo box, track bar, check box or scroll bar
  // took a new value.
  virtual void Changed(std::string_view name, int32_t value) = 0;
  // A button or an image was clicked.
  virtual void Clicked(std::string_view name) = 0;
  // The player turned to another page.
  virtual void PageSelected(int32_t page) = 0;
  // Every TickMs while shown (when TickMs is above 0).
  virtual void Tick() = 0;

 private:
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  // The place in Controls of the controls' names, or Controls.size().
  size_t IndexOf(std::string_view name) const;
  // Each name's first place among the first indexed_ controls.
  mutable std::unordered_map<std::string, size_t, TNameHash, std::equal_to<>> index_;
  mutable size_t indexed_ = 0;
};

// Shows the form modally above the owner until the model asks to close or
// the player closes the window; false when no form can be shown (no
// display).
bool ShowPagedForm(TPagedFormModel& form, const TWindow* owner);

}  // namespace kiv::platform
