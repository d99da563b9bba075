// Values the engine writes into the thread's game variables (the result
// variables of waits and commands), regardless of their lock.
#include "engine/eval/KivCalculationLib.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/eval/KivValueLib.h"

namespace kiv {

void TKivScript::SetIntVariable(std::string_view name, int32_t position, int32_t value) {
  if (Evaluator) Evaluator->GameTable()->SetIntByName(name, {position, 0, 0, 0}, true, value, 0);
}

void TKivScript::SetStrVariable(std::string_view name, int32_t position, std::string_view value) {
  if (Evaluator) Evaluator->GameTable()->SetStrByName(name, {position, 0, 0, 0}, true, value, 0);
}

void TKivScript::SetObjVariable(std::string_view name, int32_t position, std::string_view value) {
  if (Evaluator) Evaluator->GameTable()->SetObjByName(name, {position, 0, 0, 0}, true, value, 0);
}

}  // namespace kiv
