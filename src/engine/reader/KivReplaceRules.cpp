/*
 * Keeps one reader's replacement-rule table and runs a line through it, along with the text
 * helpers the rules need. Add keeps patterns unique without regard to case and the table ordered
 * longest pattern first, so Apply tries a longer pattern before any shorter one it contains. Apply
 * passes each rule to ApplyRule, which uses the process-wide expression services; a service left
 * unset leaves the line as it is.
 */
#include "engine/reader/KivReplaceRules.h"

#include <algorithm>

#include "engine/reader/KivReplaceHooks.h"
#include "engine/reader/KivSplitArguments.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv {

// A function-local static: built on first use and shared by every caller, ScriptReplaceLineHook
// included, which answers its line-hook base.
TScriptReplaceHooks& ScriptReplaceHooks() {
  static TScriptReplaceHooks hooks;
  return hooks;
}

const TReplaceLineHook& ScriptReplaceLineHook() {
  return ScriptReplaceHooks();
}

void TReplaceRules::Add(std::string_view Pattern, std::string_view Replacement, int32_t Kind) {
  for (TReplaceData& rule : rules_) {
    if (SjisSameText(rule.Pattern, Pattern)) {
      rule.Replacement.assign(Replacement);
      rule.Kind = Kind;
      return;
    }
  }
  rules_.push_back(TReplaceData{std::string(Pattern), std::string(Replacement), Kind});
  // The sort is stable, so a new rule lands after older rules whose patterns have the same length,
  // and those rules keep their order.
  std::stable_sort(rules_.begin(), rules_.end(), [](const TReplaceData& a, const TReplaceData& b) {
    return a.Pattern.size() > b.Pattern.size();
  });
}

bool TReplaceRules::Remove(std::string_view Pattern) {
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (SjisSameText(it->Pattern, Pattern)) {
      rules_.erase(it);
      return true;
    }
  }
  return false;
}

std::string ReplaceTextIgnoreCase(std::string_view Text, std::string_view Pattern,
                                  std::string_view Replacement) {
  if (Pattern.empty()) return std::string(Text);
  // Lowering keeps every byte in place, so positions in the lowered copy
  // are positions in the text.
  const std::string lowText = SjisLowerCase(Text);
  const std::string lowPattern = SjisLowerCase(Pattern);
  std::string out;
  out.reserve(Text.size());
  size_t i = 0;
  while (i < Text.size()) {
    // Near the end, compare takes only the bytes that remain, so a shorter tail compares unequal.
    // Example: Text "AbcABC", Pattern "abc", Replacement "x" gives "xx".
    if (lowText.compare(i, lowPattern.size(), lowPattern) == 0) {
      out.append(Replacement);
      i += lowPattern.size();
      continue;
    }
    // A non-match moves on by a whole character, so a match never starts on a second byte.
    const size_t size = SjisCharSize(Text, i);
    out.append(Text.substr(i, size));
    i += size;
  }
  return out;
}

bool VerbatimText(std::string_view Argument, std::string& Text) {
  const std::string_view trimmed = TrimText(Argument);
  if (trimmed.empty() || trimmed[0] != '{') return false;
  Text.assign(ExtractBracketContent(trimmed, '{', '}'));
  return true;
}

std::string CutSjisText(std::string_view Text, size_t MaxBytes) {
  size_t end = 0;
  while (end < Text.size()) {
    const size_t size = SjisCharSize(Text, end);
    // Example: MaxBytes 3 and the text "a", a two-byte character, then "b": the end goes to 1,
    // then 3, and adding "b" would make 4, so three bytes are kept.
    if (end + size > MaxBytes) break;
    end += size;
  }
  return std::string(Text.substr(0, end));
}

namespace {

void ApplyRule(const TReplaceData& rule, std::string& line, const TScriptReplaceHooks& hooks) {
  switch (rule.Kind) {
    case kReplacePlain:
      line = ReplaceTextIgnoreCase(line, rule.Pattern, rule.Replacement);
      break;
    case kReplaceMatchPrefix:
      if (hooks.Match && hooks.Match(rule.Pattern, line)) line.insert(0, rule.Replacement);
      break;
    case kReplaceSubstitute:
    case kReplaceSubstitute2: {
      std::string output;
      if (hooks.Substitute && hooks.Substitute(rule.Pattern, line, output)) line = std::move(output);
      break;
    }
    case kReplaceSplitJoin: {
      if (!hooks.Split) break;
      const std::vector<std::string> pieces = hooks.Split(rule.Pattern, line, kReplaceSplitLimit);
      if (pieces.empty()) break;
      std::string joined;
      // The split hook may answer more pieces than the limit. Example: pieces "a" and "b" with the
      // replacement "-" give "-a-b".
      const size_t count = std::min(pieces.size(), static_cast<size_t>(kReplaceSplitLimit));
      for (size_t k = 0; k < count; ++k) {
        joined.append(rule.Replacement);
        joined.append(pieces[k]);
      }
      line = std::move(joined);
      break;
    }
    default:
      break;
  }
}

// Drops both bytes of every CR LF pair, so "x\r\ny" becomes "xy"; a lone CR or LF stays.
void RemoveCrLfPairs(std::string& line) {
  size_t out = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') {
      ++i;
      continue;
    }
    line[out++] = line[i];
  }
  line.resize(out);
}

}  // namespace

void TReplaceRules::Apply(std::string& Line) const {
  if (rules_.empty()) return;
  const bool anyExpression =
      std::any_of(rules_.begin(), rules_.end(), [](const TReplaceData& rule) { return rule.Kind > 0; });
  if (anyExpression) Line.append("\r\n");
  const TScriptReplaceHooks& hooks = ScriptReplaceHooks();
  for (const TReplaceData& rule : rules_) {
    // A rule with an empty pattern is skipped for every kind.
    if (rule.Pattern.empty()) continue;
    ApplyRule(rule, Line, hooks);
  }
  if (anyExpression) RemoveCrLfPairs(Line);
}

}  // namespace kiv
