// The script thread's parts, set-up and reset, and the questions the engine
// object asks of it.
#include "engine/thread/KivScriptLib.h"

#include <utility>

#include "engine/eval/KivCalculationLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/thread/KivCommandTable.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/ARGB8888CellDrawLib.h"
#include "objects/ImageLib.h"
#include "objects/KivCameraLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/MessageLib.h"
#include "objects/input/KivSystemKey.h"
#include "objects/input/uInputDevice.h"
#include "objects/uKivObjectManager.h"

namespace kiv {

TKivScript::TKivScript(std::string name) : CommandTables(&kEngineCommandTables), name_(std::move(name)) {}

TKivScript::~TKivScript() {
  // The evaluator's object variables reach into the object manager while
  // they are freed: the evaluator goes first.
  Evaluator.reset();
  KeyBindings.reset();
  ObjectManager.reset();
  for (auto& icon : WaitIcons) icon.reset();
  Camera.reset();
  Reader.reset();
  TransitionLayer.reset();
  CallStack.reset();
}

bool TKivScript::Setup(const TKivScriptServices& services, TKivScript* parent) {
  Services = services;
  Parent = parent;
  CallStack = std::make_unique<TScriptThread>();
  CallStack->Name = name_;
  Reader = std::make_unique<TKivReader>();
  KeyBindings = std::make_unique<TKivSystemKey>(services.Input);
  TransitionLayer = std::make_unique<TKivGraphic>();
  for (auto& icon : WaitIcons) icon = std::make_unique<TImageLib>();
  Camera = std::make_unique<TCamera>();
  ObjectManager = std::make_unique<TKivObjectManager>(services.Sound, services.LogData);
  Evaluator = std::make_unique<TKivCalculation>();
  Reset();
  // Both threads share one set of system variables: the parent's.
  if (parent && parent->Evaluator)
    Evaluator->SetTableOverrides(parent->Evaluator->SystemTable(), nullptr, nullptr);
  SetupDone = true;
  return true;
}

void TKivScript::Reset() {
  FreeClickFrames = 0;
  FrameCount = 0;
  AccumulatedTime = 0;
  ExtraFrameEventLabel.clear();
  SelectSaveExists(true);
  if (Services.Input) Services.Input->Reset();

  if (Reader) {
    Reader->Clear();
    Reader->ClearRules();
  }
  if (TransitionLayer) TransitionLayer->Reset();
  if (Camera) Camera->Reset();
  for (auto& icon : WaitIcons)
    if (icon) icon->Reset();
  if (KeyBindings) KeyBindings->Clear();

  if (CallStack) {
    CallStack->Clear();
    CallStack->AddRoutine()->AddBlock()->Kind = kBlockEntry;
  }
  CancelAutoSkip(true);

  ThreadTime = 0;
  LockBits = 0x0FFFFFFF;
  CustomLockMask = 0x0FFFFFFF;
  CustomCheckMask = 0;
  Mode = smNormal;
  StatementsPerFrame = kDefaultStatementsPerFrame;
  InputKindMask = 0x0FFFFFFF;
  DrawPassMask = 0x0FFFFFFF;
  CursorVisible = 1;
  CursorHideDelay = 10000;
  NavigationWeight1 = 0;
  NavigationWeight2 = 0;
  ParentObjects = 0;

  AutoPlayWaitCounter = 0;
  TimeDebt = 0;
  HoldFrames = 0;
  ElapsedReset = 0;
  PendingEventText.clear();
  Request = srNone;
  RequestLabel.clear();

  if (TransitionLayer) {
    if (TARGB8888CellDraw* compositor = TransitionLayer->Compositor()) compositor->InvalidateAll();
    DrawScene(false, true, 65535);
  }
}

TScriptRoutine* TKivScript::CurrentRoutine() const {
  return CallStack ? CallStack->CurrentRoutine() : nullptr;
}

std::string TKivScript::PositionText() {
  return Reader ? Reader->PositionText() : std::string();
}

bool TKivScript::SaveGame(const std::string&, bool) {
  return false;
}
bool TKivScript::LoadGame(const std::string&) {
  return false;
}
bool TKivScript::SceneReturnPossible() {
  return false;
}
bool TKivScript::SceneReturn() {
  return false;
}
bool TKivScript::VideoPlaying() {
  return false;
}
TKivGraphic* TKivScript::Graphic() {
  return TransitionLayer.get();
}

}  // namespace kiv
