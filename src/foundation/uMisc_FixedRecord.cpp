/*
 * Gives record fields checked access to a byte span. Every reader and writer accessor goes through
 * At, which tests the field with Within and throws std::out_of_range when it does not fit. The
 * bytes are then converted with GetU32 and PutU32, or copied as text. TFixedRecord moves the bytes
 * it owns to and from a stream in one piece.
 */
#include "foundation/uMisc_FixedRecord.h"

#include <algorithm>
#include <cstring>

#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

namespace {

bool Within(const TRecordField& field, size_t size) {
  // Compares Size with size - Offset, which the first test keeps from wrapping, rather than adding
  // Offset + Size. Example: a 4-byte field at offset 6 fails in an 8-byte record, since 4 > 2.
  return field.Offset <= size && field.Size <= size - field.Offset;
}

[[noreturn]] void OutOfRecord(const TRecordField& field, size_t size) {
  throw std::out_of_range("record field at " + std::to_string(field.Offset) + " (" +
                          std::to_string(field.Size) + " bytes) outside a record of " + std::to_string(size) +
                          " bytes");
}

}  // namespace

std::string_view FitRecordText(std::string_view text, size_t maxLength) {
  size_t length = 0;
  while (length < text.size()) {
    // Example: with maxLength 3, a single-byte character followed by two-byte characters stops at
    // length 3, because the next character would end at 5.
    const size_t next = length + SjisCharSize(text, length);
    if (next > maxLength) break;
    length = next;
  }
  return text.substr(0, length);
}

const uint8_t* TRecordReader::At(const TRecordField& field) const {
  if (!Within(field, bytes_.size())) OutOfRecord(field, bytes_.size());
  return bytes_.data() + field.Offset;
}

uint8_t TRecordReader::Get(TRecordU8 field) const {
  return *At(field);
}

int32_t TRecordReader::Get(TRecordI32 field) const {
  return static_cast<int32_t>(GetU32(At(field)));
}

uint32_t TRecordReader::Get(TRecordU32 field) const {
  return GetU32(At(field));
}

float TRecordReader::Get(TRecordF32 field) const {
  const uint32_t bits = GetU32(At(field));
  float value;
  // memcpy carries the four bytes over bit for bit.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string TRecordReader::Get(const TRecordText& field) const {
  const uint8_t* at = At(field);
  // Example: an 8-byte field holds at most 7 text bytes, so a length byte of 200 reads 7 bytes.
  const size_t length = std::min<size_t>(at[0], field.MaxLength());
  return std::string(reinterpret_cast<const char*>(at + 1), length);
}

bool TRecordReader::Fits(const TRecordText& field) const {
  return *At(field) <= field.MaxLength();
}

uint8_t* TRecordWriter::At(const TRecordField& field) {
  if (!Within(field, bytes_.size())) OutOfRecord(field, bytes_.size());
  return bytes_.data() + field.Offset;
}

void TRecordWriter::Clear() {
  std::fill(bytes_.begin(), bytes_.end(), uint8_t{0});
}

void TRecordWriter::Put(TRecordU8 field, uint8_t value) {
  *At(field) = value;
}

void TRecordWriter::Put(TRecordI32 field, int32_t value) {
  PutU32(At(field), static_cast<uint32_t>(value));
}

void TRecordWriter::Put(TRecordU32 field, uint32_t value) {
  PutU32(At(field), value);
}

void TRecordWriter::Put(TRecordF32 field, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(At(field), bits);
}

void TRecordWriter::Put(const TRecordText& field, std::string_view text) {
  uint8_t* at = At(field);
  const std::string_view kept = FitRecordText(text, field.MaxLength());
  at[0] = static_cast<uint8_t>(kept.size());
  std::copy(kept.begin(), kept.end(), at + 1);
  // at + field.Size is the field's end, so this zeroes exactly the bytes after the kept text.
  std::fill(at + 1 + kept.size(), at + field.Size, uint8_t{0});
}

void TRecordWriter::Put(const TRecordZero& field) {
  uint8_t* at = At(field);
  std::fill(at, at + field.Size, uint8_t{0});
}

bool TFixedRecord::Assign(std::span<const uint8_t> bytes) {
  if (bytes.size() != bytes_.size()) return false;
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
  return true;
}

bool TFixedRecord::ReadFrom(TStream& stream) {
  // Reading into a separate vector keeps the record unchanged when the stream ends early.
  std::vector<uint8_t> read(bytes_.size());
  if (stream.Read(read.data(), read.size()) != read.size()) return false;
  bytes_ = std::move(read);
  return true;
}

bool TFixedRecord::WriteTo(TStream& stream) const {
  return stream.Write(bytes_.data(), bytes_.size()) == bytes_.size();
}

}  // namespace kiv
