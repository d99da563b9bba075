// Reading entries from an ID archive: a read-only archive of named entries
// (a 256-byte header with the magic "QDA0", a table of 268-byte entries,
// then the data, optionally byte-pair compressed). Bitmaps of the display
// component can come from such an archive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "foundation/uMisc_Stream.h"

namespace kiv {

class EQDAError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr size_t kIdArchiveHeaderSize = 256;
inline constexpr size_t kIdArchiveEntrySize = 268;

// True when bytes 4..7 of the 256-byte header are the magic "QDA0".
bool IsIdArchive(const uint8_t* Header);

// The data of the first entry named ID (compared without regard to letter
// case), rewound; the caller owns it. The archive is read from the start of
// Stream, whatever its position. Raises EQDAError when the stream is not an
// archive, when its first entry of that name is missing or has data
// position 0, and when the table or the entry's data lies beyond the end of
// the stream or is damaged.
std::unique_ptr<TMemoryStream> ExtractIdArchiveEntry(TStream& Stream, std::string_view ID);

// The same from a file of the game (opened read-only and closed again);
// EQDAError naming the file when it cannot be opened.
std::unique_ptr<TMemoryStream> LoadIdArchiveEntry(std::string_view FileName, std::string_view ID);

// Expands compressed entry data (blocks of a pair table, a u32 length and
// the block bytes, from Source's position to its end) into Size bytes;
// nothing when the data is damaged, does not give exactly Size bytes, or
// Size is above the byte-pair expander's cap of 64 MiB.
std::unique_ptr<TMemoryStream> IdArchiveExpandStream(TStream& Source, uint32_t Size);

}  // namespace kiv
