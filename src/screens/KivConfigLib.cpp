#include "screens/KivConfigLib.h"

#include <algorithm>
#include <array>

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "foundation/uDialogMisc.h"
#include "graphics/display/DirectXPackLib.h"
#include "platform/paged_form.h"
#include "screens/KivConfigForm.h"
#include "screens/KivScreenHost.h"
#include "screens/KivSystemReport.h"
#include "sound/uSoundLib.h"
#include "sound/uWaveDataManager.h"

namespace kiv {

namespace {

// The budgets CacheSize gives the three caches.
constexpr int32_t kMaxSoundCacheBudget = 0x800000;
constexpr int32_t kFileCacheBase = 0x800000;

// The type volumes of the settings, types 0..15.
std::array<int32_t, kSoundTypeCount> SettingsTypeVolumes(const TSystemData& s) {
  std::array<int32_t, kSoundTypeCount> v{};
  v[0] = s.BGMMute == 1 ? 0 : s.BGMVolume * s.MulBGMVolume / 256;
  v[1] = s.VOICEMute == 1 ? 0 : s.VOICEVolume * s.MulVOICEVolume / 256;
  v[2] = s.SEMute == 1 ? 0 : s.SEVolume * s.MulSEVolume / 256;
  for (size_t j = 0; j < size_t(kExVolumeCount); ++j) v[3 + j] = s.ExMute[j] == 1 ? 0 : s.ExVolume[j];
  return v;
}

// Sets a cache's budget only when it changes (setting it trims the cache).
void SetBudget(TCacheBase* cache, int32_t budget) {
  if (cache && cache->GetMaxSize() != budget) cache->SetMaxSize(budget);
}

}  // namespace

TKivConfig::TKivConfig()
    : View([](platform::TPagedFormModel& form) { return platform::ShowPagedForm(form, DialogOwnerWindow); }) {}

TKivConfig::~TKivConfig() = default;

TKivConfigForm& TKivConfig::Form() {
  if (!form_) form_ = std::make_unique<TKivConfigForm>(*this);
  return *form_;
}

void TKivConfig::SetPage(int32_t page) {
  Form().SetPage(page);
}

void TKivConfig::ShowModal(int32_t page) {
  TKivConfigForm& form = Form();
  form.SetPage(page);
  form.FormShow();
  if (View) View(form);
  form.FormClose();
}

std::vector<std::string> TKivConfig::BuildSystemReport() const {
  return BuildSystemReportLines(SystemSettings, CurrentSystemReportFacts());
}

void TKivConfig::SetContext(TKivScreenHost* thread, TDirectXPack* screenModeOwner) {
  Thread = thread;
  ScreenModeOwner = screenModeOwner;
  Sound = thread ? thread->Sound() : nullptr;
}

void TKivConfig::ApplySettings() {
  ApplyDisplayMode();
  ApplySoundVolumes();
  ApplyFonts();
  ApplyMessageAlpha();
  ApplyCacheSizes();
  ApplyCRCCheck();
}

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

void TKivConfig::ApplySoundVolumes() {
  if (!Sound) return;
  const auto v = SettingsTypeVolumes(SystemSettings);
  bool same = true;
  for (int32_t i = 0; i < kSoundTypeCount; ++i) same = same && Sound->HasTypeVolume(i, v[size_t(i)]);
  if (same) return;
  for (int32_t i = 0; i < kSoundTypeCount; ++i) Sound->SetTypeVolume(i, v[size_t(i)]);
  Sound->RefreshTypeVolumes();
}

void TKivConfig::ApplyFonts() {
  ApplyFontSettings(SystemSettings);
}

void TKivConfig::ApplyMessageAlpha() {
  if (!Thread) return;
  // Kept to an opacity: a hand-edited settings file could hold more, which
  // the layers' 8-bit opacity would wrap.
  MessageLayerAlpha = std::clamp(SystemSettings.MessageAlpha, 0, 255);
}

void TKivConfig::ApplyCacheSizes() {
  // A negative size (a hand-edited settings file) counts as none.
  const int32_t size = std::max(SystemSettings.CacheSize, 0);
  SetBudget(ARGB8888Manager.get(), size);
  const int32_t soundBudget = std::min(size / 6, kMaxSoundCacheBudget);
  if (!WaveDataManager)
    CreateWaveDataManager(soundBudget);
  else
    SetBudget(WaveDataManager.get(), soundBudget);
  SetBudget(FileMemoryCache.get(), size / 4 + kFileCacheBase);
}

void TKivConfig::ApplyCRCCheck() {
  PackCrcCheck = SystemSettings.CRCCheck == 1;
}

void ClearCaches() {
  if (ARGB8888Manager) ARGB8888Manager->Flush();
  if (WaveDataManager) WaveDataManager->Flush();
  FlushDataFileCache();
}

}  // namespace kiv
