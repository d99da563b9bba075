// A message window typing a page of 200 Japanese characters (24 x 24 cells,
// the default face, glyph cache warm), against the glyphs alone: the same
// characters drawn with DrawText at the same pen positions into a canvas of
// the same size, cleared the same way.
// PageAtOnce: a cleared page and the 200 characters added at speed 0, laid
// out at once (goal: under 2 ms). TypingFrame: one frame of a window typing
// at 33 ms a character with 33 ms frames, so that each frame types one new
// character (goal: under 0.1 ms a frame beyond that glyph). The counters
// give the microseconds of each side and what the window adds.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "PeerRatio.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/fonts/BitmapFontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/widgets/MessageLib.h"
#include "platform/codepage.h"

namespace kiv {
namespace {

constexpr int32_t kCell = 24, kAreaWidth = 800, kAreaHeight = 300, kLineSpacing = 8;
// Pages typed in one timed section. Reading the thread's processor time is
// a system call that costs microseconds on some machines; timing each page
// alone would add that to every page, and more to the shorter sections.
constexpr int kPagesPerRound = 16;

// 200 characters of a novel's opening, fewer than the glyph cache holds.
const std::string& Page() {
  static const std::string page = [] {
    const std::string text = platform::Utf8ToSjis(
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
        "ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。しかもあとで"
        "聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。この書生というのは時々我々を捕えて煮て"
        "食うという話である。しかしその当時は何という考もなかったから別段恐しいとも思わなかった。ただ彼の掌に"
        "載せられてスーと持ち上げられた時");
    return text.substr(0, 400);
  }();
  return page;
}

// The characters of the page.
std::vector<std::string> Characters() {
  std::vector<std::string> characters;
  const std::string& page = Page();
  for (size_t i = 0; i < page.size(); i += 2) characters.push_back(page.substr(i, 2));
  return characters;
}

// Where the window puts each character (recorded once from a window).
class TPenRecorder : public TMessageGlyphs {
 public:
  void Draw(TARGB8888& Canvas, int32_t X, int32_t Y, std::string_view Char, int32_t Width, int32_t Height,
            uint32_t Color, int32_t FontSlot, bool Vertical) override {
    Pens.emplace_back(X, Y);
    TMessageGlyphs::Draw(Canvas, X, Y, Char, Width, Height, Color, FontSlot, Vertical);
  }
  std::vector<std::pair<int32_t, int32_t>> Pens;
};

std::unique_ptr<TMessageLib> MakeWindow() {
  auto w = std::make_unique<TMessageLib>();
  w->SetTextAreaSize(kAreaWidth, kAreaHeight);
  w->EnableNow();
  w->SetCharSize(kCell, kCell);
  w->SetPitch(0, kLineSpacing);
  w->Click(1);
  return w;
}

// The glyphs alone: the canvas cleared and every character drawn at its pen.
struct TGlyphsAlone {
  TARGB8888 canvas;
  std::vector<std::string> characters = Characters();
  std::vector<std::pair<int32_t, int32_t>> pens;
  TGlyphsAlone() {
    canvas.SetSize(kAreaWidth, kAreaHeight);
    TPenRecorder recorder;
    auto w = MakeWindow();
    w->SetGlyphs(&recorder);
    w->SetTextSpeed(0);
    w->Click(1);
    w->AddText(Page());
    pens = recorder.Pens;
  }
  void Clear() {
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), TMessageLib::kBackground);
    canvas.Changed();
  }
  void DrawOne(size_t I) {
    canvas.DrawText(pens[I].first, pens[I].second, characters[I], kCell, kCell, 0xFFFFFFFF, 0, false);
  }
};

void BM_PageAtOnce(benchmark::State& state) {
  InitFontSlots();
  TGlyphsAlone alone;
  if (alone.pens.size() != 200) state.SkipWithError("the page does not hold 200 characters");
  auto w = MakeWindow();
  w->SetTextSpeed(0);
  w->Click(1);
  w->AddText(Page());  // warms the glyph cache
  bench::TPeerRatio ratio;
  for (auto _ : state) {
    ratio.TimeOurs([&] {
      for (int page = 0; page < kPagesPerRound; ++page) {
        w->ClearPage();
        w->AddText(Page());
      }
    });
    ratio.TimePeer([&] {
      for (int page = 0; page < kPagesPerRound; ++page) {
        alone.Clear();
        for (size_t i = 0; i < alone.pens.size(); ++i) alone.DrawOne(i);
      }
    });
  }
  ratio.Report(state, kPagesPerRound, 1e3, "kpages_per_s", "glyphs");
  state.counters["ours_us_per_page"] = 1e3 / state.counters["ours_kpages_per_s"];
  state.counters["glyphs_us_per_page"] = 1e3 / state.counters["glyphs_kpages_per_s"];
  state.counters["added_us_per_page"] =
      state.counters["ours_us_per_page"] - state.counters["glyphs_us_per_page"];
  FreeFontSlots();
}
BENCHMARK(BM_PageAtOnce);

void BM_TypingFrame(benchmark::State& state) {
  InitFontSlots();
  TGlyphsAlone alone;
  auto w = MakeWindow();
  w->SetTextSpeed(0);
  w->Click(1);
  w->AddText(Page());  // warms the glyph cache
  w->SetTextSpeed(33);
  w->Click(1);
  auto restart = [&] {
    w->ClearPage();
    w->AddText(Page());
    w->Update(0, 0);
  };
  restart();
  bench::TPeerRatio ratio;
  size_t next = 0;
  for (auto _ : state) {
    if (w->GetState() != msTyping || next >= alone.pens.size()) {
      state.PauseTiming();
      restart();
      next = 0;
      state.ResumeTiming();
    }
    ratio.TimeOurs([&] { w->Update(0, 33); });
    ratio.TimePeer([&] { alone.DrawOne(next); });
    ++next;
  }
  ratio.Report(state, 1, 1e3, "kframes_per_s", "glyph");
  state.counters["ours_us_per_frame"] = 1e3 / state.counters["ours_kframes_per_s"];
  state.counters["glyph_us_per_frame"] = 1e3 / state.counters["glyph_kframes_per_s"];
  state.counters["added_us_per_frame"] =
      state.counters["ours_us_per_frame"] - state.counters["glyph_us_per_frame"];
  FreeFontSlots();
}
BENCHMARK(BM_TypingFrame);

// The page with tags and ruby groups in it: 10 tags (colour, size,
// spacing, font, line breaks and their restoring forms) and 5 ruby groups
// over two of the page's characters each.
std::string TaggedPage() {
  const std::vector<std::string> c = Characters();
  const char* tags[] = {"[c,$ffffe0e0]", "[c]", "[s,28,28]", "[s]", "[pi,1,8]", "[pi]", "[f,0]", "[n]", "[np,50]", "[i,4]"};
  std::string text;
  size_t tag = 0, ruby = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    if (i % 20 == 5 && tag < 10) text += tags[tag++];
    if (i % 40 == 12 && ruby < 5 && i + 1 < c.size()) {
      text += "[rb," + c[i] + c[i + 1] + "," + platform::Utf8ToSjis("かんじ") + "]";
      ++i;
      ++ruby;
      continue;
    }
    text += c[i];
  }
  return text;
}

// Every draw of a window, kept to be drawn again alone.
class TDrawRecorder : public TMessageGlyphs {
 public:
  struct TDraw {
    std::string Char;
    int32_t X, Y, Width, Height;
    uint32_t Color;
    int32_t Slot;
  };
  void Draw(TARGB8888& Canvas, int32_t X, int32_t Y, std::string_view Char, int32_t Width, int32_t Height,
            uint32_t Color, int32_t FontSlot, bool Vertical) override {
    Draws.push_back({std::string(Char), X, Y, Width, Height, Color, FontSlot});
    TMessageGlyphs::Draw(Canvas, X, Y, Char, Width, Height, Color, FontSlot, Vertical);
  }
  std::vector<TDraw> Draws;
};

// Measures as the font slots do and draws nothing: the layout alone.
class TLayoutOnly : public TMessageGlyphs {
 public:
  void Draw(TARGB8888&, int32_t, int32_t, std::string_view, int32_t, int32_t, uint32_t, int32_t, bool) override {}
};

void BM_TaggedPage(benchmark::State& state) {
  InitFontSlots();
  const std::string page = TaggedPage();
  TDrawRecorder recorder;
  auto w = MakeWindow();
  w->SetGlyphs(&recorder);
  w->SetTextSpeed(0);
  w->Click(1);
  recorder.Draws.clear();
  w->AddText(page);  // records the draws and warms the glyph cache
  const std::vector<TDrawRecorder::TDraw> draws = recorder.Draws;
  if (draws.size() < 200) state.SkipWithError("the page does not draw 200 characters");
  w->SetGlyphs(nullptr);
  TARGB8888 canvas;
  canvas.SetSize(kAreaWidth, kAreaHeight);
  TLayoutOnly layoutOnly;
  auto layout = MakeWindow();
  layout->SetGlyphs(&layoutOnly);
  layout->SetTextSpeed(0);
  layout->Click(1);

  bench::TPeerRatio ratio;
  // The layout: pages typed by a window that measures and draws nothing,
  // less the same number of its page clears (the canvas clear is the
  // draws' share). Each page still starts after a clear, as in a real
  // page, so the layout finds the caches as a typed page does.
  double layoutSeconds = 0, clearSeconds = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    ratio.TimeOurs([&] {
      for (int round = 0; round < kPagesPerRound; ++round) {
        w->ClearPage();
        w->AddText(page);
      }
    });
    ratio.TimePeer([&] {
      for (int round = 0; round < kPagesPerRound; ++round) {
        canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), TMessageLib::kBackground);
        canvas.Changed();
        for (const auto& d : draws)
          canvas.DrawText(d.X, d.Y, d.Char, d.Width, d.Height, d.Color, d.Slot, false);
      }
    });
    layoutSeconds += bench::ThreadSecondsOf([&] {
      for (int round = 0; round < kPagesPerRound; ++round) {
        layout->ClearPage();
        layout->AddText(page);
      }
    });
    clearSeconds += bench::ThreadSecondsOf([&] {
      for (int round = 0; round < kPagesPerRound; ++round) layout->ClearPage();
    });
    ++rounds;
  }
  ratio.Report(state, kPagesPerRound, 1e3, "kpages_per_s", "draws");
  state.counters["ours_us_per_page"] = 1e3 / state.counters["ours_kpages_per_s"];
  state.counters["draws_us_per_page"] = 1e3 / state.counters["draws_kpages_per_s"];
  state.counters["layout_us_per_page"] =
      rounds ? (layoutSeconds - clearSeconds) / double(rounds * kPagesPerRound) * 1e6 : 0;
  state.counters["layout_share_pct"] =
      100.0 * state.counters["layout_us_per_page"] / state.counters["ours_us_per_page"];
  FreeFontSlots();
}
BENCHMARK(BM_TaggedPage);

}  // namespace
}  // namespace kiv
