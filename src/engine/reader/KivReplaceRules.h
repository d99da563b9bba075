// The script's text-replacement rules, applied by the reader to every line
// it reaches, and the line chain around them: the optional outside
// text-replacement library, the rules, the empty-line text and the
// text-line prefix. The "rep" object fills the rules and the two texts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// Rule kinds.
enum : int32_t {
  kReplacePlain = 0,        // every occurrence of the pattern (case ignored) becomes the replacement
  kReplaceMatchPrefix = 1,  // a line the expression matches gets the replacement in front
  kReplaceSubstitute = 2,   // the pattern is a substitution expression ("s/../../")
  kReplaceSplitJoin = 3,    // the line split by the expression becomes replacement + piece, for each piece
  kReplaceSubstitute2 = 4,  // the same as kReplaceSubstitute
};

struct TReplaceData {
  std::string Pattern;
  std::string Replacement;
  int32_t Kind = kReplacePlain;

  bool operator==(const TReplaceData&) const = default;
};

// At most this many pieces come from a split-join rule.
inline constexpr int32_t kReplaceSplitLimit = 32;

// The optional outside text-replacement library's line hook: the line after
// the library, or null while the library is not loaded. A plain function,
// as the reader asks for it at every line it reaches.
using TReplaceLineFunction = std::string (*)(std::string_view Line);
struct TReplaceLineHook {
  TReplaceLineFunction ReplaceLine = nullptr;
};

// The process-wide line hook: the one in ScriptReplaceHooks()
// (engine/reader/KivReplaceHooks.h, with the rules' expression services),
// for code that needs only the hook.
const TReplaceLineHook& ScriptReplaceLineHook();

// The rule table of one reader, kept ordered longest pattern first. Patterns
// are unique without regard to letter case.
class TReplaceRules {
 public:
  // Updates the rule with that pattern (case ignored) in place, or appends
  // a new one and re-orders the table (equal lengths keep their order).
  void Add(std::string_view Pattern, std::string_view Replacement, int32_t Kind);
  // False when no rule has that pattern.
  bool Remove(std::string_view Pattern);
  void Clear() { rules_.clear(); }

  int32_t Count() const { return static_cast<int32_t>(rules_.size()); }
  const std::vector<TReplaceData>& Items() const { return rules_; }
  // Takes a table as it was saved (its order is kept).
  void Assign(std::vector<TReplaceData> Rules) { rules_ = std::move(Rules); }

  // Applies every rule in table order to the line. When any rule is of a
  // kind above 0, CR LF is added to the line first (so that expressions can
  // anchor on the line end) and every CR LF pair is removed at the end.
  void Apply(std::string& Line) const;

 private:
  std::vector<TReplaceData> rules_;
};

// Every occurrence of Pattern in Text, starting on a character boundary and
// compared without regard to case, replaced by Replacement.
std::string ReplaceTextIgnoreCase(std::string_view Text, std::string_view Pattern,
                                  std::string_view Replacement);

// A verbatim argument: one that begins with "{" (blanks around it do not
// count) stands for the raw text inside its first brace group, taken without
// evaluation. True, with that text, for such an argument; false for an
// argument to evaluate.
bool VerbatimText(std::string_view Argument, std::string& Text);

// The text cut to at most MaxBytes bytes, never inside a two-byte character.
std::string CutSjisText(std::string_view Text, size_t MaxBytes);

}  // namespace kiv
