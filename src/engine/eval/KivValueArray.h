// Element storage of one script variable: a contiguous array of integers,
// texts or object names, with up to four extents kept beside the count.
// Object storage can own script objects, which it creates, removes, saves
// and loads through callbacks that the script thread installs.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/eval/KivReturnValue.h"

namespace kiv {

class TStream;

// The most elements one variable may hold; larger declarations and stored
// arrays are refused instead of allocated.
inline constexpr int32_t kMaxVariableElements = 16 * 1024 * 1024;

// How object variables reach their objects. Each callback is called only
// when assigned. Create and Remove answer success; Save writes the object's
// state after its element name, Load re-creates the object and reads it back
// (answering false when it could not).
struct TValueObjectCallbacks {
  using TCreate = std::function<bool(const std::string& typeName, const std::string& variableName,
                                     const std::string& elementName)>;
  using TRemove = TCreate;
  using TSave = std::function<bool(TStream& stream, const std::string& typeName,
                                   const std::string& variableName, const std::string& elementName)>;
  using TLoad = TSave;

  TCreate Create;
  TRemove Remove;
  TSave Save;
  TLoad Load;
};
using TValueCallbacksRef = std::shared_ptr<const TValueObjectCallbacks>;

class TValueArrayCustom {
 public:
  explicit TValueArrayCustom(ScriptValueType valueType) : ValueType(valueType) {}
  virtual ~TValueArrayCustom() = default;
  TValueArrayCustom(const TValueArrayCustom&) = delete;
  TValueArrayCustom& operator=(const TValueArrayCustom&) = delete;

  std::string Name;      // the variable's name as declared
  std::string TypeName;  // "obj" or a script object type tag for object storage
  ScriptValueType ValueType;
  // 1: elements are plain object names; 0: each element owns a script object.
  uint8_t NoObjects = 1;
  // The call level that forms the names of owned objects.
  int32_t ObjectLevel = 0;
  TIndexSlots Extents{0, 0, 0, 0};

  int32_t Count() const { return count_; }
  bool OwnsObjects() const { return ValueType == svtObject && NoObjects == 0; }

  // Resizes; new integers are 0, new texts empty (objects: see the object
  // storage).
  virtual void SetLength(int32_t count) = 0;
  // False out of range; else the element with its type, the integer and an
  // empty text for integers, integer 0 and the text otherwise.
  virtual bool GetItem(int32_t position, TReturnValue& value) const = 0;
  // False out of range or when the record's type is not the element type.
  virtual bool SetItem(int32_t position, const TReturnValue& value) = 0;
  // Object storage only: the callbacks its owned objects are removed and
  // saved through from now on (a table taking over variables another
  // table loaded hands them its own).
  virtual void SetCallbacks(const TValueCallbacksRef&) {}
  // The storage part of a variable's stream record: four u32 extents, the
  // u32 element count, then the elements.
  // False, with a logged error naming the variable or object, when a part
  // could not be written whole (a text over 65535 bytes, an object's state).
  virtual bool SaveToStream(TStream& stream) const = 0;
  // Reads that part back; false when it is malformed or does not fit in
  // what remains of the stream.
  virtual bool LoadFromStream(TStream& stream) = 0;

 protected:
  bool SaveHeader(TStream& stream) const;
  // Reads extents and count, checking the count against the element cap and
  // against the bytes left (each element needs at least `minElementSize`).
  bool LoadHeader(TStream& stream, int32_t minElementSize, int32_t& count);

  int32_t count_ = 0;
};

class TValueArrayInteger final : public TValueArrayCustom {
 public:
  TValueArrayInteger() : TValueArrayCustom(svtInteger) {}
  void SetLength(int32_t count) override;
  bool GetItem(int32_t position, TReturnValue& value) const override;
  bool SetItem(int32_t position, const TReturnValue& value) override;
  bool SaveToStream(TStream& stream) const override;
  bool LoadFromStream(TStream& stream) override;

  // Every element 0 again; a single one (a count, a flag) without a
  // library call.
  void ZeroElements() {
    if (items_.size() == 1)
      items_[0] = 0;
    else
      std::fill(items_.begin(), items_.end(), 0);
  }
  // `count` elements, every one 0: SetLength(0) and SetLength(count) in
  // one, keeping the memory. Inline: a call's parameters are renewed with
  // every call.
  [[gnu::always_inline]] void Renew(int32_t count) {
    if (count < 0) count = 0;
    if (items_.size() == static_cast<size_t>(count))
      ZeroElements();
    else
      items_.assign(static_cast<size_t>(count), 0);
    count_ = count;
  }
  const std::vector<int32_t>& Items() const { return items_; }
  // Element access for positions known to be in range.
  int32_t Int(int32_t position) const { return items_[static_cast<size_t>(position)]; }
  void SetInt(int32_t position, int32_t value) { items_[static_cast<size_t>(position)] = value; }

 private:
  std::vector<int32_t> items_;
};

class TValueArrayString : public TValueArrayCustom {
 public:
  static constexpr size_t kKeptTextCapacity = 256;

  TValueArrayString() : TValueArrayCustom(svtString) {}
  void SetLength(int32_t count) override;
  bool GetItem(int32_t position, TReturnValue& value) const override;
  bool SetItem(int32_t position, const TReturnValue& value) override;
  bool SaveToStream(TStream& stream) const override;
  bool LoadFromStream(TStream& stream) override;

  const std::vector<std::string>& Items() const { return items_; }
  // Every element emptied, for a text storage kept for reuse: short texts
  // keep their memory, long ones give it back. Only elements that were
  // ever written are looked at.
  void EmptyElements() {
    const size_t end = std::min(static_cast<size_t>(written_), items_.size());
    for (size_t i = 0; i < end; ++i) {
      std::string& item = items_[i];
      if (item.capacity() > kKeptTextCapacity)
        ReleaseText(item);
      else
        item.clear();
    }
    written_ = 0;
  }
  // Element access for positions known to be in range.
  const std::string& Text(int32_t position) const { return items_[static_cast<size_t>(position)]; }
  // For writing the element.
  std::string& Text(int32_t position) {
    if (position >= written_) written_ = position + 1;
    return items_[static_cast<size_t>(position)];
  }

 protected:
  explicit TValueArrayString(ScriptValueType valueType) : TValueArrayCustom(valueType) {}
  // Empties a long text, giving its memory back.
  [[gnu::noinline]] static void ReleaseText(std::string& text);
  std::vector<std::string> items_;
  // One past the last element written since the storage was last emptied
  // (the elements behind it are empty texts).
  int32_t written_ = 0;
};

// Object names; with the no-objects flag clear each element owns a script
// object named "<object level>_<variable name>,<position>".
class TValueArrayObject final : public TValueArrayString {
 public:
  explicit TValueArrayObject(TValueCallbacksRef callbacks)
      : TValueArrayString(svtObject), callbacks_(std::move(callbacks)) {}
  // Freeing the storage shrinks it to nothing, which removes owned objects.
  ~TValueArrayObject() override;

  // Shrinking removes the dropped elements' objects in order of position;
  // growing names the new elements and creates their objects.
  void SetLength(int32_t count) override;
  bool SaveToStream(TStream& stream) const override;
  bool LoadFromStream(TStream& stream) override;
  void SetCallbacks(const TValueCallbacksRef& callbacks) override { callbacks_ = callbacks; }

  std::string ElementName(int32_t position) const;

 private:
  TValueCallbacksRef callbacks_;
};

// Writes a text of a variable record as a WordString. A stored text holds
// at most 65535 bytes: a longer one writes nothing and answers false.
bool WriteValueText(TStream& stream, std::string_view text);

// Makes the storage of a value type 0, 1 or 2; nothing for other types.
std::unique_ptr<TValueArrayCustom> MakeValueArray(uint8_t valueType, const TValueCallbacksRef& callbacks);

}  // namespace kiv
