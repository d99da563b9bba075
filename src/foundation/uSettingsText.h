// The key=value text of the settings files, kept line by line so that a
// file written back keeps the lines nobody asked about.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/uMisc_Sjis.h"

namespace kiv {

// The lines of a settings file. Lines end in CR LF, LF or CR and are written
// back with CR LF. A key is the part of a line before its first "=", matched
// in any letter case; a line without "=" has none and is only carried along.
class TSettingsText {
 public:
  explicit TSettingsText(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = start;
      while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
      Append(std::string(text.substr(start, end - start)));
      if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
      start = end + 1;
    }
  }

  // The value of the first line with the key, or nothing; valid until the
  // text changes.
  std::optional<std::string_view> Find(std::string_view key) const {
    auto it = index_.find(SjisLocaleLowerCase(key));
    if (it == index_.end() || it->second.empty()) return std::nullopt;
    const TLine& line = lines_[it->second.front()];
    return std::string_view(line.text).substr(line.equals + 1);
  }

  // Rewrites the first line with the key, or appends one.
  void Set(std::string_view key, std::string_view value) {
    std::string text = std::string(key) + "=" + std::string(value);
    std::vector<size_t>& at = index_[SjisLocaleLowerCase(key)];
    if (at.empty()) {
      at.push_back(lines_.size());
      lines_.push_back({std::move(text), key.size(), false});
    } else {
      lines_[at.front()] = {std::move(text), key.size(), false};
    }
  }

  // Removes every line with the key: a second line of the same key would
  // otherwise answer for it when the text is read again.
  void Remove(std::string_view key) {
    auto it = index_.find(SjisLocaleLowerCase(key));
    if (it == index_.end()) return;
    for (size_t line : it->second) lines_[line].removed = true;
    index_.erase(it);
  }

  std::string Text() const {
    std::string text;
    for (const TLine& line : lines_) {
      if (line.removed) continue;
      text += line.text;
      text += "\r\n";
    }
    return text;
  }

 private:
  struct TLine {
    std::string text;
    size_t equals = std::string::npos;  // the first "="; npos: no key
    bool removed = false;
  };

  void Append(std::string text) {
    const size_t equals = text.find('=');
    if (equals != std::string::npos)
      index_[SjisLocaleLowerCase(std::string_view(text).substr(0, equals))].push_back(lines_.size());
    lines_.push_back({std::move(text), equals, false});
  }

  std::vector<TLine> lines_;
  // Lowered key -> the lines that hold it, in order.
  std::unordered_map<std::string, std::vector<size_t>> index_;
};

}  // namespace kiv
