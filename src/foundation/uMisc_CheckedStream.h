// The checked stream container that wraps save files and the system-data
// file: u32 magic, u32 data checksum, u32 data size, then the data.
#pragma once
#include <memory>

#include "foundation/uMisc_Stream.h"

namespace kiv {

// Writes the container holding all of Source (rewound first) into Dest at
// its position. False when a stream is absent, Source is too large for the
// u32 size field, or Dest took fewer bytes than written.
bool WriteCheckedStream(TMemoryStream* source, TStream* dest);

// Reads a container at Source's position and answers its data, rewound to 0,
// or nothing: for an absent Source, a wrong magic, a header or data cut
// short (the stored size is checked against the bytes that remain before
// anything is allocated) or a checksum mismatch. After a failure Source's
// position is where reading stopped.
std::unique_ptr<TMemoryStream> ReadCheckedStream(TStream* source);

}  // namespace kiv
