// The "cfg" object's commands on the settings record: every single setting
// with its rule, its query and its default; the sound types, the speakers'
// voice groups and the font slots; which changes have the engine apply the
// settings again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/ScriptThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/SystemConfigLib.h"
#include "objects/types/KivObjectDataHolders.h"
#include "objects/types/KivObjectDataStringList.h"

namespace kiv {
namespace {

using TStrings = std::vector<std::string>;

// Runs the "cfg" commands against the process-wide SystemSettings and DefaultSettings, and counts
// how often the engine is asked to apply the settings again.
class ConfigCommandsTest : public test::TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    // Commands and tests both write these globals, so a copy is taken here and put back in
    // TearDown, keeping the tests independent of each other.
    savedCurrent_ = SystemSettings;
    savedDefault_ = DefaultSettings;
    // The callback stands in for the engine's re-apply; `applied` counts its calls.
    thread->Config().SetOnSettingsChanged([this] { ++applied; });
  }
  void TearDown() override {
    // The globals are restored before the base TearDown runs.
    SystemSettings = savedCurrent_;
    DefaultSettings = savedDefault_;
    TScriptThreadTest::TearDown();
  }

  // A command that must be taken; its outcome.
  test::TCommandOutcome Cfg(const std::string& statement) {
    test::TCommandOutcome outcome = Command(object_, statement);
    EXPECT_TRUE(outcome.Taken) << statement;
    return outcome;
  }
  // A marker in ResultInt[1], to see whether a query cleared the results.
  void MarkResults() { thread->Results().SetIntVariable("ResultInt", 1, 77); }

  int applied = 0;
  // The object under test is held by the fixture rather than registered with AddObject; Cfg and
  // Command send every statement to it.
  TKivObjectConfig object_{"cfg"};

 private:
  TSystemData savedCurrent_;
  TSystemData savedDefault_;
};

TEST_F(ConfigCommandsTest, SingleSettingsKeepTheirRangesAndApplyWhenTheyChange) {
  // `field` points at the member the word sets. `stored` is what a `given` value becomes.
  // `applies` tells whether a change calls the re-apply callback. `hasDefault` tells whether a "d"
  // query exists.
  struct TCase {
    const char* word;
    int32_t TSystemData::*field;
    int32_t given;
    int32_t stored;
    bool applies;
    bool hasDefault = true;
  };
  // Stream buffer example: 9999 is cut down to a multiple of 8, giving 1249 × 8 = 9992; 100 is
  // raised to 8192, and 0x7FFFFFFF is lowered to 1 << 20 = 1048576.
  const TCase cases[] = {
      {"fs", &TSystemData::FullScreen, 5, 1, true},
      {"cm", &TSystemData::ColorMode, -2, 1, true},
      {"fps", &TSystemData::FPSLimit, 5, 10, false},
      {"fps", &TSystemData::FPSLimit, 60, 60, false},
      {"il", &TSystemData::Interlace, 3, 1, true},
      // The stream buffer: 8 KiB..1 MiB, in steps of 8 bytes.
      {"sb", &TSystemData::StreamLength, 100, 8192, false},
      {"sb", &TSystemData::StreamLength, -1, 8192, false},
      {"sb", &TSystemData::StreamLength, 9999, 9992, false},
      {"sb", &TSystemData::StreamLength, 65536, 65536, false},
      {"sb", &TSystemData::StreamLength, 0x7FFFFFFF, 1 << 20, false},
      {"cs", &TSystemData::CacheSize, -3, 0, true},
      {"cs", &TSystemData::CacheSize, 5000000, 5000000, true},
      {"md", &TSystemData::MovieDecoder, 7, 1, false},
      {"crc", &TSystemData::CRCCheck, 1, 1, true},
      {"sm", &TSystemData::SurfaceMemory, 9, 1, false},
      {"ttm", &TSystemData::TaskTrayMode, 7, 3, false},
      {"ttm", &TSystemData::TaskTrayMode, -1, 0, false},
      {"sfs", &TSystemData::ScriptFrameSkip, -1, 0, false, false},
      {"sfs", &TSystemData::ScriptFrameSkip, 3, 3, false, false},
      {"sfs", &TSystemData::ScriptFrameSkip, 11, 10, false, false},
      {"a43", &TSystemData::Force43AspectMode, 2, 1, true, false},
      {"vb", &TSystemData::BGMVolume, 300, 255, true},
      {"vv", &TSystemData::VOICEVolume, -4, 0, true},
      {"vs", &TSystemData::SEVolume, 128, 128, true},
      {"vbm", &TSystemData::BGMMute, 4, 1, true},
      {"vvm", &TSystemData::VOICEMute, 1, 1, true},
      {"vsm", &TSystemData::SEMute, 1, 1, true},
      {"ms", &TSystemData::MessageSpeed, -33, -33, false},
      {"ma", &TSystemData::MessageAlpha, 999, 255, true},
      {"mtw", &TSystemData::AutoPlayWaitTime, 1500, 1500, false},
      {"mcw", &TSystemData::AutoPlayClickTime, 700, 700, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.word) + "," + std::to_string(c.given));
    // Starting one above the expected result makes the first command always a change. For example,
    // fs: the field starts at 2 and "fs,5" stores 1.
    SystemSettings.*c.field = c.stored + 1;
    applied = 0;
    Cfg(std::string(c.word) + "," + std::to_string(c.given));
    EXPECT_EQ(SystemSettings.*c.field, c.stored);
    EXPECT_EQ(applied, c.applies ? 1 : 0);
    // The same value again changes nothing and applies nothing.
    Cfg(std::string(c.word) + "," + std::to_string(c.given));
    EXPECT_EQ(applied, c.applies ? 1 : 0);

    // ResultInt[1] is set to 77 so that the 0 seen after the query shows the query cleared the
    // results.
    MarkResults();
    const test::TCommandOutcome query = Cfg(std::string("?") + c.word);
    EXPECT_EQ(query.Ints.at(0), c.stored);
    EXPECT_EQ(query.Ints.at(1), 0);
    if (!c.hasDefault) {
      // A word without a default has no "d" form, and the object refuses it.
      EXPECT_FALSE(Command(object_, std::string("d") + c.word).Taken);
      continue;
    }
    // A value unlike any current setting shows that the "d" query reads DefaultSettings and not
    // SystemSettings.
    DefaultSettings.*c.field = 4321;
    EXPECT_EQ(Cfg(std::string("d") + c.word).Ints.at(0), 4321);
  }
}

// Unlike the plain queries above, "dfs" writes only ResultInt[0] and leaves the marker 77 in
// ResultInt[1].
TEST_F(ConfigCommandsTest, DefaultFullScreenKeepsTheOtherResults) {
  DefaultSettings.FullScreen = 1;
  MarkResults();
  const test::TCommandOutcome outcome = Cfg("dfs");
  EXPECT_EQ(outcome.Ints.at(0), 1);
  EXPECT_EQ(outcome.Ints.at(1), 77);
}

TEST_F(ConfigCommandsTest, InterlaceRedrawsTheWholeFrameWhenItChanges) {
  auto graphic = std::make_unique<test::TFakeGraphic>();
  // The reference stays valid after the move below, because moving the unique_ptr moves only the
  // pointer to the fake graphic.
  test::TFakeCompositor& compositor = graphic->compositor;
  thread->Parts().TransitionLayer = std::move(graphic);
  SystemSettings.Interlace = 0;
  Cfg("il,0");
  EXPECT_EQ(compositor.invalidated, 0);
  EXPECT_EQ(applied, 0);
  Cfg("il,1");
  EXPECT_EQ(compositor.invalidated, 1);
  EXPECT_EQ(applied, 1);
  // 7 is stored as 1, the value already set, so nothing is redrawn; the next "il,0" is a real
  // change and counts again.
  Cfg("il,7");
  EXPECT_EQ(compositor.invalidated, 1);
  Cfg("il,0");
  EXPECT_EQ(compositor.invalidated, 2);
  EXPECT_EQ(applied, 2);
}

TEST_F(ConfigCommandsTest, SoundTypesReachTheirVolumesAndMutes) {
  struct TCase {
    int32_t type;
    int32_t* volume;
    int32_t* mute;
  };
  TSystemData& s = SystemSettings;
  // Types 0 to 2 are the three main channels; types 3 to 15 go to ExVolume/ExMute at type − 3, so
  // 3 → [0] and 15 → [12].
  const TCase cases[] = {
      {0, &s.BGMVolume, &s.BGMMute},     {1, &s.VOICEVolume, &s.VOICEMute},    {2, &s.SEVolume, &s.SEMute},
      {3, &s.ExVolume[0], &s.ExMute[0]}, {15, &s.ExVolume[12], &s.ExMute[12]},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string type = std::to_string(c.type);
    applied = 0;
    Cfg("vtv," + type + ",300");
    EXPECT_EQ(*c.volume, 255);
    Cfg("vtv," + type + ",-7");
    EXPECT_EQ(*c.volume, 0);
    Cfg("vtv," + type + ",99");
    EXPECT_EQ(Cfg("?vtv," + type).Ints.at(0), 99);
    Cfg("vtm," + type + ",1");
    EXPECT_EQ(*c.mute, 1);
    EXPECT_EQ(Cfg("?vtm," + type).Ints.at(0), 1);
    Cfg("vtm," + type + ",1000");
    EXPECT_EQ(*c.mute, 255);
    // Counts the five setting commands in the round; the two queries add nothing.
    EXPECT_EQ(applied, 5);
  }
  // A type outside 0..15 changes nothing, answers 0 and still applies.
  const TSystemData before = SystemSettings;
  applied = 0;
  Cfg("vtv,16,50");
  Cfg("vtm,-1,1");
  EXPECT_EQ(applied, 2);
  // The whole extra arrays are compared, so a write to any slot would be caught.
  EXPECT_EQ(SystemSettings.ExVolume, before.ExVolume);
  EXPECT_EQ(SystemSettings.ExMute, before.ExMute);
  EXPECT_EQ(Cfg("?vtv,16").Ints.at(0), 0);
  EXPECT_EQ(Cfg("?vtm,20").Ints.at(0), 0);
}

TEST_F(ConfigCommandsTest, SpeakersFindTheirVoiceGroup) {
  for (TStringList& names : SystemSettings.ActorNames) names.clear();
  SystemSettings.ActorNames[2] = {"Ann", "Bob"};
  SystemSettings.ActorNames[5] = {"*"};
  SystemSettings.ActorNames[7] = {"Cid"};  // behind the group of "*"
  DefaultSettings.ActorVolume[2] = 111;
  DefaultSettings.ActorMute[5] = 1;

  // Names match without regard to letter case: "bob" finds the group that holds "Bob", group 2.
  Cfg("cvv,\"bob\",300");
  EXPECT_EQ(SystemSettings.ActorVolume[2], 255);
  Cfg("cvv,\"Cid\",-1");
  EXPECT_EQ(SystemSettings.ActorVolume[5], 0);
  Cfg("cvm,\"ANN\",1");
  EXPECT_EQ(SystemSettings.ActorMute[2], 1);
  EXPECT_EQ(Cfg("?cvv,\"Ann\"").Ints.at(0), 255);
  EXPECT_EQ(Cfg("dcvv,\"Ann\"").Ints.at(0), 111);
  EXPECT_EQ(Cfg("?cvm,\"Ann\"").Ints.at(0), 1);
  // "Zed" is unknown, but the "*" group at 5 takes it, so the answer is
  // DefaultSettings.ActorMute[5].
  EXPECT_EQ(Cfg("dcvm,\"Zed\"").Ints.at(0), 1);
  // No speaker-voice command here calls the re-apply callback.
  EXPECT_EQ(applied, 0);
  EXPECT_TRUE(TakeErrors().empty());

  // Without a group of "*", an unknown speaker is reported with the word.
  SystemSettings.ActorNames[5].clear();
  const TSystemData before = SystemSettings;
  for (const char* word : {"cvv", "?cvv", "dcvv", "cvm", "?cvm", "dcvm"}) {
    SCOPED_TRACE(word);
    const test::TCommandOutcome outcome = Cfg(std::string(word) + ",\"Zed\",9");
    // The message is a backslash, the word, the text, then the unknown name; commands, queries and
    // defaults all give it.
    EXPECT_EQ(outcome.Errors, TStrings{std::string("\\") + word + config_texts::kActorNotRegistered + "Zed"});
  }
  EXPECT_EQ(SystemSettings.ActorVolume, before.ActorVolume);
  EXPECT_EQ(SystemSettings.ActorMute, before.ActorMute);
}

TEST_F(ConfigCommandsTest, FontSlotsChangeOnlyWhereArgumentsAreWritten) {
  SystemSettings.FontAA.fill(1);
  SystemSettings.FontStyle.fill(0);
  SystemSettings.FontStyleColor.fill(0);
  SystemSettings.FontName.fill("Gothic");

  // Empty arguments leave slots 0 and 1 alone, so only slot 2 changes, from 1 to 4.
  Cfg("faa,,,4");
  EXPECT_EQ(SystemSettings.FontAA, (std::array<int32_t, 8>{1, 1, 4, 1, 1, 1, 1, 1}));
  EXPECT_EQ(applied, 1);
  // A value equal to the slot's own applies nothing.
  Cfg("faa,1,2,4");
  EXPECT_EQ(SystemSettings.FontAA[1], 2);
  EXPECT_EQ(applied, 2);
  Cfg("fst,,,,,,,,3");
  EXPECT_EQ(SystemSettings.FontStyle[7], 3);
  // 1193046 is 0x123456 written in decimal.
  Cfg("fsc,1193046");
  EXPECT_EQ(SystemSettings.FontStyleColor[0], 0x123456);
  EXPECT_EQ(applied, 4);
  // A name that differs only in letter case is the same font.
  Cfg("fn,\"GOTHIC\",\"Mincho\"");
  EXPECT_EQ(SystemSettings.FontName[0], "Gothic");
  EXPECT_EQ(SystemSettings.FontName[1], "Mincho");
  EXPECT_EQ(applied, 5);

  // The "2" forms take a slot number and then one value. Here the "faa2" change applies, while the
  // next three changes leave the count at 6.
  Cfg("faa2,3,2");
  EXPECT_EQ(SystemSettings.FontAA[3], 2);
  EXPECT_EQ(applied, 6);
  Cfg("fst2,4,5");
  // -1 comes back as 0xFFFFFF, as the check below shows.
  Cfg("fsc2,5,-1");
  Cfg("fn2,6,\"Round\"");
  EXPECT_EQ(SystemSettings.FontStyle[4], 5);
  EXPECT_EQ(SystemSettings.FontStyleColor[5], 0xFFFFFF);
  EXPECT_EQ(SystemSettings.FontName[6], "Round");
  EXPECT_EQ(applied, 6);
  EXPECT_TRUE(TakeErrors().empty());

  const TSystemData before = SystemSettings;
  // Slots 8 and -1 lie outside 0..7; each is reported with its number, and no slot changes.
  for (const char* word : {"faa2", "fst2", "fsc2", "fn2"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(Cfg(std::string(word) + ",8,1").Errors,
              TStrings{std::string("\\") + word + config_texts::kFontSlotMissing + "8"});
    EXPECT_EQ(Cfg(std::string(word) + ",-1,1").Errors,
              TStrings{std::string("\\") + word + config_texts::kFontSlotMissing + "-1"});
  }
  EXPECT_EQ(SystemSettings.FontAA, before.FontAA);
  EXPECT_EQ(SystemSettings.FontName, before.FontName);

  DefaultSettings.FontStyle = {9, 8, 7, 6, 5, 4, 3, 2};
  DefaultSettings.FontName.fill("Default");
  // Slot 3 holds 2 from "faa2,3,2"; the other values follow the commands above.
  EXPECT_EQ(Cfg("?faa").Ints, (std::vector<int32_t>{1, 2, 4, 2, 1, 1, 1, 1}));
  EXPECT_EQ(Cfg("dfst").Ints, (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2}));
  EXPECT_EQ(Cfg("?fsc").Ints, (std::vector<int32_t>{0x123456, 0, 0, 0, 0, 0xFFFFFF, 0, 0}));
  EXPECT_EQ(Cfg("?fn").Strs,
            (TStrings{"Gothic", "Mincho", "Gothic", "Gothic", "Gothic", "Gothic", "Round", "Gothic"}));
  EXPECT_EQ(Cfg("dfn").Strs, TStrings(8, "Default"));
}

TEST_F(ConfigCommandsTest, FontChoicesGoIntoAListObject) {
  SystemSettings.FontChoiceNames[1] = {"IPAGothic", "IPAMincho"};
  auto* list = AddObject(std::make_unique<TKivObjectDataStringList>("fonts"));
  AddObject(std::make_unique<TKivObjectConfig>("other"));
  list->Lines = {"old"};

  // The list's old lines are replaced by the font choices of slot 1.
  Cfg("fnl,1,\"fonts\"");
  EXPECT_EQ(list->Lines, (TStrings{"IPAGothic", "IPAMincho"}));
  // A slot outside 0..7, or an object of another type, does nothing.
  Cfg("fnl,8,\"fonts\"");
  EXPECT_EQ(list->Lines, (TStrings{"IPAGothic", "IPAMincho"}));
  // A config object is the wrong type to receive the list, and this is not reported as an error.
  EXPECT_TRUE(Cfg("fnl,1,\"other\"").Errors.empty());
  // The error quotes the argument expression as written, not its joined value.
  EXPECT_EQ(Cfg("fnl,1,\"no\"+\"where\"").Errors,
            TStrings{std::string(config_texts::kListObjectMissing) + "\"no\"+\"where\""});
}

TEST_F(ConfigCommandsTest, OtherWordsAreNotTaken) {
  // "dsfs" and "da43" are the default forms of settings that have no default.
  for (const char* word : {"zz", "dsfs", "da43", "?sb2", "vtvx"})
    EXPECT_FALSE(Command(object_, word).Taken) << word;
}

}  // namespace
}  // namespace kiv
