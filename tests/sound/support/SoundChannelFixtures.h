// Fixtures of the channel tests: a sound component over a device rendered by
// hand, and data files served from memory through the data-file hooks.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/PackLib.h"
#include "foundation/uMisc_Stream.h"
#include "platform/audio.h"
#include "sound/ddsd7.h"

namespace kiv::test {

// The component over a device that plays nothing until rendered; streaming
// waves are polled by hand unless NotifyThreads.
class TManualSound : public TDDSD7 {
 public:
  explicit TManualSound(bool notifyThreads = false) {
    ChannelCount = 16;
    StartNotifyThreads = notifyThreads;
  }
  ~TManualSound() override { SetDebugOption(0); }

  std::vector<int16_t> Render(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    Device()->Render(out.data(), frames);
    return out;
  }

 protected:
  std::unique_ptr<platform::TAudioDevice> OpenDevice() override {
    return platform::TAudioDevice::CreateManual();
  }
};

// Data files held in memory, found under their normalised names (letter
// case ignored, as the game's paths) while the object lives.
class TMemoryDataFiles {
 public:
  TMemoryDataFiles() {
    DataFileExistsHook = [this](const std::string& name) { return files_.count(Lower(name)) != 0; };
    DataFileOpenHook = [this](const std::string& name) -> std::unique_ptr<TMemoryStream> {
      const auto it = files_.find(Lower(name));
      if (it == files_.end()) return nullptr;
      return std::make_unique<TMemoryStream>(it->second);
    };
  }
  ~TMemoryDataFiles() {
    DataFileExistsHook = nullptr;
    DataFileOpenHook = nullptr;
  }
  TMemoryDataFiles(const TMemoryDataFiles&) = delete;
  TMemoryDataFiles& operator=(const TMemoryDataFiles&) = delete;

  void Add(const std::string& name, std::vector<uint8_t> bytes) { files_[Lower(name)] = std::move(bytes); }

 private:
  static std::string Lower(std::string name) {
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
  }
  std::map<std::string, std::vector<uint8_t>> files_;
};

}  // namespace kiv::test
