// Variable tables loaded from arbitrary bytes. A table that loads must save
// to a stream that loads back to the same bytes, and its variables must be
// readable and writable at any index.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/eval/KivValueLib.h"
#include "foundation/uMisc_Stream.h"

namespace {

// Owned objects carry a u8 state in the stream.
kiv::TValueObjectCallbacks Callbacks() {
  kiv::TValueObjectCallbacks callbacks;
  callbacks.Create = [](const std::string&, const std::string&, const std::string&) { return true; };
  callbacks.Remove = callbacks.Create;
  callbacks.Save = [](kiv::TStream& stream, const std::string&, const std::string&, const std::string&) {
    return stream.WriteU8(0x5A);
  };
  callbacks.Load = [](kiv::TStream& stream, const std::string&, const std::string&, const std::string&) {
    uint8_t state;
    return stream.ReadU8(state) && state == 0x5A;
  };
  return callbacks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  TMemoryStream input(data, size);
  TValue table(Callbacks());
  table.ReportErrors = false;
  if (!table.LoadFromStream(input)) return 0;

  TMemoryStream saved;
  table.SaveToStream(saved);
  saved.Rewind();
  TValue again(Callbacks());
  if (!again.LoadFromStream(saved)) std::abort();
  TMemoryStream resaved;
  again.SaveToStream(resaved);
  if (resaved.Bytes() != saved.Bytes()) std::abort();

  for (int i = 0; i < table.Count(); ++i) {
    TReturnValue value;
    const TIndexSlots probes[] = {
        {0, 0, 0, 0}, {1, 1, 1, 1}, {-1, 0, 0, 0}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}};
    for (const TIndexSlots& index : probes) {
      table.ReadValue(i, index, true, value);
      table.WriteValue(i, index, true, value);
    }
    if (table.IndexOf(table.Item(i).Name(), table.Item(i).Level()) < 0) std::abort();
  }

  // The bytes after the table drive calls coming and going: a group of
  // parameters declared and parked, variables declared and removed around
  // it. Every variable stays found by its name, the first of a name at a
  // level (a stream may hold one twice) first.
  static const int kOwner = 0;
  uint8_t op;
  for (int steps = 0; steps < 64 && input.ReadU8(op); ++steps) {
    const int level = (op >> 2) % 3;
    const std::string name = "v" + std::to_string((op >> 4) % 4);
    switch (op % 4) {
      case 0:
        if (table.NoneFrom(level + 1)) {
          const auto key = static_cast<uint16_t>(level + 1);
          const TValue::TGroupDeclaration group[] = {
              {"pc", TValueIndex::Hash(key, "pc"), "int", svtInteger, 1},
              {"pi", TValueIndex::Hash(key, "pi"), "int", svtInteger, 4},
              {"ps", TValueIndex::Hash(key, "ps"), "str", svtString, 4}};
          const int first = table.DeclareGroup(&kOwner, group, 3, 255, level + 1);
          if (first < 0 || !table.WriteValue(first + 2, {op % 4, 0, 0, 0}, false, TReturnValue::Str("x")))
            std::abort();
        }
        break;
      case 1:
        table.RemoveDeeperThan(level);
        break;
      case 2:
        table.Declare(name, "int", false, 255, svtInteger, level, 2, 1, 1, 1);
        break;
      default:
        table.Remove(name, level, true);
        break;
    }
    for (int i = 0; i < table.Count(); ++i) {
      const int found = table.IndexOf(table.Item(i).Name(), table.Item(i).Level());
      if (found < 0 || found > i || table.Item(found).Level() != table.Item(i).Level()) std::abort();
    }
  }
  TMemoryStream last;
  table.SaveToStream(last);
  last.Rewind();
  if (!again.LoadFromStream(last)) std::abort();
  return 0;
}
