// The settings form built over a voice-group file of arbitrary bytes
// ("system\voice\voicedata.dat"), with a small picture for every
// picture it names: each named group (of 32 at most) gets its box with its
// six controls, the scroll bar reaches the last group, and scrolling to any
// place keeps the boxes one pitch apart, the last one in view at the end.
// Moving every group's volume and mute keeps the settings in range, and a
// cancel puts them back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "InputStateDropped.h"
#include "ProgramFolder.h"
#include "ScreenFuzz.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "screens/KivConfigForm.h"
#include "screens/KivConfigLib.h"
#include "screens/support/FakeScreenHost.h"
#include "sound/uSoundLib.h"
#include "support/fakes/fake_dialogs.h"

namespace {

using kiv::fuzz::Check;

constexpr int32_t kWidth = 64, kHeight = 48;

struct TTableSound : kiv::TSound {
  kiv::TDSound statics;
  kiv::TSSound streams;
  kiv::TSSound* Streams() override { return &streams; }
  kiv::TDSound* Statics() override { return &statics; }
};

bool EndsWith(const std::string& name, std::string_view suffix) {
  const std::string lowered = kiv::SjisLowerCase(name);
  return lowered.size() >= suffix.size() &&
         lowered.compare(lowered.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Name(const char* prefix, int32_t group) {
  return prefix + std::to_string(group);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using TForm = TKivConfigForm;
  static const std::vector<uint8_t> picture = fuzz::TinyBmp();
  const fuzz::TFreshProgramFolder programFolder;
  const fuzz::TInputStateDropped dropped;
  InitSystemSettings();
  // The form never draws on the screen: a small one spares making and
  // clearing an 800 x 600 canvas for every input.
  SystemSettings.ScreenWidth = kWidth;
  SystemSettings.ScreenHeight = kHeight;
  InitFontSlots();
  const std::string text(reinterpret_cast<const char*>(data), size);
  DataFileExistsHook = [](const std::string& name) {
    return !EndsWith(name, ".dat") || EndsWith(name, "voicedata.dat");
  };
  DataFileOpenHook = [&text](const std::string& name) -> std::unique_ptr<TMemoryStream> {
    if (EndsWith(name, "voicedata.dat")) return std::make_unique<TMemoryStream>(text.data(), text.size());
    if (EndsWith(name, ".dat")) return nullptr;
    return std::make_unique<TMemoryStream>(picture.data(), picture.size());
  };
  platform::TFakeDialogs dialogs;
  platform::TDialogsOverride dialogsOverride(dialogs);
  TTableSound sound;
  test::TFakeScreenHost host(kWidth, kHeight);
  host.sound = &sound;
  {
    TKivConfig config;
    config.SetContext(&host, nullptr);
    config.View = [](platform::TPagedFormModel&) { return false; };
    TForm& form = config.Form();
    form.FormShow();

    int32_t last = -1;
    for (int32_t g = 0; g < kVoiceGroupCount; ++g) {
      if (!form.Find(Name("VoicePanel", g))) continue;
      for (const char* child :
           {"VoiceImage", "VoiceVolume", "VoiceMute", "VoiceParam1_", "VoiceParam2_", "VoiceParam3_"})
        Check(form.Find(Name(child, g)) != nullptr);
      last = g;
    }
    Check(!form.Find(Name("VoicePanel", kVoiceGroupCount)));
    const platform::TFormControl* bar = form.Find("ScrollBar1");
    Check(bar != nullptr);
    const int32_t count = last + 1;
    Check(bar->Visible == (count > TForm::kVisibleGroups));
    const int32_t end = bar->Visible ? bar->Max : 0;
    Check(end >= 0 && end < kVoiceGroupCount);
    for (const int32_t place : {-1, 0, end / 2, end, end + 1, 1 << 30}) {
      form.Changed("ScrollBar1", place);
      Check(bar->Value >= 0 && bar->Value <= end);
      int32_t previous = -1, previousTop = 0;
      for (int32_t g = 0; g < kVoiceGroupCount; ++g) {
        const platform::TFormControl* box = form.Find(Name("VoicePanel", g));
        if (!box) continue;
        if (previous >= 0) Check(box->Y - previousTop == (g - previous) * TForm::kGroupPitch);
        previous = g, previousTop = box->Y;
      }
      if (bar->Value == end && last >= 0)
        Check(previousTop >= 0 && previousTop < TForm::kVisibleGroups * TForm::kGroupPitch);
    }

    const TSystemData before = SystemSettings;
    for (int32_t g = 0; g <= last; ++g)
      for (const int32_t value : {-3, 0, 5, 999}) {
        form.Changed(Name("VoiceVolume", g), value);
        form.Changed(Name("VoiceMute", g), value);
        Check(SystemSettings.ActorMute[size_t(g)] == 0 || SystemSettings.ActorMute[size_t(g)] == 1);
      }
    form.Accepted = false;
    form.FormClose();
    for (int32_t g = 0; g < kVoiceGroupCount; ++g) {
      Check(SystemSettings.ActorVolume[size_t(g)] == before.ActorVolume[size_t(g)]);
      Check(SystemSettings.ActorMute[size_t(g)] == before.ActorMute[size_t(g)]);
    }
  }
  DataFileExistsHook = nullptr;
  DataFileOpenHook = nullptr;
  return 0;
}
