// The message window object ("msg"), owning a message window widget.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "objects/manager/uKivObjectManager.h"
#include "objects/widgets/MessageLib.h"

namespace kiv {

// A message window object ("msg"). Owns its widget.
class TKivObjectDataMessage : public TKivObjectDataCustom {
 public:
  explicit TKivObjectDataMessage(std::string name, std::unique_ptr<TMessageLib> widget = nullptr);
  ~TKivObjectDataMessage() override;
  TMessageLib* Message() const { return widget_.get(); }
  void SwapContent(TKivObjectDataMessage& other) { widget_.swap(other.widget_); }

 private:
  std::unique_ptr<TMessageLib> widget_;
};

}  // namespace kiv
