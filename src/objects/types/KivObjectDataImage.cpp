#include "objects/types/KivObjectDataImage.h"

namespace kiv {

TKivObjectDataImage::TKivObjectDataImage(std::string name, std::unique_ptr<TImageLib> widget,
                                         uint8_t typeCode, uint8_t layer)
    : TKivObjectDataCustom(std::move(name), typeCode, layer),
      widget_(widget ? std::move(widget) : std::make_unique<TImageLib>()) {}
TKivObjectDataImage::~TKivObjectDataImage() = default;

}  // namespace kiv
