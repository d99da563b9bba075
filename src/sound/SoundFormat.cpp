#include "sound/SoundFormat.h"

#include <mutex>
#include <set>
#include <string>

#include "foundation/ErrorLogLib.h"
#include "sound/SoundResampler.h"
#include "sound/SoundTexts.h"

namespace kiv {

bool PlayableSoundFormat(int32_t channels, int32_t rate) {
  return (channels == 1 || channels == 2) && (rate == 44100 || rate == 22050 || ResamplableRate(rate));
}

void ReportUnplayableSound(std::string_view name) {
  static std::mutex lock;
  static std::set<std::string, std::less<>> reported;
  {
    std::lock_guard guard(lock);
    if (!reported.emplace(name).second) return;
  }
  LogError(std::string(sound_texts::kUnplayableFormat) + std::string(name));
}

}  // namespace kiv
