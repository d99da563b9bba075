// Frame states that show something over the game: the exit and reset
// questions, the menu, log, save and load screens and the settings form.
#include "engine/app/KivSystemLib.h"
#include "foundation/MessageTexts.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "graphics/display/DirectXPackLib.h"
#include "objects/input/uInputDevice.h"
#include "platform/files.h"
#include "screens/KivConfigLib.h"
#include "screens/KivFileSelect.h"
#include "screens/KivLogLib.h"
#include "screens/KivMenuLib.h"

namespace kiv {

// Like every state in this file, it sets the cursor hide delay to 0 before anything else, then
// presents the frame before the dialog.
void TKivSystem::StateExitQuestion() {
  Input->SetCursorHideDelay(0);
  Present(true);
  const int32_t answer = ShowTwoButtonDialog("", MessageTexts.Value("EXIT_Text"), MessageTexts.Value("EXIT_Yes"),
                                             MessageTexts.Value("EXIT_no"));
  // Only answer 1, the "Yes" button, exits; any other answer goes back to the game thread.
  SetState(answer == 1 ? fsExit : fsGameThread);
}

void TKivSystem::StateExit() {
  Input->SetCursorHideDelay(0);
  // The exit passes true to CancelAutoSkip, while the screens opened over the game pass false.
  GameThread->Actions().CancelAutoSkip(true);
  SetState(fsIdle);
}

void TKivSystem::StateResetQuestion() {
  Input->SetCursorHideDelay(0);
  Present(true);
  const int32_t answer = ShowTwoButtonDialog("", MessageTexts.Value("RESET_Text"), MessageTexts.Value("RESET_Yes"),
                                             MessageTexts.Value("RESET_no"));
  // The reset runs only on answer 1, but the state returns to the game thread either way.
  if (answer == 1) Reset();
  SetState(fsGameThread);
}

// State 5 after a menu action, unless the action went on to `SystemThread`
// (a quick save or load without its layout runs a script label there).
void TKivSystem::BackToGameThread() {
  if (FrameState != fsSystemThread) SetState(fsGameThread);
}

// Returns `missing`, so that a caller can return at once; in that case the script label runs on
// the system thread in place of the built-in screen.
bool TKivSystem::ScreenLayoutMissing(bool missing, const char* label) {
  if (missing) EnterSystemThread(label);
  return missing;
}

void TKivSystem::StateMenu(int64_t elapsed) {
  Input->SetCursorHideDelay(0);
  UpdateInput();
  if (ScreenLayoutMissing(!Menu->LayoutExists(), "@@MENU")) return;
  // FramesInState is raised after each frame's handler, so 1 marks the first frame in this state.
  // Resetting LastFrameTime keeps the time spent opening out of the next frame's elapsed time.
  if (FramesInState == 1) {
    GameThread->Actions().CancelAutoSkip(false);
    Menu->Open();
    LastFrameTime = clock_.Now();
  }
  // The low 7 bits pick the action. 0 keeps the menu open and draws it; codes not listed, 5 among
  // them, return to the game thread and pause its input.
  switch (Menu->Update(elapsed) & 0x7F) {
    case 0:
      Menu->Draw();
      Present(false);
      break;
    case 1: SetState(fsGameThread); break;
    case 2: SetState(fsLoad); break;
    case 3: SetState(fsSave); break;
    case 4: SetState(fsLog); break;
    case 6:
      // The mode changes only when the thread's action allows it; the state returns to the game
      // thread either way.
      if (GameThread->Actions().ViewAllowed()) GameThread->State().Mode = smView;
      SetState(fsGameThread);
      break;
    case 7:
      if (GameThread->Actions().SkipAllowedUnread()) GameThread->State().Mode = smSkip;
      SetState(fsGameThread);
      break;
    case 8:
      if (GameThread->Actions().AutoAllowed()) GameThread->State().Mode = smAuto;
      SetState(fsGameThread);
      break;
    case 9:
      if (GameThread->Actions().SkipAllowed()) GameThread->State().Mode = smSkipRead;
      SetState(fsGameThread);
      break;
    case 10:
      if (ScreenModeOwner) ScreenModeOwner->ToggleFullScreen();
      SetState(fsGameThread);
      break;
    case 11: SetState(fsConfig, -1); break;
    case 12: SetState(fsExitQuestion); break;
    case 13: SetState(fsResetQuestion); break;
    case 14:
      QuickSave();
      BackToGameThread();
      break;
    case 15:
      QuickLoad();
      BackToGameThread();
      break;
    case 16:
      SelectLoad();
      BackToGameThread();
      break;
    case 17:
      if (GameThread->Actions().SceneReturnPossible()) SceneReturn();
      BackToGameThread();
      break;
    default:
      SetState(fsGameThread);
      GameThread->InputPause();
      break;
  }
  // Whichever case set the new state, the menu is closed exactly once, on the frame that leaves
  // it.
  if (FrameState != fsMenu) Menu->Close();
}

void TKivSystem::StateLog(int64_t elapsed) {
  Input->SetCursorHideDelay(0);
  UpdateInput();
  if (ScreenLayoutMissing(!LogScreen->LayoutExists(), "@@LOG")) return;
  if (FramesInState == 1) {
    GameThread->Actions().CancelAutoSkip(false);
    LogScreen->Open();
    LastFrameTime = clock_.Now();
  }
  // A true result from Update closes the log, and the game thread resumes with its input paused.
  if (LogScreen->Update(elapsed)) {
    SetState(fsGameThread);
    Present(true);
    LogScreen->Close();
    GameThread->InputPause();
  } else {
    LogScreen->Draw();
    Present(false);
  }
}

void TKivSystem::StateFileSelect(int64_t elapsed, int32_t load) {
  Input->SetCursorHideDelay(0);
  UpdateInput();
  if (ScreenLayoutMissing(!FileSelect->LayoutExists(load), load ? "@@LOAD" : "@@SAVE")) return;
  if (FramesInState == 1) {
    GameThread->Actions().CancelAutoSkip(false);
    FileSelect->Open(load);
    LastFrameTime = clock_.Now();
  }
  // -1 cancels, 0 keeps the screen and draws it, 1 means a file was chosen, and any other code
  // keeps the state without drawing.
  switch (FileSelect->Update(elapsed)) {
    case -1:
      SetState(fsGameThread);
      Present(true);
      FileSelect->Close();
      GameThread->InputPause();
      break;
    case 0:
      FileSelect->Draw();
      Present(false);
      break;
    case 1: {
      // The event says what the player chose: a quick save from the load
      // screen saves, a quick load from the save screen loads.
      const std::string& event = FileSelect->EventLabel;
      // Example: on the load screen (load 1), "*OnQuickSave" saves. An unlisted event such as
      // "*OnClick" saves on the save screen and loads on the load screen.
      const bool save = event == "*OnSave" || event == "*OnQuickSave" ||
                        (event != "*OnLoad" && event != "*OnQuickLoad" && !load);
      if (save) {
        // The event text is handed to the thread only when the save or load succeeds.
        if (GameThread->SaveGame(FileSelect->FileName, true))
          GameThread->Requests().PendingEventText = FileSelect->EventLabel;
      } else if (platform::GameFileExists("SaveData\\" + FileSelect->FileName)) {
        if (GameThread->LoadGame(FileSelect->FileName))
          GameThread->Requests().PendingEventText = FileSelect->EventLabel;
      }
      SetState(fsGameThread);
      GameThread->InputPause();
      break;
    }
    default: break;
  }
}

void TKivSystem::StateConfig() {
  Input->SetCursorHideDelay(0);
  Present(true);
  GameThread->Actions().CancelAutoSkip(false);
  // StateArgument is the value given to SetState: -1 from the menu and from a config request, 1
  // and 2 from the last and first config requests. The frame is presented again once the form
  // closes.
  ConfigForm->ShowModal(StateArgument);
  SetState(fsGameThread);
  Present(true);
}

}  // namespace kiv
