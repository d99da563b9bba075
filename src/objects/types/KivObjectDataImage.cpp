/*
 * Builds the image object's widget and exchanges it with another image object's; the simg kind
 * reuses this code, passing its own type record.
 */
#include "objects/types/KivObjectDataImage.h"

namespace kiv {

TKivObjectDataImage::TKivObjectDataImage(std::string name, std::unique_ptr<TImageLib> widget,
                                         const TKivObjectTypeInfo& type)
    : TKivObjectDataWidget(std::move(name), type),
      widget_(widget ? std::move(widget) : std::make_unique<TImageLib>()) {}
TKivObjectDataImage::~TKivObjectDataImage() = default;

bool TKivObjectDataImage::SwapContent(TKivObjectDataCustom& other) {
  widget_.swap(static_cast<TKivObjectDataImage&>(other).widget_);
  return true;
}

}  // namespace kiv
