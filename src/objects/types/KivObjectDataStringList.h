// The string-list object ("list"): owns a list of texts. The list commands,
// and with them its saved form, arrive with the "list" commands.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "objects/manager/uKivObjectManager.h"

namespace kiv {

class TKivObjectDataStringList final : public TKivObjectDataCustom {
 public:
  explicit TKivObjectDataStringList(std::string name)
      : TKivObjectDataCustom(std::move(name), otStringList, 0) {}

  std::vector<std::string> Lines;
  void SwapContent(TKivObjectDataStringList& other) { Lines.swap(other.Lines); }
};

}  // namespace kiv
