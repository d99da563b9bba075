// The string-list object ("list"): owns a list of texts and saves it with a
// game: the line count (32 bits) and each line as a WordString.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "objects/manager/KivObjectDataCustom.h"

namespace kiv {

class TKivObjectDataStringList final : public TKivObjectDataCustom {
 public:
  static constexpr TKivObjectTypeInfo kType{otStringList, "list", 0};

  explicit TKivObjectDataStringList(std::string name) : TKivObjectDataCustom(std::move(name), kType) {}

  std::vector<std::string> Lines;
  bool SwapContent(TKivObjectDataCustom& other) override {
    Lines.swap(static_cast<TKivObjectDataStringList&>(other).Lines);
    return true;
  }

  // The identity transform and an empty list.
  void Initialize() override;
  // "Lines(count)".
  std::string GetStateText() override { return "Lines(" + std::to_string(Lines.size()) + ")"; }
  // Changes only by commands.
  bool AtRest() override { return true; }
  // False when a line does not fit a WordString (65536 bytes or more) or
  // the stream takes fewer bytes.
  bool SaveToStream(TStream& stream) override;
  // The list is emptied, then read. False, with the lines read so far,
  // when the stream ends before the count's lines or the count is negative.
  bool LoadFromStream(TStream& stream) override;
};

}  // namespace kiv
