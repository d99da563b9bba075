#include "objects/types/KivObjectDataStringList.h"

#include "foundation/uMisc_Stream.h"

namespace kiv {

void TKivObjectDataStringList::Initialize() {
  TKivObjectDataCustom::Initialize();
  Lines.clear();
}

bool TKivObjectDataStringList::SaveToStream(TStream& stream) {
  if (!stream.WriteI32(static_cast<int32_t>(Lines.size()))) return false;
  for (const std::string& line : Lines)
    if (!WriteWordStringToStream(&stream, line)) return false;
  return true;
}

bool TKivObjectDataStringList::LoadFromStream(TStream& stream) {
  Lines.clear();
  int32_t count = 0;
  if (!stream.ReadI32(count) || count < 0) return false;
  // The count is not trusted for the list's size: the lines are read one by
  // one until the stream ends.
  for (int32_t i = 0; i < count; ++i) {
    std::string line;
    if (!ReadWordStringFromStream(&stream, line)) return false;
    Lines.push_back(std::move(line));
  }
  return true;
}

}  // namespace kiv
