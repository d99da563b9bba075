// The file object ("file"): owns one key=value file. A saved game keeps the
// file's name; loading reads the file again.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "objects/KivFileIO.h"
#include "objects/manager/KivObjectDataCustom.h"

namespace kiv {

class TKivObjectDataFile final : public TKivObjectDataCustom {
 public:
  static constexpr TKivObjectTypeInfo kType{otFile, "file", 0};

  explicit TKivObjectDataFile(std::string name)
      : TKivObjectDataCustom(std::move(name), kType), file_(std::make_unique<TFileIOLib>()) {}

  void Initialize() override {
    TKivObjectDataCustom::Initialize();
    file_->Clear();
  }
  // "file(name)".
  std::string GetStateText() override { return "file(" + file_->FileName() + ")"; }
  // Changes only by commands.
  bool AtRest() override { return true; }
  bool SaveToStream(TStream& stream) override { return file_->SaveToStream(stream); }
  bool LoadFromStream(TStream& stream) override { return file_->LoadFromStream(stream); }

  TFileIOLib* File() const { return file_.get(); }
  bool SwapContent(TKivObjectDataCustom& other) override {
    file_.swap(static_cast<TKivObjectDataFile&>(other).file_);
    return true;
  }

 private:
  std::unique_ptr<TFileIOLib> file_;
};

}  // namespace kiv
