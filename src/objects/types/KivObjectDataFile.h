// The file object ("file"): owns one key=value file. A saved game keeps the
// file's name; loading reads the file again.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "objects/KivFileIO.h"
#include "objects/manager/uKivObjectManager.h"

namespace kiv {

class TKivObjectDataFile final : public TKivObjectDataCustom {
 public:
  explicit TKivObjectDataFile(std::string name)
      : TKivObjectDataCustom(std::move(name), otFile, 0), file_(std::make_unique<TFileIOLib>()) {}

  void Initialize() override {
    TKivObjectDataCustom::Initialize();
    file_->Clear();
  }
  bool SaveToStream(TStream& stream) override { return file_->SaveToStream(stream); }
  bool LoadFromStream(TStream& stream) override { return file_->LoadFromStream(stream); }

  TFileIOLib* File() const { return file_.get(); }
  void SwapContent(TKivObjectDataFile& other) { file_.swap(other.file_); }

 private:
  std::unique_ptr<TFileIOLib> file_;
};

}  // namespace kiv
