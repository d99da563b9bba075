/*
 * Builds a data pack by writing each added entry's stored bytes straight into a temporary file
 * beside the target, keeping only lowered names and entry records in memory. Begin checks the
 * version, clears earlier state and opens the temporary file. Add is then called once per entry.
 * Finish appends the index and then the version's tail or footer, and renames the temporary file
 * onto the pack path. Every failure stores its message through Fail and returns false, and the
 * destructor deletes a temporary file that is still open.
 */
#include "FilePackBuilder.h"

#include <cstdio>
#include <system_error>
#include <unordered_set>

#include "foundation/DataFormatConstants.h"
#include "foundation/uHashTable.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Checksum.h"
#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Random.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv::tools {
namespace fs = std::filesystem;

namespace {

fs::path TempPathFor(const fs::path& path) {
  fs::path temp = path;
  temp += ".tmp";
  return temp;
}

}  // namespace

// The stream is closed at the end of the inner block, before the rename. The file at path is
// touched only by the rename, and on either failure the temporary file is removed.
bool WriteFileReplacing(const fs::path& path, const void* data, size_t size, std::string& error) {
  fs::path temp = TempPathFor(path);
  {
    std::unique_ptr<TFileStream> file = TFileStream::Open(temp, TFileMode::Create);
    if (!file || file->Write(data, size) != size || !file->Flush()) {
      error = "cannot write " + temp.string();
      file.reset();
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    error = "cannot rename " + temp.string() + " to " + path.string() + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

TFilePackBuilder::TFilePackBuilder(int32_t version) : version_(version), key_(MakeRandomKey()) {}

TFilePackBuilder::~TFilePackBuilder() {
  // file_ stays open from a successful Begin until Finish writes its tail, so an open stream here
  // means the pack was not finished, and its partial temporary file is deleted.
  if (file_) {
    file_.reset();
    std::error_code ignored;
    fs::remove(tempPath_, ignored);
  }
}

std::array<uint8_t, kFilePackKeySize> TFilePackBuilder::MakeRandomKey() {
  std::array<uint8_t, kFilePackKeySize> key{};
  for (uint8_t& byte : key) byte = static_cast<uint8_t>(RandomBelow(255));
  return key;
}

void TFilePackBuilder::SetKey(const std::array<uint8_t, kFilePackKeySize>& key) {
  key_ = key;
}

// Add scrambles with this seed, and Finish derives the name and signature seeds from it. SetKey
// therefore has to come before the first scrambled Add for them to agree.
uint32_t TFilePackBuilder::PackSeed() const {
  return FilePackSeed(version_, key_);
}

bool TFilePackBuilder::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool TFilePackBuilder::Begin(const fs::path& packPath) {
  if (version_ != kFilePackVersion10 && version_ != kFilePackVersion20 && version_ != kFilePackVersion30)
    return Fail("unknown pack version " + std::to_string(version_));
  packPath_ = packPath;
  tempPath_ = TempPathFor(packPath);
  names_.clear();
  seen_.clear();
  entries_.clear();
  file_ = TFileStream::Open(tempPath_, TFileMode::Create);
  if (!file_) return Fail("cannot create " + tempPath_.string());
  return true;
}

bool TFilePackBuilder::Add(const std::string& name, const void* data, size_t size,
                           const TFilePackEntryFlags& flags) {
  if (!file_) return Fail("the pack is not open");
  // Lowering comes before the duplicate check, so "Bg.PNG" and "bg.png" count as the same name.
  std::string lowered = SjisLowerCase(name);
  if (lowered.size() > 0xFFFF) return Fail("name too long: " + name);
  // Entry numbers are stored as 16-bit values in the name table, so the count is capped before any
  // bytes are written.
  if (names_.size() >= static_cast<size_t>(kFilePackMaxEntries))
    return Fail("more than " + std::to_string(kFilePackMaxEntries) + " entries");
  if (seen_.count(lowered)) return Fail("two entries named " + lowered);

  // Stored bytes: compressed first, then scrambled.
  std::unique_ptr<TMemoryStream> stored = std::make_unique<TMemoryStream>(data, size);
  TFilePackEntry entry;
  // An entry above kBytePairMaxExpandedSize is stored plain even when compression was asked for.
  // Compressed then stays 0, so a reader does not try to expand it.
  if (flags.Compress && size <= kBytePairMaxExpandedSize) {
    stored = BytePairPackStream(std::move(stored), false);
    if (!stored) return Fail("cannot compress " + name);
    entry.Compressed = 1;
  }
  size_t storedSize = static_cast<size_t>(stored->Size());
  if (storedSize > TMemoryStream::kMaxSize) return Fail("entry too big: " + name);
  if (flags.Scramble) {
    // Scrambling works in place on the already compressed bytes. The checksum below is taken after
    // it, so it covers exactly what lands in the file.
    ScrambleBuffer(stored->Memory(), storedSize, false, PackSeed());
    entry.Scrambled = 1;
  }
  // The offset is the position before writing, so entries lie back to back in Add order, starting
  // where Begin left the empty file.
  entry.DataOffset = static_cast<uint64_t>(file_->Position());
  entry.StoredSize = static_cast<uint32_t>(storedSize);
  entry.Checksum = flags.Checksum ? ComputeDataChecksum(stored->Memory(), storedSize) : 0;
  // An empty entry writes nothing but still gets a record with the current offset and a size of 0.
  if (storedSize > 0 && file_->Write(stored->Memory(), storedSize) != storedSize)
    return Fail("cannot write " + tempPath_.string());
  seen_.insert(lowered);
  names_.push_back(std::move(lowered));
  entries_.push_back(entry);
  return true;
}

// Maps each lowered name to its 2-byte entry number. Entry i of names_ is record i of the index,
// so the number leads a reader to the right record.
bool TFilePackBuilder::MakeNameTable(int32_t buckets, TMemoryStream& out) {
  THashTable table(buckets);
  for (size_t i = 0; i < names_.size(); ++i) {
    uint8_t number[2];
    PutU16(number, static_cast<uint16_t>(i));
    if (!table.Add(names_[i], number, sizeof number))
      return Fail("cannot add " + names_[i] + " to the name table");
  }
  if (!table.SaveToStream(&out)) return Fail("cannot write the name table");
  return true;
}

bool TFilePackBuilder::Finish(const fs::path* hashPath) {
  if (!file_) return Fail("the pack is not open");
  const uint32_t packSeed = PackSeed();
  const int32_t nameSeed = FilePackNameSeed(version_, packSeed);

  TMemoryStream tailPart;
  TFilePackTail tail;
  tail.VersionText = FilePackVersionField(version_);
  tail.Count = static_cast<uint32_t>(names_.size());
  // The index starts right after the last entry's bytes, which is where the tail part is written.
  tail.IndexOffset = static_cast<uint64_t>(file_->Position());

  // Index: scrambled name, then the record, for every entry in order.
  uint8_t record[kFilePackEntrySize];
  for (size_t i = 0; i < names_.size(); ++i) {
    EncodeFilePackEntry(entries_[i], record);
    if (!WriteWordStringToStream(&tailPart, ScrambleString(names_[i], false, nameSeed)) ||
        tailPart.Write(record, sizeof record) != sizeof record)
      return Fail("cannot write the index");
  }

  // Version 10 ends with the tail alone: no embedded name table, signature or key.
  if (version_ == kFilePackVersion10) {
    uint8_t bytes[kFilePackTailSize];
    EncodeFilePackTail(tail, bytes);
    tailPart.Write(bytes, sizeof bytes);
  } else {
    TMemoryStream nameTable;
    if (!MakeNameTable(kFilePackEmbeddedBuckets, nameTable)) return false;
    nameTable.Rewind();
    tailPart.CopyFrom(nameTable, nameTable.Size());
    TFilePackFooter footer;
    footer.Signature = MakeFilePackSignature(FilePackSignatureSeed(version_, packSeed));
    // HashSize lets a reader find the embedded table, which sits between the index and the footer.
    // Only version 30 carries the key block.
    footer.HashSize = static_cast<int32_t>(nameTable.Size());
    if (version_ == kFilePackVersion30) footer.Key = key_;
    footer.Tail = tail;
    std::vector<uint8_t> bytes(kFilePackFooterSize);
    EncodeFilePackFooter(footer, bytes.data());
    tailPart.Write(bytes.data(), bytes.size());
  }

  size_t size = static_cast<size_t>(tailPart.Size());
  // The index and tail are buffered in memory and written in one piece. The stream is closed
  // before the rename whether or not the write succeeded.
  bool written = file_->Write(tailPart.Memory(), size) == size && file_->Flush();
  file_.reset();
  std::error_code ec;
  if (!written) {
    fs::remove(tempPath_, ec);
    return Fail("cannot write " + tempPath_.string());
  }
  fs::rename(tempPath_, packPath_, ec);
  if (ec) {
    fs::remove(tempPath_, ec);
    return Fail("cannot rename " + tempPath_.string() + " to " + packPath_.string());
  }

  // The .hash file is written only after the pack is in place, so a failure here returns false
  // with the new pack already at its final path.
  if (hashPath) {
    TMemoryStream hashFile;
    if (!MakeNameTable(kFilePackHashFileBuckets, hashFile)) return false;
    std::string error;
    if (!WriteFileReplacing(*hashPath, hashFile.Memory(), static_cast<size_t>(hashFile.Size()), error))
      return Fail(error);
  }
  return true;
}

}  // namespace kiv::tools
