#include "objects/types/KivObjectDataMessage.h"

namespace kiv {

TKivObjectDataMessage::TKivObjectDataMessage(std::string name, std::unique_ptr<TMessageLib> widget)
    : TKivObjectDataCustom(std::move(name), otMessage, 2),
      widget_(widget ? std::move(widget) : std::make_unique<TMessageLib>()) {}
TKivObjectDataMessage::~TKivObjectDataMessage() = default;

}  // namespace kiv
