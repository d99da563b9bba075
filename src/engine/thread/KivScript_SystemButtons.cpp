// System buttons: "sbtn" objects that carry an action word in their first
// user text and a label in their second. Every frame the thread locks and
// checks them by its lock word and play mode; a click on one leaves its
// request for the engine.
#include <string>

#include "engine/thread/KivScriptLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataButton.h"
#include "objects/widgets/ButtonLib.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace kiv {

namespace {

// How a system button's word behaves: the lock bit that locks it, the play
// mode that checks it (0 for none) and the request of a click.
enum TButtonRule : uint8_t {
  brLockBit,     // locked by `lock`, never checked
  brFree,        // neither locked nor checked by the thread
  brCustom,      // custom lock and check masks against its integers
  brSelectLoad,  // `_lkLoad`, or no select-save file
  brPlayMode,    // locked unless its mode is allowed, checked in it
};

struct TSystemButtonWord {
  const char* word;
  TButtonRule rule;
  uint32_t lock;
  int32_t mode;
  uint8_t request;
};

constexpr TSystemButtonWord kSystemButtonWords[] = {
    {"custom", brCustom, 0, 0, srEnterSystemThread},
    {"screen", brLockBit, _lkScreen, 0, srScreenMode},
    {"log", brLockBit, _lkLog, 0, srLog},
    {"config", brLockBit, _lkConfig, 0, srConfig},
    {"configvolume", brFree, 0, 0, srConfigLast},
    {"configvoice", brFree, 0, 0, srConfigFirst},
    {"menu", brLockBit, _lkMenu, 0, srMenu},
    {"save", brLockBit, _lkSave, 0, srSave},
    {"quicksave", brLockBit, _lkSave, 0, srQuickSave},
    {"load", brLockBit, _lkLoad, 0, srLoad},
    {"quickload", brLockBit, _lkLoad, 0, srQuickLoad},
    {"selectload", brSelectLoad, _lkLoad, 0, srSelectLoad},
    {"reset", brLockBit, _lkReset, 0, srResetQuestion},
    {"exit", brLockBit, _lkReset, 0, srExitQuestion},
    {"minimize", brLockBit, _lkMinimize, 0, srMinimize},
    {"scenereturn", brFree, 0, 0, srSceneReturn},
    {"view", brPlayMode, 0, smView, srViewMode},
    {"auto", brPlayMode, 0, smAuto, srAutoMode},
    {"skip", brPlayMode, 0, smSkip, srSkipMode},
    {"logskip", brPlayMode, 0, smSkipRead, srLogSkipMode},
};

const TSystemButtonWord* FindWord(const TButtonLib& button) {
  const std::string word = SjisLowerCase(button.UserText(0));
  for (const TSystemButtonWord& entry : kSystemButtonWords)
    if (word == entry.word) return &entry;
  return nullptr;
}

// The select-save file is looked for again at every 40th question.
constexpr int32_t kSelectSaveCheckInterval = 40;
const char kSelectSaveFile[] = "SaveData\\SelectSaveData.svd";

}  // namespace

bool TKivScript::SelectSaveExists(bool force) {
  if (force || selectSaveCheckCounter_ <= 0) {
    selectSaveExists_ = platform::GameFileExists(kSelectSaveFile);
    selectSaveCheckCounter_ = kSelectSaveCheckInterval;
  }
  --selectSaveCheckCounter_;
  return selectSaveExists_;
}

void TKivScript::UpdateSystemButtons() {
  if (!parts_.ObjectManager) return;
  for (int32_t i = 0; i < parts_.ObjectManager->Count(); ++i) {
    TKivObjectDataCustom* object = parts_.ObjectManager->Item(i);
    if (object->TypeCode != otSysButton) continue;
    TButtonLib& button = *static_cast<TKivObjectDataSysButton*>(object)->Button();
    const TSystemButtonWord* entry = FindWord(button);
    if (!entry) continue;
    bool locked = false;
    bool checked = false;
    switch (entry->rule) {
      case brFree:
        continue;
      case brLockBit:
        locked = (state_.LockBits & entry->lock) != 0;
        break;
      case brCustom:
        locked = (state_.CustomLockMask & static_cast<uint32_t>(button.UserInt(0))) != 0;
        checked = (state_.CustomCheckMask & static_cast<uint32_t>(button.UserInt(1))) != 0;
        break;
      case brSelectLoad:
        locked = (state_.LockBits & _lkLoad) != 0 || !SelectSaveExists(false);
        break;
      case brPlayMode:
        switch (entry->mode) {
          case smView:
            locked = !ViewAllowed();
            break;
          case smAuto:
            locked = !AutoAllowed();
            break;
          case smSkip:
            locked = !SkipAllowedUnread();
            break;
          default:
            locked = !SkipAllowed();
            break;
        }
        checked = state_.Mode == entry->mode;
        break;
    }
    button.SetLocked(locked ? 1 : 0);
    button.SetChecked(checked ? 1 : 0);
  }
}

bool TKivScript::SystemButtonClick(int32_t x, int32_t y) {
  if (!parts_.ObjectManager) return false;
  TKivObjectDataCustom* hit = parts_.ObjectManager->ClickAt(state_.InputKindMask, x, y, kLayersSystemButtons);
  if (!hit || hit->TypeCode != otSysButton) return false;
  // Let the button show its click before the request takes the frame.
  parts_.ObjectManager->UpdateAll(state_.InputKindMask, 10, kLayersSystemButtons);
  platform::Sleep(10);

  TButtonLib& button = *static_cast<TKivObjectDataSysButton*>(hit)->Button();
  const TSystemButtonWord* entry = FindWord(button);
  if (!entry) return true;
  if (entry->rule == brSelectLoad) SelectSaveExists(true);
  if (entry->rule == brPlayMode && SystemSettings.OldPlayModeAutoCancel && button.IsChecked()) {
    CancelAutoSkip(true);
    button.SetChecked(0);
    return true;
  }
  requests_.Code = entry->request;
  requests_.Label = button.UserText(1);
  if (entry->rule == brPlayMode && SystemSettings.OldPlayModeAutoCancel) button.SetChecked(1);
  return true;
}

}  // namespace kiv
