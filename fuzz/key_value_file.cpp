// The key=value file of the "file" object read from arbitrary bytes (served
// from memory through the data-file hooks), then asked for every line's key
// and for lines around its ends; and the same bytes taken as its saved form
// (the file name), which reads the file again when the name resolves.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/PackLib.h"
#include "foundation/uMisc_Stream.h"
#include "objects/KivFileIO.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string gContent;

void InstallHooks() {
  static const bool installed = [] {
    kiv::DataFileExistsHook = [](const std::string&) { return true; };
    kiv::DataFileOpenHook = [](const std::string&) {
      return std::make_unique<kiv::TMemoryStream>(gContent.data(), gContent.size());
    };
    return true;
  }();
  (void)installed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  InstallHooks();
  gContent.assign(reinterpret_cast<const char*>(data), size);

  TFileIOLib file;
  Check(file.LoadFile("fuzz.txt"));
  size_t bytes = 0;
  for (const std::string& line : file.Lines()) {
    Check(line.find_first_of("\r\n") == std::string::npos);
    bytes += line.size();
    const size_t eq = line.find('=');
    if (eq != std::string::npos) Check(file.GetValue(line.substr(0, eq)).size() <= size);
  }
  Check(bytes <= size);
  Check(file.GetLine(-1).empty() && file.GetLine(file.Count()).empty());

  // A stored name that resolves reads the file; one that does not (a
  // ".." that consumes it all) keeps the name and no lines.
  TMemoryStream saved(data, size);
  TFileIOLib loaded;
  if (loaded.LoadFromStream(saved) && !loaded.FileName().empty())
    Check(loaded.Count() == (ResolveDataFileName(loaded.FileName()).empty() ? 0 : file.Count()));
  return 0;
}
