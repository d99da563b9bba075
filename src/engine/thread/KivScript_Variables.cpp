// Values the engine writes into the thread's game variables (the result
// variables of waits and commands), regardless of their lock.
#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv {

void TKivScript::SetIntVariable(std::string_view name, int32_t position, int32_t value) {
  if (parts_.Evaluator)
    parts_.Evaluator->GameTable()->SetIntByName(name, {position, 0, 0, 0}, true, value, 0);
}

void TKivScript::SetStrVariable(std::string_view name, int32_t position, std::string_view value) {
  if (parts_.Evaluator)
    parts_.Evaluator->GameTable()->SetStrByName(name, {position, 0, 0, 0}, true, SavableText(value), 0);
}

void TKivScript::SetObjVariable(std::string_view name, int32_t position, std::string_view value) {
  if (parts_.Evaluator)
    parts_.Evaluator->GameTable()->SetObjByName(name, {position, 0, 0, 0}, true, value, 0);
}

// Every element back to its zero value (empty text, 0, empty name).
void TKivScript::ClearVariable(std::string_view name) {
  if (parts_.Evaluator) parts_.Evaluator->GameTable()->InitVariable(name, 0, true);
}

// Queries and statements that return values start from empty results.
void TKivScript::ClearResults() {
  ClearVariable("ResultStr");
  ClearVariable("ResultInt");
  ClearVariable("ResultObj");
}

std::string_view SavableText(std::string_view text) {
  if (text.size() <= kMaxSavedText) return text;
  size_t cut = 0;
  for (size_t i = 0; i < kMaxSavedText;) {
    const size_t next = i + SjisCharSize(text, i);
    if (next > kMaxSavedText) break;
    cut = i = next;
  }
  return text.substr(0, cut);
}

// Drops every square-bracket group: "[" and "]" change the depth (which may
// go below 0) and are never kept; other characters are kept at depth 0. A
// two-byte character is taken whole, so its trail byte is never read as a
// bracket.
std::string StripBracketedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int32_t depth = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t n = SjisCharSize(text, i);
    if (n == 1 && text[i] == '[') {
      ++depth;
    } else if (n == 1 && text[i] == ']') {
      --depth;
    } else if (depth == 0) {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace kiv
