// The scroll-bar object ("bar"): owns its widget and reads the mouse
// button through the input device. It keeps the base object's per-frame
// and pointer operations. A bar is no image widget: ImageWidget answers
// nullptr, and its commands act on the bar as a whole (the thumb answers
// for the channels and the volume group it shares with the track).
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "objects/manager/uKivObjectManager.h"
#include "objects/widgets/ScrollBarLib.h"

namespace kiv {

class TInput;
class TSound;

class TKivObjectDataScrollBar final : public TKivObjectDataCustom {
 public:
  static constexpr TKivObjectTypeInfo kType{otScrollBar, "bar", 3};

  // Neither the device nor the sound front is owned.
  TKivObjectDataScrollBar(std::string name, TInput* input, TSound* sound = nullptr)
      : TKivObjectDataCustom(std::move(name), kType),
        Input(input),
        bar_(std::make_unique<TImageScrollBar>(sound)) {}
  // With the services' input device and sound front.
  static std::unique_ptr<TKivObjectDataCustom> Make(std::string name, const TKivObjectServices& services) {
    return std::make_unique<TKivObjectDataScrollBar>(std::move(name), services.Input, services.Sound);
  }
  TImageScrollBar* Bar() const { return bar_.get(); }
  // Exchanges the widgets; the devices stay.
  bool SwapContent(TKivObjectDataCustom& other) override {
    bar_.swap(static_cast<TKivObjectDataScrollBar&>(other).bar_);
    return true;
  }

  TInput* const Input;

 private:
  std::unique_ptr<TImageScrollBar> bar_;
};

}  // namespace kiv
