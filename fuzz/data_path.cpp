// Data-file names on arbitrary bytes: normalisation and the script test.
// The text ends exactly at the end of the input, so that any read past it
// is caught.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "foundation/PackLib.h"

using kiv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string normalised = NormaliseDataPath(name);
  Check(normalised.size() <= name.size());
  // The plain form is plain already.
  Check(NormaliseDataPath(normalised) == normalised);
  (void)IsScriptFileName(name);
  return 0;
}
