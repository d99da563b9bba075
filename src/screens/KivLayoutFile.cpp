/*
 * Reads a screen's layout data file into a map from lower-cased key to the value as written, and
 * answers typed lookups over that map. Load pulls the whole stream into one string and hands it to
 * LoadText, which splits the lines and keeps the first value of each key. Has, Text, RawText, Int,
 * Color, List and CommaList all look a key up lower-cased, so any letter case matches. The free
 * helpers build indexed keys, read items of split lists the same way Int and Color read values,
 * and pick which layout file a screen opens.
 */
#include "screens/KivLayoutFile.h"

#include <cstdio>
#include <optional>

#include "foundation/PackLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "foundation/uMisc_Text.h"

namespace kiv {

namespace {

// List and CommaList pad their result to at least this many items, so callers can read items 0 to
// 7 without a size check.
constexpr size_t kListMinimum = 8;

// Only spaces and TABs are stripped, and only at the two ends; inner blanks stay part of the key
// or value.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Int, Color and the list helpers all parse through here after trimming; bits is the width the
// value is read at, 32 for integers and 64 for colours.
std::optional<int64_t> ParseLayoutInt(std::string_view text, int bits) {
  return ParseIntegerText(Trimmed(text), bits, true);
}

}  // namespace

bool TLayoutFile::Load(std::string_view dataFileName) {
  // Cleared before the open, so a file that fails to open leaves no keys from an earlier load.
  values_.clear();
  const std::unique_ptr<TMemoryStream> stream = OpenDataFileStream(dataFileName);
  if (!stream) return false;
  std::string bytes;
  // Rewound so that the read starts at byte 0 whatever position the stream was left at.
  stream->Rewind();
  stream->ReadBytes(bytes, static_cast<size_t>(stream->Size()));
  LoadText(bytes);
  return true;
}

void TLayoutFile::LoadText(std::string_view text) {
  // LoadText clears as well, since it can also be called on its own with a text.
  values_.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string_view line = text.substr(start, end - start);
    // A CR directly followed by LF is one line end: for "a=1\r\nb=2" the CR at 3 moves end to 4,
    // so the next line starts at 5 instead of at the LF.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
    // The first "=" splits, so a value may hold "=" itself: "a=b=c" gives key "a" and value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string key = SjisLocaleLowerCase(Trimmed(line.substr(0, equals)));
    // try_emplace leaves an existing key untouched, which is why the first line of a duplicated
    // key wins.
    values_.try_emplace(std::move(key), std::string(Trimmed(line.substr(equals + 1))));
  }
}

bool TLayoutFile::Has(std::string_view key) const {
  return values_.count(SjisLocaleLowerCase(key)) != 0;
}

std::string TLayoutFile::RawText(std::string_view key) const {
  const auto it = values_.find(SjisLocaleLowerCase(key));
  return it == values_.end() ? std::string() : it->second;
}

std::string TLayoutFile::Text(std::string_view key) const {
  std::string value = RawText(key);
  // Only the returned copy is lowered; the stored value stays as written, so RawText can still
  // answer it.
  if (lowerValues_) SjisLowerCaseInPlace(value);
  return value;
}

int32_t TLayoutFile::Int(std::string_view key, int32_t fallback) const {
  const auto it = values_.find(SjisLocaleLowerCase(key));
  if (it == values_.end()) return fallback;
  const std::optional<int64_t> number = ParseLayoutInt(it->second, 32);
  return number ? static_cast<int32_t>(*number) : fallback;
}

uint32_t TLayoutFile::Color(std::string_view key, uint32_t fallback) const {
  const auto it = values_.find(SjisLocaleLowerCase(key));
  if (it == values_.end()) return fallback;
  const std::optional<int64_t> number = ParseLayoutInt(it->second, 64);
  // Parsed at 64 bits and cut to the low 32, so "$FF000000", which does not fit a signed 32-bit
  // integer, still gives 0xFF000000.
  return number ? static_cast<uint32_t>(static_cast<uint64_t>(*number)) : fallback;
}

std::vector<std::string> TLayoutFile::List(std::string_view key) const {
  // List splits through SplitText with 8 as the minimum count, while CommaList below cuts at each
  // comma byte itself.
  return SplitText(",", Text(key), true, true, static_cast<int32_t>(kListMinimum));
}

std::vector<std::string> TLayoutFile::CommaList(std::string_view key) const {
  const std::string value = Text(key);
  std::vector<std::string> items;
  size_t start = 0;
  // The "<=" takes the piece after the last comma; "1,,2" gives "1" and "2", the empty middle
  // piece is dropped, and the result is padded to eight.
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    if (comma > start) items.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
  if (items.size() < kListMinimum) items.resize(kListMinimum);
  return items;
}

std::string LayoutKey(const char* format, int32_t index) {
  char key[128];
  // snprintf cuts a key longer than 127 bytes instead of writing past the buffer.
  std::snprintf(key, sizeof key, format, static_cast<int>(index));
  return key;
}

int32_t LayoutListInt(const std::vector<std::string>& list, size_t index, int32_t fallback) {
  if (index >= list.size()) return fallback;
  const std::optional<int64_t> number = ParseLayoutInt(list[index], 32);
  return number ? static_cast<int32_t>(*number) : fallback;
}

uint32_t LayoutListColor(const std::vector<std::string>& list, size_t index, uint32_t fallback) {
  if (index >= list.size()) return fallback;
  const std::optional<int64_t> number = ParseLayoutInt(list[index], 64);
  return number ? static_cast<uint32_t>(static_cast<uint64_t>(*number)) : fallback;
}

std::string LayoutListText(const std::vector<std::string>& list, size_t index) {
  return index < list.size() ? list[index] : std::string();
}

std::string ChooseLayoutFile(std::string_view folder, std::string_view name, std::string_view defaultFile) {
  if (!name.empty()) {
    std::string file = std::string(folder) + std::string(name);
    // The script's layout counts only when ResolveDataFileName finds it; otherwise the default
    // file is tried, so naming a missing layout still opens the default one.
    if (!ResolveDataFileName(file).empty()) return file;
  }
  std::string file = std::string(folder) + std::string(defaultFile);
  if (!ResolveDataFileName(file).empty()) return file;
  // An empty name means neither file resolved; LayoutExists callers read this as no layout.
  return {};
}

}  // namespace kiv
