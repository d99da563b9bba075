// The gamepad settings form headless: the choices read from
// "GameData\System\config_pad.txt", one function per pad button, the
// sliders, the resets and what "設定完了" and cancel leave in the file.
#include "screens/PadMenuLib.h"

#include <gtest/gtest.h>

#include "foundation/uDialogMisc.h"
#include "foundation/uSettingsText.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "support/TempDir.h"
#include "support/fakes/fake_dialogs.h"

namespace kiv {
namespace {

constexpr char kFile[] = "GameData/System/config_pad.txt";

class PadMenu : public ::testing::Test {
 protected:
  PadMenu() : override_(fake), oldFolder_(platform::ProgramFolder()) {
    platform::SetProgramFolder(dir.Path());
    platform::FlushPathCache();
  }
  ~PadMenu() override { platform::SetProgramFolder(oldFolder_); }
  void WriteFile(const std::string& text) {
    dir.Write(kFile, text);
    platform::FlushPathCache();
  }
  std::string File() const { return dir.Read(kFile); }
  static std::vector<int32_t> Choices(const TPadMenu& pad) {
    std::vector<int32_t> result;
    for (const platform::TFormCombo& box : pad.Combos) result.push_back(box.Index);
    return result;
  }

  test::TTempDir dir;
  platform::TFakeDialogs fake;
  platform::TDialogsOverride override_;
  std::filesystem::path oldFolder_;
};

TEST_F(PadMenu, ControlsComeFromTheFile) {
  // Buttons 5 and 2 both hold "-1": the lowest number wins; a code that
  // no key holds shows "なし"; "-3 " is not "-3".
  WriteFile(
      "Button5=-1\r\nButton2=-1\nButton16=-2\rButton7=-3 \r\nButton9=-7\r\nSpeed=700\r\nDeadZone=35\r\n");
  TPadMenu pad;
  EXPECT_EQ(Choices(pad), (std::vector<int32_t>{2, 16, 0, 0, 9, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(pad.Speed.Position, 7);
  EXPECT_EQ(pad.DeadZone.Position, 4);  // 3.5 rounds to even
  EXPECT_EQ(pad.Speed.ValueText, "(700pix/sec)");
  EXPECT_EQ(pad.DeadZone.ValueText, platform::Utf8ToSjis("40 ％"));
  EXPECT_EQ(pad.Combos[0].Items.size(), 17u);
  EXPECT_EQ(pad.Combos[0].Items[0], platform::Utf8ToSjis("なし"));
  EXPECT_EQ(pad.Combos[0].Items[16], platform::Utf8ToSjis("ボタン１６"));
  EXPECT_FALSE(pad.ShortcutGroupVisible);
}

TEST_F(PadMenu, MissingOrOddFileGivesTheDefaults) {
  const struct {
    const char* text;  // nullptr: no file
    int32_t speed, deadZone;
  } cases[] = {
      {nullptr, 4, 1},
      {"Speed=abc\r\nDeadZone=\r\n", 4, 1},
      {"Speed=5000\r\nDeadZone=-40\r\n", 10, 0},  // held to the sliders' ends
      {"speed=100\r\ndeadzone=100\r\n", 1, 10},   // keys in any case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no file");
    if (c.text) WriteFile(c.text);
    TPadMenu pad;
    EXPECT_EQ(Choices(pad), std::vector<int32_t>(11, 0));
    EXPECT_EQ(pad.Speed.Position, c.speed);
    EXPECT_EQ(pad.DeadZone.Position, c.deadZone);
  }
}

TEST_F(PadMenu, AButtonServesOneFunctionOnly) {
  WriteFile("Button3=-1\r\nButton4=-2\r\n");
  TPadMenu pad;
  // The right click takes button 3: the left click goes back to none.
  pad.Combos[1].Index = 3;
  pad.ComboChanged(2);
  EXPECT_EQ(Choices(pad), (std::vector<int32_t>{0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A shortcut box takes part as well.
  pad.Combos[9].Index = 3;
  pad.ComboChanged(10);
  EXPECT_EQ(pad.Combos[1].Index, 0);
  // Choosing none leaves the others alone.
  pad.Combos[2].Index = 5;
  pad.Combos[0].Index = 0;
  pad.ComboChanged(1);
  EXPECT_EQ(pad.Combos[2].Index, 5);
}

TEST_F(PadMenu, SavingWritesEveryButtonAndKeepsOtherKeys) {
  WriteFile("Mine=1\r\nButton1=-1\r\nButton1=-9\r\nbutton12=-6\r\nSpeed=200\r\nOther=x=y\r\n");
  TPadMenu pad;
  pad.Combos[0].Index = 0;  // left click: none
  pad.Combos[1].Index = 7;  // right click: button 7
  pad.Combos[4].Index = 16;
  // Wheel up keeps button 12, read from the file's "button12".
  ASSERT_EQ(pad.Combos[3].Index, 12);
  pad.Speed.Position = 4;
  pad.DeadZone.Position = 1;
  pad.OkClick();
  EXPECT_TRUE(pad.CloseRequested);
  EXPECT_TRUE(pad.Written());
  const TSettingsText file(File());
  for (int n = 1; n <= 16; ++n) {
    const std::string expected = n == 7 ? "-2" : n == 12 ? "-6" : n == 16 ? "-7" : "0";
    EXPECT_EQ(file.Find("Button" + std::to_string(n)).value_or("missing"), expected) << n;
  }
  EXPECT_EQ(file.Find("Speed").value_or(""), "400");
  EXPECT_EQ(file.Find("DeadZone").value_or(""), "10");
  EXPECT_EQ(file.Find("Mine").value_or(""), "1");
  EXPECT_EQ(file.Find("Other").value_or(""), "x=y");
  // The first line of a key is rewritten where it stood.
  EXPECT_EQ(File().substr(0, 19), "Mine=1\r\nButton1=0\r\n");
}

TEST_F(PadMenu, SavingMakesTheFileWhenMissing) {
  TPadMenu pad;
  pad.OkClick();
  const TSettingsText file(File());
  EXPECT_EQ(file.Find("Button16").value_or(""), "0");
  EXPECT_EQ(file.Find("Speed").value_or(""), "400");
}

TEST_F(PadMenu, CancelWritesNothing) {
  WriteFile("Button1=-1\r\n");
  TPadMenu pad;
  pad.Combos[0].Index = 9;
  pad.CancelClick();
  EXPECT_TRUE(pad.CloseRequested);
  EXPECT_EQ(File(), "Button1=-1\r\n");
}

TEST_F(PadMenu, ResetsAskFirst) {
  TPadMenu pad;
  for (int32_t i = 0; i < 11; ++i) pad.Combos[size_t(i)].Index = i + 5;
  pad.Speed.Position = 9;
  pad.DeadZone.Position = 9;
  // No: nothing changes.
  fake.QueueAnswer(1);
  pad.MouseResetClick();
  EXPECT_EQ(pad.Combos[0].Index, 5);
  ASSERT_EQ(fake.Asked().size(), 1u);
  EXPECT_EQ(fake.Asked()[0].text,
            platform::Utf8ToSjis("マウスのキー設定を初期設定に戻します。宜しいですか？"));
  // Yes: buttons 1, 2, 3, none, none; speed 400, dead zone 10.
  fake.QueueAnswer(0);
  pad.MouseResetClick();
  EXPECT_EQ(Choices(pad), (std::vector<int32_t>{1, 2, 3, 0, 0, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(pad.Speed.ValueText, "(400pix/sec)");
  EXPECT_EQ(pad.DeadZone.Position, 1);
  fake.QueueAnswer(0);
  pad.ShortcutResetClick();
  EXPECT_EQ(Choices(pad), (std::vector<int32_t>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PadMenu, ShowsThroughTheDialogs) {
  TPadMenu pad;
  EXPECT_FALSE(pad.ShowModal());  // no form can be shown
  fake.padForm = [](platform::TPadFormModel& form) { form.OkClick(); };
  EXPECT_TRUE(pad.ShowModal());
  EXPECT_TRUE(pad.Written());
}

}  // namespace
}  // namespace kiv
