// The "show" and "flash" objects' commands on the engine's two players:
// loading (a failure logged, the thread held either way), the stored place
// and size, the queries of an empty player, and the Flash player's
// variables and volume words, which the null control answers empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "engine/support/ScriptThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/animation/KivDirectShow.h"
#include "graphics/animation/KivFlashLib.h"
#include "objects/types/KivObjectDataHolders.h"
#include "platform/files.h"

namespace kiv {
namespace {

// A Flash control that keeps the movie's variables and plays 10 frames.
class TVariableControl : public platform::TFlashControl {
 public:
  // The overrides with empty bodies let the player drive the control without effect; only the play
  // flag, the current frame and the variables are kept, and TotalFrames answers a fixed 10, which
  // "?tt" reads back later.
  void SetMenu(bool) override {}
  bool Menu() const override { return false; }
  void SetLoop(bool) override {}
  void SetScale(const std::string&) override {}
  void SetQuality2(const std::string&) override {}
  int TotalFrames() const override { return 10; }
  void LoadMovie(int, const std::string&) override {}
  // The player's "?p" answers 2 while IsPlaying is true and 1 once Stop clears the flag, as the
  // last test checks.
  void Play() override { playing_ = true; }
  void Stop() override { playing_ = false; }
  void Rewind() override { frame_ = 0; }
  void GotoFrame(int frame) override { frame_ = frame; }
  int CurrentFrame() const override { return frame_; }
  bool IsPlaying() const override { return playing_; }
  void SetVariable(const std::string& name, const std::string& value) override { variables_[name] = value; }
  // A name never set reads as an empty string; find is used rather than operator[] so the const
  // lookup adds no entry.
  std::string GetVariable(const std::string& name) const override {
    auto it = variables_.find(name);
    return it == variables_.end() ? std::string() : it->second;
  }
  void SetBounds(int, int, int, int) override {}
  void Show() override {}
  void Hide() override {}
  bool Visible() const override { return true; }
  void SetFocus() override {}
  void Update() override {}
  void Recreate() override {}

 private:
  std::map<std::string, std::string> variables_;
  bool playing_ = false;
  int frame_ = 0;
};

class PlayerCommandsTest : public test::TScriptThreadTest {
 protected:
  // SetUp returns early if the base fixture failed, since the thread would not exist; DataFolder
  // is saved and pointed at "GameData\\" so loads resolve inside the fixture's folder, and the
  // fixture's own players become the thread's services.
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    savedDataFolder_ = DataFolder;
    DataFolder = "GameData\\";
    SystemSettings.MovieDecoder = 1;
    thread->Services().VideoPlayer = &video;
    thread->Services().FlashPlayer = &flash;
  }
  // DataFolder is restored before the base teardown so later tests see the value they started
  // with.
  void TearDown() override {
    DataFolder = savedDataFolder_;
    TScriptThreadTest::TearDown();
  }

  // Every statement must be taken; the outcome carries the logged errors and the ResultInt and
  // ResultStr values for the caller to check.
  test::TCommandOutcome Run(TKivObjectDataCustom& object, const std::string& statement) {
    test::TCommandOutcome outcome = Command(object, statement);
    EXPECT_TRUE(outcome.Taken) << statement;
    return outcome;
  }

  TKivDirectShowPlayer video;
  TKivFlashLib flash;
  TKivObjectDataDirectShow show{"mov"};
  TKivObjectDataFlash swf{"swf"};

 private:
  std::string savedDataFolder_;
};

TEST_F(PlayerCommandsTest, MovieLoadFailureIsLoggedAndStillHolds) {
  // Zeroed first so the 2 read afterwards is set by the load itself, even though it fails.
  thread->Frame().HoldFrames = 0;
  const test::TCommandOutcome load = Run(show, "l,\"missing.ogv\"");
  ASSERT_EQ(load.Errors.size(), 1u);
  // The error is the text constant followed by the file name as the script wrote it.
  EXPECT_EQ(load.Errors[0], std::string(media_texts::kMovieLoadFailed) + "missing.ogv");
  EXPECT_EQ(thread->Frame().HoldFrames, 2);
  EXPECT_EQ(Run(show, "?l").Strs.at(0), "");
  EXPECT_EQ(Run(show, "?v").Strs.at(0), "");
}

TEST_F(PlayerCommandsTest, MovieWordsHoldOnlyForLoadClearAndPlay) {
  struct TCase {
    const char* statement;
    bool holds;
  };
  // Of these words, only "i" and "p" set a hold of 2 frames; the load is checked in its own tests.
  const TCase cases[] = {
      {"i", true},         {"p", true},       {"s", false},     {"pp,10,20", false},
      {"ss,30,40", false}, {"sk,100", false}, {"v,128", false}, {"?p", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.statement);
    // Reset for every case, so a hold from an earlier case cannot make a later one pass.
    thread->Frame().HoldFrames = 0;
    const test::TCommandOutcome outcome = Run(show, c.statement);
    EXPECT_TRUE(outcome.Errors.empty());
    EXPECT_EQ(thread->Frame().HoldFrames, c.holds ? 2 : 0);
  }
}

TEST_F(PlayerCommandsTest, EmptyMovieQueriesAnswerTheClearedState) {
  // "i" clears the player, so the queries below read the cleared state: a size of 200 by 200 and
  // zeros elsewhere.
  Run(show, "i");
  struct TCase {
    const char* statement;
    int32_t first, second;
  };
  const TCase cases[] = {
      {"?pp", 0, 0}, {"?ss", 200, 200}, {"?sk", 0, 0}, {"tt", 0, 0}, {"?tt", 0, 0}, {"?p", 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.statement);
    // Both results are preset to 77, so a 0 afterwards was written by the statement; "tt" writes
    // them as well.
    thread->Results().SetIntVariable("ResultInt", 0, 77);
    thread->Results().SetIntVariable("ResultInt", 1, 77);
    const test::TCommandOutcome outcome = Run(show, c.statement);
    EXPECT_EQ(outcome.Ints.at(0), c.first);
    EXPECT_EQ(outcome.Ints.at(1), c.second);
  }
}

TEST_F(PlayerCommandsTest, WithoutAPlayerTheWordsAreTakenAndTheLoadFails) {
  // With both players null, every word is still taken without an error, and only a load logs one
  // error on each object.
  thread->Services().VideoPlayer = nullptr;
  thread->Services().FlashPlayer = nullptr;
  for (const char* word : {"i", "p", "s", "pp,1,2", "ss,1,2", "sk,1", "v,1", "?l", "?pp", "?p", "tt"}) {
    SCOPED_TRACE(word);
    EXPECT_TRUE(Run(show, word).Errors.empty());
    EXPECT_TRUE(Run(swf, word).Errors.empty());
  }
  EXPECT_EQ(Run(show, "l,\"a.ogv\"").Errors.size(), 1u);
  EXPECT_EQ(Run(swf, "l,\"a.swf\"").Errors.size(), 1u);
}

TEST_F(PlayerCommandsTest, FlashLoadsAFileOfTheMovieFolder) {
  thread->Frame().HoldFrames = 0;
  const test::TCommandOutcome missing = Run(swf, "l,\"missing.swf\"");
  ASSERT_EQ(missing.Errors.size(), 1u);
  EXPECT_EQ(missing.Errors[0], std::string(media_texts::kFlashLoadFailed) + "missing.swf");
  EXPECT_EQ(thread->Frame().HoldFrames, 2);
  EXPECT_EQ(Run(swf, "?p").Ints.at(0), 0);

  // The file is made under the folder's GameData\movie, and the path cache is flushed so the
  // resolver sees it.
  std::filesystem::create_directories(folder.Path() / "GameData" / "movie");
  std::ofstream(folder.Path() / "GameData" / "movie" / "intro.swf") << "FWS";
  platform::FlushPathCache();
  EXPECT_TRUE(Run(swf, "l,\"intro.swf\"").Errors.empty());
  EXPECT_EQ(Run(swf, "?l").Strs.at(0), "intro.swf");
  // The null control: loaded, never playing, no frames.
  EXPECT_EQ(Run(swf, "?p").Ints.at(0), 1);
  // With the default null control the movie never plays, so "?p" stays at 1 after "p".
  Run(swf, "p");
  EXPECT_EQ(Run(swf, "?p").Ints.at(0), 1);
  EXPECT_EQ(Run(swf, "tt").Ints.at(0), 0);
  EXPECT_EQ(Run(swf, "?sk").Ints.at(0), 0);

  // Place and size are stored by the player and read back unchanged even though the null control
  // does nothing with the bounds.
  Run(swf, "pp,12,34");
  Run(swf, "ss,56,78");
  const test::TCommandOutcome place = Run(swf, "?pp");
  EXPECT_EQ(place.Ints.at(0), 12);
  EXPECT_EQ(place.Ints.at(1), 34);
  const test::TCommandOutcome size = Run(swf, "?ss");
  EXPECT_EQ(size.Ints.at(0), 56);
  EXPECT_EQ(size.Ints.at(1), 78);

  thread->Frame().HoldFrames = 0;
  // Clearing holds 2 frames and unloads: "?p" drops to 0 and "?l" to empty.
  Run(swf, "i");
  EXPECT_EQ(thread->Frame().HoldFrames, 2);
  EXPECT_EQ(Run(swf, "?p").Ints.at(0), 0);
  EXPECT_EQ(Run(swf, "?l").Strs.at(0), "");
}

TEST_F(PlayerCommandsTest, FlashVariablesReadAsTextAndAsDecimal) {
  // The factory gives the loaded movie a TVariableControl instead of the null control, so set
  // variables and frames can be read back.
  TKivFlashLib player(nullptr, [] { return std::make_unique<TVariableControl>(); });
  thread->Services().FlashPlayer = &player;
  std::filesystem::create_directories(folder.Path() / "GameData" / "movie");
  std::ofstream(folder.Path() / "GameData" / "movie" / "game.swf") << "FWS";
  platform::FlushPathCache();
  ASSERT_TRUE(Run(swf, "l,\"game.swf\"").Errors.empty());

  struct TCase {
    const char* value;
    int32_t integer;
  };
  // The text comes back as written; the integer is the value only when the whole text is a decimal
  // that fits, so "12a", " 3", the overflowing one, the empty one and "abc" each give 0.
  const TCase cases[] = {
      {"12", 12}, {"-7", -7}, {"", 0}, {"12a", 0}, {" 3", 0}, {"99999999999", 0}, {"abc", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    Run(swf, std::string("vv,\"v\",\"") + c.value + "\"");
    const test::TCommandOutcome outcome = Run(swf, "?vv,\"v\"");
    EXPECT_EQ(outcome.Strs.at(0), c.value);
    EXPECT_EQ(outcome.Ints.at(0), c.integer);
  }

  // "sk,4" moves the control to frame 4, which "?sk" reads back; "?tt" answers the control's 10
  // frames.
  Run(swf, "p");
  EXPECT_EQ(Run(swf, "?p").Ints.at(0), 2);
  Run(swf, "sk,4");
  EXPECT_EQ(Run(swf, "?sk").Ints.at(0), 4);
  EXPECT_EQ(Run(swf, "?tt").Ints.at(0), 10);
  Run(swf, "s");
  EXPECT_EQ(Run(swf, "?p").Ints.at(0), 1);
}

TEST_F(PlayerCommandsTest, FlashVariablesAndVolumeAnswerEmpty) {
  // With the null control the variable is not kept; the results preset to 5 and "old" show that
  // the query writes 0 and an empty string rather than leaving them.
  Run(swf, "vv,\"score\",\"12\"");
  thread->Results().SetIntVariable("ResultInt", 0, 5);
  thread->Results().SetStrVariable("ResultStr", 0, "old");
  const test::TCommandOutcome variable = Run(swf, "?vv,\"score\"");
  EXPECT_EQ(variable.Ints.at(0), 0);
  EXPECT_EQ(variable.Strs.at(0), "");

  // The volume word is taken without an error, yet "?v" still answers 0 and empty.
  EXPECT_TRUE(Run(swf, "v,100").Errors.empty());
  thread->Results().SetIntVariable("ResultInt", 0, 5);
  thread->Results().SetStrVariable("ResultStr", 0, "old");
  const test::TCommandOutcome volume = Run(swf, "?v");
  EXPECT_EQ(volume.Ints.at(0), 0);
  EXPECT_EQ(volume.Strs.at(0), "");
}

}  // namespace
}  // namespace kiv
