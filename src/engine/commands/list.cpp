// Commands of the "list" object: a list of texts that scripts fill, query,
// sort, split, load from a data file and save to disk. Positions count from
// 0. Name=value lookups, searches and sorting ignore letter case by the
// code page's case rules.
//
// A position outside the list is refused with a logged error by the
// commands that need one ("s", "aa", "?s", "?n"); "dd" and "sw" leave the
// list as it is. A count asked for with "c" is held to kMaxLines.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/eval/KivNumberText.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Text.h"
#include "objects/KivFileIO.h"
#include "objects/types/KivObjectDataStringList.h"

namespace kiv {

namespace list_commands {
namespace {

// The most entries "c" makes a list hold.
constexpr int32_t kMaxLines = 1 << 20;

using TLines = std::vector<std::string>;

TLines& Lines(TCommandContext& context) {
  return static_cast<TKivObjectDataStringList&>(*context.Object).Lines;
}

int32_t Count(const TLines& lines) {
  return static_cast<int32_t>(lines.size());
}

// An entry's value as an integer: a decimal or "$" hexadecimal number in
// the 64-bit range, taken to its low 32 bits; 0 for any other text.
int32_t EntryInt(std::string_view text) {
  int64_t value = 0;
  if (!ParseNumberLiteral(text, value)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The name part of an entry (the text before its first "="; "=" is never a
// trail byte); nothing when the entry has no "=".
bool EntryName(std::string_view entry, std::string_view& name) {
  const size_t eq = entry.find('=');
  if (eq == std::string_view::npos) return false;
  name = entry.substr(0, eq);
  return true;
}

int32_t IndexOf(const TLines& lines, std::string_view text) {
  const std::string key = SjisLocaleLowerCase(text);
  for (size_t i = 0; i < lines.size(); ++i)
    if (SjisLocaleLowerCase(lines[i]) == key) return static_cast<int32_t>(i);
  return -1;
}

int32_t IndexOfName(const TLines& lines, std::string_view name) {
  const std::string key = SjisLocaleLowerCase(name);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view entryName;
    if (EntryName(lines[i], entryName) && SjisLocaleLowerCase(entryName) == key) return static_cast<int32_t>(i);
  }
  return -1;
}

// The position of argument k when it lies in 0 .. last; else logs the
// message followed by the argument as written and answers -1.
int32_t Position(TCommandContext& context, size_t k, int32_t last, std::string_view message) {
  const int32_t i = IntArgument(context, k);
  if (i >= 0 && i <= last) return i;
  LogError(std::string(message) + CommandArgument(context, k));
  return -1;
}

// The list object of that name in the target thread; nullptr (and the
// message logged when one is given) for none or another type.
TKivObjectDataStringList* NamedList(TCommandContext& context, const std::string& name, bool log) {
  TKivObjectDataCustom* object = ObjectNamed(TargetThread(context), name);
  if (!object) {
    if (log) LogError(std::string(command_texts::kAssignNoObject) + CommandArgument(context, 1));
    return nullptr;
  }
  if (object->TypeCode != otStringList) {
    if (log) LogError(std::string(command_texts::kAssignOtherType) + CommandArgument(context, 1));
    return nullptr;
  }
  return static_cast<TKivObjectDataStringList*>(object);
}

// ---- Changes ----

void Append(TCommandContext& context) {
  Lines(context).push_back(TextArgument(context, 1));
}

void Insert(TCommandContext& context) {
  TLines& lines = Lines(context);
  const int32_t i = Position(context, 1, Count(lines), command_texts::kListInsertOutside);
  const std::string text = TextArgument(context, 2);
  if (i >= 0) lines.insert(lines.begin() + i, text);
}

void Replace(TCommandContext& context) {
  TLines& lines = Lines(context);
  const int32_t i = Position(context, 1, Count(lines) - 1, command_texts::kListSetOutside);
  const std::string text = TextArgument(context, 2);
  if (i >= 0) lines[static_cast<size_t>(i)] = text;
}

// The entry name=value gets the value; a new one is appended; an empty
// value removes the entry.
void SetValue(TCommandContext& context) {
  const std::string name = TextArgument(context, 1);
  const std::string value = TextArgument(context, 2);
  TLines& lines = Lines(context);
  const int32_t i = IndexOfName(lines, name);
  if (value.empty()) {
    if (i >= 0) lines.erase(lines.begin() + i);
  } else if (i >= 0) {
    lines[static_cast<size_t>(i)] = name + "=" + value;
  } else {
    lines.push_back(name + "=" + value);
  }
}

void DeleteLast(TCommandContext& context) {
  TLines& lines = Lines(context);
  if (!lines.empty()) lines.pop_back();
}

void DeleteAt(TCommandContext& context) {
  TLines& lines = Lines(context);
  const int32_t i = IntArgument(context, 1);
  if (i >= 0 && i < Count(lines)) lines.erase(lines.begin() + i);
}

void SetCount(TCommandContext& context) {
  const int32_t n = std::clamp(IntArgument(context, 1), 0, kMaxLines);
  Lines(context).resize(static_cast<size_t>(n));
}

void Clear(TCommandContext& context) {
  Lines(context).clear();
}

void Exchange(TCommandContext& context) {
  TLines& lines = Lines(context);
  const int32_t a = IntArgument(context, 1);
  const int32_t b = IntArgument(context, 2);
  if (a >= 0 && a < Count(lines) && b >= 0 && b < Count(lines))
    std::swap(lines[static_cast<size_t>(a)], lines[static_cast<size_t>(b)]);
}

void Sort(TCommandContext& context) {
  TLines& lines = Lines(context);
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(lines.size());
  for (std::string& line : lines) keyed.emplace_back(SjisLocaleLowerCase(line), std::move(line));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = std::move(keyed[i].second);
}

void AppendSplit(TCommandContext& context) {
  const std::string delimiter = TextArgument(context, 1);
  const std::string text = TextArgument(context, 2);
  const bool skipBlanks = IntArgument(context, 3) == 1;
  const bool stopAtComment = IntArgument(context, 4) == 1;
  TLines pieces = SplitText(delimiter, text, skipBlanks, stopAtComment, 0);
  TLines& lines = Lines(context);
  lines.insert(lines.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
}

void Assign(TCommandContext& context) {
  if (TKivObjectDataStringList* other = NamedList(context, TextArgument(context, 1), true))
    if (other != context.Object) Lines(context) = other->Lines;
}

// ---- Files ----

void Load(TCommandContext& context) {
  const std::string name = TextArgument(context, 1);
  const std::string resolved = ResolvedFileOf(context.Thread, name, true);
  if (resolved.empty() || !ReadDataFileLines(resolved, Lines(context)))
    LogError(std::string(command_texts::kDataLoadFailed) + name);
}

// Writes the entries, each ending in CR LF; ResultInt[0] := 1 when the file
// was written, 0 when the path was refused or the write failed (logged).
void SaveToFile(TCommandContext& context) {
  const std::string path = TextArgument(context, 1);
  std::string bytes;
  for (const std::string& line : Lines(context)) {
    bytes += line;
    bytes += "\r\n";
  }
  const bool written = WriteScriptFile(path, bytes);
  BeginQuery(context);
  SetResultInt(context, 0, written ? 1 : 0);
}

// ---- Queries ----

void Joined(TCommandContext& context) {
  const std::string separator = TextArgument(context, 1);
  std::string text;
  for (const std::string& line : Lines(context)) {
    if (!text.empty()) text += separator;
    text += line;
  }
  BeginQuery(context);
  SetResultStr(context, 0, text);
}

void QueryCount(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, Count(Lines(context)));
}

void QueryEntry(TCommandContext& context) {
  BeginQuery(context);
  const TLines& lines = Lines(context);
  const int32_t i = Position(context, 1, Count(lines) - 1, command_texts::kListGetOutside);
  if (i < 0) return;
  SetResultStr(context, 0, lines[static_cast<size_t>(i)]);
  SetResultInt(context, 0, EntryInt(lines[static_cast<size_t>(i)]));
}

void QueryName(TCommandContext& context) {
  BeginQuery(context);
  const TLines& lines = Lines(context);
  const int32_t i = Position(context, 1, Count(lines) - 1, command_texts::kListNameOutside);
  std::string_view name;
  if (i >= 0 && EntryName(lines[static_cast<size_t>(i)], name)) SetResultStr(context, 0, name);
}

void QueryValue(TCommandContext& context) {
  const std::string name = TextArgument(context, 1);
  BeginQuery(context);
  const TLines& lines = Lines(context);
  const int32_t i = IndexOfName(lines, name);
  if (i < 0) return;
  const std::string& line = lines[static_cast<size_t>(i)];
  const std::string_view value = std::string_view(line).substr(line.find('=') + 1);
  SetResultStr(context, 0, value);
  SetResultInt(context, 0, EntryInt(value));
}

void QueryIndex(TCommandContext& context) {
  const std::string text = TextArgument(context, 1);
  BeginQuery(context);
  SetResultInt(context, 0, IndexOf(Lines(context), text));
}

void QueryIndexOfName(TCommandContext& context) {
  const std::string name = TextArgument(context, 1);
  BeginQuery(context);
  SetResultInt(context, 0, IndexOfName(Lines(context), name));
}

constexpr TCommandRow kRows[] = {
    {"a", Append},          {"aa", Insert},     {"s", Replace},         {"v", SetValue},
    {"d", DeleteLast},      {"dd", DeleteAt},   {"c", SetCount},        {"i", Clear},
    {"sw", Exchange},       {"sort", Sort},     {"ad", AppendSplit},    {"asn", Assign},
    {"l", Load},            {"stf", SaveToFile}, {"txt", Joined},       {"?c", QueryCount},
    {"?s", QueryEntry},     {"?n", QueryName},  {"?v", QueryValue},     {"idx", QueryIndex},
    {"idxn", QueryIndexOfName},
};

}  // namespace
}  // namespace list_commands

extern constinit const TCommandTable kListCommands = CommandTable<list_commands::kRows>();

}  // namespace kiv
