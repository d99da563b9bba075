// Held for one input: the process-wide state an input leaves behind (the
// error log and its pending flag, the cached folder listings) is dropped
// when the input starts and again when it ends. The next input then finds
// none of it, and an input frees what it allocated: libFuzzer runs an
// input that ends with more allocations than frees a second time and scans
// for leaks, which a log growing over the run would cause for every input.
#pragma once

#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "platform/files.h"

namespace kiv::fuzz {

class TInputStateDropped {
 public:
  TInputStateDropped() { Drop(); }
  ~TInputStateDropped() { Drop(); }
  TInputStateDropped(const TInputStateDropped&) = delete;
  TInputStateDropped& operator=(const TInputStateDropped&) = delete;

 private:
  static void Drop() {
    ClearErrorLog();
    ErrorPending = false;
    platform::FlushPathCache();
  }
};

}  // namespace kiv::fuzz
