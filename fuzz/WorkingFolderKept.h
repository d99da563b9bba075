// Setting the program folder moves the working folder there, as the program
// does. A fuzz target that sets it holds one of these for as long as it
// needs the program's: the fuzzer's own working folder comes back with it,
// so that the fuzzer still finds its next corpus file by a relative path.
#pragma once
#include <filesystem>
#include <system_error>

#include "FuzzCheck.h"

namespace kiv::fuzz {

class TWorkingFolderKept {
 public:
  TWorkingFolderKept() : folder_(std::filesystem::current_path(readError_)) {}
  ~TWorkingFolderKept() {
    if (readError_) return;
    std::error_code error;
    std::filesystem::current_path(folder_, error);
    Check(!error);
  }
  TWorkingFolderKept(const TWorkingFolderKept&) = delete;
  TWorkingFolderKept& operator=(const TWorkingFolderKept&) = delete;

 private:
  std::error_code readError_;  // set when the working folder could not be read
  std::filesystem::path folder_;
};

}  // namespace kiv::fuzz
