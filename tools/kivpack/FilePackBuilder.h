// Writes one data pack (format: foundation/uFilePackFormat.h) and the
// ".hash" index beside it. Entries are written to the file as they are
// added; Finish writes the index, the embedded name table and the footer,
// then puts the file in place (it is built under a temporary name).
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/uFilePackFormat.h"
#include "foundation/uMisc_Stream.h"

namespace kiv::tools {

// How one entry is stored.
struct TFilePackEntryFlags {
  bool Compress = false;  // byte-pair compressed (not for more than 64 MiB: stored plain then)
  bool Scramble = false;  // block-scrambled with the pack seed, after compression
  bool Checksum = true;   // checksum of the stored bytes; 0 otherwise
};

class TFilePackBuilder {
 public:
  // A pack of version 10, 20 or 30. The key block (read by 3.0 only) is
  // made by MakeRandomKey unless SetKey gives one.
  explicit TFilePackBuilder(int32_t version);
  ~TFilePackBuilder();

  // 256 values 0..254 from the process random generator.
  static std::array<uint8_t, kFilePackKeySize> MakeRandomKey();
  void SetKey(const std::array<uint8_t, kFilePackKeySize>& key);
  uint32_t PackSeed() const;

  // Starts writing the pack at a disk path.
  bool Begin(const std::filesystem::path& packPath);
  // Adds an entry under a Shift-JIS name, which is lowered with the engine's
  // SjisLowerCase. False (see Error) for a name already added, a name of
  // 65536 bytes or more, an entry too big to store, or the 65536th entry.
  bool Add(const std::string& name, const void* data, size_t size, const TFilePackEntryFlags& flags);
  // Writes index, name table and footer and puts the pack in place; writes
  // the ".hash" file too when a path is given.
  bool Finish(const std::filesystem::path* hashPath);

  int32_t Count() const { return static_cast<int32_t>(names_.size()); }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(std::string message);
  // The ".hash" file's bytes: a 512-bucket table of the entry numbers.
  bool MakeNameTable(int32_t buckets, TMemoryStream& out);

  int32_t version_;
  std::array<uint8_t, kFilePackKeySize> key_{};
  std::filesystem::path packPath_;
  std::filesystem::path tempPath_;
  std::unique_ptr<TFileStream> file_;
  std::vector<std::string> names_;  // lowered, in entry order
  std::unordered_set<std::string> seen_;
  std::vector<TFilePackEntry> entries_;
  std::string error_;
};

// Writes bytes to a disk file through a temporary file in the same folder.
bool WriteFileReplacing(const std::filesystem::path& path, const void* data, size_t size, std::string& error);

}  // namespace kiv::tools
