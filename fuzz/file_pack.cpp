// Opens arbitrary bytes as a data pack and reads every entry, with the
// checksum check on and off, and looks every entry name up again. A broken
// pack must hold no entries; a name the pack's table maps outside the pack
// reads as nothing; nothing may crash, hang or read out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/uFilePack.h"

namespace {

// One file per process, rewritten for every input and removed at exit.
struct TFuzzFile {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kiv_fuzz_pack_" + std::to_string(getpid()) + ".pack");
  ~TFuzzFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzFile file;
  std::FILE* out = std::fopen(file.path.c_str(), "wb");
  if (!out) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);

  kiv::TFilePack pack(file.path.string(), true);
  if (pack.Broken() && pack.Count() != 0) __builtin_trap();
  int failures = 0;
  pack.ErrorProc = [&](const std::string&) { ++failures; };
  for (bool check : {true, false}) {
    kiv::PackCrcCheck = check;
    for (int32_t i = 0; i < pack.Count(); ++i) {
      std::unique_ptr<kiv::TMemoryStream> entry = pack.ReadEntry(i);
      if (entry && entry->Position() != 0) __builtin_trap();
      // Read into kept room, the same bytes or the same failure.
      static kiv::TByteBuffer bytes, scratch;
      const bool read = pack.ReadEntry(i, bytes, scratch);
      if (read != (entry != nullptr)) __builtin_trap();
      if (read && (bytes.Size() != entry->Bytes().size() ||
                   (bytes.Size() > 0 && std::memcmp(bytes.Data(), entry->Memory(), bytes.Size()) != 0)))
        __builtin_trap();
      // The name table may map a name to a number outside the pack: the
      // name then exists and reads as nothing.
      int32_t found = pack.IndexOf(pack.EntryName(i));
      if (found < -1 || pack.Exists(pack.EntryName(i)) != (found >= 0)) __builtin_trap();
      if (found >= pack.Count() && pack.ReadEntry(found)) __builtin_trap();
    }
  }
  kiv::PackCrcCheck = true;
  return 0;
}
