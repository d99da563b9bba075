// A trace of what the script threads do, for game authors and maintainers:
// when the environment variable KIV_TRACE names a file, every statement a
// thread executes and every request it leaves for the engine is written to
// it, one line each, fields separated by tabs:
//   <thread> <file>:<line> <command word> <objects> <result>
//   <thread> request <code> <name> <label>
// The file and line are those of the script file that holds the statement
// (as the error log gives them); a statement run from a text (a key
// binding's, an event's, \run's) has "-" there. The objects are the scope
// objects the statement went to, separated by spaces (an object variable's
// objects have a "," in their names), or "-" for a statement of the
// engine's own. The result is "ok", "error" (the statement logged an
// error) or "skipped" (a block skips it). A statement that runs others is
// written after them. A request without a label has "-" as its label. The
// texts are the script's own Shift-JIS bytes; control characters in them
// become spaces, so that a line is always one line.
//
// The file is the player's choice, opened once at start (a relative name
// is taken from the folder the program was started in); no script can name
// or change it. Without the variable nothing is traced: a thread's only
// cost is the test of its trace pointer.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kiv {

class TFileStream;
class TStream;

class TScriptTrace {
 public:
  // Writes to `stream` (not owned).
  explicit TScriptTrace(TStream& stream);
  // Writes to a file, created or emptied; nullptr when it cannot be opened.
  static std::unique_ptr<TScriptTrace> CreateFile(const std::filesystem::path& path);
  ~TScriptTrace();
  TScriptTrace(const TScriptTrace&) = delete;
  TScriptTrace& operator=(const TScriptTrace&) = delete;

  enum class TResult { Ok, Error, Skipped };
  // A statement; `file` empty and `line` unused for one run from a text.
  void Statement(std::string_view thread, std::string_view file, int32_t line, std::string_view word,
                 std::string_view objects, TResult result);
  // A request a thread leaves for the engine at the end of its frame.
  void Request(std::string_view thread, uint8_t request, std::string_view label);
  // Hands what was written on to the file (once a frame, so that the lines
  // of a frame are there when the program stops or crashes in the next).
  void Flush();

 private:
  explicit TScriptTrace(std::unique_ptr<TFileStream> file);
  void Field(std::string_view text);
  void EndLine();

  std::unique_ptr<TFileStream> file_;
  TStream* stream_;
  std::string line_;
};

// The trace the player asked for, for the threads made after it was
// opened; nullptr without one.
TScriptTrace* PlayerScriptTrace();
// Opens the file KIV_TRACE names as the player's trace. The program block
// calls it once, before it changes to the game folder. False, with a line
// on standard error, when the variable names a file that cannot be written.
bool OpenPlayerScriptTrace();
// Closes the player's trace (threads still holding it must be gone).
void ClosePlayerScriptTrace();

}  // namespace kiv
