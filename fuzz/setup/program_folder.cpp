// Every fuzz target starts with its own program folder, so that what the
// engine writes there never lands in the build folder, is never shared by
// targets running side by side, and costs no disk work. The working folder
// stays the fuzzer's, where it finds its corpus by relative paths. The
// error log is kept in memory only: no target tests its file, and every
// line written would be a checked write to disk. libFuzzer calls this
// before the first input; the replay program calls it too.
#include <vector>

#include "ProgramFolder.h"
#include "WorkingFolderKept.h"
#include "foundation/ErrorLogLib.h"
#include "platform/files.h"

namespace {

// libFuzzer's flags that every target runs with unless its command line
// says otherwise. The entropic schedule's bookkeeping takes about a fifth
// of the time of a target that runs a script: without it such a target
// runs more inputs in the same time.
char kNoEntropic[] = "-entropic=0";

// The command line with the default flags after the program's name:
// libFuzzer reads its flags after this call, in order, so that a flag
// given on the command line still wins.
void AddDefaultFlags(int* argc, char*** argv) {
  static std::vector<char*> arguments;
  arguments.assign(*argv, *argv + *argc);
  arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), kNoEntropic);
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size() - 1);
  *argv = arguments.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
#ifdef KIV_LIBFUZZER_RUN
  AddDefaultFlags(argc, argv);
#else
  (void)argc;
  (void)argv;
#endif
  const kiv::fuzz::TWorkingFolderKept workingFolderKept;
  kiv::platform::SetProgramFolder(kiv::fuzz::PrivateFolder());
  kiv::SetErrorLogFileWrites(false);
  return 0;
}
