// The base of the objects that show an image widget (image, message window,
// button and their system kinds): it passes the per-frame, pointer, save and
// reload operations on to the widget the subclass holds (ImageWidget, never
// nullptr here), and reports the widget in its state text.
#pragma once
#include <string>
#include <utility>

#include "objects/manager/KivObjectDataCustom.h"

namespace kiv {

class TKivObjectDataWidget : public TKivObjectDataCustom {
 public:
  // The identity transform, then the widget's own Reset.
  void Initialize() override;
  // "xyza(x,y,z,alpha)file(file1,file2)show(0|1)motion(index,name)".
  std::string GetStateText() override;
  // The widget's own save and load; true.
  bool SaveToStream(TStream& stream) override;
  bool LoadFromStream(TStream& stream) override;
  void Update(int32_t kindMask, int32_t ms) override;
  // As the widget answers.
  bool AtRest() override;
  // At the object's transform, the camera position negated.
  void Draw(TARGB8888CellDraw* compositor, int32_t passMask) override;
  void MouseInput(int32_t kindMask, uint8_t shiftState, int32_t x, int32_t y) override;
  void ReloadImages() override;
  void RememberImages() override;
  // The depth the widget moves to.
  int32_t GetPriority() override;
  bool HitTest(int32_t kindMask, int32_t x, int32_t y) override;
  bool IsMouseOpaque() override;

 protected:
  TKivObjectDataWidget(std::string name, const TKivObjectTypeInfo& type)
      : TKivObjectDataCustom(std::move(name), type) {}
};

}  // namespace kiv
