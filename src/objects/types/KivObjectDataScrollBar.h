// The scroll-bar object ("bar"): owns its widget, passes the per-frame,
// pointer, save and reload operations on to it, and reads the mouse button
// for it through the input device. A bar takes no clicks: it drags while
// the button is held. A bar is no image widget: ImageWidget answers
// nullptr, and its commands act on the bar as a whole (the thumb answers
// for the channels and the volume group it shares with the track).
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "objects/manager/KivObjectDataCustom.h"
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

  void Initialize() override;
  // "xyza(x,y,z,alpha)file(thumb,track)show(0|1)".
  std::string GetStateText() override;
  bool SaveToStream(TStream& stream) override { return bar_->SaveToStream(&stream); }
  bool LoadFromStream(TStream& stream) override { return bar_->LoadFromStream(&stream); }
  void Update(int32_t kindMask, int32_t ms) override { bar_->Update(kindMask, ms); }
  void Draw(TARGB8888CellDraw* compositor, int32_t passMask) override;
  // The shift state given is replaced by the left button's flag (8) while
  // the input device has the left mouse button down.
  void MouseInput(int32_t kindMask, uint8_t shiftState, int32_t x, int32_t y) override;
  void ReloadImages() override { bar_->Reload(); }
  void RememberImages() override { bar_->StoreMotionState(); }
  int32_t GetPriority() override { return bar_->State().Z; }
  bool HitTest(int32_t kindMask, int32_t x, int32_t y) override { return bar_->HitTest(kindMask, x, y); }
  bool IsMouseOpaque() override { return bar_->State().MouseOpaque != 0; }

  TInput* const Input;

 private:
  std::unique_ptr<TImageScrollBar> bar_;
};

}  // namespace kiv
