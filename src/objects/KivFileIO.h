// The key=value file of a "file" script object: one text file of the game's
// data read as a list of lines, asked for the value of a key (lines of the
// form key=value) or for a line by its number. A saved game keeps only the
// file's name and reads the file again when it is loaded.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class TStream;

// The lines of a text: a line ends at CR LF, a lone LF or a lone CR (a last
// line without an end counts); bytes stay as they are.
std::vector<std::string> SplitTextLines(std::string_view text);

// The lines of a data file (a name as the data-file layer resolved it),
// split as SplitTextLines splits them; false, with `lines` left as they
// are, when the file does not open.
bool ReadDataFileLines(std::string_view resolved, std::vector<std::string>& lines);

// Whether a script may write the file at a game path (inside the program
// folder once links are followed, or chosen by the player); a refusal is
// logged as an error: Outside, or TooLong for a name the disk cannot hold,
// followed by Shown.
bool ScriptMayWriteOrLog(std::string_view path, std::string_view outside, std::string_view tooLong,
                         std::string_view shown);

// Writes a file a script asked for: the path must stay inside the program
// folder (platform::ScriptMayWrite: no absolute path, no ".." that climbs
// out, no symbolic link that leads out), missing folders of it are made,
// and the file is replaced in one step. A refused path or a failed write is
// logged with the path; false then.
bool WriteScriptFile(std::string_view name, std::string_view bytes);

class TFileIOLib {
 public:
  TFileIOLib() { Clear(); }

  // No lines, no file name.
  void Clear();
  // Reads a data file (resolved by the data-file layer) into the lines: a
  // line ends at CR LF, a lone LF or a lone CR; bytes stay as they are. A
  // name that does not resolve, or a file that does not open, answers
  // false and changes nothing.
  bool LoadFile(std::string_view name);
  // The text after the first "=" of the first line whose part before it is
  // the key in any letter case (the code page's case rules); empty when no
  // line has the key. A line without "=" has no key.
  std::string GetValue(std::string_view key) const;
  // The line at a 0-based index; empty outside the lines.
  std::string GetLine(int32_t index) const;
  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  // The resolved name of the file loaded; empty when none.
  const std::string& FileName() const { return fileName_; }
  const std::vector<std::string>& Lines() const { return lines_; }

  // Gives the first line with the key the new value, or appends a line
  // key=value when none has it.
  void SetValue(std::string_view key, std::string_view value);
  // Writes the lines, each ending in CR LF, through WriteScriptFile.
  bool SaveFile(std::string_view name) const;

  // The file name as a WordString, nothing else.
  bool SaveToStream(TStream& stream) const;
  // Reads the file name and, when it is not empty, the file again as it is
  // now. A file that has gone keeps the stored name and the lines as they
  // were. False only when the stream ends early.
  bool LoadFromStream(TStream& stream);

 private:
  // The index of the first line with the key, -1 when none.
  int32_t IndexOfKey(std::string_view key) const;

  std::vector<std::string> lines_;
  std::string fileName_;
};

}  // namespace kiv
