#include "objects/types/KivObjectDataButton.h"

namespace kiv {

TKivObjectDataButton::TKivObjectDataButton(std::string name, std::unique_ptr<TButtonLib> widget,
                                           uint8_t typeCode, uint8_t layer)
    : TKivObjectDataCustom(std::move(name), typeCode, layer),
      widget_(widget ? std::move(widget) : std::make_unique<TButtonLib>()) {}
TKivObjectDataButton::~TKivObjectDataButton() = default;

}  // namespace kiv
