// Fixed-size records saved raw (a script thread's state, the reader's
// position, the sound channels, the camera, the widgets): little-endian
// fields at stated offsets, texts in fields of a fixed size.
//
// A record's layout is a list of constexpr field descriptions, each with its
// offset and kind; RecordLayoutTiles checks at compile time that they cover
// the record from its first byte to its last without a gap or an overlap, so
// a mistyped offset does not build. Reserved bytes are declared too
// (TRecordZero). The fields are then read and written through
// TRecordReader / TRecordWriter over the record's bytes, or on a
// TFixedRecord that owns them and moves them to and from a stream whole.
//
// A text field is a length byte followed by the text's bytes, zero to the
// end of the field. A text too long for its field is cut at the last whole
// Shift-JIS character that fits, never inside a two-byte character. A length
// byte larger than the field holds reads as the whole field; Fits tells a
// record that prefers to refuse such a field.
//
// Every access is checked against the bytes it is given: a field outside
// them raises std::out_of_range (a fault of the layout, not of the data).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace kiv {

class TStream;

// Where a field starts in its record and how many bytes it takes.
struct TRecordField {
  size_t Offset = 0;
  size_t Size = 0;
  constexpr size_t End() const { return Offset + Size; }
};

struct TRecordU8 : TRecordField {
  constexpr explicit TRecordU8(size_t offset) : TRecordField{offset, 1} {}
};
struct TRecordI32 : TRecordField {
  constexpr explicit TRecordI32(size_t offset) : TRecordField{offset, 4} {}
};
struct TRecordU32 : TRecordField {
  constexpr explicit TRecordU32(size_t offset) : TRecordField{offset, 4} {}
};
// An IEEE 754 single, stored as its four bytes.
struct TRecordF32 : TRecordField {
  constexpr explicit TRecordF32(size_t offset) : TRecordField{offset, 4} {}
};
// A length byte and up to size - 1 bytes of text; 2..256 bytes in all.
struct TRecordText : TRecordField {
  constexpr TRecordText(size_t offset, size_t size) : TRecordField{offset, size} {
    if (size < 2 || size > 256) throw std::invalid_argument("a text field takes 2..256 bytes");
  }
  constexpr size_t MaxLength() const { return Size - 1; }
};
// Bytes a record keeps zero (reserved, or kept for fields not used).
struct TRecordZero : TRecordField {
  constexpr TRecordZero(size_t offset, size_t size) : TRecordField{offset, size} {}
};

// Count fields of one kind side by side; [i] is the i-th of them.
template <class Field>
struct TRecordArray : TRecordField {
  constexpr TRecordArray(Field first, size_t count)
      : TRecordField{first.Offset, first.Size * count}, First(first), Count(count) {}
  constexpr Field operator[](size_t i) const {
    if (i >= Count) throw std::out_of_range("record array index");
    Field field = First;
    field.Offset += i * First.Size;
    return field;
  }
  Field First;
  size_t Count;
};

// True when the fields, in the order given, cover a record of recordSize
// bytes from offset 0 to its end, each starting where the one before ends.
// Meant for a static_assert beside the layout.
constexpr bool RecordLayoutTiles(size_t recordSize, std::span<const TRecordField> fields) {
  size_t at = 0;
  for (const TRecordField& field : fields) {
    if (field.Offset != at || field.Size == 0) return false;
    at = field.End();
  }
  return at == recordSize;
}
constexpr bool RecordLayoutTiles(size_t recordSize, std::initializer_list<TRecordField> fields) {
  return RecordLayoutTiles(recordSize, std::span<const TRecordField>(fields.begin(), fields.size()));
}

// Reads fields out of a record's bytes.
class TRecordReader {
 public:
  explicit TRecordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint8_t Get(TRecordU8 field) const;
  int32_t Get(TRecordI32 field) const;
  uint32_t Get(TRecordU32 field) const;
  // The stored bits as they are; a record decides what a NaN or an infinity
  // means for it.
  float Get(TRecordF32 field) const;
  // The text; a length byte beyond the field reads as the whole field.
  std::string Get(const TRecordText& field) const;
  // Whether the field's length byte lies within the field.
  bool Fits(const TRecordText& field) const;
  // The fields of an array into values, as many as both hold.
  template <class Field, class Value, size_t N>
  void GetArray(const TRecordArray<Field>& field, std::array<Value, N>& values) const {
    for (size_t i = 0; i < N && i < field.Count; ++i) values[i] = Get(field[i]);
  }

 private:
  const uint8_t* At(const TRecordField& field) const;
  std::span<const uint8_t> bytes_;
};

// Writes fields into a record's bytes; bytes no field writes stay as they
// are (Clear zeroes them all first).
class TRecordWriter {
 public:
  explicit TRecordWriter(std::span<uint8_t> bytes) : bytes_(bytes) {}

  void Clear();
  void Put(TRecordU8 field, uint8_t value);
  void Put(TRecordI32 field, int32_t value);
  void Put(TRecordU32 field, uint32_t value);
  void Put(TRecordF32 field, float value);
  // The length byte and the text cut to the field (at a character
  // boundary), zero to the field's end.
  void Put(const TRecordText& field, std::string_view text);
  void Put(const TRecordZero& field);
  // Values into the fields of an array, as many as both hold.
  template <class Field, class Value, size_t N>
  void Put(const TRecordArray<Field>& field, const std::array<Value, N>& values) {
    for (size_t i = 0; i < N && i < field.Count; ++i) Put(field[i], values[i]);
  }

 private:
  uint8_t* At(const TRecordField& field);
  std::span<uint8_t> bytes_;
};

// A record's field bound to the member of a struct that holds its value.
// A record lists its fields once, as a tuple of these (RecordFields), and
// both directions use the list: PutFields writes the members into the
// record, GetFields reads them back.
//
// The field may be a single field, a TRecordArray of fields side by side,
// or a std::array of fields that lie apart in the record (the member is then
// a std::array of as many values). A binding may carry a function that each
// value read passes through before it is stored (a clamp into the range the
// member allows, a default for a zero); values are written as they are.
template <class Object, class Field, class Member, class Adjust = std::nullptr_t>
struct TFieldBinding {
  Field Where;
  Member Object::*Value;
  Adjust Read = nullptr;
};
template <class Object, class Field, class Member>
constexpr TFieldBinding<Object, Field, Member> BindField(Field field, Member Object::*member) {
  return {field, member};
}
template <class Object, class Field, class Member, class Value>
constexpr TFieldBinding<Object, Field, Member, Value (*)(Value)> BindField(Field field,
                                                                           Member Object::*member,
                                                                           Value (*read)(Value)) {
  return {field, member, read};
}
template <class... Bindings>
constexpr std::tuple<Bindings...> RecordFields(Bindings... bindings) {
  return {bindings...};
}

namespace record_detail {
template <class Value, class Adjust>
Value Adjusted(Value value, Adjust adjust) {
  if constexpr (std::is_same_v<Adjust, std::nullptr_t>)
    return value;
  else
    return adjust(value);
}

// Each GetInto answers whether every text it read had its length byte
// within its field.
template <class Field, class Value, class Adjust>
bool GetInto(const TRecordReader& reader, const Field& field, Value& value, Adjust adjust) {
  value = Adjusted(reader.Get(field), adjust);
  if constexpr (std::is_base_of_v<TRecordText, Field>)
    return reader.Fits(field);
  else
    return true;
}
template <class Field, class Value, size_t N, class Adjust>
bool GetInto(const TRecordReader& reader, const TRecordArray<Field>& field, std::array<Value, N>& values,
             Adjust adjust) {
  bool fits = true;
  for (size_t i = 0; i < N && i < field.Count; ++i)
    fits = GetInto(reader, field[i], values[i], adjust) && fits;
  return fits;
}
template <class Field, size_t M, class Value, size_t N, class Adjust>
bool GetInto(const TRecordReader& reader, const std::array<Field, M>& fields, std::array<Value, N>& values,
             Adjust adjust) {
  static_assert(M == N, "as many fields as values");
  bool fits = true;
  for (size_t i = 0; i < N; ++i) fits = GetInto(reader, fields[i], values[i], adjust) && fits;
  return fits;
}

template <class Field, class Value>
void PutFrom(TRecordWriter& writer, const Field& field, const Value& value) {
  writer.Put(field, value);
}
template <class Field, size_t M, class Value, size_t N>
void PutFrom(TRecordWriter& writer, const std::array<Field, M>& fields, const std::array<Value, N>& values) {
  static_assert(M == N, "as many fields as values");
  for (size_t i = 0; i < N; ++i) writer.Put(fields[i], values[i]);
}
}  // namespace record_detail

template <class Object, class... Bindings>
void PutFields(TRecordWriter writer, const Object& object, const std::tuple<Bindings...>& fields) {
  std::apply(
      [&](const auto&... field) { (record_detail::PutFrom(writer, field.Where, object.*field.Value), ...); },
      fields);
}
// True when every text field's length byte lay within its field (the texts
// are read all the same, as far as their fields go).
template <class Object, class... Bindings>
bool GetFields(const TRecordReader& reader, Object& object, const std::tuple<Bindings...>& fields) {
  return std::apply(
      [&](const auto&... field) {
        return (true & ... & record_detail::GetInto(reader, field.Where, object.*field.Value, field.Read));
      },
      fields);
}

// The whole record from a list: every byte zero, then every field.
template <class Object, class Fields>
void WriteRecordFields(std::span<uint8_t> record, const Object& object, const Fields& fields) {
  TRecordWriter writer(record);
  writer.Clear();
  PutFields(writer, object, fields);
}

// The bytes of a text as a field of maxLength bytes keeps them: the text up
// to its last whole Shift-JIS character within maxLength bytes.
std::string_view FitRecordText(std::string_view text, size_t maxLength);

// A record of a stated size that owns its bytes (zero at first).
class TFixedRecord {
 public:
  explicit TFixedRecord(size_t size) : bytes_(size, 0) {}

  size_t Size() const { return bytes_.size(); }
  std::span<const uint8_t> Bytes() const { return bytes_; }
  std::span<uint8_t> Bytes() { return bytes_; }

  template <class Field>
  auto Get(const Field& field) const {
    return TRecordReader(bytes_).Get(field);
  }
  bool Fits(const TRecordText& field) const { return TRecordReader(bytes_).Fits(field); }
  template <class Field, class... Value>
  void Put(const Field& field, const Value&... value) {
    TRecordWriter(bytes_).Put(field, value...);
  }

  template <class Object, class Fields>
  void PutFields(const Object& object, const Fields& fields) {
    kiv::PutFields(TRecordWriter(bytes_), object, fields);
  }
  template <class Object, class Fields>
  bool GetFields(Object& object, const Fields& fields) const {
    return kiv::GetFields(TRecordReader(bytes_), object, fields);
  }

  // Takes bytes of exactly the stated size; false, the record unchanged,
  // for any other count.
  bool Assign(std::span<const uint8_t> bytes);
  // Reads the stated size from the stream; false, the record unchanged,
  // when the stream ends before.
  bool ReadFrom(TStream& stream);
  // False when not every byte could be written.
  bool WriteTo(TStream& stream) const;

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace kiv
