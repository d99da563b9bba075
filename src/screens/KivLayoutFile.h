// The layout files of the system screens: key=value lines in a data file
// ("System\Menu\Layout.dat" and its kin) that place a screen's buttons and
// images and set its colours, times and texts. One reader serves every
// screen; each says whether its values are lower-cased.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kiv {

class TLayoutFile {
 public:
  // LowerValues: every value is lower-cased (SjisLowerCase) before use, as
  // the menu and the save and load screens read theirs; RawText still
  // answers the value as written.
  explicit TLayoutFile(bool LowerValues) : lowerValues_(LowerValues) {}

  // Reads a data file. False (and no keys) when it does not open; a screen
  // then opens without buttons or images.
  bool Load(std::string_view DataFileName);
  // Reads the lines of a text: a line ends at CR LF, LF or CR; a line
  // without "=" has no key. Keys are matched in any letter case; spaces and
  // TABs around a key and its value are not part of them; the first line of
  // a key answers for it.
  void LoadText(std::string_view Text);
  void Clear() { values_.clear(); }

  bool Has(std::string_view Key) const;
  // The value (lower-cased when the reader lowers values); empty when the
  // key is missing.
  std::string Text(std::string_view Key) const;
  // The value as written.
  std::string RawText(std::string_view Key) const;
  // A 32-bit integer: decimal, or hexadecimal after "$", "0x" or "x"; a
  // missing, unparsable or out-of-range value gives Default.
  int32_t Int(std::string_view Key, int32_t Default) const;
  // A colour read as a 64-bit integer whose low 32 bits count, so ARGB
  // values above 0x7FFFFFFF are taken.
  uint32_t Color(std::string_view Key, uint32_t Default) const;
  // The value cut at "," outside double quotes and brackets, blanks
  // dropped, "//" ending the text, padded with empty items to 8.
  std::vector<std::string> List(std::string_view Key) const;
  // The value cut at every "," byte, empty pieces dropped, padded with
  // empty items to 8 (the message-log screen's number lists).
  std::vector<std::string> CommaList(std::string_view Key) const;

 private:
  std::unordered_map<std::string, std::string> values_;  // lowered key -> value as written
  bool lowerValues_;
};

// A key with an index: LayoutKey("btn[%d].Action", 3) is "btn[3].Action".
std::string LayoutKey(const char* Format, int32_t Index);

// An item of a split list as an integer (decimal or hexadecimal as Int
// reads it); Default for a missing, empty or unparsable item.
int32_t LayoutListInt(const std::vector<std::string>& List, size_t Index, int32_t Default);
// An item of a split list as a 64-bit colour's low 32 bits.
uint32_t LayoutListColor(const std::vector<std::string>& List, size_t Index, uint32_t Default);
// An item of a split list; empty when missing.
std::string LayoutListText(const std::vector<std::string>& List, size_t Index);

// The layout file a screen reads: Folder + Name when Name is not empty and
// resolves to a data file, else Folder + DefaultFile when that resolves;
// empty when neither does. Folder ends in "\".
std::string ChooseLayoutFile(std::string_view Folder, std::string_view Name, std::string_view DefaultFile);

}  // namespace kiv
