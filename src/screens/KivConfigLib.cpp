#include "screens/KivConfigLib.h"

#include <algorithm>
#include <array>

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/display/DirectXPackLib.h"
#include "sound/uSoundLib.h"
#include "sound/uWaveDataManager.h"

namespace kiv {

void TKivConfig::ApplyDisplayMode() {
  TDirectXPack* owner = ScreenModeOwner;
  if (!owner) return;
  const TSystemData& settings = SystemSettings;
  const bool fullScreen = settings.FullScreen == 1;
  // The size is compared as well: a game screen resized while the window
  // kept its old size would be drawn cut off or beside a black strip.
  if (!owner->Changed || settings.FullScreen != owner->FullScreen ||
      (fullScreen && settings.ColorMode != owner->ColorMode) ||
      (fullScreen && settings.Force43AspectMode != owner->Force43AspectMode) ||
      settings.ScreenWidth != owner->ScreenWidth || settings.ScreenHeight != owner->ScreenHeight)
    owner->ApplyScreenMode();
}

// The type volumes of the settings, types 0..15.
std::array<int32_t, kSoundTypeCount> SettingsTypeVolumes(const TSystemData& s) {
  std::array<int32_t, kSoundTypeCount> v{};
  v[0] = s.BGMMute == 1 ? 0 : s.BGMVolume * s.MulBGMVolume / 256;
  v[1] = s.VOICEMute == 1 ? 0 : s.VOICEVolume * s.MulVOICEVolume / 256;
  v[2] = s.SEMute == 1 ? 0 : s.SEVolume * s.MulSEVolume / 256;
  for (size_t j = 0; j < size_t(kExVolumeCount); ++j) v[3 + j] = s.ExMute[j] == 1 ? 0 : s.ExVolume[j];
  return v;
}

void TKivConfig::ApplySoundVolumes() {
  if (!Sound) return;
  const auto v = SettingsTypeVolumes(SystemSettings);
  bool same = true;
  for (int32_t i = 0; i < kSoundTypeCount; ++i) same = same && Sound->HasTypeVolume(i, v[size_t(i)]);
  if (same) return;
  for (int32_t i = 0; i < kSoundTypeCount; ++i) Sound->SetTypeVolume(i, v[size_t(i)]);
  Sound->RefreshTypeVolumes();
}

void TKivConfig::ApplyCacheSizes() {
  const int32_t budget = std::min(std::max(SystemSettings.CacheSize, 0) / 6, 0x800000);
  if (!WaveDataManager)
    CreateWaveDataManager(budget);
  else if (WaveDataManager->GetMaxSize() != budget)
    WaveDataManager->SetMaxSize(budget);
}

void ClearCaches() {
  // The image cache is flushed here too once it exists.
  FlushDataFileCache();
  if (WaveDataManager) WaveDataManager->Flush();
}

}  // namespace kiv
