// The outside regular-expression library "DLL\BREGEXP.dll" and the optional
// text-replacement library "DLL\SCRREP.dll", bound by name at start-up, and
// the one working match state the engine keeps over the former.
//
// While the regular-expression library is loaded, the replacement rules of
// every reader (KivReplaceRules.h) match, substitute and split through it;
// while the text-replacement library is loaded, every line goes through it
// first.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dynlib.h"

// The library's match record, as it publishes it (outside our namespace,
// under the name the library gives it, so that both sides of a call name
// the same type). Group and piece pointers point into the text the caller
// passed; the record and its output belong to the library and are released
// with BRegfree.
extern "C" {
struct TBRegexpRecord {
  const char* outp;     // output of a substitution (zero-terminated), or null
  const char* outendp;  // its end
  int splitctr;         // number of split pieces
  const char** splitp;  // 2 x splitctr pointers: start and end of each piece
  int rsv1;
  char* parap;  // the expression text the record was compiled from
  char* paraendp;
  char* transtblp;
  char** startp;  // nparens + 1 group starts (null: the group took no part)
  char** endp;    // nparens + 1 group ends
  int nparens;    // number of parenthesised groups
};
}

namespace kiv {

using ::TBRegexpRecord;

// Expression, text, end of text, compiled record (in and out), an 80-byte
// message buffer. Answers -1 on an error (message written), else a count.
using TBRegexpCall = int(const char* pattern, const char* text, const char* textEnd, TBRegexpRecord** record,
                         char* message);
using TBSplitCall = int(const char* pattern, const char* text, const char* textEnd, int limit,
                        TBRegexpRecord** record, char* message);

inline constexpr size_t kBRegexpMessageSize = 80;

// A library failure raised while the raise-errors flag is set, and the
// misuse of a match state (no result, an index out of range).
class ERegExpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The loaded regular-expression library and its exports.
class TBregExpDLL {
 public:
  platform::TDynamicLibrary Library;
  // The loaded module's full path, or "BregExp.dll" when it is not known.
  std::string FileName;
  TBRegexpCall* BMatch = nullptr;
  TBRegexpCall* BSubst = nullptr;
  TBRegexpCall* BTrans = nullptr;
  TBSplitCall* BSplit = nullptr;
  void (*BRegfree)(TBRegexpRecord* record) = nullptr;
  const char* (*BRegexpVersion)() = nullptr;

  bool BindExports();
};

// One working match state over the library: the last result (a match or
// substitution, or a split) and the compiled pattern, kept while the next
// call uses the same expression text.
class TBRegExp {
 public:
  enum : uint8_t { rkNone = 0, rkMatch = 1, rkSplit = 2 };

  explicit TBRegExp(TBregExpDLL& dll) : dll_(dll) {}
  ~TBRegExp();
  TBRegExp(const TBRegExp&) = delete;
  TBRegExp& operator=(const TBRegExp&) = delete;

  // True when the expression ("m/re/opts" or "/re/opts") matches.
  bool Match(std::string_view Pattern, std::string_view Text);
  // The number of pieces of the text split by the expression, at most
  // Limit (no limit at 0 or below).
  int32_t Split(std::string_view Pattern, std::string_view Text, int32_t Limit);
  // The number of substitutions ("s/re/repl/opts") made; the result is in
  // Output().
  int32_t Subst(std::string_view Pattern, std::string_view Text);

  // After a match or substitution the groups + 1, after a split the pieces.
  int32_t Count() const;
  // Group k (0: the whole match; empty when it took no part) or piece k.
  std::string Item(int32_t Index) const;
  // The output of the last substitution; empty when there is none.
  std::string Output() const;

  uint8_t ResultKind() const { return resultKind_; }
  // The library's message of the last call, empty when there was none.
  const std::string& LastMessage() const { return message_; }
  // Raises the library's messages as ERegExpError (off: they only make the
  // call fail).
  bool RaiseErrors = false;

  // Gives the compiled pattern back to the library.
  void Release();

 private:
  // Prepares a call: releases the pattern unless compiled from this very
  // text, keeps the text the record's pointers will point into.
  void Begin(std::string_view Pattern, std::string_view Text);
  // Ends a call with the library's answer: a message fails it.
  bool End(int Answer, uint8_t Kind);

  TBregExpDLL& dll_;
  uint8_t resultKind_ = rkNone;
  std::string text_;
  std::string compiledFrom_;
  std::string pattern_;
  TBRegexpRecord* record_ = nullptr;
  std::string message_;
};

// Loads the library by path (freeing an earlier binding) and takes its six
// exports; false, with "Not Found BregExp.DLL \r\n(path)" or the missing
// export's message in `error`, when that fails. Creates the match state
// once and hands the replacement rules their expression services.
bool LoadBregExpDLL(std::string_view path, std::string* error = nullptr);
// Releases the compiled pattern, the match state and the library.
void FreeBregExpDLL();
// The loaded library, or nullptr.
TBregExpDLL* BregExpDLL();
// The process-wide match state, or nullptr while no library is loaded.
TBRegExp* BRegExp();

// The texts of groups 0..n when the expression matches, else none.
std::vector<std::string> MatchList(std::string_view Pattern, std::string_view Text);
// The pieces of the text split by the expression.
std::vector<std::string> SplitList(std::string_view Pattern, std::string_view Text, int32_t Limit);
// The substituted text, or the text unchanged when nothing was substituted.
std::string SubstText(std::string_view Pattern, std::string_view Text);

// The optional text-replacement library: its export rewrites a
// zero-terminated text in a 1024-byte buffer.
class TScriptReplaceDLL {
 public:
  static constexpr size_t kBufferSize = 1024;

  platform::TDynamicLibrary Library;
  // The loaded module's full path, or "SCRREP.dll" when it is not known.
  std::string FileName;
  void (*SRReplace)(char* buffer) = nullptr;

  // The text after the library. A text that does not fit the buffer with
  // its terminating zero (1024 bytes or more) is passed on unchanged rather
  // than cut.
  std::string Replace(std::string_view Text) const;
};

// False, leaving no binding, when the file is not there; otherwise loads it
// and takes "SRReplace" (false with "Not Found SCRREP.DLL \r\n(path)" or the
// missing export's message in `error` when that fails).
bool LoadScriptReplaceDLL(std::string_view path, std::string* error = nullptr);
void FreeScriptReplaceDLL();
TScriptReplaceDLL* ScriptReplaceDLL();

}  // namespace kiv
