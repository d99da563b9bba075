/*
 * Binds the outside regular-expression library and the optional text-replacement library through
 * process-wide owners, and keeps one match state over the first. LoadBregExpDLL binds the exports,
 * builds the state over the bound library and fills the replacement hooks. Each hook looks the
 * state up again when it runs. Every state call runs Begin, then the library call, then reads the
 * message, then End. Teardown runs in reverse: hooks first, then the state (which frees its record
 * through the library), then the library itself.
 */
#include "engine/reader/BRegExpLib.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/reader/KivReplaceHooks.h"
#include "engine/texts/EngineTexts.h"

namespace kiv {

namespace {

std::unique_ptr<TBregExpDLL> gBregExp;
// Holds a reference to *gBregExp, so it must be reset before gBregExp is.
std::unique_ptr<TBRegExp> gMatchState;
std::unique_ptr<TScriptReplaceDLL> gScriptReplace;

// Measures first with a null buffer, then writes. For example "(%s)" with "a.dll" measures 7, so 8
// bytes are allocated for the terminator and the string is trimmed back to 7. A failed or empty
// format gives "".
std::string FormatText(const char* format, std::string_view argument) {
  const std::string value(argument);
  const int size = std::snprintf(nullptr, 0, format, value.c_str());
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, value.c_str());
  text.resize(static_cast<size_t>(size));
  return text;
}

std::string LoadFailure(const char* format, std::string_view path, const platform::TDynamicLibrary& library) {
  // A library that loaded but failed to bind reports the missing export instead of the path.
  if (!library.Loaded()) return FormatText(format, path);
  return FormatText(regexp_texts::kExportMissing, library.MissingExport());
}

std::string ModuleName(const platform::TDynamicLibrary& library, const char* fallback) {
  const std::string name = library.FileName().string();
  return name.empty() ? std::string(fallback) : name;
}

// The replacement rules' expression services, over the match state.
void InstallRuleServices() {
  TScriptReplaceHooks& hooks = ScriptReplaceHooks();
  // The lambdas capture nothing and fetch the state at each call, so they answer false or nothing
  // once the state is gone.
  hooks.Match = [](std::string_view pattern, std::string_view text) {
    TBRegExp* state = BRegExp();
    return state && state->Match(pattern, text);
  };
  hooks.Substitute = [](std::string_view expression, std::string_view text, std::string& output) {
    TBRegExp* state = BRegExp();
    // Zero substitutions counts as failure here, and output is left untouched.
    if (!state || state->Subst(expression, text) <= 0) return false;
    output = state->Output();
    return true;
  };
  hooks.Split = [](std::string_view pattern, std::string_view text, int32_t limit) {
    return SplitList(pattern, text, limit);
  };
}

// Cleared before the state is destroyed, so no rule can call into a freed state.
void RemoveRuleServices() {
  TScriptReplaceHooks& hooks = ScriptReplaceHooks();
  hooks.Match = nullptr;
  hooks.Substitute = nullptr;
  hooks.Split = nullptr;
}

}  // namespace

bool TBregExpDLL::BindExports() {
  return Library.BindExports({{BMatch, "BMatch"},
                              {BSubst, "BSubst"},
                              {BTrans, "BTrans"},
                              {BSplit, "BSplit"},
                              {BRegfree, "BRegfree"},
                              {BRegexpVersion, "BRegexpVersion"}});
}

TBRegExp::~TBRegExp() {
  Release();
}

void TBRegExp::Release() {
  // The record is nulled even when BRegfree is unbound, so a second Release does nothing.
  if (record_ && dll_.BRegfree) dll_.BRegfree(record_);
  record_ = nullptr;
  compiledFrom_.clear();
  resultKind_ = rkNone;
}

void TBRegExp::Begin(std::string_view Pattern, std::string_view Text) {
  // The library recompiles for any other text; a record compiled from a
  // text that merely begins the same (m/a/ before m/a/i) is not this one.
  if (record_ && Pattern != compiledFrom_) Release();
  resultKind_ = rkNone;
  pattern_.assign(Pattern);
  text_.assign(Text);
  message_.clear();
}

bool TBRegExp::End(int Answer, uint8_t Kind) {
  // Remembers the compiled text only when the library left a record, so Begin's reuse test never
  // matches a pattern that failed to compile.
  compiledFrom_ = record_ ? pattern_ : std::string();
  // A message or a negative answer fails the call, but only a non-empty message is thrown, and
  // only while RaiseErrors is set.
  if (!message_.empty() || Answer < 0) {
    if (RaiseErrors && !message_.empty()) throw ERegExpError(message_);
    return false;
  }
  // Without a record the kind stays rkNone, so Count and Item never dereference a null record.
  resultKind_ = record_ ? Kind : uint8_t{rkNone};
  return true;
}

namespace {

// Reads the zero-terminated message the library may have written.
std::string TakeMessage(const char (&buffer)[kBRegexpMessageSize]) {
  // strnlen stops at 80 bytes even if the library left no terminator.
  return std::string(buffer, strnlen(buffer, kBRegexpMessageSize));
}

}  // namespace

bool TBRegExp::Match(std::string_view Pattern, std::string_view Text) {
  Begin(Pattern, Text);
  char message[kBRegexpMessageSize] = {};
  // Passes the stored copies, so the record's group pointers into text_ stay valid until the next
  // Begin reassigns it.
  const int answer =
      dll_.BMatch(pattern_.c_str(), text_.data(), text_.data() + text_.size(), &record_, message);
  message_ = TakeMessage(message);
  // An answer of 0 (no match) still passes End, which keeps the record's state, but returns false.
  return End(answer, rkMatch) && answer > 0;
}

int32_t TBRegExp::Split(std::string_view Pattern, std::string_view Text, int32_t Limit) {
  Begin(Pattern, Text);
  char message[kBRegexpMessageSize] = {};
  const int answer =
      dll_.BSplit(pattern_.c_str(), text_.data(), text_.data() + text_.size(), Limit, &record_, message);
  message_ = TakeMessage(message);
  return End(answer, rkSplit) ? Count() : 0;
}

int32_t TBRegExp::Subst(std::string_view Pattern, std::string_view Text) {
  Begin(Pattern, Text);
  char message[kBRegexpMessageSize] = {};
  const int answer =
      dll_.BSubst(pattern_.c_str(), text_.data(), text_.data() + text_.size(), &record_, message);
  message_ = TakeMessage(message);
  // A substitution records rkMatch, so Count reports its groups + 1.
  return End(answer, rkMatch) ? answer : 0;
}

int32_t TBRegExp::Count() const {
  switch (resultKind_) {
    case rkMatch:
      // For example, "m/(a)(b)/" has nparens 2, giving Count 3: the whole match plus two groups.
      return record_->nparens + 1;
    case rkSplit:
      return record_->splitctr;
    default:
      if (RaiseErrors) throw ERegExpError("no count now");
      return 0;
  }
}

std::string TBRegExp::Item(int32_t Index) const {
  // Misuse always throws, whatever RaiseErrors says.
  if (resultKind_ == rkNone) throw ERegExpError("no strings now");
  if (Index < 0 || Index >= Count()) throw ERegExpError("index out of range");
  const auto k = static_cast<size_t>(Index);
  const char* from;
  const char* to;
  if (resultKind_ == rkMatch) {
    from = record_->startp ? record_->startp[k] : nullptr;
    to = record_->endp ? record_->endp[k] : nullptr;
  } else {
    // Piece k occupies two slots; piece 1 reads splitp[2] and splitp[3].
    from = record_->splitp ? record_->splitp[2 * k] : nullptr;
    to = record_->splitp ? record_->splitp[2 * k + 1] : nullptr;
  }
  // A group that took no part, or reversed bounds, yields "".
  if (!from || !to || to < from) return {};
  return std::string(from, to);
}

std::string TBRegExp::Output() const {
  if (!record_ || !record_->outp || !record_->outendp || record_->outendp < record_->outp) return {};
  return std::string(record_->outp, record_->outendp);
}

bool LoadBregExpDLL(std::string_view path, std::string* error) {
  // Frees any earlier state and its record through the old library before that library is
  // replaced.
  FreeBregExpDLL();
  auto dll = std::make_unique<TBregExpDLL>();
  if (!dll->Library.Load(path) || !dll->BindExports()) {
    if (error) *error = LoadFailure("Not Found BregExp.DLL \r\n(%s)", path, dll->Library);
    return false;
  }
  dll->FileName = ModuleName(dll->Library, "BregExp.dll");
  gBregExp = std::move(dll);
  // Created only after the library is owned globally, since the state keeps a reference to it.
  gMatchState = std::make_unique<TBRegExp>(*gBregExp);
  InstallRuleServices();
  return true;
}

void FreeBregExpDLL() {
  RemoveRuleServices();
  gMatchState.reset();  // gives its compiled pattern back first
  gBregExp.reset();
}

TBregExpDLL* BregExpDLL() {
  return gBregExp.get();
}

TBRegExp* BRegExp() {
  return gMatchState.get();
}

std::vector<std::string> MatchList(std::string_view Pattern, std::string_view Text) {
  std::vector<std::string> list;
  TBRegExp* state = BRegExp();
  if (!state || !state->Match(Pattern, Text)) return list;
  // Item cannot throw here: Match succeeded, and k stays below Count.
  for (int32_t k = 0; k < state->Count(); ++k) list.push_back(state->Item(k));
  return list;
}

std::vector<std::string> SplitList(std::string_view Pattern, std::string_view Text, int32_t Limit) {
  std::vector<std::string> list;
  TBRegExp* state = BRegExp();
  if (!state) return list;
  // Split answers 0 on failure, so the loop adds nothing.
  const int32_t count = state->Split(Pattern, Text, Limit);
  for (int32_t k = 0; k < count; ++k) list.push_back(state->Item(k));
  return list;
}

std::string SubstText(std::string_view Pattern, std::string_view Text) {
  TBRegExp* state = BRegExp();
  // Falls back to the original text when there is no state, the call fails, or nothing was
  // substituted.
  if (!state || state->Subst(Pattern, Text) <= 0) return std::string(Text);
  return state->Output();
}

std::string TScriptReplaceDLL::Replace(std::string_view Text) const {
  // The terminating zero needs one byte, so 1023 bytes is the longest text that is rewritten.
  if (!SRReplace || Text.size() >= kBufferSize) return std::string(Text);
  char buffer[kBufferSize] = {};
  std::memcpy(buffer, Text.data(), Text.size());
  SRReplace(buffer);
  // Bounded by the buffer even if the library leaves no terminator.
  return std::string(buffer, strnlen(buffer, kBufferSize));
}

bool LoadScriptReplaceDLL(std::string_view path, std::string* error) {
  FreeScriptReplaceDLL();
  std::error_code ec;
  // A missing file returns false without writing to error.
  if (!std::filesystem::exists(platform::ResolveLibraryPath(path), ec)) return false;
  auto dll = std::make_unique<TScriptReplaceDLL>();
  if (!dll->Library.Load(path) || !dll->Library.BindExports({{dll->SRReplace, "SRReplace"}})) {
    if (error) *error = LoadFailure("Not Found SCRREP.DLL \r\n(%s)", path, dll->Library);
    return false;
  }
  dll->FileName = ModuleName(dll->Library, "SCRREP.dll");
  gScriptReplace = std::move(dll);
  // Reads gScriptReplace at each call; FreeScriptReplaceDLL clears this hook before resetting the
  // pointer.
  ScriptReplaceHooks().ReplaceLine = [](std::string_view line) { return gScriptReplace->Replace(line); };
  return true;
}

void FreeScriptReplaceDLL() {
  ScriptReplaceHooks().ReplaceLine = nullptr;
  gScriptReplace.reset();
}

TScriptReplaceDLL* ScriptReplaceDLL() {
  return gScriptReplace.get();
}

}  // namespace kiv
