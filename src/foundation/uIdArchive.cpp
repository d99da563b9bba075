#include "foundation/uIdArchive.h"

#include <cstring>
#include <optional>
#include <string>

#include "foundation/DataFormatConstants.h"
#include "foundation/FoundationTexts.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Sjis.h"
#include "platform/files.h"

namespace kiv {
namespace {

using id_archive_texts::kFileNotFoundAfter;
using id_archive_texts::kNotAnArchiveMessage;
using id_archive_texts::kNotFoundAfter;
using id_archive_texts::kNotFoundBefore;

constexpr uint8_t kMagic[4] = {'Q', 'D', 'A', '0'};
constexpr size_t kNameOffset = 12;
constexpr size_t kNameSize = kIdArchiveEntrySize - kNameOffset;

[[noreturn]] void NotAnArchive() {
  throw EQDAError(kNotAnArchiveMessage);
}

// Reads exactly Size bytes at the stream's position into a new stream; the
// bytes must be in the stream before anything is allocated for them.
std::unique_ptr<TMemoryStream> ReadExactly(TStream& Stream, uint32_t Size) {
  if (Size > Stream.Remaining()) NotAnArchive();
  auto data = std::make_unique<TMemoryStream>();
  if (!data->SetSize(Size) || (Size > 0 && Stream.Read(data->Memory(), Size) != Size)) NotAnArchive();
  return data;
}

}  // namespace

bool IsIdArchive(const uint8_t* Header) {
  return Header && std::memcmp(Header + 4, kMagic, sizeof kMagic) == 0;
}

std::unique_ptr<TMemoryStream> ExtractIdArchiveEntry(TStream& Stream, std::string_view ID) {
  // The header is at the start of the stream, and every data position
  // counts from there.
  if (Stream.Seek(0, TSeekOrigin::Begin) != 0) NotAnArchive();
  uint8_t header[kIdArchiveHeaderSize];
  if (Stream.Read(header, sizeof header) != sizeof header || !IsIdArchive(header)) NotAnArchive();
  const bool compressed = GetU32(header) == 1;
  const uint32_t count = GetU32(header + 8);
  // The whole table must be in the stream before any of it is read.
  if (uint64_t{count} * kIdArchiveEntrySize > static_cast<uint64_t>(Stream.Remaining())) NotAnArchive();

  // The first entry of that name decides; a data position of 0 (the
  // header's own) makes it count as absent.
  const std::string wanted = SjisLocaleLowerCase(ID);
  uint8_t entry[kIdArchiveEntrySize];
  std::optional<uint32_t> found;
  uint32_t storedSize = 0, dataSize = 0;
  for (uint32_t i = 0; i < count && !found; ++i) {
    if (Stream.Read(entry, sizeof entry) != sizeof entry) NotAnArchive();
    const auto* name = reinterpret_cast<const char*>(entry + kNameOffset);
    if (SjisLocaleLowerCase(std::string_view(name, strnlen(name, kNameSize))) != wanted) continue;
    found = GetU32(entry);
    storedSize = GetU32(entry + 4);
    dataSize = GetU32(entry + 8);
  }
  if (!found || *found == 0) throw EQDAError(std::string(kNotFoundBefore) + std::string(ID) + kNotFoundAfter);
  if (*found > Stream.Size() || Stream.Seek(*found, TSeekOrigin::Begin) != *found) NotAnArchive();

  std::unique_ptr<TMemoryStream> result;
  if (compressed) {
    std::unique_ptr<TMemoryStream> stored = ReadExactly(Stream, storedSize);
    result = IdArchiveExpandStream(*stored, dataSize);
    if (!result) NotAnArchive();
  } else {
    result = ReadExactly(Stream, dataSize);
  }
  result->Rewind();
  return result;
}

std::unique_ptr<TMemoryStream> LoadIdArchiveEntry(std::string_view FileName, std::string_view ID) {
  std::unique_ptr<TFileStream> file;
  if (std::optional<std::filesystem::path> path = platform::ResolveGamePath(FileName))
    file = TFileStream::Open(*path, TFileMode::Read);
  if (!file) throw EQDAError(std::string(FileName) + kFileNotFoundAfter);
  // The file closes when this returns or an exception passes.
  return ExtractIdArchiveEntry(*file, ID);
}

std::unique_ptr<TMemoryStream> IdArchiveExpandStream(TStream& Source, uint32_t Size) {
  // The blocks are those of a byte-pair stream of the old, header-less form
  // (u32 block lengths): put its size field in front and let the byte-pair
  // expander, with all its bounds, do the work. Sizes beyond its cap are
  // refused here, and so is every size that would read as the magic of the
  // current form (which would take the entry's first bytes for a header).
  static_assert(kBytePairMagic > kBytePairMaxExpandedSize);
  if (Size > kBytePairMaxExpandedSize) return nullptr;
  const int64_t remaining = Source.Remaining();
  if (remaining > int64_t{TMemoryStream::kMaxSize} - 4) return nullptr;
  auto source = std::make_unique<TMemoryStream>();
  if (!source->WriteU32(Size) || !source->SetSize(4 + remaining)) return nullptr;
  if (remaining > 0 && Source.Read(source->Memory() + 4, static_cast<size_t>(remaining)) != size_t(remaining))
    return nullptr;
  return BytePairExpandStream(std::move(source));
}

}  // namespace kiv
