/*
 * Routes the system screens' host calls to the engine object. Input, sound and log data come
 * straight from its members. Anything about script state goes through the game thread alone, never
 * the system thread, and each such call checks for a missing thread first and falls back to a
 * default. The save header and thumbnail readers build a fresh TKivSaveData each call, decoded
 * with the settings' CodeKey.
 */
#include "engine/app/KivSystem_ScreenHost.h"

#include "engine/app/KivSystemLib.h"
#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivReturnValue.h"
#include "engine/save/KivSaveData.h"
#include "engine/save/KivSaveSwap.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/files.h"

namespace kiv {

TKivScript* TKivSystemScreenHost::Thread() const {
  return system_.GameThread.get();
}

TInput* TKivSystemScreenHost::Input() {
  return system_.Input.get();
}

TSound* TKivSystemScreenHost::Sound() {
  return system_.Sound.get();
}

TKivGraphic* TKivSystemScreenHost::Graphic() {
  // The graphic belongs to the game thread, so there is none until that thread exists.
  return Thread() ? Thread()->Graphic() : nullptr;
}

TKivLogData* TKivSystemScreenHost::LogData() {
  return system_.LogData.get();
}

uint32_t TKivSystemScreenHost::LockBits() {
  return Thread() ? Thread()->State().LockBits : 0xFFFFFFFF;
}

std::string TKivSystemScreenHost::LayoutName(TScreenLayout screen) {
  const TKivScript* thread = Thread();
  if (!thread) return std::string();
  switch (screen) {
    case TScreenLayout::Menu:
      return thread->State().MenuLayoutName;
    case TScreenLayout::Log:
      return thread->State().LogLayoutName;
    case TScreenLayout::Save:
      return thread->State().SaveLayoutName;
    case TScreenLayout::Load:
      return thread->State().LoadLayoutName;
  }
  // Reached only for a value outside the enum's four layouts.
  return std::string();
}

void TKivSystemScreenHost::DrawScene(bool waitIcons, int32_t depthLimit) {
  if (TKivScript* thread = Thread()) thread->DrawScene(false, waitIcons, depthLimit);
}

int32_t TKivSystemScreenHost::PollSystemKey(int32_t& parameter) {
  // The parameter is zeroed first, so a caller sees 0 even when there is no thread or no key
  // action.
  parameter = 0;
  TKivScript* thread = Thread();
  return thread ? thread->Actions().PollSystemKey(parameter) : 0;
}

void TKivSystemScreenHost::ExecuteText(const std::string& text) {
  if (TKivScript* thread = Thread()) thread->ExecuteText(text);
}

bool TKivSystemScreenHost::ReadIntVariable(std::string_view name, int32_t& value) {
  TKivScript* thread = Thread();
  if (!thread || !thread->Parts().Evaluator) return false;
  // Names are looked up at the thread's current call level, and the existence check comes first so
  // that a name not found returns false.
  const int level = thread->CallLevel();
  if (thread->Parts().Evaluator->VariableExists(name, level) == vsNotFound) return false;
  TReturnValue result;
  // `value` is written only after the read succeeds with a result that is not an error; on any
  // failure it keeps what the caller passed.
  if (!thread->Parts().Evaluator->GetVariableValue(name, level, result) || result.IsError()) return false;
  value = result.IntValue;
  return true;
}

bool TKivSystemScreenHost::WriteIntVariable(std::string_view name, int32_t value) {
  TKivScript* thread = Thread();
  if (!thread || !thread->Parts().Evaluator) return false;
  const int level = thread->CallLevel();
  if (thread->Parts().Evaluator->VariableExists(name, level) == vsNotFound) return false;
  return thread->Parts().Evaluator->SetIntVariable(name, level, value);
}

// The save and load screens and the quick-load form:

bool TKivSystemScreenHost::ReadSaveHeader(const std::string& file, TSaveFileHeader& header) {
  TKivSaveData data(static_cast<uint32_t>(SystemSettings.CodeKey));
  if (!data.LoadFromFile(file, false, false)) return false;
  // The save's texts are numbered from 1, so texts 1 to 5 fill Texts[0] to Texts[4].
  for (int i = 0; i < 5; ++i) header.Texts[i] = data.Text(i + 1);
  header.Time = data.SaveTime();
  // The raw save time is kept, and is also decoded once into the calendar fields the screens show.
  const TSaveTimeParts parts = DecodeSaveTime(header.Time);
  header.Year = parts.Year;
  header.Month = parts.Month;
  header.Day = parts.Day;
  header.Hour = parts.Hour;
  header.Minute = parts.Minute;
  header.Second = parts.Second;
  return true;
}

bool TKivSystemScreenHost::ReadSaveThumbnail(const std::string& file, TARGB8888& image) {
  TKivSaveData data(static_cast<uint32_t>(SystemSettings.CodeKey));
  // A thumbnail of width 0 or less counts as none, so the screen gets false rather than an empty
  // picture.
  if (!data.LoadFromFile(file, true, false) || !data.Thumbnail() || data.Thumbnail()->Width() <= 0) return false;
  image.Assign(data.Thumbnail());
  return true;
}

bool TKivSystemScreenHost::SwapSaveFiles(const std::string& a, const std::string& b) {
  // Qualified with `kiv::` so that it calls the free function rather than this member again.
  return kiv::SwapSaveFiles(a, b);
}

bool TKivSystemScreenHost::DeleteSaveFile(const std::string& file) {
  return platform::DeleteGameFile(file);
}

std::string TKivSystemScreenHost::ShowQuickLoadForm() {
  return system_.ShowQuickLoadForm();
}

// The menu screen:

bool TKivSystemScreenHost::SkipAllowedUnread() {
  TKivScript* thread = Thread();
  // Every menu check follows this pattern: no game thread means false, otherwise the thread's
  // actions decide.
  return thread && thread->Actions().SkipAllowedUnread();
}

bool TKivSystemScreenHost::AutoAllowed() {
  TKivScript* thread = Thread();
  return thread && thread->Actions().AutoAllowed();
}

bool TKivSystemScreenHost::SkipAllowed() {
  TKivScript* thread = Thread();
  return thread && thread->Actions().SkipAllowed();
}

bool TKivSystemScreenHost::SceneReturnPossible() {
  TKivScript* thread = Thread();
  return thread && thread->Actions().SceneReturnPossible();
}

bool TKivSystemScreenHost::SceneReturnFlag() {
  TKivScript* thread = Thread();
  return thread && thread->Actions().SceneReturnFlag();
}

bool TKivSystemScreenHost::SaveFileExists(const std::string& fileName) {
  TKivScript* thread = Thread();
  return thread && thread->Saves().SaveFileExists(fileName);
}

}  // namespace kiv
