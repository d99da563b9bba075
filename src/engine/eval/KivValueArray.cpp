#include "engine/eval/KivValueArray.h"

#include <algorithm>
#include <string_view>

#include "engine/eval/KivNumberText.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

namespace {

bool InRange(int32_t position, int32_t count) {
  return position >= 0 && position < count;
}

// Each element needs at least this many bytes in a stream: integers 4, texts
// and object names their u16 length.
constexpr int32_t kIntegerElementSize = 4;
constexpr int32_t kTextElementSize = 2;

}  // namespace

bool WriteValueText(TStream& stream, std::string_view text) {
  // The stream form holds a 16-bit length: a longer text is refused rather
  // than cut, so that a save never brings back less than it was given.
  return WriteWordStringToStream(&stream, text);
}

// ---- common stream part -------------------------------------------------

bool TValueArrayCustom::SaveHeader(TStream& stream) const {
  // The four extents and the count, u32 each, in one write.
  uint8_t bytes[5 * 4];
  for (size_t i = 0; i < 4; ++i) PutU32(bytes + 4 * i, static_cast<uint32_t>(Extents[i]));
  PutU32(bytes + 16, static_cast<uint32_t>(count_));
  return stream.Write(bytes, sizeof bytes) == sizeof bytes;
}

bool TValueArrayCustom::LoadHeader(TStream& stream, int32_t minElementSize, int32_t& count) {
  uint8_t bytes[5 * 4];
  if (stream.Read(bytes, sizeof bytes) != sizeof bytes) return false;
  uint32_t extents[4];
  for (size_t i = 0; i < 4; ++i) extents[i] = GetU32(bytes + 4 * i);
  const uint32_t stored = GetU32(bytes + 16);
  // Each extent and their product stay within the element cap, so that the
  // flat position of any index fits in 64-bit arithmetic.
  uint64_t product = 1;
  for (uint32_t extent : extents) {
    if (extent > static_cast<uint32_t>(kMaxVariableElements)) return false;
    product *= extent == 0 ? 1 : extent;
    if (product > static_cast<uint64_t>(kMaxVariableElements)) return false;
  }
  if (stored > static_cast<uint32_t>(kMaxVariableElements)) return false;
  if (static_cast<uint64_t>(stored) * static_cast<uint64_t>(minElementSize) >
      static_cast<uint64_t>(stream.Remaining()))
    return false;
  for (int i = 0; i < 4; ++i) Extents[i] = static_cast<int32_t>(extents[i]);
  count = static_cast<int32_t>(stored);
  return true;
}

// ---- integers -------------------------------------------------------------

void TValueArrayInteger::SetLength(int32_t count) {
  if (count < 0) count = 0;
  items_.resize(static_cast<size_t>(count), 0);
  count_ = count;
}

bool TValueArrayInteger::GetItem(int32_t position, TReturnValue& value) const {
  if (!InRange(position, count_)) return false;
  value.ValueType = svtInteger;
  value.IntValue = items_[static_cast<size_t>(position)];
  value.StrValue.clear();
  return true;
}

bool TValueArrayInteger::SetItem(int32_t position, const TReturnValue& value) {
  if (!InRange(position, count_) || value.ValueType != svtInteger) return false;
  items_[static_cast<size_t>(position)] = value.IntValue;
  return true;
}

bool TValueArrayInteger::SaveToStream(TStream& stream) const {
  if (!SaveHeader(stream)) return false;
  // The items go out a few hundred per write, not one by one: a game table
  // holds many thousands.
  uint8_t bytes[1024];
  for (size_t first = 0; first < items_.size(); first += sizeof bytes / 4) {
    const size_t count = std::min(items_.size() - first, sizeof bytes / 4);
    for (size_t i = 0; i < count; ++i) PutU32(bytes + 4 * i, static_cast<uint32_t>(items_[first + i]));
    if (stream.Write(bytes, 4 * count) != 4 * count) return false;
  }
  return true;
}

bool TValueArrayInteger::LoadFromStream(TStream& stream) {
  int32_t count;
  if (!LoadHeader(stream, kIntegerElementSize, count)) return false;
  SetLength(count);
  // Read a few hundred at a time, as they were written; a stream that ends
  // early leaves the items read whole before it.
  uint8_t bytes[1024];
  for (size_t first = 0; first < items_.size(); first += sizeof bytes / 4) {
    const size_t want = 4 * std::min(items_.size() - first, sizeof bytes / 4);
    const size_t got = stream.Read(bytes, want);
    for (size_t i = 0; i < got / 4; ++i) items_[first + i] = static_cast<int32_t>(GetU32(bytes + 4 * i));
    if (got != want) return false;
  }
  return true;
}

// ---- texts ----------------------------------------------------------------

void TValueArrayString::SetLength(int32_t count) {
  if (count < 0) count = 0;
  items_.resize(static_cast<size_t>(count));
  count_ = count;
  if (written_ > count) written_ = count;
}

void TValueArrayString::ReleaseText(std::string& text) {
  std::string().swap(text);
}

bool TValueArrayString::GetItem(int32_t position, TReturnValue& value) const {
  if (!InRange(position, count_)) return false;
  value.ValueType = ValueType;
  value.IntValue = 0;
  value.StrValue = items_[static_cast<size_t>(position)];
  return true;
}

bool TValueArrayString::SetItem(int32_t position, const TReturnValue& value) {
  if (!InRange(position, count_) || value.ValueType != ValueType) return false;
  Text(position) = value.StrValue;
  return true;
}

bool TValueArrayString::SaveToStream(TStream& stream) const {
  if (!SaveHeader(stream)) return false;
  for (const std::string& item : items_)
    if (!WriteValueText(stream, item)) {
      LogError(std::string(calc_texts::kSaveTextTooLong) + Name);
      return false;
    }
  return true;
}

bool TValueArrayString::LoadFromStream(TStream& stream) {
  int32_t count;
  if (!LoadHeader(stream, kTextElementSize, count)) return false;
  SetLength(count);
  written_ = count;
  for (std::string& item : items_)
    if (!ReadWordStringFromStream(&stream, item)) return false;
  return true;
}

// ---- objects --------------------------------------------------------------

TValueArrayObject::~TValueArrayObject() {
  Extents = {0, 0, 0, 0};
  SetLength(0);
}

std::string TValueArrayObject::ElementName(int32_t position) const {
  std::string name = IntToDecimal(ObjectLevel);
  name += '_';
  name += Name;
  name += ',';
  name += IntToDecimal(position);
  return name;
}

void TValueArrayObject::SetLength(int32_t count) {
  if (count < 0) count = 0;
  const bool owns = NoObjects == 0;
  if (count < count_) {
    if (owns && callbacks_ && callbacks_->Remove) {
      for (int32_t i = count; i < count_; ++i) {
        const std::string& element = items_[static_cast<size_t>(i)];
        if (!callbacks_->Remove(TypeName, Name, element))
          LogError(std::string(calc_texts::kObjectRemoveFailed) + element);
      }
    }
    items_.resize(static_cast<size_t>(count));
    count_ = count;
    return;
  }
  items_.reserve(static_cast<size_t>(count));
  for (int32_t i = count_; i < count; ++i) {
    if (!owns) {
      items_.emplace_back();
      continue;
    }
    items_.push_back(ElementName(i));
    // Counted before the callback, so that a callback that looks at this
    // storage sees the element it is creating.
    count_ = i + 1;
    if (callbacks_ && callbacks_->Create && !callbacks_->Create(TypeName, Name, items_.back()))
      LogError(std::string(calc_texts::kObjectCreateFailed) + items_.back());
  }
  count_ = count;
}

bool TValueArrayObject::SaveToStream(TStream& stream) const {
  if (!SaveHeader(stream)) return false;
  const bool withState = NoObjects == 0 && callbacks_ && callbacks_->Save;
  for (const std::string& item : items_) {
    if (!WriteValueText(stream, item)) {
      LogError(std::string(calc_texts::kSaveTextTooLong) + Name);
      return false;
    }
    // An object whose state did not go out whole would leave the stream
    // unreadable from here on: the whole save is refused instead.
    if (withState && !callbacks_->Save(stream, TypeName, Name, item)) {
      LogError(std::string(calc_texts::kObjectSaveFailed) + item);
      return false;
    }
  }
  return true;
}

bool TValueArrayObject::LoadFromStream(TStream& stream) {
  int32_t count;
  if (!LoadHeader(stream, kTextElementSize, count)) return false;
  // The count is set directly: the load callback re-creates each object.
  items_.assign(static_cast<size_t>(count), std::string());
  count_ = count;
  const bool withState = NoObjects == 0 && callbacks_ && callbacks_->Load;
  for (int32_t i = 0; i < count; ++i) {
    std::string& item = items_[static_cast<size_t>(i)];
    // A refused object leaves the stream at an unknown place: stop there,
    // keeping only the elements whose objects exist.
    if (!ReadWordStringFromStream(&stream, item) ||
        (withState && !callbacks_->Load(stream, TypeName, Name, item))) {
      items_.resize(static_cast<size_t>(i));
      count_ = i;
      return false;
    }
  }
  return true;
}

std::unique_ptr<TValueArrayCustom> MakeValueArray(uint8_t valueType, const TValueCallbacksRef& callbacks) {
  switch (valueType) {
    case svtInteger:
      return std::make_unique<TValueArrayInteger>();
    case svtString:
      return std::make_unique<TValueArrayString>();
    case svtObject:
      return std::make_unique<TValueArrayObject>(callbacks);
    default:
      return nullptr;
  }
}

}  // namespace kiv
