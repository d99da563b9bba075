#include "objects/types/KivObjectDataMessage.h"

#include <utility>

namespace kiv {

TKivObjectDataMessage::TKivObjectDataMessage(std::string name, std::unique_ptr<TMessageLib> widget)
    : TKivObjectDataCustom(std::move(name), kType),
      widget_(widget ? std::move(widget) : std::make_unique<TMessageLib>()) {}
TKivObjectDataMessage::~TKivObjectDataMessage() = default;

bool TKivObjectDataMessage::SwapContent(TKivObjectDataCustom& other) {
  widget_.swap(static_cast<TKivObjectDataMessage&>(other).widget_);
  return true;
}

}  // namespace kiv
