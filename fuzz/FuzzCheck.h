// The check of a fuzz target: a property that does not hold stops the run
// at once, so that libFuzzer keeps the input and the replay fails.
#pragma once

namespace kiv::fuzz {

inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace kiv::fuzz
