// Every fuzz target starts with its own program folder, so that what the
// engine writes there never lands in the build folder, is never shared by
// targets running side by side, and costs no disk work. The working folder
// stays the fuzzer's, where it finds its corpus by relative paths. The
// error log is kept in memory only: no target tests its file, and every
// line written would be a checked write to disk. libFuzzer calls this
// before the first input; the replay program calls it too.
#include "ProgramFolder.h"
#include "WorkingFolderKept.h"
#include "foundation/ErrorLogLib.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const kiv::fuzz::TWorkingFolderKept workingFolderKept;
  kiv::platform::SetProgramFolder(kiv::fuzz::PrivateFolder());
  kiv::SetErrorLogFileWrites(false);
  return 0;
}
