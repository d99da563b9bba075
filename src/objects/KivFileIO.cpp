/*
 * Reads, queries, edits and writes the key=value lines of a "file" script object, together with
 * the check that every script write goes through. LoadFile resolves a name, and ReadDataFileLines
 * splits the file's bytes with SplitTextLines. IndexOfKey drives both GetValue and SetValue.
 * SaveFile joins the lines with CR LF and hands them to WriteScriptFile, which asks
 * ScriptMayWriteOrLog first. A saved game holds only fileName_, and LoadFromStream calls LoadFile
 * to fill the lines again.
 */
#include "objects/KivFileIO.h"

#include "foundation/ErrorLogLib.h"
#include "foundation/PackLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "objects/ObjectsTexts.h"
#include "platform/files.h"

namespace kiv {

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text.substr(start, end - start));
    // A CR directly followed by LF is one break, so the LF is skipped. "a\r\nb" gives a and b,
    // "a\n\nb" gives a, an empty line and b, and "a\n" gives only a, since the loop stops at the
    // end. Empty text gives no lines.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

bool ScriptMayWriteOrLog(std::string_view path, std::string_view outside, std::string_view tooLong,
                         std::string_view shown) {
  const platform::TWriteCheck check = platform::CheckGameWrite(path);
  if (check == platform::TWriteCheck::Allowed) return true;
  // Any refusal other than a name that is too long is logged with the outside message.
  std::string message(check == platform::TWriteCheck::NameTooLong ? tooLong : outside);
  message.append(shown);
  LogError(message);
  return false;
}

bool WriteScriptFile(std::string_view name, std::string_view bytes) {
  if (!ScriptMayWriteOrLog(name, file_texts::kWriteOutsideRefused, file_texts::kWriteNameTooLong, name))
    return false;
  // The write is not tried when the folders could not be made; both failures share one message.
  if (!platform::CreateFoldersOf(name) || !platform::WriteGameFileAtomic(name, bytes)) {
    LogError(std::string(file_texts::kWriteFailed) + std::string(name));
    return false;
  }
  return true;
}

void TFileIOLib::Clear() {
  lines_.clear();
  fileName_.clear();
}

bool ReadDataFileLines(std::string_view resolved, std::vector<std::string>& lines) {
  const std::unique_ptr<TMemoryStream> stream = OpenDataFileStream(resolved);
  if (!stream) return false;
  lines = SplitTextLines(
      std::string_view(reinterpret_cast<const char*>(stream->Memory()), static_cast<size_t>(stream->Size())));
  return true;
}

bool TFileIOLib::LoadFile(std::string_view name) {
  const std::string resolved = ResolveDataFileName(name);
  if (resolved.empty()) return false;
  // On failure, ReadDataFileLines leaves lines_ untouched and fileName_ is not set, so the object
  // is as it was.
  if (!ReadDataFileLines(resolved, lines_)) return false;
  fileName_ = resolved;
  return true;
}

int32_t TFileIOLib::IndexOfKey(std::string_view key) const {
  const std::string lowerKey = SjisLocaleLowerCase(key);
  for (size_t i = 0; i < lines_.size(); ++i) {
    // "=" (0x3D) is never the second byte of a two-byte character.
    const size_t eq = lines_[i].find('=');
    // The whole part before the first "=" is compared, with no trimming: "Name =x" has the key
    // "name " and does not match "name".
    if (eq != std::string::npos && SjisLocaleLowerCase(std::string_view(lines_[i]).substr(0, eq)) == lowerKey)
      return static_cast<int32_t>(i);
  }
  return -1;
}

std::string TFileIOLib::GetValue(std::string_view key) const {
  const int32_t index = IndexOfKey(key);
  if (index < 0) return std::string();
  const std::string& line = lines_[static_cast<size_t>(index)];
  // This is the same first "=" that IndexOfKey used, so "a=b=c" answers "b=c".
  return line.substr(line.find('=') + 1);
}

std::string TFileIOLib::GetLine(int32_t index) const {
  return index >= 0 && index < Count() ? lines_[static_cast<size_t>(index)] : std::string();
}

void TFileIOLib::SetValue(std::string_view key, std::string_view value) {
  const int32_t index = IndexOfKey(key);
  if (index < 0) {
    lines_.push_back(std::string(key) + "=" + std::string(value));
    return;
  }
  std::string& line = lines_[static_cast<size_t>(index)];
  // Only the text after the first "=" is replaced; the key keeps the letter case it had in the
  // file.
  line.replace(line.find('=') + 1, std::string::npos, value);
}

bool TFileIOLib::SaveFile(std::string_view name) const {
  std::string bytes;
  for (const std::string& line : lines_) {
    bytes += line;
    bytes += "\r\n";
  }
  return WriteScriptFile(name, bytes);
}

bool TFileIOLib::SaveToStream(TStream& stream) const {
  return WriteWordStringToStream(&stream, fileName_);
}

bool TFileIOLib::LoadFromStream(TStream& stream) {
  std::string name;
  if (!ReadWordStringFromStream(&stream, name)) return false;
  fileName_ = name;
  // The stored name is set first, and the result of LoadFile is not checked. A file that has gone
  // keeps this name and the earlier lines, while a successful load sets the resolved name.
  if (!name.empty()) LoadFile(name);
  return true;
}

}  // namespace kiv
