// The forms scripts open (text input, plain input, memo, font settings) as
// toolkit-neutral models: each holds what its form shows and decides, and
// the toolkit's view (gtk_script_forms.cpp) only shows it and hands the
// player's actions back. The models work without a display, so their logic
// is tested headless. Texts are Shift-JIS; captions are filled by the
// caller.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::platform {

// The most bytes any of these edits holds: what a saved text can hold (a
// 16-bit length).
inline constexpr int32_t kMaxEditBytes = 0xFFFF;

// The part of a typed or pasted text (UTF-8) that an edit holding
// `currentBytes` Shift-JIS bytes takes: characters without a Shift-JIS form
// are dropped, the others are taken in order while the text stays within
// `limit` bytes (a two-byte character that would pass the limit ends it).
std::string AcceptTypedText(std::string_view typedUtf8, size_t currentBytes, size_t limit);

// The bytes below which a single-byte character is forbidden in an entered
// text, and the forbidden characters above it.
inline constexpr std::string_view kForbiddenCharacters = "\",\\{}";

// The text-input form ("テキスト入力") of the script's text dialog: an edit
// with a byte limit, refusing control characters, quotes, commas,
// backslashes and braces at OK.
class TTextInputDlg {
 public:
  // What the caller fills before the show.
  std::string Caption;       // the window's title
  std::string GroupCaption;  // GroupBox1
  std::string Prompt;        // Label1
  std::string Text;          // Edit1
  // Bytes; -1 for none (then bounded by kMaxEditBytes).
  int32_t MaxLength = -1;
  // Texts of the form the caller supplies: Label4's template and the two
  // messages (printf templates with the limit and half of it), and the
  // fixed labels.
  std::string LimitLabelFormat;
  std::string LengthMessageFormat;
  std::string ForbiddenMessage;
  std::string NoticeLabel;     // Label2
  std::string ForbiddenLabel;  // Label3
  std::string OkCaption;
  std::string CancelCaption;

  // Set by the form.
  bool Accepted = false;
  std::string LimitLabel;  // Label4, from FormShow

  // The edit's byte limit while typing.
  size_t EditLimit() const;
  // At the show: not accepted; Label4 from the limit (empty without one).
  void FormShow();
  // OK: the length test, then the character test. The message to show
  // when one fails (the form stays open), else nothing: accepted, close.
  std::optional<std::string> OkClick();
  // Cancel or the title bar: close, not accepted.
  void CancelClick() {}

  // The two tests on a Shift-JIS text.
  bool LengthPasses(std::string_view text) const;
  static bool CharactersPass(std::string_view text);
};

// A plain one-line input form: a captioned edit and two buttons; Enter in
// the edit is OK.
class TTextInputDialogForm {
 public:
  std::string Caption;
  std::string GroupCaption;
  std::string Text;
  std::string OkCaption = "OK";
  std::string CancelCaption = "Cancel";
  bool OkVisible = true;
  bool Accepted = false;

  size_t EditLimit() const { return kMaxEditBytes; }
  void OkClick() { Accepted = true; }
};

// The answer of a form with OK and Cancel buttons.
enum class TModalResult { None, Ok, Cancel };

// The memo form: a multi-line text, read-only unless `Editable`, with copy,
// OK and Cancel buttons (an empty caption hides its button).
class TKivMemoDialogForm {
 public:
  std::string Caption;
  std::string GroupCaption;
  std::string CopyCaption;
  std::string OkCaption;
  std::string CancelCaption;
  bool Editable = false;
  // The client area is at least this large.
  int32_t MinClientWidth = 0;
  int32_t MinClientHeight = 0;
  // Lines separated by CR LF.
  std::string Text;
  TModalResult Result = TModalResult::None;

  void SetLines(const std::vector<std::string>& lines);
  // The text's lines: split at CR LF, LF or CR; a last line break ends the
  // last line rather than starting an empty one.
  std::vector<std::string> Lines() const;

  struct TRect {
    int32_t x, y, width, height;
  };
  struct TLayout {
    TRect group, copy, ok, cancel;
  };
  // Where the group box and the buttons go in a client area.
  static TLayout FormResize(int32_t clientWidth, int32_t clientHeight);
  static constexpr int32_t kButtonWidth = 129;
  static constexpr int32_t kButtonHeight = 25;
};

// The font settings form as its view sees it; the logic behind it (a font
// slot of the engine, its preview) is a subclass in the graphics layer.
class TFontFormModel {
 public:
  virtual ~TFontFormModel() = default;

  // Shown by the view; written back by it before the calls below.
  std::string Caption;
  std::string FontGroupCaption, StyleGroupCaption, PreviewGroupCaption;
  std::string BoldCaption, ShadowCaption, OutlineCaption, OutlineStrengthCaption, ColourCaption;
  std::string OkCaption, CancelCaption;
  std::vector<std::string> QualityNames;   // FontAABox
  std::vector<std::string> StrengthNames;  // OutLineBoldList: normal, strong
  std::vector<std::string> FontNames;      // FontNameBox
  int32_t FontIndex = -1;
  int32_t Quality = 0;
  bool Bold = false, Shadow = false, Outline = false;
  int32_t Strength = 0;  // index into StrengthNames
  // The quality box, the style boxes, the strength list, the colour button
  // and the swatch.
  bool StyleEnabled = true;
  uint32_t SwatchColour = 0;  // 0x00RRGGBB
  // The preview picture, 0xAARRGGBB rows top to bottom.
  int32_t PreviewWidth = 396;
  int32_t PreviewHeight = 51;
  std::vector<uint32_t> Preview;
  TModalResult Result = TModalResult::Cancel;

  // The player changed the name, the quality, a style box or the strength.
  virtual void ControlsChanged() = 0;
  // The colour button or the swatch.
  virtual void ColourClicked() = 0;
  // The form closed (Result says how).
  virtual void Closed() = 0;
};

// What a file dialog is asked (Shift-JIS texts but the folder).
struct TFileDialogRequest {
  bool save = false;
  std::string title;          // empty: the toolkit's
  std::string fileName;       // the initial name
  std::string initialFolder;  // a disk folder (UTF-8), empty: the current one
  // Added, after a ".", to a chosen name without an extension.
  std::string defaultExtension;
  // "description|pattern|description|pattern..." (patterns separated by
  // ";").
  std::string filter;
};

struct TFileFilter {
  std::string name;
  std::vector<std::string> patterns;
};
// The filter text cut into its named filters; a description without a
// pattern is dropped.
std::vector<TFileFilter> ParseFileFilter(std::string_view filter);

}  // namespace kiv::platform
