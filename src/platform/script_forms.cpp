/*
 * Implements the decisions behind the script forms. AcceptTypedText and the text-input dialog
 * count text in Shift-JIS bytes against a limit, and the dialog formats its label and messages
 * from caller-supplied printf templates. The memo form converts between a line list and CR LF text
 * and places its controls at fixed margins. ParseFileFilter cuts a bar-separated filter text into
 * named lists of patterns.
 */
#include "platform/script_forms.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage.h"

namespace kiv::platform {
namespace {

// A printf template with the limit and half of it.
std::string FormatLimit(const std::string& format, int32_t limit) {
  char buffer[512];
  // The template receives the limit and then half of it, so a MaxLength of 20 yields 20 and 10;
  // output beyond 511 bytes is cut off.
  std::snprintf(buffer, sizeof(buffer), format.c_str(), limit, limit / 2);
  return buffer;
}

// Trims spaces only; tabs and other blanks stay.
std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::string AcceptTypedText(std::string_view typedUtf8, size_t currentBytes, size_t limit) {
  std::string accepted;
  size_t bytes = currentBytes;
  std::string sjis;
  while (!typedUtf8.empty()) {
    const size_t length = Utf8CharLength(typedUtf8);
    const std::string_view character = typedUtf8.substr(0, length);
    typedUtf8.remove_prefix(length);
    // A character with no exact Shift-JIS form is skipped, and the characters after it are still
    // tried.
    if (!Utf8ToSjisExact(character, sjis) || sjis.empty()) continue;
    // Stops at the first character that does not fit: with limit 10 and 9 bytes held, a two-byte
    // character (9+2=11) ends the text, so a following "a" is dropped too.
    if (bytes + sjis.size() > limit) break;
    bytes += sjis.size();
    accepted.append(character);
  }
  return accepted;
}

// ---- TTextInputDlg ----

size_t TTextInputDlg::EditLimit() const {
  // -1 and anything over 0xFFFF give 65535; any other negative gives 0, so a MaxLength of -5
  // allows no bytes.
  if (MaxLength == -1 || MaxLength > kMaxEditBytes) return kMaxEditBytes;
  return static_cast<size_t>(std::max(MaxLength, 0));
}

void TTextInputDlg::FormShow() {
  Accepted = false;
  LimitLabel = MaxLength == -1 ? std::string() : FormatLimit(LimitLabelFormat, MaxLength);
}

bool TTextInputDlg::LengthPasses(std::string_view text) const {
  // Without a limit the text still has to fit where it is saved.
  const size_t limit = MaxLength == -1 ? size_t{kMaxEditBytes} : static_cast<size_t>(std::max(MaxLength, 0));
  return text.size() <= limit;
}

bool TTextInputDlg::CharactersPass(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte at the very end has no trail byte, so it is tested as a single byte.
    if (IsCp932LeadByte(c) && i + 1 < text.size()) {
      ++i;  // a two-byte character always passes
      continue;
    }
    // Bytes below 32 are control characters.
    if (c < 32 || kForbiddenCharacters.find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

std::optional<std::string> TTextInputDlg::OkClick() {
  // Without a limit the message reports kMaxEditBytes, not -1.
  if (!LengthPasses(Text))
    return FormatLimit(LengthMessageFormat, MaxLength == -1 ? kMaxEditBytes : MaxLength);
  if (!CharactersPass(Text)) return ForbiddenMessage;
  Accepted = true;
  return std::nullopt;
}

// ---- TKivMemoDialogForm ----

void TKivMemoDialogForm::SetLines(const std::vector<std::string>& lines) {
  Text.clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) Text += "\r\n";
    Text += lines[i];
  }
}

std::vector<std::string> TKivMemoDialogForm::Lines() const {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has started since the last break
  // "a\r\nb\n" gives {"a","b"} and "a\n\nb" gives {"a","","b"}; an empty text gives no lines, so
  // SetLines({""}) reads back as none.
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

TKivMemoDialogForm::TLayout TKivMemoDialogForm::FormResize(int32_t clientWidth, int32_t clientHeight) {
  TLayout layout;
  // The group box keeps 8-pixel margins and leaves 56 pixels for the button row at
  // clientHeight-32; with width 400 OK sits at 122 and Cancel at 266, Cancel's right edge 5 pixels
  // from the side. Only the group box is clamped at zero.
  layout.group = {8, 8, std::max(clientWidth - 16, 0), std::max(clientHeight - 56, 0)};
  layout.copy = {8, clientHeight - 32, kButtonWidth, kButtonHeight};
  layout.ok = {clientWidth - 278, clientHeight - 32, kButtonWidth, kButtonHeight};
  layout.cancel = {clientWidth - 134, clientHeight - 32, kButtonWidth, kButtonHeight};
  return layout;
}

// ---- File filters ----

std::vector<TFileFilter> ParseFileFilter(std::string_view filter) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // Running while start <= size adds a piece after a closing "|": "All|" gives {"All",""}, and an
  // empty filter gives one empty piece.
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string_view::npos) bar = filter.size();
    pieces.push_back(std::string(filter.substr(start, bar - start)));
    start = bar + 1;
  }
  std::vector<TFileFilter> filters;
  // Pieces are taken in pairs; an odd final description, or one whose patterns are all blank, is
  // left out.
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    TFileFilter item{pieces[i], {}};
    std::string_view patterns = pieces[i + 1];
    size_t at = 0;
    while (at <= patterns.size()) {
      size_t semi = patterns.find(';', at);
      if (semi == std::string_view::npos) semi = patterns.size();
      std::string pattern = Trim(patterns.substr(at, semi - at));
      if (!pattern.empty()) item.patterns.push_back(std::move(pattern));
      at = semi + 1;
    }
    if (!item.patterns.empty()) filters.push_back(std::move(item));
  }
  return filters;
}

}  // namespace kiv::platform
