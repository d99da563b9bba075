// Saved search folders of the path resolver (part of every saved game) from
// arbitrary bytes. What loads saves again to exactly the bytes it was read
// from; the folders then take part in resolving a name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "foundation/uMisc_Stream.h"
#include "objects/input/KivPath.h"

using kiv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  TMemoryStream stream(data, size);
  TKivPath path;
  if (!path.LoadFromStream(stream)) {
    Check(path.Count() == 0 && path.Locked == 0);
    return 0;
  }
  TMemoryStream saved;
  Check(path.SaveToStream(saved));
  Check(saved.Size() == stream.Position());
  Check(std::memcmp(saved.Memory(), data, saved.Bytes().size()) == 0);

  path.Quiet = true;
  int asked = 0;
  path.OnExists = [&](const std::string& name) {
    ++asked;
    return name.size() % 7 == 0;
  };
  path.OnCurrentFolder = [] { return std::string("scene\\"); };
  (void)path.ResolveFile("..\\a.png", false, true);
  Check(asked <= path.Count() + 2);
  return 0;
}
