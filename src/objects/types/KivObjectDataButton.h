// The button objects: "btn" on the button layer and "sbtn" on the system
// button layer, each owning a button widget.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "objects/manager/uKivObjectManager.h"
#include "objects/widgets/ButtonLib.h"

namespace kiv {

// A button object ("btn"; "sbtn" on the system layer). Owns its widget.
class TKivObjectDataButton : public TKivObjectDataCustom {
 public:
  explicit TKivObjectDataButton(std::string name, std::unique_ptr<TButtonLib> widget = nullptr)
      : TKivObjectDataButton(std::move(name), std::move(widget), otButton, 3) {}
  ~TKivObjectDataButton() override;
  TButtonLib* Button() const { return widget_.get(); }
  void SwapContent(TKivObjectDataButton& other) { widget_.swap(other.widget_); }

 protected:
  TKivObjectDataButton(std::string name, std::unique_ptr<TButtonLib> widget, uint8_t typeCode, uint8_t layer);

 private:
  std::unique_ptr<TButtonLib> widget_;
};

class TKivObjectDataSysButton : public TKivObjectDataButton {
 public:
  explicit TKivObjectDataSysButton(std::string name, std::unique_ptr<TButtonLib> widget = nullptr)
      : TKivObjectDataButton(std::move(name), std::move(widget), otSysButton, 8) {}
};

}  // namespace kiv
