// The regular-expression library (DLL/BREGEXP.so) against PCRE2 alone: a
// set of typical script patterns matched and substituted over 10 000
// Shift-JIS lines, and the same patterns run by PCRE2 directly over the same
// lines converted to UTF-8 beforehand. The difference is our conversion of
// each line and the mapping of positions back to its bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <string>
#include <vector>

#include "PeerRatio.h"
#include "engine/reader/BRegExpLib.h"
#include "platform/codepage.h"

namespace {

constexpr int kLines = 10000;

// UTF-8 here, Shift-JIS for our library.
std::vector<std::string> MakeLines() {
  // Line i uses template i % 5, and the line's number replaces its only %s, so each line's bytes
  // differ.
  const char* const kinds[] = {
      "「おはようございます、今日はいい天気ですね。」と%sは言った。",
      "\\msg,\"太郎\",\"ソフトウェアの表示能力を試します%s\"\\wait,300",
      "これはテストの文章です。ひらがなとカタカナと漢字%sが混ざっています。   ",
      "\\bg.l,\"image\\\\bg%s.png\",0,0  // 背景",
      "@@label_%s",
  };
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) {
    std::string line = kinds[i % 5];
    line.replace(line.find("%s"), 2, std::to_string(i));
    lines.push_back(line);
  }
  return lines;
}

// substitute selects BSubst or pcre2_substitute instead of a plain match; global adds
// PCRE2_SUBSTITUTE_GLOBAL for the peer.
struct TPattern {
  bool substitute;
  std::string ours;   // the library's form, Shift-JIS
  std::string regex;  // PCRE2's pattern, UTF-8
  std::string replacement;
  bool global;
};

std::vector<TPattern> MakePatterns() {
  std::vector<TPattern> patterns = {
      {false, "m/^\\\\(\\w+),/", "^\\\\(\\w+),", "", false},
      {false, "m/「([^」]*)」/", "「([^」]*)」", "", false},
      {false, "m/表示|能力/", "表示|能力", "", false},
      {false, "m/(\\d+)\\.png/i", "(\\d+)\\.png", "", false},
      {true, "s/「(.+?)」/『$1』/g", "「(.+?)」", "『$1』", true},
      {true, "s/[ぁ-ん]+/X/g", "[ぁ-ん]+", "X", true},
      {true, "s/\\s+$//", "\\s+$", "", false},
  };
  // Only our form is converted; regex stays UTF-8 for PCRE2.
  for (TPattern& pattern : patterns) pattern.ours = kiv::platform::Utf8ToSjis(pattern.ours);
  return patterns;
}

void BM_BRegExp_vs_PCRE2(benchmark::State& state) {
  std::string error;
  // Without the library there is nothing to measure, so the run is skipped.
  if (!kiv::LoadBregExpDLL("DLL\\BREGEXP.dll", &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  kiv::TBregExpDLL& dll = *kiv::BregExpDLL();
  const std::vector<std::string> utf8 = MakeLines();
  std::vector<std::string> sjis;
  // Both rates are measured over the Shift-JIS byte count, our input size, so the ratio compares
  // equal work.
  double bytes = 0;
  for (const std::string& line : utf8) {
    sjis.push_back(kiv::platform::Utf8ToSjis(line));
    bytes += static_cast<double>(sjis.back().size());
  }
  const std::vector<TPattern> patterns = MakePatterns();

  // One record per pattern, starting null. The library fills it through &records[p], and it is
  // freed after the loop.
  std::vector<kiv::TBRegexpRecord*> records(patterns.size(), nullptr);
  std::vector<pcre2_code*> codes;
  std::vector<pcre2_match_data*> datas;
  for (const TPattern& pattern : patterns) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    // Our pattern's "/i" flag becomes PCRE2_CASELESS; only the ".png" pattern has it.
    const uint32_t options = PCRE2_UTF | (pattern.ours.find("/i") != std::string::npos ? PCRE2_CASELESS : 0);
    codes.push_back(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.regex.data()), pattern.regex.size(),
                                  options, &code, &offset, nullptr));
    datas.push_back(pcre2_match_data_create_from_pattern(codes.back(), nullptr));
  }

  kiv::bench::TPeerRatio ratio;
  int64_t oursHits = 0, peerHits = 0;
  // A 4096-unit output buffer for substitutions, reused for every line.
  std::vector<PCRE2_UCHAR> output(4096);
  for (auto _ : state) {
    ratio.TimeOurs([&] {
      char message[kiv::kBRegexpMessageSize];
      for (size_t p = 0; p < patterns.size(); ++p) {
        auto* call = patterns[p].substitute ? dll.BSubst : dll.BMatch;
        for (const std::string& line : sjis)
          oursHits += call(patterns[p].ours.c_str(), line.data(), line.data() + line.size(), &records[p],
                           message) > 0;
      }
    });
    ratio.TimePeer([&] {
      for (size_t p = 0; p < patterns.size(); ++p) {
        const TPattern& pattern = patterns[p];
        for (const std::string& line : utf8) {
          const auto subject = reinterpret_cast<PCRE2_SPTR>(line.data());
          if (!pattern.substitute) {
            peerHits += pcre2_match(codes[p], subject, line.size(), 0, 0, datas[p], nullptr) > 0;
            continue;
          }
          // The size is reset before each call because pcre2_substitute overwrites it with the
          // length it wrote.
          PCRE2_SIZE size = output.size();
          const int n = pcre2_substitute(codes[p], subject, line.size(), 0,
                                         pattern.global ? PCRE2_SUBSTITUTE_GLOBAL : 0, datas[p], nullptr,
                                         reinterpret_cast<PCRE2_SPTR>(pattern.replacement.data()),
                                         pattern.replacement.size(), output.data(), &size);
          peerHits += n > 0;
        }
      }
    });
  }
  // Equal hit totals show that both sides matched the same lines; otherwise the rates are not
  // comparable.
  if (oursHits != peerHits) state.SkipWithError("the library and PCRE2 found different matches");
  // Each of the seven patterns scans every line, so the bytes are counted once per pattern.
  ratio.Report(state, bytes * static_cast<double>(patterns.size()), 1e6, "MBps", "pcre2");

  // Records, match data and compiled codes are freed before the library is unloaded.
  for (size_t p = 0; p < patterns.size(); ++p) {
    dll.BRegfree(records[p]);
    pcre2_match_data_free(datas[p]);
    pcre2_code_free(codes[p]);
  }
  kiv::FreeBregExpDLL();
}

}  // namespace

BENCHMARK(BM_BRegExp_vs_PCRE2)->Unit(benchmark::kMillisecond);
