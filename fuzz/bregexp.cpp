// Arbitrary expressions and texts through each export of the
// regular-expression library (DLL/BREGEXP.so beside the program). The first
// byte picks the export and the form put in front of the expression, the
// bytes up to the first zero are the rest of the expression, the bytes after
// it the text. Every answer must be a count or -1 with a message of at most
// 79 bytes, and every position the record gives must lie in the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/reader/BRegExpLib.h"

namespace {

constexpr size_t kMaxExpression = 512;
constexpr size_t kMaxText = 8192;

kiv::TBregExpDLL& Library() {
  static kiv::TBregExpDLL* const dll = [] {
    kiv::fuzz::Check(kiv::LoadBregExpDLL("DLL\\BREGEXP.dll"));
    return kiv::BregExpDLL();
  }();
  return *dll;
}

bool Inside(const char* p, const std::string& text) {
  return p >= text.data() && p <= text.data() + text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  kiv::TBregExpDLL& dll = Library();
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t zero = input.find('\0');
  std::string expression(input.substr(0, zero));
  const std::string text(zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1));
  if (expression.size() > kMaxExpression || text.size() > kMaxText) return 0;

  static const char* const kForms[] = {"m/", "/", "s/", "tr/", "", "m{", "s#"};
  const unsigned pick = data[0];
  expression.insert(0, kForms[(pick >> 2) % (sizeof kForms / sizeof kForms[0])]);

  kiv::TBRegexpRecord* record = nullptr;
  char message[kiv::kBRegexpMessageSize + 16];
  std::memset(message, 'Z', sizeof message);
  message[0] = '\0';
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  int answer;
  switch (pick & 3) {
    case 0:
      answer = dll.BMatch(expression.c_str(), begin, end, &record, message);
      break;
    case 1:
      answer = dll.BSubst(expression.c_str(), begin, end, &record, message);
      break;
    case 2:
      answer = dll.BTrans(expression.c_str(), begin, end, &record, message);
      break;
    default:
      answer = dll.BSplit(expression.c_str(), begin, end, 32, &record, message);
      break;
  }
  for (size_t i = kiv::kBRegexpMessageSize; i < sizeof message; ++i) kiv::fuzz::Check(message[i] == 'Z');
  kiv::fuzz::Check(strnlen(message, kiv::kBRegexpMessageSize) < kiv::kBRegexpMessageSize);
  kiv::fuzz::Check(answer >= -1);
  kiv::fuzz::Check((answer == -1) == (message[0] != '\0'));
  if (answer >= 0) {
    kiv::fuzz::Check(record != nullptr);
    if ((pick & 3) == 3) {
      kiv::fuzz::Check(record->splitctr == answer && answer <= 32);
      for (int k = 0; k < 2 * answer; ++k) kiv::fuzz::Check(Inside(record->splitp[k], text));
    } else if ((pick & 3) != 2) {
      for (int k = 0; k <= record->nparens; ++k) {
        if (!record->startp[k]) continue;
        kiv::fuzz::Check(Inside(record->startp[k], text) && Inside(record->endp[k], text));
        kiv::fuzz::Check(record->startp[k] <= record->endp[k]);
      }
    }
    if (answer > 0 && (pick & 3) != 0 && (pick & 3) != 3)
      kiv::fuzz::Check(record->outp && record->outendp >= record->outp && *record->outendp == '\0');
  }
  if (record) dll.BRegfree(record);
  return 0;
}
