// The script thread's parts, set-up and reset, and the questions the engine
// object asks of it.
#include "engine/thread/KivScriptLib.h"

#include "graphics/animation/KivDirectShow.h"

#include <utility>

#include "engine/eval/KivCalculationLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/thread/KivCommandTable.h"
#include "engine/thread/KivMainWindow.h"
#include "engine/thread/KivScriptStack.h"
#include "engine/thread/KivScriptState.h"
#include "engine/thread/KivScriptTrace.h"
#include "foundation/KivTextDialog.h"
#include "foundation/MessageTexts.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "graphics/animation/KivDirectShow.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivCameraLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/KivPath.h"
#include "objects/input/KivSystemKey.h"
#include "objects/input/uInputDevice.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/MessageLib.h"
#include "platform/files.h"

namespace kiv {

namespace {

// The part factory every thread starts with; it keeps no state of its own, so one instance can
// serve all threads, and Config().SetPartFactory can replace it before Setup.
TKivScriptPartFactory DefaultParts;

}  // namespace

// Each New* method only constructs its part from the arguments Setup passes; a replacement factory
// overrides these to count or swap parts.
std::unique_ptr<TScriptThread> TKivScriptPartFactory::NewCallStack() {
  return std::make_unique<TScriptThread>();
}
std::unique_ptr<TKivReader> TKivScriptPartFactory::NewReader() {
  return std::make_unique<TKivReader>();
}
std::unique_ptr<TKivPath> TKivScriptPartFactory::NewPath() {
  return std::make_unique<TKivPath>();
}
std::unique_ptr<TKivSystemKey> TKivScriptPartFactory::NewKeyBindings(TInput* input) {
  return std::make_unique<TKivSystemKey>(input);
}
std::unique_ptr<TKivGraphic> TKivScriptPartFactory::NewTransitionLayer(TSound* sound) {
  return std::make_unique<TKivGraphic>(sound);
}
std::unique_ptr<TImageLib> TKivScriptPartFactory::NewWaitIcon() {
  return std::make_unique<TImageLib>();
}
std::unique_ptr<TCamera> TKivScriptPartFactory::NewCamera() {
  return std::make_unique<TCamera>();
}
std::unique_ptr<TKivObjectManager> TKivScriptPartFactory::NewObjectManager(TSound* sound,
                                                                           TKivLogData* logData) {
  return std::make_unique<TKivObjectManager>(sound, logData);
}
std::unique_ptr<TKivCalculation> TKivScriptPartFactory::NewEvaluator(const TValueObjectCallbacks& callbacks) {
  return std::make_unique<TKivCalculation>(callbacks);
}

// Only the text dialog is made here, so a thread has one even before Setup; the command tables,
// part factory and trace start as the engine's and can be changed through Config.
TKivScript::TKivScript(std::string name)
    : name_(std::move(name)),
      commandTables_(&kEngineCommandTables),
      partFactory_(&DefaultParts),
      trace_(PlayerScriptTrace()) {
  parts_.TextDialog = std::make_unique<TKivTextDialog>();
}

TKivScript::~TKivScript() {
  // Only the thread without a parent keeps the system variables.
  if (setupDone_ && !parent_) WriteSystemData(kSystemDataFile);
  // The evaluator's object variables reach into the object manager while
  // they are freed: the evaluator goes first.
  parts_.Evaluator.reset();
  parts_.KeyBindings.reset();
  parts_.ObjectManager.reset();
  for (auto& icon : parts_.WaitIcons) icon.reset();
  parts_.Camera.reset();
  parts_.Reader.reset();
  parts_.Path.reset();
  parts_.TransitionLayer.reset();
  // The call stack is freed last; CurrentRoutine, which the object manager's hook calls, answers
  // nullptr once it is gone.
  parts_.CallStack.reset();
}

bool TKivScript::Setup(const TKivScriptServices& services, TKivScript* parent) {
  // The save folder is checked before anything is stored: a failed Setup leaves services_, parent_
  // and every part as the constructor left them. The dialog has no owner window when there is no
  // main window.
  if (!CreateSaveDirectory()) {
    platform::TWindow* owner = services.MainWindow ? services.MainWindow->InputWindow() : nullptr;
    ShowOneButtonDialog("", MessageTexts.Value("SaveDirectoryERROR"), MessageTexts.Value("OK"), owner);
    return false;
  }
  services_ = services;
  parent_ = parent;

  parts_.CallStack = partFactory_->NewCallStack();
  parts_.CallStack->Name = name_;
  parts_.Reader = partFactory_->NewReader();
  // Cached self-file labels are keyed by the reader's address; forgetting it means a new reader at
  // a freed reader's address is never mistaken for the old one.
  selfFileReader_ = nullptr;
  // The hook's log pointer is taken from the member copy services_, not from the argument, so it
  // stays valid after the caller's services go away.
  parts_.Reader->OnLabelPassed = {&TKivScript::LabelPassed, this, &services_.ReadTextLog};
  parts_.Path = partFactory_->NewPath();
  // These hooks capture this; the thread owns the path, so they cannot outlive it.
  parts_.Path->OnExists = [this](const std::string& name) { return ArchiveFileExists(name); };
  parts_.Path->OnUsed = [this](const std::string& name) { OnFileUsed(name); };
  parts_.Path->OnCurrentFolder = [this] { return CurrentScriptFolder(); };
  // The setting is read once, at Setup; a later change does not reach this path.
  parts_.Path->Quiet = SystemSettings.OldFileErrorLevel;

  parts_.KeyBindings = partFactory_->NewKeyBindings(services.Input);
  parts_.TransitionLayer = partFactory_->NewTransitionLayer(services.Sound);
  parts_.TransitionLayer->OnDraw = [this](bool interlaced, bool waitIcons, int32_t depthLimit) {
    DrawScene(interlaced, waitIcons, depthLimit);
  };
  for (auto& icon : parts_.WaitIcons) icon = partFactory_->NewWaitIcon();
  parts_.Camera = partFactory_->NewCamera();
  // (The text dialog is a screen; it joins the thread with the script
  // dialogs.)
  parts_.ObjectManager = partFactory_->NewObjectManager(services.Sound, services.LogData);
  parts_.ObjectManager->OnCurrentRoutine = [this] { return CurrentRoutine(); };

  TValueObjectCallbacks callbacks;
  // The evaluator's hooks drop the second text argument; only Create and Load pass the type tag
  // on.
  callbacks.Create = [this](const std::string& typeTag, const std::string&, const std::string& element) {
    return CreateObjectCallback(typeTag, element);
  };
  callbacks.Remove = [this](const std::string&, const std::string&, const std::string& element) {
    return RemoveObjectCallback(element);
  };
  callbacks.Save = [this](TStream& stream, const std::string&, const std::string&,
                          const std::string& element) { return SaveObjectCallback(stream, element); };
  callbacks.Load = [this](TStream& stream, const std::string& typeTag, const std::string&,
                          const std::string& element) {
    return LoadObjectCallback(stream, typeTag, element);
  };
  parts_.Evaluator = partFactory_->NewEvaluator(callbacks);
  // caching_ starts true, so this runs only when caching was switched off before Setup, carrying
  // that choice over to the new evaluator and its tables.
  if (!caching_) SetCaching(false);

  // Only the thread without a parent reads system data, trying the ".bak" copy when the main file
  // fails; if both fail it starts without them. It runs before Reset, which keeps the system
  // variables.
  if (!parent && !ReadSystemData(kSystemDataFile)) ReadSystemData(kSystemDataBackupFile);
  Reset();  // declares the system variables and their objects
  // Both threads share one set of system variables: the parent's.
  if (parent && parent->Parts().Evaluator)
    parts_.Evaluator->SetTableOverrides(parent->Parts().Evaluator->SystemTable(), nullptr, nullptr);
  // Set last, so the destructor writes system data only for a thread whose Setup got this far.
  setupDone_ = true;
  return true;
}

void TKivScript::SetCaching(bool on) {
  caching_ = on;
  // The flag and the statement cache change even without an evaluator; Setup applies the flag
  // again once the evaluator exists.
  statementCache_.SetKeeping(on);
  if (!parts_.Evaluator) return;
  parts_.Evaluator->SetCaching(on);
  for (const int scope : {vsSystem, vsGame, vsLocal}) parts_.Evaluator->Table(scope)->SetKeeping(on);
}

void TKivScript::Reset() {
  ResetThread(true);
}

void TKivScript::ResetForLoad() {
  ResetThread(false);
}

void TKivScript::ResetThread(bool declareSystemVariables) {
  frame_.FreeClickFrames = 0;
  frame_.Count = 0;
  frame_.AccumulatedTime = 0;
  frame_.ExtraEventLabel.clear();
  // Forced, so the saved-select answer is looked up at once rather than at the next 40th question.
  SelectSaveExists(true);
  if (services_.Input) services_.Input->Reset();
  if (declareSystemVariables)
    DeclareSystemVariables();
  else
    ClearVariablesAndObjects();

  // Every part is tested, so Reset on a thread that has not been set up only clears its own
  // records.
  if (parts_.Reader) {
    parts_.Reader->Clear();
    parts_.Reader->ClearRules();
  }
  if (parts_.Path) parts_.Path->Clear();
  if (parts_.TransitionLayer) parts_.TransitionLayer->Reset();
  if (parts_.Camera) parts_.Camera->Reset();
  for (auto& icon : parts_.WaitIcons)
    if (icon) icon->Reset();
  if (parts_.KeyBindings) parts_.KeyBindings->Clear();

  if (parts_.CallStack) {
    parts_.CallStack->Clear();
    // The start state: one routine holding one entry block, which makes CallLevel 0.
    parts_.CallStack->AddRoutine()->AddBlock()->Kind = kBlockEntry;
  }
  // Forced: auto, skip and view modes end whatever the game's cancel setting says.
  CancelAutoSkip(true);

  state_ = TKivScriptState();

  logSwitches_.ReadTextOff = 0;
  logSwitches_.FileUseOff = 0;
  for (std::string& prefix : logSwitches_.FileUsePrefixes) prefix.clear();
  AutoPlayWaitCounter = 0;
  frame_.TimeDebt = 0;
  frame_.HoldFrames = 0;
  frame_.ElapsedReset = 0;
  requests_.PendingEventText.clear();
  requests_.Code = srNone;
  requests_.Label.clear();
  requests_.HeldLabel.clear();

  if (parts_.TransitionLayer) {
    // The whole compositor is marked stale, so the drawing below repaints everything and shows the
    // cleared state; DrawScene renders without presenting.
    if (TARGB8888CellDraw* compositor = parts_.TransitionLayer->Compositor()) compositor->InvalidateAll();
    DrawScene(false, true, 65535);
  }
}

std::string TKivScript::PositionText() {
  // Empty text when there is no reader, as before Setup.
  return parts_.Reader ? parts_.Reader->PositionText() : std::string();
}

bool TKivScript::SaveFileExists(const std::string& fileName) {
  // An empty name answers false without a disk lookup; any other name is looked up as "SaveData\"
  // + name, for example "SaveData\save01.dat".
  return !fileName.empty() && platform::GameFileExists(std::string(kSaveFolder) + "\\" + fileName);
}
bool TKivScript::DeleteSaveFile(const std::string& fileName) {
  if (fileName.empty()) return false;
  const bool deleted = platform::DeleteGameFile(std::string(kSaveFolder) + "\\" + fileName);
  // The path cache is flushed whether or not the delete worked, so later existence checks ask the
  // disk again.
  platform::FlushPathCache();
  return deleted;
}
bool TKivScript::VideoPlaying() {
  // False when there is no video player.
  return services_.VideoPlayer && services_.VideoPlayer->GetState() == 2;
}
TKivGraphic* TKivScript::Graphic() {
  // Not owned by the caller; nullptr before Setup.
  return parts_.TransitionLayer.get();
}

std::unique_ptr<TARGB8888> TKivScriptSaves::CapturePicture(int32_t width, int32_t height) {
  // Forwards to the thread's private CapturePicture, which this view can call as a friend.
  return thread_.CapturePicture(width, height);
}

}  // namespace kiv
