// The message table: the game's interface texts, one "key=value" line each
// (Shift-JIS; lines end in CR LF, LF or CR). Every dialog text of the engine
// and the screens is looked up here by key.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class TStream;

class TMessageTexts {
 public:
  // Replaces the whole table with the lines of a text.
  void Load(std::string_view text);
  void Clear() { lines_.clear(); }
  // The text after the first "=" of the first line whose part before it is
  // Key in any letter case; empty when no line has the key. A line without
  // "=" is never found.
  std::string Value(std::string_view key) const;
  size_t Count() const { return lines_.size(); }

 private:
  struct TLine {
    std::string lowerKey;  // empty for a line without "="
    bool hasValue = false;
    std::string value;
  };
  std::vector<TLine> lines_;
};

// The process-wide table.
extern TMessageTexts MessageTexts;

// Replaces the list's content with the text of a message-table file.
void LoadMessageTexts(TMessageTexts& list, std::string_view bytes);
// The same with the whole content of a stream, whatever its position;
// without a stream the table stays as it is.
void LoadMessageTexts(TMessageTexts& list, TStream* stream);

}  // namespace kiv
