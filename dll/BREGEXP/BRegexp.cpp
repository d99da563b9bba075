// The regular-expression library of "DLL\BREGEXP.dll": Perl-style matching
// (m/re/opts, /re/opts), substitution (s/re/repl/opts), splitting and
// transliteration (tr/from/to/opts) of Shift-JIS text, over PCRE2.
//
// Every Shift-JIS character becomes one code point before PCRE2 sees it
// (CodePoint below): ASCII stays itself, every other character lands in the
// CJK blocks U+4D80..U+8DFF in Shift-JIS code order. So "." and classes
// take whole characters, a class range follows Shift-JIS code order, a
// match never starts or ends inside a character, and only ASCII letters
// have a case (no code point there has one; a trail byte is never folded). Match positions are mapped back to
// the caller's bytes, and output is built from the caller's bytes and the replacement's own bytes.
//
// Match, depth and heap limits stop a pattern that backtracks without end:
// the call fails with a message instead of hanging its caller.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#define BREGEXP_EXPORT extern "C" __attribute__((visibility("default")))

// The match record handed to the caller. Pointers of groups and pieces
// point into the caller's text; the output and the expression text belong
// to the record, which lives until BRegfree.
extern "C" {
struct TBRegexpRecord {
  const char* outp;     // output of a substitution or transliteration (zero-terminated)
  const char* outendp;  // its end
  int splitctr;         // number of split pieces
  const char** splitp;  // 2 x splitctr pointers: start and end of each piece
  int rsv1;             // left to the caller
  char* parap;          // the expression text the record was compiled from
  char* paraendp;       // its end
  char* transtblp;      // not used
  char** startp;        // nparens + 1 group starts (null: the group took no part)
  char** endp;          // nparens + 1 group ends
  int nparens;          // number of parenthesised groups
};
}

namespace {

constexpr size_t kMessageSize = 80;
// A byte above 0x7F that is not part of a two-byte character: 0x4D80..0x4DFF.
constexpr uint32_t kSingleBase = 0x4D00;
// A two-byte character: one block of 256 per lead byte (0x81..0x9F, then
// 0xE0..0xFF), from 0x4E00 to 0x8DFF.
constexpr uint32_t kDoubleBase = 0x4E00;
// Texts longer than this are refused rather than converted.
constexpr size_t kMaxTextSize = size_t{1} << 28;
// Most characters a transliteration list may expand to.
constexpr size_t kMaxTransList = 0x20000;

// PCRE2's backtracking budget per match: far more than any script line
// needs, small enough that a runaway pattern ends within milliseconds.
constexpr uint32_t kMatchLimit = 500'000;
constexpr uint32_t kDepthLimit = 50'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

void Message(char* msg, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Message(char* msg, const char* format, ...) {
  if (!msg) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(msg, kMessageSize, format, args);  // at most 79 bytes and a zero
  va_end(args);
}

bool IsLead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || c >= 0xE0;
}

size_t CharSize(std::string_view s, size_t i) {
  return IsLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// The Shift-JIS code of the character at i: one byte, or lead << 8 | trail.
uint32_t CharCode(std::string_view s, size_t i, size_t& size) {
  size = CharSize(s, i);
  const auto lead = static_cast<unsigned char>(s[i]);
  return size == 2 ? (uint32_t{lead} << 8) | static_cast<unsigned char>(s[i + 1]) : lead;
}

void AppendCode(std::string& out, uint32_t code) {
  if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

// The code point standing for a Shift-JIS code (one byte, or lead << 8 |
// trail): increasing with the code, none of them with a case.
constexpr uint32_t CodePoint(uint32_t code) {
  if (code < 0x80) return code;
  if (code <= 0xFF) return kSingleBase + code;
  const uint32_t lead = code >> 8;
  const uint32_t leadIndex = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 0x1F;
  return kDoubleBase + (leadIndex << 8) + (code & 0xFF);
}
static_assert(CodePoint(0xFFFF) <= 0x8DFF && CodePoint(0x9FFF) < CodePoint(0xE000));

// Writes the three UTF-8 bytes of a code point from U+0800 to U+FFFF.
void PutUtf8(char* out, uint32_t cp) {
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
    return;
  }
  char bytes[3];
  PutUtf8(bytes, CodePoint(code));
  out.append(bytes, 3);
}

size_t Utf8Size(unsigned char c) {
  return c < 0x80 ? 1 : 3;  // only ASCII and the CJK blocks occur
}

// The converted subject and, at the start of each of its characters, the
// offset of that character in the caller's text (and the text's size at
// the end). PCRE2 reports only positions at character starts. The buffers
// only grow, so converting a line costs no allocation and no clearing.
struct TSubject {
  std::string utf8;
  std::vector<uint32_t> at;
  size_t size = 0;

  const char* data() const { return utf8.data(); }

  void Convert(std::string_view text) {
    const size_t need = text.size() * 3 + 1;
    if (utf8.size() < need) utf8.resize(need);
    if (at.size() < need) at.resize(need);
    char* out = utf8.data();
    uint32_t* map = at.data();
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t u = 0;
    size_t i = 0;
    while (i < n) {
      const unsigned c = in[i];
      map[u] = static_cast<uint32_t>(i);
      if (c < 0x80) {
        out[u++] = static_cast<char>(c);
        ++i;
        continue;
      }
      uint32_t code = c;
      if (IsLead(static_cast<unsigned char>(c)) && i + 1 < n) {
        code = (code << 8) | in[i + 1];
        ++i;
      }
      ++i;
      PutUtf8(out + u, CodePoint(code));
      u += 3;
    }
    map[u] = static_cast<uint32_t>(n);
    size = u;
  }
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A pattern in Shift-JIS turned into PCRE2's UTF-8 form. An escaped
// character stays escaped; "\xHH" above 0x7F names the byte's code point.
std::string ConvertPattern(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() * 2);
  size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == 'x' && i + 3 < pattern.size()) {
        const int high = HexDigit(pattern[i + 2]);
        const int low = HexDigit(pattern[i + 3]);
        if (high >= 8 && low >= 0) {
          char escape[16];
          std::snprintf(escape, sizeof escape, "\\x{%X}", CodePoint(unsigned(high * 16 + low)));
          out.append(escape);
          i += 4;
          continue;
        }
      }
      out.push_back('\\');
      ++i;
    }
    size_t size;
    AppendUtf8(out, CharCode(pattern, i, size));
    i += size;
  }
  return out;
}

enum TKind { kMatch, kSubst, kTrans };

// A piece of a substitution's replacement: literal bytes or a group.
struct TReplacePart {
  int group = -1;
  std::string text;
};

struct TRecord : TBRegexpRecord {
  TKind kind = kMatch;
  std::string source;  // the whole expression text
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  bool global = false;
  std::vector<TReplacePart> replacement;
  std::unordered_map<uint32_t, int32_t> trans;  // code -> code, -1 deletes
  bool squeeze = false;
  TSubject subject;
  std::string output;
  std::vector<const char*> pieces;
  std::vector<char*> starts;
  std::vector<char*> ends;

  TRecord() : TBRegexpRecord{} {}
  ~TRecord() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
  TRecord(const TRecord&) = delete;
  TRecord& operator=(const TRecord&) = delete;

  void ClearResults() {
    outp = outendp = nullptr;
    splitctr = 0;
    splitp = nullptr;
    starts.assign(static_cast<size_t>(nparens) + 1, nullptr);
    ends.assign(static_cast<size_t>(nparens) + 1, nullptr);
    startp = starts.data();
    endp = ends.data();
  }
};

// The compile and match settings, made once and freed when the library
// is unloaded.
struct TContexts {
  pcre2_compile_context* compile = pcre2_compile_context_create(nullptr);
  pcre2_match_context* match = pcre2_match_context_create(nullptr);

  TContexts() {
    // "$" and "." know CR LF, LF and CR as line ends: the engine's
    // replacement rules see each line with CR LF after it.
    pcre2_set_newline(compile, PCRE2_NEWLINE_ANYCRLF);
    pcre2_set_match_limit(match, kMatchLimit);
    pcre2_set_depth_limit(match, kDepthLimit);
    pcre2_set_heap_limit(match, kHeapLimitKiB);
  }
  ~TContexts() {
    pcre2_match_context_free(match);
    pcre2_compile_context_free(compile);
  }
  TContexts(const TContexts&) = delete;
  TContexts& operator=(const TContexts&) = delete;
};

TContexts& Contexts() {
  static TContexts contexts;
  return contexts;
}

pcre2_compile_context* CompileContext() {
  return Contexts().compile;
}

pcre2_match_context* MatchContext() {
  return Contexts().match;
}

bool IsDelimiter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > ' ' && u < 0x7F && c != '\\' && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') &&
         !(c >= 'A' && c <= 'Z');
}

char Closing(char open) {
  switch (open) {
    case '(':
      return ')';
    case '[':
      return ']';
    case '{':
      return '}';
    case '<':
      return '>';
    default:
      return open;
  }
}

struct TParsed {
  std::string_view first;   // the expression, or the list to translate from
  std::string_view second;  // the replacement, or the list to translate to
  std::string_view options;
};

// Cuts "m/re/opts", "/re/opts", "s/re/repl/opts" or "tr/from/to/opts" into
// its sections, stepping over escapes and two-byte characters (a trail byte
// may be "\" or the delimiter itself).
bool Parse(std::string_view text, TKind kind, TParsed& out, char* msg) {
  size_t i = 0;
  if (kind == kMatch) {
    if (text.size() > 1 && text[0] == 'm' && IsDelimiter(text[1]))
      i = 1;
    else if (text.empty() || text[0] != '/') {
      Message(msg, "a match expression is m/pattern/ or /pattern/");
      return false;
    }
  } else if (kind == kSubst) {
    if (text.size() < 2 || text[0] != 's' || !IsDelimiter(text[1])) {
      Message(msg, "a substitution is s/pattern/replacement/");
      return false;
    }
    i = 1;
  } else {
    if (text.size() > 2 && text.substr(0, 2) == "tr" && IsDelimiter(text[2]))
      i = 2;
    else if (text.size() > 1 && text[0] == 'y' && IsDelimiter(text[1]))
      i = 1;
    else {
      Message(msg, "a transliteration is tr/from/to/");
      return false;
    }
  }
  const char open = text[i];
  const char close = Closing(open);
  const int sections = kind == kMatch ? 1 : 2;
  std::string_view parts[2];
  ++i;
  for (int s = 0; s < sections; ++s) {
    if (s > 0 && open != close) {  // s{re}{repl}: the second section has its own brackets
      if (i >= text.size() || text[i] != open) {
        Message(msg, "the second part must start with '%c'", open);
        return false;
      }
      ++i;
    }
    const size_t start = i;
    int depth = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '\\' && i + 1 < text.size()) {
        i += 1 + CharSize(text, i + 1);
        continue;
      }
      if (IsLead(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
        i += 2;
        continue;
      }
      if (open != close && c == open) {
        ++depth;
      } else if (c == close) {
        if (depth == 0) break;
        --depth;
      }
      ++i;
    }
    if (i >= text.size()) {
      Message(msg, "missing closing '%c'", close);
      return false;
    }
    parts[s] = text.substr(start, i - start);
    ++i;
  }
  out.first = parts[0];
  out.second = parts[1];
  out.options = text.substr(i);
  const std::string_view allowed = kind == kTrans ? "dsk" : "gimsxk";
  for (const char c : out.options) {
    if (allowed.find(c) == std::string_view::npos) {
      if (static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F)
        Message(msg, "unknown option '%c'", c);
      else
        Message(msg, "unknown option (byte 0x%02X)", static_cast<unsigned char>(c));
      return false;
    }
  }
  return true;
}

// "$&" and "$0".."$9" name groups; "\n", "\r", "\t" are control
// characters; any other escaped character stands for itself.
std::vector<TReplacePart> ParseReplacement(std::string_view text) {
  std::vector<TReplacePart> parts(1);
  auto literal = [&]() -> std::string& {
    if (parts.back().group >= 0) parts.emplace_back();
    return parts.back().text;
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '$' && i + 1 < text.size() &&
        (text[i + 1] == '&' || (text[i + 1] >= '0' && text[i + 1] <= '9'))) {
      TReplacePart group;
      group.group = text[i + 1] == '&' ? 0 : text[i + 1] - '0';
      parts.push_back(group);
      i += 2;
      continue;
    }
    if (c == '\\' && i + 1 < text.size()) {
      const char e = text[i + 1];
      if (e == 'n')
        literal().push_back('\n');
      else if (e == 'r')
        literal().push_back('\r');
      else if (e == 't')
        literal().push_back('\t');
      else
        literal().append(text.substr(i + 1, CharSize(text, i + 1)));
      i += 1 + CharSize(text, i + 1);
      continue;
    }
    const size_t size = CharSize(text, i);
    literal().append(text.substr(i, size));
    i += size;
  }
  return parts;
}

// The characters of a transliteration list, with ranges ("a-z", in code
// order) expanded and escapes resolved.
bool ParseTransList(std::string_view text, std::vector<uint32_t>& out, char* msg) {
  std::vector<std::pair<uint32_t, bool>> chars;  // code, escaped
  size_t i = 0;
  while (i < text.size()) {
    size_t size;
    if (text[i] == '\\' && i + 1 < text.size()) {
      uint32_t code = CharCode(text, i + 1, size);
      if (code == 'n') code = '\n';
      if (code == 'r') code = '\r';
      if (code == 't') code = '\t';
      chars.push_back({code, true});
      i += 1 + size;
      continue;
    }
    chars.push_back({CharCode(text, i, size), false});
    i += size;
  }
  for (size_t k = 0; k < chars.size(); ++k) {
    const bool range = k + 2 < chars.size() && chars[k + 1].first == '-' && !chars[k + 1].second;
    if (!range) {
      out.push_back(chars[k].first);
    } else {
      const uint32_t from = chars[k].first;
      const uint32_t to = chars[k + 2].first;
      if (to < from) {
        Message(msg, "invalid range in transliteration");
        return false;
      }
      for (uint32_t code = from; code <= to && out.size() <= kMaxTransList; ++code) out.push_back(code);
      k += 2;
    }
    if (out.size() > kMaxTransList) {
      Message(msg, "transliteration list too long");
      return false;
    }
  }
  return true;
}

bool CompileRegex(TRecord& record, const TParsed& parsed, char* msg) {
  uint32_t options = PCRE2_UTF | PCRE2_NO_UTF_CHECK | PCRE2_NEVER_BACKSLASH_C;
  for (const char c : parsed.options) {
    if (c == 'g') record.global = true;
    if (c == 'i') options |= PCRE2_CASELESS;
    if (c == 'm') options |= PCRE2_MULTILINE;
    if (c == 's') options |= PCRE2_DOTALL;
    if (c == 'x') options |= PCRE2_EXTENDED;
  }
  const std::string pattern = ConvertPattern(parsed.first);
  int error = 0;
  PCRE2_SIZE offset = 0;
  record.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                              &offset, CompileContext());
  if (!record.code) {
    PCRE2_UCHAR text[kMessageSize];
    pcre2_get_error_message(error, text, sizeof text);
    Message(msg, "%s", reinterpret_cast<const char*>(text));
    return false;
  }
  uint32_t groups = 0;
  pcre2_pattern_info(record.code, PCRE2_INFO_CAPTURECOUNT, &groups);
  record.nparens = static_cast<int>(groups);
  record.data = pcre2_match_data_create_from_pattern(record.code, nullptr);
  if (!record.data) {
    Message(msg, "out of memory");
    return false;
  }
  return true;
}

bool CompileTrans(TRecord& record, const TParsed& parsed, char* msg) {
  std::vector<uint32_t> from, to;
  if (!ParseTransList(parsed.first, from, msg) || !ParseTransList(parsed.second, to, msg)) return false;
  const bool remove = parsed.options.find('d') != std::string_view::npos;
  record.squeeze = parsed.options.find('s') != std::string_view::npos;
  for (size_t k = 0; k < from.size(); ++k) {
    int32_t target;
    if (k < to.size())
      target = static_cast<int32_t>(to[k]);
    else if (remove)
      target = -1;
    else if (to.empty())
      target = static_cast<int32_t>(from[k]);
    else
      target = static_cast<int32_t>(to.back());
    record.trans.emplace(from[k], target);  // the first mention of a character wins
  }
  return true;
}

// The record for this expression: the caller's when it was compiled from
// the same text for the same use, else a new one in its place.
TRecord* Prepare(const char* expression, TKind kind, TBRegexpRecord** rxp, char* msg) {
  TRecord* old = *rxp ? static_cast<TRecord*>(*rxp) : nullptr;
  const std::string_view text(expression);
  if (old && old->kind == kind && old->source == text) {
    old->ClearResults();
    return old;
  }
  delete old;
  *rxp = nullptr;
  auto record = std::make_unique<TRecord>();
  record->kind = kind;
  record->source.assign(text);
  TParsed parsed;
  if (!Parse(record->source, kind, parsed, msg)) return nullptr;
  if (kind == kTrans) {
    if (!CompileTrans(*record, parsed, msg)) return nullptr;
  } else {
    if (!CompileRegex(*record, parsed, msg)) return nullptr;
    if (kind == kSubst) record->replacement = ParseReplacement(parsed.second);
  }
  record->parap = record->source.data();
  record->paraendp = record->source.data() + record->source.size();
  record->ClearResults();
  *rxp = record.release();
  return static_cast<TRecord*>(*rxp);
}

bool CheckCall(const char* expression, const char* target, const char* targetEnd, TBRegexpRecord** rxp,
               char* msg) {
  if (msg) msg[0] = '\0';
  if (!rxp) {
    Message(msg, "no record pointer");
    return false;
  }
  if (!expression || !*expression) {
    Message(msg, "no expression");
    return false;
  }
  if (!target || !targetEnd || targetEnd < target) {
    Message(msg, "no target text");
    return false;
  }
  if (static_cast<size_t>(targetEnd - target) > kMaxTextSize) {
    Message(msg, "target text too long");
    return false;
  }
  return true;
}

// Runs the pattern over the converted subject from a byte offset of it:
// above 0 a match, 0 none, -1 a failure (message written).
int Exec(TRecord& record, size_t start, uint32_t options, char* msg) {
  const int rc =
      pcre2_match(record.code, reinterpret_cast<PCRE2_SPTR>(record.subject.data()), record.subject.size,
                  start, options | PCRE2_NO_UTF_CHECK, record.data, MatchContext());
  if (rc == PCRE2_ERROR_NOMATCH) return 0;
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT) {
    Message(msg, "pattern too complex: matching gave up");
    return -1;
  }
  if (rc < 0) {
    PCRE2_UCHAR text[kMessageSize];
    pcre2_get_error_message(rc, text, sizeof text);
    Message(msg, "%s", reinterpret_cast<const char*>(text));
    return -1;
  }
  return rc == 0 ? record.nparens + 1 : rc;  // 0: the output vector was too small (never here)
}

// Group positions of the last match, as pointers into the caller's text.
void SetGroups(TRecord& record, const char* target, int matched) {
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(record.data);
  const auto pairs = static_cast<int>(pcre2_get_ovector_count(record.data));
  for (int k = 0; k <= record.nparens; ++k) {
    const auto slot = static_cast<size_t>(k);
    if (k >= matched || k >= pairs || ov[2 * slot] == PCRE2_UNSET) {
      record.starts[slot] = record.ends[slot] = nullptr;
      continue;
    }
    record.starts[slot] = const_cast<char*>(target + record.subject.at[ov[2 * slot]]);
    record.ends[slot] = const_cast<char*>(target + record.subject.at[ov[2 * slot + 1]]);
  }
}

}  // namespace

BREGEXP_EXPORT int BMatch(const char* str, const char* target, const char* targetendp, TBRegexpRecord** rxp,
                          char* msg) {
  if (!CheckCall(str, target, targetendp, rxp, msg)) return -1;
  TRecord* record = Prepare(str, kMatch, rxp, msg);
  if (!record) return -1;
  record->subject.Convert(std::string_view(target, static_cast<size_t>(targetendp - target)));
  const int rc = Exec(*record, 0, 0, msg);
  if (rc <= 0) return rc;
  SetGroups(*record, target, rc);
  return 1;
}

BREGEXP_EXPORT int BSubst(const char* str, const char* target, const char* targetendp, TBRegexpRecord** rxp,
                          char* msg) {
  if (!CheckCall(str, target, targetendp, rxp, msg)) return -1;
  TRecord* record = Prepare(str, kSubst, rxp, msg);
  if (!record) return -1;
  const std::string_view text(target, static_cast<size_t>(targetendp - target));
  TSubject& subject = record->subject;
  subject.Convert(text);
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(record->data);
  std::string& out = record->output;
  out.clear();
  int count = 0;
  size_t copied = 0;  // bytes of the text already in the output
  size_t start = 0;   // where the next search begins, in the converted subject
  uint32_t options = 0;
  while (start <= subject.size) {
    const int rc = Exec(*record, start, options, msg);
    if (rc < 0) return -1;
    if (rc == 0) {
      if (options == 0) break;
      // No non-empty match where an empty one was: go on one character
      // further (a CR LF pair counts as one).
      if (start >= subject.size) break;
      const bool crlf =
          subject.utf8[start] == '\r' && start + 1 < subject.size && subject.utf8[start + 1] == '\n';
      start += crlf ? 2 : Utf8Size(static_cast<unsigned char>(subject.utf8[start]));
      options = 0;
      continue;
    }
    SetGroups(*record, target, rc);
    const size_t from = subject.at[ov[0]];
    out.append(text.substr(copied, from - copied));
    for (const TReplacePart& part : record->replacement) {
      if (part.group < 0) {
        out.append(part.text);
      } else if (part.group <= record->nparens) {
        const auto g = static_cast<size_t>(part.group);
        if (record->starts[g]) out.append(record->starts[g], record->ends[g]);
      }
    }
    copied = subject.at[ov[1]];
    ++count;
    if (!record->global) break;
    // After an empty match, look for a non-empty one at the same place
    // before moving on, so that every empty match advances.
    options = ov[0] == ov[1] ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    start = ov[1];
  }
  if (count == 0) return 0;
  out.append(text.substr(copied));
  record->outp = out.c_str();
  record->outendp = out.c_str() + out.size();
  return count;
}

BREGEXP_EXPORT int BTrans(const char* str, const char* target, const char* targetendp, TBRegexpRecord** rxp,
                          char* msg) {
  if (!CheckCall(str, target, targetendp, rxp, msg)) return -1;
  TRecord* record = Prepare(str, kTrans, rxp, msg);
  if (!record) return -1;
  const std::string_view text(target, static_cast<size_t>(targetendp - target));
  std::string& out = record->output;
  out.clear();
  out.reserve(text.size());
  int count = 0;
  int64_t last = -1;  // the translated character just written, for squeezing
  size_t i = 0;
  while (i < text.size()) {
    size_t size;
    const uint32_t code = CharCode(text, i, size);
    const auto it = record->trans.find(code);
    if (it == record->trans.end()) {
      out.append(text.substr(i, size));
      last = -1;
    } else {
      ++count;
      if (it->second >= 0 && !(record->squeeze && last == it->second)) AppendCode(out, uint32_t(it->second));
      if (it->second >= 0) last = it->second;
    }
    i += size;
  }
  record->outp = out.c_str();
  record->outendp = out.c_str() + out.size();
  return count;
}

BREGEXP_EXPORT int BSplit(const char* str, const char* target, const char* targetendp, int limit,
                          TBRegexpRecord** rxp, char* msg) {
  if (!CheckCall(str, target, targetendp, rxp, msg)) return -1;
  TRecord* record = Prepare(str, kMatch, rxp, msg);
  if (!record) return -1;
  TSubject& subject = record->subject;
  subject.Convert(std::string_view(target, static_cast<size_t>(targetendp - target)));
  const size_t size = subject.size;
  const size_t most = limit > 0 ? static_cast<size_t>(limit) : SIZE_MAX;
  std::vector<std::pair<size_t, size_t>> pieces;
  if (size > 0) {
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(record->data);
    size_t pieceStart = 0;
    size_t search = 0;
    while (pieces.size() + 1 < most && search <= size) {
      const int rc = Exec(*record, search, 0, msg);
      if (rc < 0) return -1;
      if (rc == 0) break;
      const size_t from = ov[0];
      const size_t to = ov[1];
      if (from == to) {
        // An empty separator never makes an empty piece: not at the start
        // of a piece, not at the end of the text.
        if (from >= size) break;
        if (from == pieceStart) {
          search = from + Utf8Size(static_cast<unsigned char>(subject.utf8[from]));
          continue;
        }
      }
      pieces.push_back({pieceStart, from});
      pieceStart = to;
      search = to;
    }
    pieces.push_back({pieceStart, size});
    // Without a limit, empty pieces at the end are dropped.
    if (limit <= 0)
      while (!pieces.empty() && pieces.back().first == pieces.back().second) pieces.pop_back();
  }
  record->pieces.clear();
  for (const auto& [from, to] : pieces) {
    record->pieces.push_back(target + subject.at[from]);
    record->pieces.push_back(target + subject.at[to]);
  }
  record->pieces.push_back(nullptr);
  record->pieces.push_back(nullptr);
  record->splitctr = static_cast<int>(pieces.size());
  record->splitp = record->pieces.data();
  return record->splitctr;
}

BREGEXP_EXPORT void BRegfree(TBRegexpRecord* rx) {
  delete static_cast<TRecord*>(rx);
}

BREGEXP_EXPORT const char* BRegexpVersion() {
  static const std::string version = [] {
    char pcre[64] = {};
    pcre2_config(PCRE2_CONFIG_VERSION, pcre);
    return std::string("BREGEXP for kiv (Shift-JIS over PCRE2 ") + pcre + ")";
  }();
  return version.c_str();
}
