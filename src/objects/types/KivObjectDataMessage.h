// The message window object ("msg"), owning a message window widget that
// logs its pages in the thread's message log and types at the player's
// message speed.
#pragma once
#include <memory>
#include <string>

#include "objects/types/KivObjectDataWidget.h"
#include "objects/widgets/MessageLib.h"

namespace kiv {

class TKivObjectDataMessage : public TKivObjectDataWidget {
 public:
  static constexpr TKivObjectTypeInfo kType{otMessage, "msg", 2};

  // A widget of nullptr gets a fresh one (without sound or log).
  explicit TKivObjectDataMessage(std::string name, std::unique_ptr<TMessageLib> widget = nullptr);
  ~TKivObjectDataMessage() override;
  // The factory's: a window on the thread's sound front and message log.
  static std::unique_ptr<TKivObjectDataCustom> Make(std::string name, const TKivObjectServices& services);

  TMessageLib* Message() const { return widget_.get(); }
  TImageLib* ImageWidget() const override { return widget_.get(); }
  bool SwapContent(TKivObjectDataCustom& other) override;

  // The click advances the text; a message window is never a click's
  // result.
  bool Click(int32_t kindMask, int32_t x, int32_t y) override;

 private:
  std::unique_ptr<TMessageLib> widget_;
};

}  // namespace kiv
