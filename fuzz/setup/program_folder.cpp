// Every fuzz target starts with its own program folder, so that what the
// engine writes there (the error log above all, at each error) never lands
// in the build folder, is never shared by targets running side by side,
// and costs no disk work. The working folder stays the fuzzer's, where it
// finds its corpus by relative paths. libFuzzer calls this before the first
// input; the replay program calls it too.
#include "ProgramFolder.h"
#include "WorkingFolderKept.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const kiv::fuzz::TWorkingFolderKept workingFolderKept;
  kiv::platform::SetProgramFolder(kiv::fuzz::PrivateFolder());
  return 0;
}
