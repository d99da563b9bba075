// Byte-pair compressed streams. Each block of at most 8192 input bytes is
// rewritten by replacing the most frequent pair of adjacent bytes with a byte
// value the block does not use, again and again; the table of replacements
// is stored before the block.
//
// Current form: u32 magic, u32 flags (bit 0: block lengths are u16), u32
// expanded size, then the blocks. Old form (still read): u32 expanded size,
// then blocks with u32 lengths.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/uMisc_ByteBuffer.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

// Compresses (Expand false) or expands (Expand true) the whole content of
// Source, whatever its position. Source is consumed in both directions. The
// result is positioned at 0; nothing when Source is absent, or when an
// expansion meets a stream that is malformed or would expand to more than
// 64 MiB. An expansion always has the size the stream states: blocks that
// end short of it leave the rest zero.
std::unique_ptr<TMemoryStream> BytePairPackStream(std::unique_ptr<TMemoryStream> source, bool expand);
std::unique_ptr<TMemoryStream> BytePairCompressStream(std::unique_ptr<TMemoryStream> source);
std::unique_ptr<TMemoryStream> BytePairExpandStream(std::unique_ptr<TMemoryStream> source);
// Expands Size bytes at Bytes (which stay as they are) into Out, the same
// bytes as BytePairExpandStream gives; Out's room is used again when it is
// big enough, and it is not zeroed before it is written. False, with Out
// empty, for a stream BytePairExpandStream answers nothing for.
bool BytePairExpandBytes(const uint8_t* bytes, size_t size, TByteBuffer& out);
// Compresses Size bytes at Bytes, which stay as they are (no copy is made of
// them); the same output as compressing a stream of those bytes.
// Sources of 64 KiB and more are compressed on several threads; the output
// is the same as on one.
std::unique_ptr<TMemoryStream> BytePairCompressBytes(const uint8_t* bytes, size_t size);
// The same output, made on the calling thread alone.
std::unique_ptr<TMemoryStream> BytePairCompressBytesOnOneThread(const uint8_t* bytes, size_t size);

}  // namespace kiv
