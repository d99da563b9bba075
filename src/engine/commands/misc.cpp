// Commands of the "misc" object: file-name utilities, file and folder
// queries, the system-information library, unique identifiers, the
// millisecond clock, a text encoder, copying a data file out to disk and
// opening web addresses and documents with the desktop.
//
// What scripts may reach on disk is kept to the program folder: a file
// query answers "absent" for any path outside it, a copy writes only inside
// it (through the platform's path check and atomic writer), and opening
// never starts a program (platform/shell_open.h). A path that begins with
// the program folder's own name, as "gcd" answers it, means the same file
// as the relative path.
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/commands/MiscUniqueId.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/PackLib.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "foundation/uMisc_Text.h"
#include "objects/KivFileIO.h"
#include "objects/uDllSystemInfo.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random_bytes.h"
#include "platform/shell_open.h"
#include "platform/special_folders.h"

namespace kiv {

namespace misc_commands {
namespace {

// The seed of the "code" command's scrambling, both ways.
constexpr int32_t kCodeSeed = 0x4B6976;

// ---- File names ----

// Byte position of the last character of the text that is one of the
// delimiters; npos when there is none. Two-byte characters are stepped over
// whole, so a trail byte 0x5C is no separator.
size_t LastDelimiter(std::string_view text, std::string_view delimiters) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < text.size(); i += SjisCharSize(text, i))
    if (!IsSjisLeadByte(text[i]) && delimiters.find(text[i]) != std::string_view::npos) last = i;
  return last;
}

// Where the file name starts: after the last "\" or ":".
size_t FileNameStart(std::string_view path) {
  const size_t delimiter = LastDelimiter(path, "\\:");
  return delimiter == std::string_view::npos ? 0 : delimiter + 1;
}

// Where the extension starts: the last "." of the file name; the path's
// end when it has none.
size_t ExtensionStart(std::string_view path) {
  const size_t delimiter = LastDelimiter(path, ".\\:");
  return delimiter != std::string_view::npos && path[delimiter] == '.' ? delimiter : path.size();
}

void FileName(TCommandContext& context) {
  const std::string path = TextArgument(context, 1);
  BeginQuery(context);
  SetResultStr(context, 0, std::string_view(path).substr(FileNameStart(path)));
}

void FileExtension(TCommandContext& context) {
  const std::string path = TextArgument(context, 1);
  BeginQuery(context);
  SetResultStr(context, 0, std::string_view(path).substr(ExtensionStart(path)));
}

void FilePath(TCommandContext& context) {
  const std::string path = TextArgument(context, 1);
  BeginQuery(context);
  SetResultStr(context, 0, std::string_view(path).substr(0, FileNameStart(path)));
}

void ChangeExtension(TCommandContext& context) {
  const std::string path = TextArgument(context, 1);
  const std::string extension = TextArgument(context, 2);
  BeginQuery(context);
  SetResultStr(context, 0, path.substr(0, ExtensionStart(path)) + extension);
}

// ---- Files and folders ----

// A file inside the program folder; every other path answers 0.
void FileExists(TCommandContext& context) {
  const std::string text = TextArgument(context, 1);
  const std::string_view path = platform::RelativeToProgramFolder(text);
  BeginQuery(context);
  const bool exists = !path.empty() && platform::GamePathStaysInside(path) && platform::GameFileExists(path);
  SetResultInt(context, 0, exists ? 1 : 0);
}

void CurrentFolder(TCommandContext& context) {
  BeginQuery(context);
  SetResultStr(context, 0, platform::ProgramFolderText());
}

void SpecialFolder(TCommandContext& context) {
  const int32_t id = IntArgument(context, 1);
  BeginQuery(context);
  SetResultStr(context, 0, platform::SpecialFolderText(id));
}

void PackMounted(TCommandContext& context) {
  const int32_t slot = IntArgument(context, 1);
  BeginQuery(context);
  SetResultInt(context, 0, IsPackSlotMounted(slot) ? 1 : 0);
}

// ---- System information ----

// Whether the answer to the query is a byte count that is given in
// megabytes.
bool IsByteCountQuery(std::string_view query) {
  const std::string lower = SjisLowerCase(query);
  for (const char* key : {"mem,avail", "mem,total", "drive,avail", "drive,total"})
    if (lower.find(key) != std::string::npos) return true;
  return false;
}

// A decimal integer (an optional sign and digits, nothing else), 0 when
// the text is none or does not fit 64 bits.
int64_t ByteCount(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || text[0] == ' ' || text[0] == '\t') return 0;
  return value;
}

void SystemInfo(TCommandContext& context) {
  const std::string query = TextArgument(context, 1);
  TDllSystemInfo* library = SystemInfoDLL();
  std::string answer = library ? library->GetInfo(query) : std::string();
  if (IsByteCountQuery(query)) answer = std::to_string(ByteCount(answer) / 1024 / 1024);
  BeginQuery(context);
  SetResultStr(context, 0, answer);
}

// ---- Identifier, clock and text code ----

void UniqueId(TCommandContext& context) {
  BeginQuery(context);
  SetResultStr(context, 0, MakeUniqueId(NewGuid()));
}

void Milliseconds(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, static_cast<int32_t>(platform::TimeGetTime()));
}

void Code(TCommandContext& context) {
  const std::string text = TextArgument(context, 1);
  const bool decode = IntArgument(context, 2) != 0;
  BeginQuery(context);
  const std::string result = decode ? ScrambleString(NibbleHexConvert(text, true), true, kCodeSeed)
                                    : NibbleHexConvert(ScrambleString(text, false, kCodeSeed), false);
  SetResultStr(context, 0, result);
}

// ---- Copying a data file out ----

// Writes the whole content of a data file (looked up through the thread's
// path resolver) to a file inside the program folder. ResultInt[0] is 1
// when the file was written, else 0, and every failure is logged.
void CopyDataFile(TCommandContext& context) {
  const std::string source = TextArgument(context, 1);
  const std::string destinationText = TextArgument(context, 2);
  BeginQuery(context);
  const std::string resolved = ResolvedFileOf(context.Thread, source, true);
  const std::unique_ptr<TMemoryStream> stream = resolved.empty() ? nullptr : OpenDataFileStream(resolved);
  if (!stream) {
    LogError(misc_texts::kDataFileNotFound);
    SetResultInt(context, 0, 0);
    return;
  }
  const std::string_view destination = platform::RelativeToProgramFolder(destinationText);
  if (destination.empty()) LogError(std::string(misc_texts::kCopyOutsideRefused) + destinationText);
  if (destination.empty() || !ScriptMayWriteOrLog(destination, misc_texts::kCopyOutsideRefused,
                                                  misc_texts::kCopyNameTooLong, destinationText)) {
    SetResultInt(context, 0, 0);
    return;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(stream->Memory()),
                               static_cast<size_t>(stream->Size()));
  const bool written = platform::CreateFoldersOf(destination) && platform::WriteGameFileAtomic(destination, bytes);
  if (written)
    platform::FlushPathCache();
  else
    LogError(std::string(misc_texts::kCopyWriteFailed) + destinationText);
  SetResultInt(context, 0, written ? 1 : 0);
}

// ---- Opening with the desktop ----

// A web address, or a document or folder of the game, opened by the
// desktop; the parameters (argument 2) are read but never handed on, as
// they would only mean something to a program.
void OpenWithDesktop(TCommandContext& context) {
  const std::string target = TextArgument(context, 1);
  TextArgument(context, 2);
  switch (platform::OpenWithDesktop(platform::RelativeToProgramFolder(target))) {
    case platform::TDesktopOpen::Opened:
      break;
    case platform::TDesktopOpen::Refused:
      LogError(std::string(misc_texts::kOpenRefused) + target);
      break;
    case platform::TDesktopOpen::Failed:
      LogError(std::string(misc_texts::kOpenFailed) + target);
      break;
  }
}

constexpr TCommandRow kRows[] = {
    {"efn", FileName},      {"efe", FileExtension},    {"exp", FilePath},      {"cfe", ChangeExtension},
    {"gfe", FileExists},    {"gcd", CurrentFolder},    {"gsf", SpecialFolder}, {"glpk", PackMounted},
    {"info", SystemInfo},   {"id", UniqueId},          {"tgt", Milliseconds},  {"code", Code},
    {"ptof", CopyDataFile}, {"exct", OpenWithDesktop},
};

}  // namespace
}  // namespace misc_commands

extern constinit const TCommandTable kMiscCommands = CommandTable<misc_commands::kRows>();

}  // namespace kiv
