#include "foundation/ProcessState.h"

#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/MessageTexts.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uFilePack.h"
#include "foundation/uMisc_Random.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv {

void ResetFoundationState() {
  // Settings and the message table.
  FreeSystemSettingsLists();
  SystemSettings = TSystemData();
  DefaultSettings = TSystemData();
  ScriptVersionText.clear();
  FontSlotApplyHook = nullptr;
  // Text mode.
  SjisLowerCaseMode = true;
  // Packs, their cache and the hooks that reach past them.
  UnmountDataPacks();
  DataFileExistsHook = nullptr;
  DataFileOpenHook = nullptr;
  DataReadErrorHook = nullptr;
  PackCrcCheck = true;
  // Error log.
  ClearErrorLog();
  ErrorPending = false;
  SetErrorLogFileWrites(true);
  // Dialogs and the random series.
  ApplicationTitle = "Untitle";
  DialogOwnerWindow = nullptr;
  SetRandomSeed(0);
}

}  // namespace kiv
