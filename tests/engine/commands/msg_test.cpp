// The message, button and extend command sets through the engine's own
// tables: every word on a fresh message window or button, checked on the
// widget (the text and tags it was given, its settings) and in the
// results; the logged failures; the chains that reach the sets; and the
// extend object's label, held until the thread leaves a request.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/support/ScriptThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "objects/ObjectsTexts.h"
#include "objects/types/KivObjectDataButton.h"
#include "objects/types/KivObjectDataMessage.h"
#include "objects/widgets/ButtonLib.h"
#include "objects/widgets/ImageLibFixture.h"
#include "objects/widgets/MessageLib.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;

const std::string kKana = "\x82\xA0";  // one two-byte character

class MessageCommandsTest : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    TakeErrors();
  }

  std::unique_ptr<TKivObjectDataCustom> Make(const char* tag) {
    auto object = thread->Objects().CreateObject(tag, "o");
    EXPECT_TRUE(object && object->ImageWidget()) << tag;
    return object;
  }

  TMemoryGameFiles files;
};

// A case: statements on a fresh "msg" object; the text they gave the window
// (its log text after the fresh window's), the window after them, the
// results of the last one and what they logged.
struct TCase {
  TStrings statements;
  std::optional<std::string> added = std::nullopt;
  std::function<void(const TMessageLib&)> check = nullptr;
  std::vector<int32_t> ints = {};  // ResultInt[0..] after the last statement
  TStrings strs = {};              // ResultStr[0..] after the last statement
  TStrings errors = {};
};

TEST_F(MessageCommandsTest, EachWordOnAFreshWindow) {
  const std::string x126(126, 'x');
  const TCase cases[] = {
      // Text and tags.
      {{"t,abc"}, "abc"},
      {{"t,{a,b}"}, "a,b"},
      {{"t,name"}, "name"},
      {{"t,a[c,$ff0000ff]b"}, "a[c,$ff0000ff]b"},
      {{"o,1+2"}, "3"},
      {{"o,\"ab\""}, "ab"},
      {{"n,2"}, "[n,2]"},
      {{"n"}, "[n,0]"},
      {{"tp,3,-4"}, "[p,3,-4]"},
      {{"oc,-1"}, "[c,$ffffffff]"},
      {{"orc,255"}, "[rc,$ff]"},
      {{"opc,\"mid\""}, "[pc,mid]"},
      {{"opr,\"end\""}, "[pr,end]"},
      {{"orb,\"base\",\"ruby\""}, "[rb,base,ruby]"},
      {{"w,100"}, "[w,100]"},
      // Voice.
      {{"ac,\"Mio\""},
       std::nullopt,
       [](const TMessageLib& w) { EXPECT_EQ(w.MessageState().SpeakerName, "Mio"); }},
      {{"ac,\"" + x126 + kKana + "\""},
       std::nullopt,
       [&](const TMessageLib& w) { EXPECT_EQ(w.MessageState().SpeakerName, x126); }},
      {{"wf,\"nosuch.ogg\",0"},
       std::nullopt,
       [](const TMessageLib& w) { EXPECT_EQ(w.MessageState().VoiceFile, "nosuch.ogg"); },
       {},
       {},
       {std::string(input_texts::kFileNotFound) + "nosuch.ogg"}},
      {{"wv,100", "sk,1500", "sv,3", "agc,7"},
       std::nullopt,
       [](const TMessageLib& w) {
         EXPECT_EQ(w.MessageState().VoiceVolume, 100);
         EXPECT_EQ(w.MessageState().VoiceSeek, 1500);
         EXPECT_EQ(w.MessageState().VoiceSilence, 3);
         EXPECT_EQ(w.MessageState().VoiceAgc, 7);
       }},
      // The page.
      {{"t,abc", "cc"},
       std::nullopt,
       [](const TMessageLib& w) { EXPECT_EQ(w.LogText().find("abc"), std::string::npos); }},
      {{"t,abc", "mc", "?mc"}, "abc", nullptr, {0}},
      {{"t,abc", "gt"}, "abc", nullptr, {1}},
      {{"t,abc", "lg", "gt"}, std::nullopt, [](const TMessageLib& w) { EXPECT_EQ(w.LogText(), ""); }, {0}},
      {{"n,1", "gt"}, "[n,1]", nullptr, {0}},
      {{"ts,10,20,210,120"},
       std::nullopt,
       [](const TMessageLib& w) {
         EXPECT_EQ(w.MessageState().Area, (std::array<int32_t, 4>{10, 20, 210, 120}));
         EXPECT_EQ(w.Canvas().Width(), 200);
         EXPECT_EQ(w.Canvas().Height(), 100);
       }},
      {{"ts,10,20,210,120", "ts,0,0,40000,10"},
       std::nullopt,
       [](const TMessageLib& w) { EXPECT_EQ(w.MessageState().Area[2], 210); },
       {},
       {},
       {std::string(message_command_texts::kTextAreaTooLarge) + "0,0,40000,10"}},
      {{"ts,0,0,200,100", "tp,5,7", "mc", "?tp"}, std::nullopt, nullptr, {5, 7}},
      {{"ls,1"}, std::nullopt, [](const TMessageLib& w) { EXPECT_EQ(w.MessageState().Vertical, 1); }},
      {{"ls,1", "t,abc", "ls,256"},
       std::nullopt,
       [](const TMessageLib& w) {
         EXPECT_EQ(w.MessageState().Vertical, 0);
         EXPECT_EQ(w.LogText().find("abc"), std::string::npos) << "the page is cleared";
       }},
      {{"ns,3", "?ns"}, std::nullopt, nullptr, {3}},
      {{"as,1", "?as"}, std::nullopt, nullptr, {1}},
      {{"as,1", "as,2", "?as"}, std::nullopt, nullptr, {0}},
      {{"ap,1", "?ap"}, std::nullopt, nullptr, {1}},
      {{"kwd,1", "?kwd"}, std::nullopt, nullptr, {1}},
      {{"kwd,1", "kwd,0", "?kwd"}, std::nullopt, nullptr, {0}},
      {{"kwb,\"abc\"", "?kwb"}, std::nullopt, nullptr, {}, {"abc"}},
      {{"kwe,\"de\"", "?kwe"}, std::nullopt, nullptr, {}, {"de"}},
      {{"nsw,\"" + x126 + kKana + "\"", "?nsw"}, std::nullopt, nullptr, {}, {x126}},
      {{"bg,1"}, ""},
  };
  const std::string fresh = [&] {
    auto object = Make("msg");
    return static_cast<TKivObjectDataMessage&>(*object).Message()->LogText();
  }();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.statements.back());
    auto object = Make("msg");
    TCommandOutcome outcome;
    for (const std::string& statement : c.statements) {
      outcome = Command(*object, statement);
      ASSERT_TRUE(outcome.Taken) << statement;
    }
    const TMessageLib& window = *static_cast<TKivObjectDataMessage&>(*object).Message();
    if (c.added) {
      EXPECT_EQ(window.LogText(), fresh + *c.added);
    }
    if (c.check) c.check(window);
    for (size_t i = 0; i < c.ints.size(); ++i) EXPECT_EQ(outcome.Ints[i], c.ints[i]) << "ResultInt " << i;
    for (size_t i = 0; i < c.strs.size(); ++i) EXPECT_EQ(outcome.Strs[i], c.strs[i]) << "ResultStr " << i;
    EXPECT_EQ(TakeErrors(), c.errors);
  }
}

// A name that is no variable is no value: the evaluator reports it and the
// window gets an empty text, so that a waiting window still advances.
TEST_F(MessageCommandsTest, OutputOfAnUnknownNameAddsNothingAndIsReported) {
  auto object = Make("msg");
  const std::string before = static_cast<TKivObjectDataMessage&>(*object).Message()->LogText();
  EXPECT_TRUE(Command(*object, "o,nosuchname").Taken);
  EXPECT_EQ(static_cast<TKivObjectDataMessage&>(*object).Message()->LogText(), before);
  const TStrings errors = TakeErrors();
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("nosuchname"), std::string::npos);
}

TEST_F(MessageCommandsTest, QueriesClearTheResultsAndUnknownWordsAreDeclined) {
  auto object = Make("msg");
  ASSERT_TRUE(Command(*object, "kwb,\"abc\"").Taken);
  for (const char* query : {"?mc", "gt", "?tp", "?ns", "?as", "?ap", "?kwd"}) {
    ASSERT_EQ(Command(*object, "?kwb").Strs[0], "abc");
    EXPECT_EQ(Command(*object, query).Strs[0], "") << query;
  }
  // Words of the button set are no message window's.
  for (const char* word : {"ck,1", "?bc", "zz"}) EXPECT_FALSE(Command(*object, word).Taken) << word;
}

// A button with a 40 x 20 hit area at (100, 50), enabled, whose hooks are
// counted.
struct TButtonCase {
  TStrings statements;
  std::vector<int32_t> ints = {};  // ResultInt[0..] after the last statement
  int clicks = 0, checks = 0, unchecks = 0;
};

TEST_F(MessageCommandsTest, EachButtonWordOnAFreshButton) {
  const TButtonCase cases[] = {
      {{"bc", "?bc"}, {1}, 1},
      {{"?bc"}, {0}},
      {{"sp,39,19", "bc", "?bc"}, {1}, 1},
      {{"sp,41,0", "bc", "?bc"}, {0}},
      {{"lk,1", "bc", "?bc"}, {0}},
      {{"d,1", "bc", "?bc"}, {0}},
      {{"in,0", "bc", "?bc"}, {0}},
      {{"ck,1", "bc", "?ck"}, {1}, 1, 1},
      {{"ck,1", "ck,257", "?ck"}, {1}, 0, 1},
      {{"ck,1", "ck,256", "?ck"}, {0}, 0, 1, 1},
      {{"ck,0", "?ck"}, {0}},
      {{"lk,3", "?lk"}, {1}},
      {{"lk,3", "lk,512", "?lk"}, {0}},
  };
  for (const TButtonCase& c : cases) {
    SCOPED_TRACE(c.statements.front());
    auto object = Make("btn");
    TButtonLib& button = *static_cast<TKivObjectDataButton&>(*object).Button();
    int clicks = 0, checks = 0, unchecks = 0;
    button.OnClick = [&](TButtonLib*) { ++clicks; };
    button.OnCheck = [&](TButtonLib*) { ++checks; };
    button.OnUncheck = [&](TButtonLib*) { ++unchecks; };
    for (const char* setup : {"l,\"rect,0,0,40,20,$ff00ff00\"", "ss,0,0,40,20", "p,100,50,0,0", "e,1"})
      ASSERT_TRUE(Command(*object, setup).Taken) << setup;
    button.Update(-1, 0);  // a frame lays out its hit area
    TCommandOutcome outcome;
    for (const std::string& statement : c.statements) {
      outcome = Command(*object, statement);
      ASSERT_TRUE(outcome.Taken) << statement;
    }
    for (size_t i = 0; i < c.ints.size(); ++i) EXPECT_EQ(outcome.Ints[i], c.ints[i]) << "ResultInt " << i;
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(checks, c.checks);
    EXPECT_EQ(unchecks, c.unchecks);
    EXPECT_TRUE(TakeErrors().empty());
  }
}

TEST_F(MessageCommandsTest, AnAskedClickStaysReportedOnlyUntilTheNextUpdate) {
  auto object = Make("btn");
  TButtonLib& button = *static_cast<TKivObjectDataButton&>(*object).Button();
  for (const char* setup : {"l,\"rect,0,0,40,20,$ff00ff00\"", "ss,0,0,40,20", "e,1"})
    ASSERT_TRUE(Command(*object, setup).Taken) << setup;
  button.Update(-1, 0);  // a frame lays out its hit area
  ASSERT_TRUE(Command(*object, "bc").Taken);
  button.Update(-1, 10);
  EXPECT_EQ(Command(*object, "?bc").Ints[0], 1) << "reported for a few updates";
  EXPECT_EQ(Command(*object, "?bc").Ints[0], 1) << "until the next update";
  button.Update(-1, 10);
  EXPECT_EQ(Command(*object, "?bc").Ints[0], 0);
}

TEST_F(MessageCommandsTest, ButtonsTakeTheMessageSetAndDrawTheirCaptionAtOnce) {
  for (const char* tag : {"btn", "sbtn"}) {
    SCOPED_TRACE(tag);
    auto object = Make(tag);
    const TButtonLib& button = *static_cast<TKivObjectDataButton&>(*object).Button();
    ASSERT_TRUE(Command(*object, "ts,0,0,80,24").Taken);
    ASSERT_TRUE(Command(*object, "t,OK").Taken);
    ASSERT_TRUE(Command(*object, "w,500").Taken);
    EXPECT_EQ(button.LogText().find("[w,"), std::string::npos) << "no waits while rendering at once";
    EXPECT_EQ(Command(*object, "?mc").Ints[0], 0) << "the caption is drawn whole";
    EXPECT_TRUE(Command(*object, "?ck").Taken);
  }
}

TEST_F(MessageCommandsTest, ExtendHoldsStatementsAndKeepsItsLabelForTheNextRequest) {
  auto ext = thread->Objects().CreateObject("ext", "x");
  ASSERT_TRUE(ext);
  ASSERT_TRUE(Command(*ext, "i").Taken);
  EXPECT_EQ(thread->Frame().HoldFrames, 2);
  thread->Frame().HoldFrames = 0;

  ASSERT_TRUE(Command(*ext, "s,\"@@custom\"").Taken);
  EXPECT_EQ(thread->Frame().HoldFrames, 2);
  EXPECT_FALSE(Command(*ext, "p").Taken);

  // The frames of the hold leave no request: the label outlives them.
  Step();
  Step();
  EXPECT_EQ(thread->Requests().Code, srNone);
  EXPECT_EQ(thread->Requests().Label, "");
  EXPECT_EQ(thread->Requests().HeldLabel, "@@custom");

  // A request without a label of its own goes to it, and uses it up.
  auto sys = thread->Objects().CreateObject("sys", "sys");
  ASSERT_TRUE(sys);
  ASSERT_TRUE(Command(*sys, "m").Taken);
  thread->Actions().HandOnHeldLabel();
  EXPECT_EQ(thread->Requests().Code, srMenu);
  EXPECT_EQ(thread->Requests().Label, "@@custom");
  EXPECT_EQ(thread->Requests().HeldLabel, "");

  // A request with a label of its own keeps it.
  ASSERT_TRUE(Command(*ext, "s,\"@@custom\"").Taken);
  ASSERT_TRUE(Command(*sys, "m,\"@@own\"").Taken);
  thread->Actions().HandOnHeldLabel();
  EXPECT_EQ(thread->Requests().Label, "@@own");
  EXPECT_EQ(thread->Requests().HeldLabel, "");
  EXPECT_TRUE(TakeErrors().empty());
}

}  // namespace
}  // namespace kiv::test
