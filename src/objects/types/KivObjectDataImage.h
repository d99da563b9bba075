// The image objects: "img" on the image layer and "simg" on the system
// layer, each owning an image widget.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "objects/manager/uKivObjectManager.h"
#include "objects/widgets/ImageLib.h"

namespace kiv {

// An image object ("img"; "simg" on the system layer). Owns its widget.
class TKivObjectDataImage : public TKivObjectDataCustom {
 public:
  // A widget of nullptr gets a fresh one.
  explicit TKivObjectDataImage(std::string name, std::unique_ptr<TImageLib> widget = nullptr)
      : TKivObjectDataImage(std::move(name), std::move(widget), otImage, 1) {}
  ~TKivObjectDataImage() override;
  TImageLib* Widget() const { return widget_.get(); }
  // Exchanges the widgets: each name then shows what the other showed.
  void SwapContent(TKivObjectDataImage& other) { widget_.swap(other.widget_); }

 protected:
  TKivObjectDataImage(std::string name, std::unique_ptr<TImageLib> widget, uint8_t typeCode, uint8_t layer);

 private:
  std::unique_ptr<TImageLib> widget_;
};

class TKivObjectDataSysImage : public TKivObjectDataImage {
 public:
  explicit TKivObjectDataSysImage(std::string name, std::unique_ptr<TImageLib> widget = nullptr)
      : TKivObjectDataImage(std::move(name), std::move(widget), otSysImage, 7) {}
};

}  // namespace kiv
