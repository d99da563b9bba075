// The message window object ("msg"), owning a message window widget.
#pragma once
#include <memory>
#include <string>

#include "objects/manager/uKivObjectManager.h"
#include "objects/widgets/MessageLib.h"

namespace kiv {

class TKivObjectDataMessage : public TKivObjectDataCustom {
 public:
  static constexpr TKivObjectTypeInfo kType{otMessage, "msg", 2};

  // A widget of nullptr gets a fresh one.
  explicit TKivObjectDataMessage(std::string name, std::unique_ptr<TMessageLib> widget = nullptr);
  ~TKivObjectDataMessage() override;
  TMessageLib* Message() const { return widget_.get(); }
  TImageLib* ImageWidget() const override { return widget_.get(); }
  bool SwapContent(TKivObjectDataCustom& other) override;

 private:
  std::unique_ptr<TMessageLib> widget_;
};

}  // namespace kiv
