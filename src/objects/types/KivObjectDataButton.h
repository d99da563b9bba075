// The button objects: "btn" on the button layer and "sbtn" on the system
// button layer, each owning a button widget that takes their clicks.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "objects/types/KivObjectDataWidget.h"
#include "objects/widgets/ButtonLib.h"

namespace kiv {

class TKivObjectDataButton : public TKivObjectDataWidget {
 public:
  static constexpr TKivObjectTypeInfo kType{otButton, "btn", 3};

  // A widget of nullptr gets a fresh one.
  explicit TKivObjectDataButton(std::string name, std::unique_ptr<TButtonLib> widget = nullptr)
      : TKivObjectDataButton(std::move(name), std::move(widget), kType) {}
  ~TKivObjectDataButton() override;
  // The factory's: a widget on the thread's sound front.
  static std::unique_ptr<TKivObjectDataCustom> Make(std::string name, const TKivObjectServices& services) {
    return std::make_unique<TKivObjectDataButton>(std::move(name), std::make_unique<TButtonLib>(services.Sound));
  }
  TButtonLib* Button() const { return widget_.get(); }
  TImageLib* ImageWidget() const override { return widget_.get(); }
  // The button's own click: true when the enabled, unlocked button is hit.
  bool Click(int32_t kindMask, int32_t x, int32_t y) override { return widget_->Click(kindMask, x, y); }
  bool SwapContent(TKivObjectDataCustom& other) override;

 protected:
  TKivObjectDataButton(std::string name, std::unique_ptr<TButtonLib> widget, const TKivObjectTypeInfo& type);

 private:
  std::unique_ptr<TButtonLib> widget_;
};

class TKivObjectDataSysButton : public TKivObjectDataButton {
 public:
  static constexpr TKivObjectTypeInfo kType{otSysButton, "sbtn", 8};

  explicit TKivObjectDataSysButton(std::string name, std::unique_ptr<TButtonLib> widget = nullptr)
      : TKivObjectDataButton(std::move(name), std::move(widget), kType) {}
  static std::unique_ptr<TKivObjectDataCustom> Make(std::string name, const TKivObjectServices& services) {
    return std::make_unique<TKivObjectDataSysButton>(std::move(name), std::make_unique<TButtonLib>(services.Sound));
  }
};

}  // namespace kiv
