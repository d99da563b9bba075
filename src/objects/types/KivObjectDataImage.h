// The image objects: "img" on the image layer and "simg" on the system
// layer, each owning an image widget that updates, draws and takes the
// pointer for them; an image takes no clicks.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "objects/types/KivObjectDataWidget.h"
#include "objects/widgets/ImageLib.h"

namespace kiv {

class TKivObjectDataImage : public TKivObjectDataWidget {
 public:
  static constexpr TKivObjectTypeInfo kType{otImage, "img", 1};

  // A widget of nullptr gets a fresh one.
  explicit TKivObjectDataImage(std::string name, std::unique_ptr<TImageLib> widget = nullptr)
      : TKivObjectDataImage(std::move(name), std::move(widget), kType) {}
  ~TKivObjectDataImage() override;
  // The factory's: a widget on the thread's sound front.
  static std::unique_ptr<TKivObjectDataCustom> Make(std::string name, const TKivObjectServices& services) {
    return std::make_unique<TKivObjectDataImage>(std::move(name), std::make_unique<TImageLib>(services.Sound));
  }
  TImageLib* Widget() const { return widget_.get(); }
  TImageLib* ImageWidget() const override { return widget_.get(); }
  // Exchanges the widgets: each name then shows what the other showed.
  bool SwapContent(TKivObjectDataCustom& other) override;

 protected:
  TKivObjectDataImage(std::string name, std::unique_ptr<TImageLib> widget, const TKivObjectTypeInfo& type);

 private:
  std::unique_ptr<TImageLib> widget_;
};

class TKivObjectDataSysImage : public TKivObjectDataImage {
 public:
  static constexpr TKivObjectTypeInfo kType{otSysImage, "simg", 7};

  explicit TKivObjectDataSysImage(std::string name, std::unique_ptr<TImageLib> widget = nullptr)
      : TKivObjectDataImage(std::move(name), std::move(widget), kType) {}
  static std::unique_ptr<TKivObjectDataCustom> Make(std::string name, const TKivObjectServices& services) {
    return std::make_unique<TKivObjectDataSysImage>(std::move(name), std::make_unique<TImageLib>(services.Sound));
  }
};

}  // namespace kiv
