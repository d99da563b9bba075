// The process-wide services behind the script's replacement rules: the
// regular-expression services the rules of kinds 1 to 4 need, and the
// optional outside text-replacement library's line hook. The library
// bindings install them; a service that is not installed leaves the line as
// it is. Apart from KivReplaceRules.h so that the reader's users do not pull
// in std::function.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reader/KivReplaceRules.h"

namespace kiv {

// ReplaceLine (the text-replacement library: the line after it; unset while
// the library is not loaded) comes from TReplaceLineHook.
struct TScriptReplaceHooks : TReplaceLineHook {
  // True when the expression matches the text.
  std::function<bool(std::string_view Pattern, std::string_view Text)> Match;
  // Applies a substitution expression; false when it does not succeed.
  std::function<bool(std::string_view Expression, std::string_view Text, std::string& Output)> Substitute;
  // The pieces of the text split by the expression, at most Limit.
  std::function<std::vector<std::string>(std::string_view Pattern, std::string_view Text, int32_t Limit)>
      Split;
};

// The process-wide services (both script threads share the libraries).
TScriptReplaceHooks& ScriptReplaceHooks();

}  // namespace kiv
