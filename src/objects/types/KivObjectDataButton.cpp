/*
 * Makes button objects around a button widget, a fresh one when none is given, and lets two such
 * objects trade widgets.
 */
#include "objects/types/KivObjectDataButton.h"

namespace kiv {

TKivObjectDataButton::TKivObjectDataButton(std::string name, std::unique_ptr<TButtonLib> widget,
                                           const TKivObjectTypeInfo& type)
    : TKivObjectDataWidget(std::move(name), type),
      widget_(widget ? std::move(widget) : std::make_unique<TButtonLib>()) {}
TKivObjectDataButton::~TKivObjectDataButton() = default;

bool TKivObjectDataButton::SwapContent(TKivObjectDataCustom& other) {
  // Each object keeps its name and type; only the widgets change owners.
  widget_.swap(static_cast<TKivObjectDataButton&>(other).widget_);
  return true;
}

}  // namespace kiv
