// The message window's inline tags, line breaking, hanging indent, ruby
// and vertical writing, on the fixed-metric recording font: each case
// types a text to the end and compares where every character was drawn.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Text.h"
#include "objects/widgets/MessageLib.h"
#include "objects/widgets/MessageLibFixture.h"
#include "objects/widgets/MessageTokens.h"

namespace kiv {
namespace {

using test::Sjis;
using TSetup = std::function<void(TMessageLib&)>;

// Each draw as "char x,y", joined by blanks (characters in UTF-8).
std::string Layout(const test::TRecordingGlyphs& G) {
  std::string out;
  for (const auto& d : G.Draws) {
    if (!out.empty()) out += ' ';
    out += platform::SjisToUtf8(d.Char) + std::to_string(d.X) + "," + std::to_string(d.Y);
  }
  return out;
}

// A window of Width x Height text pixels, 32-pixel characters, no spacing,
// set up, then Text typed to the end at once.
struct TTyped {
  test::TRecordingGlyphs glyphs;
  std::unique_ptr<TMessageLib> window;
};
std::unique_ptr<TTyped> Type(int32_t Width, int32_t Height, const std::string& Text, const TSetup& Setup = {}) {
  auto t = std::make_unique<TTyped>();
  t->window = test::MakeWindow(t->glyphs);
  t->window->SetTextAreaSize(Width, Height);
  if (Setup) Setup(*t->window);
  t->window->AddText(Text);
  t->window->Click(1);
  return t;
}

struct TCase {
  const char* name;
  int32_t width, height;
  const char* text;  // UTF-8
  const char* layout;
  TSetup setup = {};
};

void RunCases(const std::vector<TCase>& Cases) {
  for (const TCase& c : Cases) {
    auto t = Type(c.width, c.height, Sjis(c.text), c.setup);
    EXPECT_EQ(Layout(t->glyphs), c.layout) << c.name;
    EXPECT_EQ(t->window->GetState(), msIdle) << c.name;
  }
}

class MessageTagsTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = SystemSettings; }
  void TearDown() override { SystemSettings = saved_; }

 private:
  TSystemData saved_;
};

TEST_F(MessageTagsTest, PenAndLineTags) {
  const auto lineStart20 = [](TMessageLib& w) { w.SetLineStart(20); };
  RunCases({
      {"n", 320, 320, "あ[n]い", "あ0,0 い0,32"},
      {"n with an advance", 320, 320, "あ[n,10]い", "あ0,0 い0,10"},
      {"np percent of the line", 320, 320, "あ[np,50]い", "あ0,0 い0,16"},
      {"bare np", 320, 320, "あ[np]い", "あ0,0 い0,32"},
      {"nn starts at 0", 320, 320, "あ[n]い[nn]う", "あ0,0 い20,32 う0,64", lineStart20},
      {"nnp", 320, 320, "あ[nnp,50]い", "あ0,0 い0,16", lineStart20},
      {"p", 320, 320, "[p,100,50]あ", "あ100,50"},
      {"p with one argument", 320, 320, "あ[p,5]い", "あ0,0 い0,0"},
      {"p clamped, then kept on the page", 320, 320, "[p,1000,1000]あ", "あ0,288"},
      {"pp", 320, 320, "[pp,50,25]あ", "あ160,80"},
      {"i", 320, 320, "[i,10]あ", "あ10,0"},
      {"i never behind the start", 320, 320, "あ[i,-100]い", "あ0,0 い0,0"},
      {"bare i", 320, 320, "[i]あ", "あ0,0"},
      {"ip", 320, 320, "[ip,50]あ", "あ16,0"},
      {"bare ip", 320, 320, "[ip]あ", "あ32,0"},
      {"pi raises the pen to the line spacing", 320, 320, "[pi,4,8]あい", "あ0,8 い36,8"},
      {"bare pi restores the previous pitch", 320, 320, "[pi,4,8][pi,10,10][pi]あい", "あ0,10 い36,10"},
      {"pip", 320, 320, "[pi,8,8][pip,50,200]あい", "あ0,16 い36,16"},
      {"sp", 320, 320, "[sp,50,50]あい", "あ0,0 い16,0"},
      {"unknown, empty and short tags", 320, 320, "[zz,1,2][][rb]あ[rb,い]", "あ0,0"},
      {"an unclosed tag ends the text", 320, 320, "あ[s,10", "あ0,0"},
      {"nested brackets", 320, 320, "[x,[y]]あ", "あ0,0"},
      {"a trail byte like a bracket", 320, 320, "ー[n]ー", "ー0,0 ー0,32"},
      {"lim", 320, 320, "[lim,70]あいう", "あ0,0"},
      {"lim that no character meets", 320, 320, "[lim,1]あいう[lim,1000]え", "え0,0"},
  });
}

TEST_F(MessageTagsTest, SizeColourAndFontKeepTheirPreviousValue) {
  auto t = Type(320, 320,
                Sjis("[s,24,24][s,48,48][s]あ[c,$ff00ff00]い[c]う[f,3]え[f,9]お[f]か[s,0,0][s,-5,100000]き"));
  const auto& d = t->glyphs.Draws;
  ASSERT_EQ(d.size(), 7u);
  EXPECT_EQ(d[0].Width, 24);
  EXPECT_EQ(d[0].Height, 24);
  EXPECT_EQ(d[1].Color, 0xFF00FF00u);
  EXPECT_EQ(d[2].Color, 0xFFFFFFFFu);
  EXPECT_EQ(d[3].Slot, 3);
  EXPECT_EQ(d[4].Slot, 3) << "slot 9 is passed over";
  EXPECT_EQ(d[5].Slot, 0);
  EXPECT_EQ(d[6].Width, 0) << "negative sizes are none";
  EXPECT_EQ(d[6].Height, 65535) << "huge sizes are bounded";
}

TEST_F(MessageTagsTest, CentredAndRightAlignedText) {
  RunCases({
      {"pc on 200 centres 100 at 50", 200, 200, "[s,25,25][pc,あいうえ]", "あ50,0 い75,0 う100,0 え125,0"},
      {"pr ends a character before the edge", 200, 200, "[s,25,25][pr,あい]", "あ125,0 い150,0"},
      {"one-byte characters count half", 320, 320, "[pc,ab]", "a144,0 b160,0"},
      {"pc with tags inside", 320, 320, "[pc,[c,$ff00ff00]あい]", "あ128,0 い160,0"},
      {"pc with a trail byte like a bracket", 320, 320, "[pc,ーー]", "ー128,0 ー160,0"},
      {"too long: from 0, broken as usual", 200, 200, "[pc,あいうえおかき]",
       "あ0,0 い32,0 う64,0 え96,0 お128,0 か0,32 き32,32"},
      {"bare pc", 320, 320, "[pc]あ", "あ0,0"},
  });
}

TEST_F(MessageTagsTest, JapaneseLineBreaking) {
  // 160 wide: three characters of 32 to a line, the fourth would end
  // within two cells of the edge.
  const auto rulesOff = [](TMessageLib& w) { w.SetRulesOff(true); };
  RunCases({
      {"plain", 160, 320, "あいうえ", "あ0,0 い32,0 う64,0 え0,32"},
      {"a closing bracket hangs once", 160, 320, "あいう」", "あ0,0 い32,0 う64,0 」96,0"},
      {"a second one breaks", 160, 320, "あいう」」", "あ0,0 い32,0 う64,0 」96,0 」0,32"},
      {"the hang count starts again on each line", 160, 320, "あいう、えおか。",
       "あ0,0 い32,0 う64,0 、96,0 え0,32 お32,32 か64,32 。96,32"},
      {"an opening bracket near the edge starts a line", 160, 320, "あいう「え", "あ0,0 い32,0 う64,0 「0,32 え32,32"},
      {"spaces never break", 160, 320, "あいう　　 ", "あ0,0 い32,0 う64,0 　96,0 　128,0  160,0"},
      {"the trail byte of 、 is not A", 160, 320, "あいうAA", "あ0,0 い32,0 う64,0 A96,0 A0,32"},
      {"rules off: nothing hangs", 160, 320, "あいう」", "あ0,0 い32,0 う64,0 」0,32", rulesOff},
      {"no-line-end wins over hanging", 160, 320, "あいう「", "あ0,0 い32,0 う64,0 「0,32",
       [](TMessageLib& w) { w.HangingChars += Sjis("「"); }},
      {"a character wider than the area takes a line of its own", 40, 320, "あい", "あ0,0 い0,32"},
      {"a character wider than the area after a move", 40, 320, "[p,30,0]あい", "あ0,32 い0,64"},
  });
}

// Every character of the default sets at the line's end: one that must not
// end a line starts the next one, one that may hang stays on the line (the
// spaces too, which never break), in both writing directions.
TEST_F(MessageTagsTest, EachCharacterOfTheDefaultSetsAtTheLineEnd) {
  const std::string hanging = TMessageLib::DefaultHangingChars();
  const std::string noLineEnd = TMessageLib::DefaultNoLineEndChars();
  struct TSetCase {
    const std::string* set;
    bool hangs;
  };
  for (const TSetCase& s : {TSetCase{&hanging, true}, TSetCase{&noLineEnd, false}}) {
    for (size_t i = 0; i < s.set->size();) {
      const size_t size = SjisCharSize(*s.set, i);
      const std::string c = s.set->substr(i, size);
      i += size;
      if (c == "[") continue;  // it opens a tag: never typed as a character
      const bool hangs = s.hangs && !SjisCharInSet(noLineEnd, c);
      for (const bool vertical : {false, true}) {
        // 144 long: a two-byte character after three needs the 160 of two
        // cells, a one-byte one the 144 of one and a half.
        auto t = Type(144, 144, Sjis("あいう") + c + Sjis("え"), [&](TMessageLib& w) { w.SetVertical(vertical); });
        const auto& d = t->glyphs.Draws;
        ASSERT_EQ(d.size(), 5u) << platform::SjisToUtf8(c);
        const auto along = [&](const test::TRecordingGlyphs::TDraw& D) { return vertical ? D.Y : D.X; };
        const auto line = [&](const test::TRecordingGlyphs::TDraw& D) { return vertical ? (112 - D.X) / 32 : D.Y / 32; };
        const int32_t advance = vertical || c.size() == 2 ? 32 : 16;
        const std::string name = platform::SjisToUtf8(c) + (vertical ? " vertical" : "");
        EXPECT_EQ(along(d[3]), hangs ? 96 : 0) << name;
        EXPECT_EQ(line(d[3]), hangs ? 0 : 1) << name;
        EXPECT_EQ(along(d[4]), hangs ? 0 : advance) << name;
        EXPECT_EQ(line(d[4]), 1) << name;
      }
    }
  }
}

// What the texts below gave as lines, "|" between lines, a width a line.
const char* const kMixedTextLines =
    "「|吾|輩|は|猫|で|あ|る。|」|名|前|は|ま|だ|無|い。|（|ど|こ|で|生|れ|た|か、|と|ん|と|見|当|が|つ|か|ぬ。|）\n"
    "「吾|輩は|猫で|ある。|」名|前は|まだ|無い。|（ど|こで|生れ|たか、|とん|と見|当が|つか|ぬ。|）\n"
    "「吾輩|は猫で|ある。」|名前は|まだ無|い。（|どこで|生れた|か、と|んと見|当がつ|かぬ。|）\n"
    "「吾輩は|猫である。|」名前は|まだ無い。|（どこで|生れたか、|とんと見|当がつか|ぬ。）\n"
    "「吾輩は猫|である。」|名前はまだ|無い。（ど|こで生れた|か、とんと|見当がつか|ぬ。）\n"
    "ちょ|っ|と|待っ|て！|？　|ほ|ら、|ヴァ|イ|オ|リ|ン|…|…♪　|『|えっ|』|【|注】|ぁぃ|ぅぇ|ぉっ|ゃゅ|ょ。\n"
    "ちょっ|と待っ|て！？　|ほら、|ヴァ|イオ|リン|……♪　|『えっ|』【|注】ぁ|ぃぅぇ|ぉっゃ|ゅょ。\n"
    "ちょっ|と待っ|て！？　|ほら、|ヴァイ|オリン|……♪　|『えっ』|【注】ぁ|ぃぅぇぉ|っゃゅょ|。\n"
    "ちょっと|待って！？　|ほら、ヴァ|イオリン|……♪　|『えっ』|【注】ぁぃ|ぅぇぉっゃ|ゅょ。\n"
    "ちょっと待っ|て！？　ほ|ら、ヴァイ|オリン……♪　|『えっ』【|注】ぁぃぅぇ|ぉっゃゅょ。\n"
    "abc, |def; |(gh|i) |{lm} |<no>|! ?|pq: |rs. -|tu- |~vw|~ 1|23,|456.\n"
    "abc, |def; |(ghi) |{lm} |<no>! |?pq: |rs. -|tu- |~vw~ |123,|456.\n"
    "abc, d|ef; (g|hi) {l|m} <no>|! ?pq: |rs. -t|u- ~vw|~ 123,|456.\n"
    "abc, def; |(ghi) {l|m} <no>! ?|pq: rs. -|tu- ~vw~ |123,456.\n"
    "abc, def; |(ghi) {lm} |<no>! ?pq: |rs. -tu- ~|vw~ 123,45|6.\n"
    "「|「|「|あ|あ」|」」|、、|、。|。。|ー|ー|ー～|～～|※※|※☆|★♪|♭♯|￥＄|Σ|（|（|（|［|［|［\n"
    "「「|「あ|あ」」|」、、|、。。|。ー|ーー～|～～※|※※☆|★♪♭|♯￥＄|Σ（|（（|［［|［\n"
    "「「「|ああ」」|」、、、|。。。|ーーー～|～～※※|※☆★♪|♭♯￥＄|Σ（（|（［［|［\n"
    "「「「あ|あ」」」、|、、。。。|ーーー～～|～※※※☆|★♪♭♯￥|＄Σ（（|（［［［\n"
    "「「「ああ」|」」、、、。|。。ーーー～|～～※※※☆|★♪♭♯￥＄|Σ（（（［|［［\n"
    "ｱｲｳ|ｴｵ､|｡｢ｶ|ｷｸ｣|ｹｺ |ｻｼｽ|「|セ」|ソ、|タ。\n"
    "ｱｲｳｴ|ｵ､｡｢|ｶｷｸ｣|ｹｺ ｻ|ｼｽ「|セ」|ソ、|タ。\n"
    "ｱｲｳｴｵ､|｡｢ｶｷｸ｣|ｹｺ ｻｼｽ|「セ」|ソ、タ。\n"
    "ｱｲｳｴｵ､｡｢|ｶｷｸ｣ｹｺ ｻ|ｼｽ「セ」|ソ、タ。\n"
    "ｱｲｳｴｵ､｡｢ｶｷ|ｸ｣ｹｺ ｻｼｽ「|セ」ソ、タ。\n";

// Longer texts full of hanging and no-line-end characters, one-byte ones
// among them, at several widths: the line breaks stay where they are.
TEST_F(MessageTagsTest, LineBreaksOfMixedTexts) {
  const char* texts[] = {
      "「吾輩は猫である。」名前はまだ無い。（どこで生れたか、とんと見当がつかぬ。）",
      "ちょっと待って！？　ほら、ヴァイオリン……♪　『えっ』【注】ぁぃぅぇぉっゃゅょ。",
      "abc, def; (ghi) {lm} <no>! ?pq: rs. -tu- ~vw~ 123,456.",
      "「「「ああ」」」、、、。。。ーーー～～～※※※☆★♪♭♯￥＄Σ（（（［［［",
      "ｱｲｳｴｵ､｡｢ｶｷｸ｣ｹｺ ｻｼｽ「セ」ソ、タ。",
  };
  const int32_t widths[] = {96, 100, 130, 161, 200};
  // Each text's lines, joined by "|", a text a line.
  std::string got;
  for (const char* text : texts) {
    for (const int32_t width : widths) {
      auto t = Type(width, 4000, Sjis(text));
      int32_t y = 0;
      for (const auto& d : t->glyphs.Draws) {
        if (d.Y != y) got += '|';
        y = d.Y;
        got += platform::SjisToUtf8(d.Char);
      }
      got += '\n';
    }
  }
  EXPECT_EQ(got, kMixedTextLines);
}

TEST_F(MessageTagsTest, HangingIndent) {
  const auto indent = [](TMessageLib& w) { w.SetLineStart(32); };
  RunCases({
      {"a line starting with 「 is pulled back", 320, 320, "[p,32,0]「あ」[n]い",
       "「0,0 あ32,0 」64,0 い32,32", indent},
      {"only at the line start", 320, 320, "[p,32,0]あ「", "あ32,0 「64,0", indent},
      {"never behind 0", 320, 320, "（あ", "（0,0 あ32,0", indent},
      {"a set of our own", 320, 320, "[p,32,0]『あ",
       "『0,0 あ32,0", [](TMessageLib& w) {
         w.SetLineStart(32);
         w.SetHangIndentSet(Sjis("『"));
       }},
  });
}

TEST_F(MessageTagsTest, RubyPlacement) {
  // Ruby 12 x 12, offset (0, -8); base characters 32 wide. The padding
  // spaces take room but are not drawn.
  RunCases({
      {"same counts: one over the centre of each", 320, 320, "[p,32,40][rb,漢字,かん]",
       "か42,32 ん74,32 漢32,40 字64,40"},
      {"wider ruby left to right", 320, 320, "[p,64,40][rb,字,じじじ]",
       "じ63,32 じ76,32 じ89,32 字64,40"},
      {"narrower ruby spread", 320, 320, "[p,0,40][rb,漢字漢字,かな]",
       "か36,32 な79,32 漢0,40 字32,40 漢64,40 字96,40"},
      {"shifted left at the right edge", 160, 320, "[p,95,40][rb,字,じじじじじ]",
       "じ76,32 じ89,32 じ102,32 じ115,32 じ128,32 字95,40"},
      {"clamped at 0", 320, 320, "[p,0,40][rb,字,じじじ]",
       "じ7,32 じ20,32 じ33,32 字0,40"},
      {"the base goes to a new line whole", 160, 320, "[p,0,40]あい[rb,漢字,かん]",
       "あ0,40 い32,40 か10,64 ん42,64 漢0,72 字32,72"},
      {"empty base or ruby", 320, 320, "[rb,,か][rb,漢,]あ", "あ0,0"},
  });
}

TEST_F(MessageTagsTest, RubyDrawsInItsOwnColourFontAndSize) {
  auto t = Type(320, 320, Sjis("[p,0,40][rs,16,10][rc,$ffff0000][rf,2][rb,字,じ]"));
  const auto& d = t->glyphs.Draws;
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].Color, 0xFFFF0000u);
  EXPECT_EQ(d[0].Slot, 2);
  EXPECT_EQ(d[0].Width, 16);
  EXPECT_EQ(d[0].Height, 10);
  EXPECT_EQ(d[1].Color, 0xFFFFFFFFu);
  EXPECT_LT(t->window->DirtyRect()[1], 40) << "the dirty rectangle holds the ruby";
}

TEST_F(MessageTagsTest, VerticalWriting) {
  const auto vertical = [](TMessageLib& w) { w.SetVertical(true); };
  RunCases({
      // Columns from the right: the first at 200 - 32, down the column.
      {"columns right to left", 200, 160, "あいうえ", "あ168,0 い168,32 う168,64 え136,0", vertical},
      {"a closing bracket hangs at the foot", 200, 160, "あいう」」", "あ168,0 い168,32 う168,64 」168,96 」136,0",
       vertical},
      {"pc centres down the column", 200, 200, "[s,25,25][pc,あいうえ]", "あ168,50 い168,75 う168,100 え168,125",
       vertical},
      {"ruby to the right of the column", 200, 320, "[p,136,40][rb,漢字,かん]", "か164,50 ん164,82 漢136,40 字136,72",
       vertical},
  });
}

TEST_F(MessageTagsTest, AFullVerticalPageWaitsThenScrollsByAColumn) {
  test::TRecordingGlyphs glyphs;
  auto w = test::MakeWindow(glyphs);
  w->SetTextAreaSize(64, 100);
  w->SetVertical(true);
  w->AddText(Sjis("あいうえお"));
  w->Update(0, 1000);
  EXPECT_EQ(w->GetState(), msWaitingFull);
  EXPECT_EQ(Layout(glyphs), "あ32,0 い32,32 う0,0 え0,32");
  w->Click(1);
  w->Update(0, 1000);
  EXPECT_EQ(Layout(glyphs), "あ32,0 い32,32 う0,0 え0,32 お0,0");
  EXPECT_EQ(w->GetState(), msIdle);
}

// Texts that once hung the window or went out of bounds: each is typed to
// the end within the flush's step bound, and every character is drawn
// inside the canvas along the line.
TEST_F(MessageTagsTest, ExtremeArgumentsGiveABoundedSoundPage) {
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "[pc,";
  deep += "あ";
  for (int i = 0; i < 1000; ++i) deep += "]";
  std::string longText(70000, 'a');
  const std::vector<std::string> texts = {
      "[s,0,0]あいうえお", "[s,100000,100000]あい", "[pi,-1000,-1000]あいうえお", "[spd,-5][w,-3]あ",
      "[i,100000]あい", "[lim,-5]あい", "[", "[[[[[[[[", deep, longText, "[rb," + longText + ",a]",
      "[pip,100000,100000]あい[np,100000]い", "[rs,100000,100000][rb,字,じ]", "[pc," + longText + "]"};
  for (const std::string& text : texts) {
    test::TRecordingGlyphs glyphs;
    auto w = test::MakeWindow(glyphs);
    w->SetTextAreaSize(160, 160);
    w->AddText(Sjis(text.c_str()));
    for (int i = 0; i < 100 && w->GetState() != msIdle; ++i) w->Click(1);
    EXPECT_EQ(w->GetState(), msIdle) << text.substr(0, 40);
    for (const auto& d : glyphs.Draws) {
      if (d.Height == 12 || d.Height == 65535) continue;  // ruby, and a huge size
      EXPECT_GE(d.X, 0) << text.substr(0, 40);
      EXPECT_LE(d.X, 160) << text.substr(0, 40);
    }
  }
}

TEST(MessageTokensTest, FieldsMembershipAndCodes) {
  EXPECT_EQ(StripBrackets(" [a,b] "), "a,b");
  EXPECT_EQ(TagFields("[pc,[c,1]x,y]"), (std::vector<std::string>{"pc", "[c,1]x", "y"}));
  EXPECT_EQ(TagFields("[]"), (std::vector<std::string>{""}));
  // The trail byte of "ー" (0x5B) is no bracket, of "―" (0x5D) none either.
  const std::string bar = Sjis("ー");
  EXPECT_EQ(NextMessageToken("[a" + bar + "]b", 0, true), "[a" + bar + "]");
  EXPECT_EQ(TagCode("LIM"), TagCodeOf("lim"));
  EXPECT_NE(TagCode("limx"), TagCodeOf("lim"));
  const std::string set = Sjis("、（」");
  EXPECT_TRUE(SjisCharInSet(set, Sjis("」")));
  EXPECT_FALSE(SjisCharInSet(set, "A")) << "the trail byte of 、";
  EXPECT_FALSE(SjisCharInSet(set, "i")) << "the trail byte of （";
  EXPECT_FALSE(SjisCharInSet(set, ""));
}

// The splitter of tags cuts as the general text splitter does, and its
// views hold the same fields as the copies.
TEST(MessageTokensTest, TagFieldsAsTheTextSplitterCutsThem) {
  const std::string lone = "a,\x82";  // a lead byte with nothing after it
  const std::vector<std::string> tokens = {
      "[rb,a,b]", "[a,,b]", "[a,b,]", "[,]", "[]", "[x]", "[pc,[c,1]x,y]", "[a,\"b,c\",d]", "[a,{b,c},(d,e)]",
      "[a\r\nb,c]", "[a,b\r\n]", "[a\rb,c]", "[" + Sjis("ー,―") + "]", "[" + lone + "]", "[a,b,c,d,e,f]",
      "[a,]]b,c]", "[s, 24 , 24 ]", "[a,b\x82", "[a\r\n]", "[a,\r\n", "[\r\n]", "[a\r]", "[a,\x82]", " [a] \t",
      "[", "[a", "[,"};
  // And every short token made of the bytes that matter, from a fixed seed.
  std::vector<std::string> all = tokens;
  const char alphabet[] = {'[', ']', ',', '"', '{', '}', '(', ')', '\r', '\n', ' ', '\t', 'a', '\x82', '\x5d', '\x40'};
  uint32_t seed = 12345;
  for (int n = 0; n < 20000; ++n) {
    std::string token;
    seed = seed * 1103515245u + 12345u;
    const size_t length = (seed >> 16) % 11;
    for (size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      token += alphabet[(seed >> 16) % sizeof alphabet];
    }
    all.push_back(token);
  }
  for (const std::string& token : all) {
    std::vector<std::string> expected = SplitText(",", StripBrackets(token));
    if (expected.empty()) expected.emplace_back();
    EXPECT_EQ(TagFields(token), expected) << token;
    const TTagFieldViews views = TagFieldViews(token);
    ASSERT_EQ(views.Count, expected.size()) << token;
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(views[i], i < TTagFieldViews::kKept ? expected[i] : "") << token << " field " << i;
  }
}

// A tag's code is that of its lower-cased name in either lower-casing mode,
// whatever bytes the name holds.
TEST(MessageTokensTest, TagCodesAsTheLowerCasedName) {
  const bool savedMode = SjisLowerCaseMode;
  const std::vector<std::string> names = {"", "n", "RB", "Lim", "limx", "Z@[`", "p\x7f", "\x82\x60x",
                                          "ab\x82\x60", "abc\x82", Sjis("Ｓ"), "a" + Sjis("Ｓ") + "b"};
  for (const bool mode : {true, false}) {
    SjisLowerCaseMode = mode;
    for (const std::string& name : names)
      EXPECT_EQ(TagCode(name), PackFourCharCode(SjisLowerCase(name))) << name << " mode " << mode;
  }
  SjisLowerCaseMode = savedMode;
}

// The tables answer as the scan of the set text for every character of one
// and two bytes, and follow the set text when it changes.
TEST(MessageTokensTest, CharSetTablesAnswerAsTheScan) {
  const std::vector<std::string> sets = {
      TMessageLib::DefaultHangingChars(), TMessageLib::DefaultNoLineEndChars(), Sjis("、（」"), "",
      "abc\x82",                                     // a lead byte alone at the end
      Sjis("ｱｲ") + "\xa0\xdf\x80\xfd\xff" + Sjis("あ"),  // one-byte characters above 0x7F
      "\x81",                                        // nothing but a lead byte
  };
  TSjisCharSet table;
  for (const std::string& set : sets) {
    std::string c1(1, '\0'), c2(2, '\0');
    for (int a = 0; a < 256; ++a) {
      c1[0] = char(a);
      ASSERT_EQ(table.Contains(set, c1), SjisCharInSet(set, c1)) << set << " byte " << a;
      c2[0] = char(a);
      for (int b = 0; b < 256; ++b) {
        c2[1] = char(b);
        ASSERT_EQ(table.Contains(set, c2), SjisCharInSet(set, c2)) << set << " bytes " << a << " " << b;
      }
    }
    EXPECT_FALSE(table.Contains(set, ""));
    EXPECT_FALSE(table.Contains(set, "abc"));
  }
}

}  // namespace
}  // namespace kiv
