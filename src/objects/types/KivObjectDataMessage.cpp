/*
 * Creates a message window object around its widget, wires a factory-made widget to the sound
 * front and the message log, and hands clicks to the widget.
 */
#include "objects/types/KivObjectDataMessage.h"

#include <utility>

namespace kiv {

TKivObjectDataMessage::TKivObjectDataMessage(std::string name, std::unique_ptr<TMessageLib> widget)
    : TKivObjectDataWidget(std::move(name), kType),
      widget_(widget ? std::move(widget) : std::make_unique<TMessageLib>()) {}
TKivObjectDataMessage::~TKivObjectDataMessage() = default;

std::unique_ptr<TKivObjectDataCustom> TKivObjectDataMessage::Make(std::string name,
                                                                  const TKivObjectServices& services) {
  auto widget = std::make_unique<TMessageLib>(services.Sound, services.LogData);
  // Only factory-made windows are set to the player's speed; one built by the constructor alone
  // keeps whatever the widget starts with.
  widget->UsesConfiguredSpeed = true;
  return std::make_unique<TKivObjectDataMessage>(std::move(name), std::move(widget));
}

bool TKivObjectDataMessage::SwapContent(TKivObjectDataCustom& other) {
  widget_.swap(static_cast<TKivObjectDataMessage&>(other).widget_);
  return true;
}

bool TKivObjectDataMessage::Click(int32_t kindMask, int32_t /*x*/, int32_t /*y*/) {
  // The position is ignored, and false is answered whatever the widget does with the click.
  widget_->Click(kindMask);
  return false;
}

}  // namespace kiv
