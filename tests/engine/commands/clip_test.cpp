// The "clip" object's commands on a clipboard held in memory: text both
// ways, list objects to and from its text, the kind of content, and a
// picture file of the game's data put on it.
#include <gtest/gtest.h>

#include "engine/support/ScriptThreadFixture.h"
#include "objects/types/KivObjectDataHolders.h"
#include "objects/types/KivObjectDataStringList.h"
#include "sound/support/SoundChannelFixtures.h"
#include "support/fakes/fake_clipboard.h"
#include "support/writers/ImageFileWriters.h"

namespace kiv::test {
namespace {

using TLines = std::vector<std::string>;

class ClipCommands : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    list_ = AddObject(std::make_unique<TKivObjectDataStringList>("lst"));
    AddObject(std::make_unique<TKivObjectMath>("m"));
  }
  TCommandOutcome Clip(const std::string& statement) {
    TCommandOutcome outcome = Command(clip_, statement);
    EXPECT_TRUE(outcome.Taken) << statement;
    EXPECT_TRUE(outcome.Errors.empty()) << statement;
    return outcome;
  }
  int32_t Kind() { return Clip("gt").Ints.at(0); }

  TFakeClipboard clipboard_;
  TKivObjectClipboard clip_{"clip"};
  TKivObjectDataStringList* list_ = nullptr;
};

TEST_F(ClipCommands, TextBothWays) {
  EXPECT_EQ(Kind(), 0);
  EXPECT_EQ(Clip("pt").Strs.at(0), "");
  Clip("ct,\"\x83\x5C\x95\x5C abc\"");  // ソ表 abc
  EXPECT_EQ(clipboard_.text, "\x83\x5C\x95\x5C abc");
  EXPECT_EQ(Clip("pt").Strs.at(0), "\x83\x5C\x95\x5C abc");
  EXPECT_EQ(Kind(), 1);
  Clip("ci");
  EXPECT_EQ(clipboard_.text, "\x83\x5C\x95\x5C abc");
  EXPECT_FALSE(Command(clip_, "xx").Taken);
}

TEST_F(ClipCommands, ListsToAndFromTheText) {
  list_->Lines = {"a", "", "\x94\x5C"};
  Clip("cl,\"LST\"");
  EXPECT_EQ(clipboard_.text, "a\r\n\r\n\x94\x5C\r\n");

  // Another type or no such object does nothing.
  clipboard_.text = "kept";
  Clip("cl,\"m\"");
  Clip("cl,\"none\"");
  EXPECT_EQ(clipboard_.text, "kept");

  clipboard_.text = "x\r\ny\nz";
  Clip("pl,\"lst\"");
  EXPECT_EQ(list_->Lines, (TLines{"x", "y", "z"}));
  Clip("pl,\"m\"");
  clipboard_.text.reset();
  Clip("pl,\"lst\"");  // no text: the list stays
  EXPECT_EQ(list_->Lines, (TLines{"x", "y", "z"}));
}

TEST_F(ClipCommands, PutsAPictureFileOnTheClipboard) {
  TMemoryDataFiles files;
  TBmpSpec spec;
  spec.Width = 3;
  spec.Height = -2;
  spec.Value = [](int32_t x, int32_t y) { return static_cast<uint32_t>(0x102030 + x * 0x10 + y * 0x100000); };
  files.Add("pic.bmp", BmpBytes(spec));
  files.Add("broken.bmp", TBytes(30, 'B'));

  clipboard_.text = "t";
  Clip("cb,\"PIC.bmp\"");
  ASSERT_EQ(clipboard_.imageWidth, 3);
  ASSERT_EQ(clipboard_.imageHeight, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(clipboard_.image[static_cast<size_t>(y * 3 + x)] & 0xFFFFFF, spec.Value(x, y)) << x << "," << y;
  EXPECT_EQ(Kind(), 2);  // a picture wins over text

  // A file that does not decode does nothing.
  clipboard_.imageWidth = 0;
  Clip("cb,\"broken.bmp\"");
  EXPECT_EQ(clipboard_.imageWidth, 0);
}

}  // namespace
}  // namespace kiv::test
