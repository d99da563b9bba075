// The string-list object ("list"): owns a list of texts. It saves nothing of
// its own in a saved game.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "objects/manager/uKivObjectManager.h"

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
};

}  // namespace kiv
