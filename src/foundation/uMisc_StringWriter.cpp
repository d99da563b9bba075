/*
 * Keeps the text in a std::string whose size is the capacity, plus a separate length. Each append
 * recomputes the capacity from the new length, and View shows only the first length bytes.
 */
#include "foundation/uMisc_StringWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace kiv {

TStringWriter::TStringWriter() {
  SetCapacity(0);
}

void TStringWriter::Clear() {
  length_ = 0;
  SetCapacity(0);
}

void TStringWriter::SetCapacity(int32_t N) {
  // Never below the text already written: a smaller buffer would cut it.
  const int64_t wanted = std::max<int64_t>({N, length_, 0});
  // The result is always a whole number of steps strictly above the wanted length: 0 gives 128,
  // 128 gives 256, 200 gives 256.
  const int64_t capacity = (wanted / kStep + 1) * kStep;
  if (capacity > std::numeric_limits<int32_t>::max()) throw std::length_error("TStringWriter: text too long");
  if (capacity == capacity_) return;
  capacity_ = static_cast<int32_t>(capacity);
  buffer_.resize(static_cast<size_t>(capacity_));
}

void TStringWriter::Append(std::string_view S) {
  const int64_t length = static_cast<int64_t>(length_) + static_cast<int64_t>(S.size());
  if (length > std::numeric_limits<int32_t>::max()) throw std::length_error("TStringWriter: text too long");
  // The capacity follows the new length, so a larger capacity set earlier is resized back down.
  // Throws length_error past the int32 range.
  SetCapacity(static_cast<int32_t>(length));
  if (!S.empty()) std::memcpy(buffer_.data() + length_, S.data(), S.size());
  length_ = static_cast<int32_t>(length);
}

void TStringWriter::AppendChars(const char* P) {
  if (P != nullptr) Append(std::string_view(P));
}

}  // namespace kiv
