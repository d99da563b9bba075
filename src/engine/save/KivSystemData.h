// The system-data file: what belongs to the player rather than to one saved
// game. A checked stream container holding a 304-byte header (magic and a
// key block scrambled with the game's CodeKey), then three sections, each a
// u32 size and its bytes: the system variable table (compressed, then
// scrambled), the file-use log and the read-text log (both plain).
//
// The file is written through a temporary file renamed over the old one, so
// that a crash leaves the old file or the new one whole. A read checks the
// whole file (container, header, sizes, the table's expansion and both logs)
// before anything changes, and a system table that then fails to load is put
// back as it was.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/uMisc_Stream.h"

namespace kiv {

class TKivScript;
class TLabelLog;
class TValue;

inline constexpr std::string_view kSystemDataMagic = "KIVSYSDATA12";
inline constexpr size_t kSystemDataHeaderSize = 304;

// The file's bytes: the table, then the logs (an absent log is written
// empty).
std::string BuildSystemData(const TValue& systemTable, const TLabelLog* fileUseLog,
                            const TLabelLog* readTextLog, uint32_t seed);

// The sections of a system-data file that checked out: the table's stream
// (unscrambled and expanded, at position 0) and both logs' bytes, each of
// which loads into a log.
struct TSystemDataSections {
  std::unique_ptr<TMemoryStream> Table;
  std::string FileUseLog;
  std::string ReadTextLog;
};
// False for a wrong container, magic or key block, a size beyond what
// remains, a table section that does not expand or a log that does not load.
bool ParseSystemData(TStream& file, uint32_t seed, TSystemDataSections& sections);

// The thread's system-data calls; the name is taken inside "SaveData\".
// Reading: false for a thread with a parent, or a file that does not check
// out (nothing changed then). Writing: true with nothing written before the
// thread's set-up has finished, false for a thread with a parent or when the
// file cannot be written (the old one is kept). With keepBackup the file it
// replaces becomes its ".bak" copy. A file that already holds exactly what
// would be written (with its ".bak" when one is kept) is left as it is.
bool ReadSystemDataFile(TKivScript& thread, const std::string& fileName);
bool WriteSystemDataFile(TKivScript& thread, const std::string& fileName, bool keepBackup);
// The first half of WriteSystemDataFile, for a caller that writes the file
// together with others: Write with the file's path and bytes set when it is
// to be written, Nothing when nothing is to be written (the thread not yet
// set up, or the file already holding those bytes), Failed when it cannot be
// (logged as WriteSystemDataFile logs it).
enum class TSystemDataWrite { Nothing, Write, Failed };
TSystemDataWrite PrepareSystemDataFile(TKivScript& thread, const std::string& fileName, bool keepBackup,
                                       std::string& path, std::string& bytes);

}  // namespace kiv
