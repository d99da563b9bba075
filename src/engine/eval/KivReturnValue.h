// The value record every expression, variable read and command result
// travels in. A value always carries an integer and a text side by side, so
// that one expression serves numeric and text arguments alike.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

// The kind of a value (`ScriptValueType`).
enum ScriptValueType : uint8_t {
  svtInteger = 0,
  svtString = 1,
  svtObject = 2,  // the text is the name of a script object
  svtName = 3,    // the text is an operand still to be looked up
  svtError = 4,
};

struct TReturnValue {
  ScriptValueType ValueType = svtInteger;
  int32_t IntValue = 0;
  std::string StrValue;

  // Back to the fresh record: integer 0, empty text.
  void Clear() {
    ValueType = svtInteger;
    IntValue = 0;
    StrValue.clear();
  }
  // The error record: type 4, integer 0, empty text.
  void SetError() {
    ValueType = svtError;
    IntValue = 0;
    StrValue.clear();
  }
  void Set(ScriptValueType type, int32_t value, std::string_view text) {
    ValueType = type;
    IntValue = value;
    StrValue.assign(text);
  }
  bool IsError() const { return ValueType == svtError; }

  static TReturnValue Int(int32_t value) { return {svtInteger, value, {}}; }
  static TReturnValue Str(std::string_view text) { return {svtString, 0, std::string(text)}; }
  static TReturnValue Obj(std::string_view name) { return {svtObject, 0, std::string(name)}; }
};

// The four index slots of a variable reference. The written indices fill
// them in reverse: in a[i,j] slot 0 holds j and slot 1 holds i.
using TIndexSlots = std::array<int32_t, 4>;

// A parsed variable reference (`TValueAdr`).
struct TValueAdr {
  std::string Name;
  TIndexSlots Index{0, 0, 0, 0};
  // "+", "-" or "^" written before the name; 0 when none.
  char Sign = 0;
};

}  // namespace kiv
