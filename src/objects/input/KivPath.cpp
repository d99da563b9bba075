/*
 * Keeps search folders as a list free of case-insensitive duplicates, saved as a count and
 * length-prefixed strings plus a lock byte, and finds the existing path a script's file name
 * refers to. IsChar and the walks that use it step through Shift-JIS characters, so a second byte
 * equal to '\' or '/' does not count as that character.
 */
#include "objects/input/KivPath.h"

#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "foundation/uMisc_Text.h"
#include "objects/ObjectsTexts.h"

namespace kiv {

namespace {

// The smallest stored text: its u16 length.
constexpr int64_t kMinTextSize = 2;

// Whether the character at byte `pos` is the single byte `c`.
bool IsChar(std::string_view text, size_t pos, char c) {
  // A size of 1 keeps a trailing byte of a two-byte character from matching c.
  return pos < text.size() && text[pos] == c && SjisCharSize(text, pos) == 1;
}

// Whether the text holds `c`, twice in a row when `twice`, as characters of
// their own.
bool ContainsChar(std::string_view text, char c, bool twice) {
  for (size_t i = 0; i < text.size(); i += SjisCharSize(text, i))
    if (IsChar(text, i, c) && (!twice || IsChar(text, i + 1, c))) return true;
  return false;
}

bool EndsWithBackslash(std::string_view text) {
  bool last = false;
  // Only the last character's answer survives, so a two-byte character whose second byte is a
  // backslash does not count as one.
  for (size_t i = 0; i < text.size(); i += SjisCharSize(text, i)) last = IsChar(text, i, '\\');
  return last;
}

// Steps back over the folder before each "..", left to right; a ".." with
// nothing (or another "..") before it stays. Empty folders vanish.
std::string CollapseDotDot(std::string_view text) {
  std::vector<std::string> pieces = SplitText("\\", text);
  size_t i = 1;
  while (i < pieces.size()) {
    // For example, a\b\..\..\c splits as a, b, .., .., c. At i = 2, b and .. go and i falls to 1;
    // then a and .. go, leaving c. A leading .. has nothing before it and stays.
    if (pieces[i] == ".." && pieces[i - 1] != "..") {
      pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i - 1),
                   pieces.begin() + static_cast<std::ptrdiff_t>(i + 1));
      // Stepping back lets the piece before the removed pair meet a following "..". Since i never
      // drops below 1, pieces[i - 1] stays valid.
      if (i > 1) --i;
    } else {
      ++i;
    }
  }
  std::string joined;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    if (!joined.empty()) joined += '\\';
    joined += piece;
  }
  return joined;
}

}  // namespace

void TKivStringList::Clear() {
  items_.clear();
}

void TKivStringList::Add(std::string_view text) {
  if (IndexOf(text) < 0) items_.emplace_back(text);
}

void TKivStringList::Remove(std::string_view text) {
  const int32_t index = IndexOf(text);
  if (index >= 0) items_.erase(items_.begin() + index);
}

int32_t TKivStringList::IndexOf(std::string_view text) const {
  const std::string lower = SjisLocaleLowerCase(text);
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].size() == lower.size() && SjisLocaleLowerCase(items_[i]) == lower)
      return static_cast<int32_t>(i);
  return -1;
}

bool TKivStringList::SaveToStream(TStream& stream) const {
  bool ok = stream.WriteU32(static_cast<uint32_t>(items_.size()));
  for (const std::string& item : items_) ok = ok && WriteWordStringToStream(&stream, item);
  return ok;
}

bool TKivStringList::LoadFromStream(TStream& stream) {
  Clear();
  uint32_t count = 0;
  // Every stored text takes at least its 2-byte length, so a count above Remaining() / 2 is
  // refused before reading: 10 bytes left allow at most 5 items.
  bool ok = stream.ReadU32(count) && count <= stream.Remaining() / kMinTextSize;
  for (uint32_t i = 0; ok && i < count; ++i) {
    std::string text;
    ok = ReadWordStringFromStream(&stream, text);
    if (ok) items_.push_back(std::move(text));
  }
  if (!ok) Clear();
  return ok;
}

void TKivPath::AddFolder(std::string_view folder) {
  std::string text(folder);
  // ResolveFile joins folder and name with no separator, so each folder must end in a backslash;
  // "data" and "data\" become one entry.
  if (!EndsWithBackslash(text)) text += '\\';
  Add(text);
}

void TKivPath::Clear() {
  TKivStringList::Clear();
  Locked = 0;
}

bool TKivPath::SaveToStream(TStream& stream) const {
  return TKivStringList::SaveToStream(stream) && stream.WriteU8(Locked);
}

void TKivPath::TakeOver(TKivPath& Loaded) {
  if (&Loaded == this) return;
  items_.swap(Loaded.items_);
  Locked = Loaded.Locked;
  Loaded.Clear();
}

bool TKivPath::LoadFromStream(TStream& stream) {
  uint8_t locked = 0;
  if (!TKivStringList::LoadFromStream(stream) || !stream.ReadU8(locked)) {
    Clear();
    return false;
  }
  Locked = locked;
  return true;
}

std::string TKivPath::NormalizePath(std::string_view text, bool warn) const {
  if (text.empty()) return {};
  const bool log = warn && !Quiet;
  auto warning = [&](const char* message) {
    if (log) LogError(std::string(message).append(text));
  };

  // ".." is collapsed first, on the raw text, so the fixes below work on its rejoined result.
  std::string path = SjisPos("..", text) > 0 ? CollapseDotDot(text) : std::string(text);
  if (IsChar(path, 0, '\\')) {
    warning(input_texts::kLeadingBackslash);
    path.erase(0, 1);
  }
  if (ContainsChar(path, '\\', true)) {
    warning(input_texts::kDoubleBackslash);
    std::string single;
    single.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
      const size_t size = SjisCharSize(path, i);
      single.append(path, i, size);
      // One backslash is copied and the pair skipped, so three in a row become two: the third is
      // copied on its own.
      i += IsChar(path, i, '\\') && IsChar(path, i + 1, '\\') ? 2 : size;
    }
    path = std::move(single);
  }
  if (ContainsChar(path, '/', false)) {
    warning(input_texts::kSlash);
    for (size_t i = 0; i < path.size(); i += SjisCharSize(path, i))
      if (IsChar(path, i, '/')) path[i] = '\\';
  }
  return path;
}

std::string TKivPath::ResolveFile(std::string_view name, bool notifyUse, bool warn) const {
  // Without OnExists no candidate can be checked, so every name resolves to empty, with no
  // warning.
  if (name.empty() || !OnExists) return {};
  const std::string folder = OnCurrentFolder ? OnCurrentFolder() : std::string();

  std::string found;
  auto tryPath = [&](const std::string& candidate) {
    std::string path = NormalizePath(candidate, warn);
    if (path.empty() || !OnExists(path)) return false;
    found = std::move(path);
    return true;
  };
  const std::string plain(name);
  // Candidates in order: the current folder plus the name, the name alone, then each list folder
  // plus the name. The first that exists ends the search.
  bool exists = tryPath(folder + plain) || tryPath(plain);
  for (size_t i = 0; !exists && i < items_.size(); ++i) exists = tryPath(items_[i] + plain);

  if (exists) {
    // OnUsed gets the normalized path that passed OnExists, not the name as asked.
    if (notifyUse && OnUsed) OnUsed(found);
  } else if (warn && !Quiet) {
    LogError(std::string(input_texts::kFileNotFound).append(name));
  }
  return found;
}

}  // namespace kiv
