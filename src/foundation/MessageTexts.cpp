/*
 * Parses a message table into one entry per line. Lines without "=" are kept as entries without a
 * value, so Count counts every line. Value lowers the key the same way Load lowers it and returns
 * the first match in file order.
 */
#include "foundation/MessageTexts.h"

#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

TMessageTexts MessageTexts;

void TMessageTexts::Load(std::string_view text) {
  lines_.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string_view line = text.substr(start, end - start);
    TLine entry;
    // Only the first "=" splits, so "k=a=b" gives the value "a=b".
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos) {
      entry.hasValue = true;
      entry.lowerKey = SjisLocaleLowerCase(line.substr(0, eq));
      entry.value = std::string(line.substr(eq + 1));
    }
    lines_.push_back(std::move(entry));
    // CR LF is taken as one break, so "a\r\nb" gives two lines while "a\n\nb" gives three. A final
    // break adds no empty line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

std::string TMessageTexts::Value(std::string_view key) const {
  const std::string lowerKey = SjisLocaleLowerCase(key);
  // With duplicate keys, the earliest line wins.
  for (const TLine& line : lines_)
    if (line.hasValue && line.lowerKey == lowerKey) return line.value;
  return std::string();
}

void LoadMessageTexts(TMessageTexts& list, std::string_view bytes) {
  list.Load(bytes);
}

void LoadMessageTexts(TMessageTexts& list, TStream* stream) {
  if (!stream) return;
  std::string bytes;
  // Rewinds so the whole stream is read whatever its position.
  stream->Rewind();
  stream->ReadBytes(bytes, static_cast<size_t>(stream->Size()));
  list.Load(bytes);
}

}  // namespace kiv
