// The scroll-bar object ("bar"): owns its widget and reads the mouse
// button through the input device. Forwarding the per-frame calls to the
// widget arrives with the widget.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "objects/widgets/ScrollBarLib.h"
#include "objects/manager/uKivObjectManager.h"

namespace kiv {

class TInput;

class TKivObjectDataScrollBar final : public TKivObjectDataCustom {
 public:
  // The device is not owned.
  TKivObjectDataScrollBar(std::string name, TInput* input)
      : TKivObjectDataCustom(std::move(name), otScrollBar, 3),
        Input(input),
        bar_(std::make_unique<TImageScrollBar>()) {}
  TImageScrollBar* Bar() const { return bar_.get(); }
  // Exchanges the widgets; the devices stay.
  void SwapContent(TKivObjectDataScrollBar& other) { bar_.swap(other.bar_); }

  TInput* const Input;

 private:
  std::unique_ptr<TImageScrollBar> bar_;
};

}  // namespace kiv
