// The settings form's model without a display: every page's controls show
// the settings and write them back, the voice groups and pages the game
// chooses, the live preview of volumes, cancelling, the reset buttons, the
// font page, the typing preview and the system report page.
#include <gtest/gtest.h>

#include "foundation/MessageTexts.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "platform/files.h"
#include "screens/KivConfigForm.h"
#include "screens/KivConfigLib.h"
#include "screens/support/FakeScreenHost.h"
#include "sound/uSoundLib.h"
#include "support/TempDir.h"
#include "support/fakes/fake_clipboard.h"
#include "support/fakes/fake_dialogs.h"

namespace kiv {
namespace {

using TForm = TKivConfigForm;
using test::TTempDir;

// A sound front that hands out two halves holding only type tables, so the form's live volume
// changes can be read back per type with TypeVolume without any channel playing.
struct TTableSound : TSound {
  TDSound statics;
  TSSound streams;
  TSSound* Streams() override { return &streams; }
  TDSound* Statics() override { return &statics; }
};

// Each test runs with the program folder pointed at its own temporary directory and with fresh
// settings and font slots, so files a test writes and settings it changes start from the same
// state.
class ConfigFormTest : public ::testing::Test {
 protected:
  // dialogsOverride is built from dialogs, which only works because dialogs is declared before it;
  // the host gets the table sound before SetContext so the form's volume previews reach it.
  ConfigFormTest() : dialogsOverride(dialogs) {
    previousFolder = platform::ProgramFolder();
    platform::SetProgramFolder(folder.Path());
    // Settings are initialised after the folder switch, so any game files they read come from the
    // temporary directory.
    InitSystemSettings();
    InitFontSlots();
    host.sound = &sound;
    config.SetContext(&host, nullptr);
    // No form is shown unless a test plays the player.
    config.View = [](platform::TPagedFormModel&) { return false; };
  }
  // Folder, path cache, settings and font slots are put back so later tests do not find this
  // test's paths or values.
  ~ConfigFormTest() override {
    platform::SetProgramFolder(previousFolder);
    platform::FlushPathCache();
    InitSystemSettings();
    InitFontSlots();
  }
  // Game files the form reads when it is made.
  void Write(const std::string& name, const std::string& text) {
    folder.Write(name, text);
    // Flushed after each write; a path looked up before the file existed could otherwise stay
    // unseen when the form is made.
    platform::FlushPathCache();
  }
  // FormShow loads the current settings into the controls, so a test sets SystemSettings before
  // calling this.
  TForm& Shown() {
    TForm& form = config.Form();
    form.FormShow();
    return form;
  }
  // A missing control fails the expectation and yields a default-built static control, so the test
  // goes on with empty values instead of dereferencing null.
  const platform::TFormControl& Control(const std::string& name) {
    const platform::TFormControl* control = config.Form().Find(name);
    EXPECT_NE(control, nullptr) << name;
    static const platform::TFormControl none;
    return control ? *control : none;
  }

  TTempDir folder;
  std::filesystem::path previousFolder;
  platform::TFakeDialogs dialogs;
  platform::TDialogsOverride dialogsOverride;
  test::TFakeClipboard clipboard;
  TTableSound sound;
  test::TFakeScreenHost host;
  TKivConfig config;
};

// Each row sets one setting, shows the form, checks the control's position, picks a new one and
// checks what is written; e.g. a BGMVolume of 200 shows as step 8 of 10 and step 5 writes 127, and
// a frame limit of 60 shows as index 2 while index 3 writes 80.
TEST_F(ConfigFormTest, EachControlShowsItsSettingAndWritesWhatThePlayerChooses) {
  using F = int32_t TSystemData::*;
  // Rows of control name, member pointer to the setting, setting before, control value wanted, the
  // player's choice, setting wanted, and an optional label whose caption must follow the choice.
  struct {
    const char* Control;
    F Field;
    int32_t Before;
    int32_t WantShown;
    int32_t Chosen;
    int32_t WantSetting;
    const char* Label;      // the control's value label, or null
    const char* WantLabel;  // after the choice
  } cases[] = {
      {"ComboBox3", &TSystemData::FullScreen, 1, 1, 0, 0, nullptr, nullptr},
      {"ComboBox18", &TSystemData::ColorMode, 0, 0, 1, 1, nullptr, nullptr},
      {"ComboBox17", &TSystemData::Interlace, 1, 1, 0, 0, nullptr, nullptr},
      {"ComboBox19", &TSystemData::FPSLimit, 60, 2, 3, 80, nullptr, nullptr},
      {"ComboBox2", &TSystemData::CacheSize, 50 << 20, 2, 1, 41943040, nullptr, nullptr},
      {"ComboBox2", &TSystemData::CacheSize, 250 << 20, 0, 5, 200 << 20, nullptr, nullptr},
      {"TrackBar1", &TSystemData::BGMVolume, 200, 8, 5, 127, "Label44", "50 \x81\x93"},
      {"TrackBar3", &TSystemData::SEVolume, 0, 0, 10, 255, "Label46", "100 \x81\x93"},
      {"TrackBar2", &TSystemData::VOICEVolume, 255, 10, 1, 25, "Label45", "10 \x81\x93"},
      {"TrackBar5", &TSystemData::MessageAlpha, 128, 5, 3, 76, "Label48", "30 \x81\x93"},
      {"TrackBar4", &TSystemData::MessageSpeed, 30, 3, 5, 50, "Label47", "50 \x83\x7e\x83\x8a\x95\x62"},
      {"TrackBar6", &TSystemData::AutoPlayWaitTime, 200, 10, 1, 20, "Label49", "20 \x83\x7e\x83\x8a\x95\x62"},
      {"TrackBar7", &TSystemData::AutoPlayClickTime, 2500, 5, 7, 3500, "Label50",
       "3500 \x83\x7e\x83\x8a\x95\x62"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Control);
    // Writing through the member pointer changes the global settings the form reads when shown.
    SystemSettings.*c.Field = c.Before;
    // Shown again for each row so the control picks up the new Before value.
    TForm& form = Shown();
    EXPECT_EQ(Control(c.Control).Value, c.WantShown);
    form.Changed(c.Control, c.Chosen);
    EXPECT_EQ(SystemSettings.*c.Field, c.WantSetting);
    // The control keeps the chosen position, not one recomputed from the written setting.
    EXPECT_EQ(Control(c.Control).Value, c.Chosen);
    if (c.Label) {
      EXPECT_EQ(Control(c.Label).Caption, c.WantLabel);
    }
  }
}

// Nothing chosen in a combo box keeps the setting (a frame limit of 0 or a
// cache of nothing would follow from it).
TEST_F(ConfigFormTest, AComboBoxWithNothingChosenKeepsItsSetting) {
  SystemSettings.FPSLimit = 60;
  SystemSettings.CacheSize = 80 << 20;
  SystemSettings.FullScreen = 1;
  TForm& form = Shown();
  // -1 stands for no item chosen, sent to each of the three combo boxes.
  for (const char* combo : {"ComboBox19", "ComboBox2", "ComboBox3"}) form.Changed(combo, -1);
  // An index past the frame-limit list is ignored too, so the control still shows index 2 for the
  // kept 60.
  form.Changed("ComboBox19", 9);
  EXPECT_EQ(SystemSettings.FPSLimit, 60);
  EXPECT_EQ(SystemSettings.CacheSize, 80 << 20);
  EXPECT_EQ(SystemSettings.FullScreen, 1);
  EXPECT_EQ(Control("ComboBox19").Value, 2);
  EXPECT_EQ(Control("ComboBox2").Value, 2);
}

// Run once cancelled and once accepted: inside the view the bar already sets the stream volume
// (heard is 127 for step 5), and only acceptance keeps the new volume, opacity and a frame limit
// of 20.
TEST_F(ConfigFormTest, VolumesChangeWhileTheBarMovesAndCancelPutsThemBack) {
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "cancelled");
    InitSystemSettings();
    // A multiplier of 256 leaves the volume unscaled, so 255 before and 127 after can be read
    // straight from the sound tables.
    SystemSettings.BGMVolume = 255, SystemSettings.MulBGMVolume = 256;
    SystemSettings.MessageAlpha = 255;
    SystemSettings.FPSLimit = 40;
    int32_t heard = -1;
    config.View = [&](platform::TPagedFormModel& model) {
      model.Changed("TrackBar1", 5);
      heard = sound.streams.TypeVolume(0);
      model.Changed("TrackBar5", 5);
      model.Changed("ComboBox19", 0);
      // Button4 accepts and Button5 cancels; both must ask the model to close.
      model.Clicked(accept ? "Button4" : "Button5");
      EXPECT_TRUE(model.CloseRequested);
      return true;
    };
    // -1 opens on the last page; the View lambda stands in for the player.
    config.ShowModal(-1);
    EXPECT_EQ(heard, 127);
    EXPECT_EQ(SystemSettings.BGMVolume, accept ? 127 : 255);
    EXPECT_EQ(SystemSettings.FPSLimit, accept ? 20 : 40);
    EXPECT_EQ(sound.streams.TypeVolume(0), accept ? 127 : 255);
    // Both halves of the sound front are put back or kept, not only the streams.
    EXPECT_EQ(sound.statics.TypeVolume(0), accept ? 127 : 255);
  }
}

// Returning true from the view with no button clicked counts as a cancel, so the previewed SE
// volume of 0 is undone.
TEST_F(ConfigFormTest, ClosingTheWindowCancels) {
  SystemSettings.SEVolume = 255;
  config.View = [](platform::TPagedFormModel& model) {
    model.Changed("TrackBar3", 0);
    return true;  // closed by its window, no button
  };
  config.ShowModal(-1);
  EXPECT_EQ(SystemSettings.SEVolume, 255);
}

// A group with a variable shows its second field when the host holds that variable nonzero (Bob)
// and its third otherwise, whether the variable is 0 (Carol) or unknown (Dan); group 0 has no
// variable and shows its own name and colour, and group 3 has no line and so no panel.
TEST_F(ConfigFormTest, VoiceGroupsShowTheirNamesByTheirVariables) {
  Write("System/Voice/VoiceData.dat",
        "show=Enable\r\n"
        "gui[0]=$FF0000, Alice, Someone\r\n"
        "gui[1]=0,Bob,Stranger,,,flag1\r\n"
        "gui[2]=0,Carol,Unknown,,,flag2\r\n"
        "gui[4]=0,Dan,Nobody,,,missing\r\n");
  // flag1 is set and flag2 clear; "missing" is not among the host's variables.
  host.variables = {{"flag1", 1}, {"flag2", 0}};
  SystemSettings.ActorVolume[1] = 255;
  SystemSettings.ActorMute[2] = 1;
  TForm& form = Shown();
  EXPECT_TRUE(form.Pages[TForm::pgVoice].Visible);
  EXPECT_TRUE(Control("TotalVoiceGroup").Visible);
  EXPECT_EQ(Control("VoicePanel0").Caption, "Alice");
  EXPECT_EQ(Control("VoicePanel0").TextColour, 0xFF0000u);
  EXPECT_EQ(Control("VoicePanel1").Caption, "Bob");
  EXPECT_EQ(Control("VoicePanel2").Caption, "Unknown");
  EXPECT_EQ(Control("VoicePanel4").Caption, "Nobody");
  EXPECT_EQ(config.Form().Find("VoicePanel3"), nullptr);
  // Empty groups leave gaps; five places need one step of the scroll bar.
  EXPECT_EQ(Control("VoicePanel4").Y - Control("VoicePanel0").Y, 4 * TForm::kGroupPitch);
  EXPECT_TRUE(Control("ScrollBar1").Visible);
  EXPECT_EQ(Control("ScrollBar1").Max, 1);
  const int32_t firstTop = Control("VoicePanel0").Y;
  // One scroll step moves every group up one place, so group 1 takes group 0's top and keeps the
  // same offsets between its own controls.
  form.Changed("ScrollBar1", 1);
  EXPECT_EQ(Control("VoicePanel1").Y, firstTop);
  EXPECT_EQ(Control("VoiceVolume1").Y - Control("VoicePanel1").Y, Control("VoiceVolume0").Y - Control("VoicePanel0").Y);
  // An actor volume of 255 shows at the top step, 10.
  EXPECT_EQ(Control("VoiceVolume1").Value, 10);
  EXPECT_EQ(Control("VoiceMute2").Value, 1);
  // Pictures the game does not have are white, framed in black.
  const platform::TFormControl& picture = Control("VoiceImage0");
  ASSERT_EQ(picture.Pixels.size(), size_t(TForm::kPictureWidth * TForm::kPictureHeight));
  EXPECT_EQ(picture.Pixels[0], 0xFF000000u);
  EXPECT_EQ(picture.Pixels[size_t(TForm::kPictureWidth) * 5 + 5], 0xFFFFFFFFu);
  form.Changed("VoiceVolume1", 5);
  // Step 5 writes 128 for an actor volume, where the BGM bar writes 127.
  EXPECT_EQ(SystemSettings.ActorVolume[1], 128);
  EXPECT_EQ(Control("VoiceParam1_1").Caption, "50 \x81\x93");
  form.Changed("VoiceMute1", 1);
  EXPECT_EQ(SystemSettings.ActorMute[1], 1);
}

// Groups 10 and 12 lie far apart; only the group whose control changed may differ from the copy
// taken before.
TEST_F(ConfigFormTest, AGroupsControlsChangeThatGroupOnly) {
  Write("System/Voice/VoiceData.dat", "show=enable\r\ngui[1]=0,A\r\ngui[10]=0,B\r\ngui[12]=0,C\r\n");
  TForm& form = Shown();
  const TSystemData before = SystemSettings;
  form.Changed("VoiceVolume12", 5);
  form.Changed("VoiceMute10", 1);
  // Every group index is compared, so a change landing in a neighbour's entry also fails.
  for (int32_t g = 0; g < kVoiceGroupCount; ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(SystemSettings.ActorVolume[size_t(g)], g == 12 ? 128 : before.ActorVolume[size_t(g)]);
    EXPECT_EQ(SystemSettings.ActorMute[size_t(g)], g == 10 ? 1 : before.ActorMute[size_t(g)]);
  }
  EXPECT_EQ(Control("VoiceParam1_12").Caption, "50 \x81\x93");
  EXPECT_EQ(Control("VoiceMute10").Value, 1);
}

TEST_F(ConfigFormTest, ThreeGroupsNeedNoScrollBar) {
  Write("System/Voice/VoiceData.dat", "show=enable\r\ngui[0]=0,A\r\ngui[1]=0,B\r\ngui[2]=0,C\r\n");
  Shown();
  EXPECT_FALSE(Control("ScrollBar1").Visible);
}

// Each case gets its own game folder and a fresh config: the voice page needs a VoiceData file
// whose show is enabled, in any letter case, and at least one gui line; the font page needs a
// fontdata file whose show is enabled.
TEST_F(ConfigFormTest, PagesTheGameHidesAreNeitherShownNorOpened) {
  struct {
    const char* Name;
    std::string VoiceData, FontData;
    bool WantVoice, WantFont;
  } cases[] = {
      {"no files", "", "", false, false},
      {"shown", "show=enable\r\ngui[0]=0,A\r\n", "show=ENABLE\r\n", true, true},
      {"voice page switched off", "show=disable\r\ngui[0]=0,A\r\n", "show=no\r\n", false, false},
      {"no voice group", "show=enable\r\n", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir game;
    platform::SetProgramFolder(game.Path());
    if (!c.VoiceData.empty()) game.Write("System/Voice/VoiceData.dat", c.VoiceData);
    if (!c.FontData.empty()) game.Write("System/Font/fontdata.dat", c.FontData);
    platform::FlushPathCache();
    // A new TKivConfig so the pages are decided from this case's files, not from the fixture's
    // form.
    TKivConfig fresh;
    fresh.View = [](platform::TPagedFormModel&) { return false; };
    TForm& form = fresh.Form();
    form.FormShow();
    EXPECT_EQ(form.Pages[TForm::pgVoice].Visible, c.WantVoice);
    EXPECT_EQ(form.Pages[TForm::pgFont].Visible, c.WantFont);
    // Asking for a hidden page leaves the form on page 0.
    fresh.SetPage(TForm::pgVoice);
    EXPECT_EQ(form.Page, c.WantVoice ? TForm::pgVoice : 0);
    // The overall voice volume hides with the voice page only when the
    // game's voice groups switch it off.
    EXPECT_EQ(form.Find("TotalVoiceGroup")->Visible, c.Name != std::string("voice page switched off"));
  }
  // The fixture's folder is restored so its destructor and later lookups use it.
  platform::SetProgramFolder(folder.Path());
}

// A page index opens the form on that page; -1 reopens the page last selected in the view, here
// the message page picked during the first showing.
TEST_F(ConfigFormTest, TheFormOpensOnTheRequestedPageOrTheLastOne) {
  int32_t opened = -1;
  config.View = [&](platform::TPagedFormModel& model) {
    opened = model.ActivePage;
    model.PageSelected(TForm::pgMessage);
    return true;
  };
  config.ShowModal(1);
  EXPECT_EQ(opened, TForm::pgVolume);
  config.ShowModal(-1);
  EXPECT_EQ(opened, TForm::pgMessage);
  config.ShowModal(TForm::pgSystem);
  EXPECT_EQ(opened, TForm::pgSystem);
}

// The reset buttons show only when the game folder holds System/etc/config.txt; each reset asks
// first, and answer 0 copies DefaultSettings into that page's settings and controls while answer 1
// changes nothing.
TEST_F(ConfigFormTest, ResetButtonsShowWithTheGamesDefaultsAndAskFirst) {
  // Checked against the fixture's folder, which has no config.txt.
  EXPECT_FALSE(Control("VolResetButton").Visible);
  TTempDir game;
  platform::SetProgramFolder(game.Path());
  game.Write("System/etc/config.txt", "x");
  platform::FlushPathCache();
  TKivConfig fresh;
  fresh.SetContext(&host, nullptr);
  TForm& form = fresh.Form();
  for (const char* reset : {"SysResetButton", "VolResetButton", "CharaResetButton", "MesResetButton",
                            "FontResetButton"})
    EXPECT_TRUE(form.Find(reset)->Visible) << reset;
  // Defaults are set after the form is made; a reset reads them when clicked.
  DefaultSettings.BGMVolume = 255, DefaultSettings.SEVolume = 102, DefaultSettings.VOICEVolume = 0;
  DefaultSettings.FPSLimit = 40, DefaultSettings.CacheSize = 120 << 20, DefaultSettings.FullScreen = 1;
  DefaultSettings.MessageSpeed = 40, DefaultSettings.MessageAlpha = 255;
  SystemSettings.BGMVolume = SystemSettings.SEVolume = SystemSettings.VOICEVolume = 50;
  SystemSettings.MulBGMVolume = SystemSettings.MulSEVolume = SystemSettings.MulVOICEVolume = 256;
  MessageTexts.Load("CONFIGRESET_Text=Reset?\r\nCONFIGRESET_Yes=Yes\r\nCONFIGRESET_No=No\r\n");
  form.FormShow();
  constexpr int kYes = 0, kNo = 1;  // the question's buttons
  dialogs.QueueAnswer(kNo);
  form.Clicked("VolResetButton");
  EXPECT_EQ(SystemSettings.BGMVolume, 50);
  dialogs.QueueAnswer(kYes);
  form.Clicked("VolResetButton");
  EXPECT_EQ(SystemSettings.BGMVolume, 255);
  EXPECT_EQ(SystemSettings.SEVolume, 102);
  EXPECT_EQ(SystemSettings.VOICEVolume, 0);
  // The volume reset also applies the volumes: type 2 takes the SE default of 102, unscaled by the
  // 256 multiplier.
  EXPECT_EQ(sound.streams.TypeVolume(2), 102);
  dialogs.QueueAnswer(kYes);
  form.Clicked("SysResetButton");
  EXPECT_EQ(SystemSettings.FPSLimit, 40);
  EXPECT_EQ(SystemSettings.CacheSize, 120 << 20);
  EXPECT_EQ(SystemSettings.FullScreen, 1);
  // The combo boxes show the defaults' positions: a limit of 40 is index 1 and 120 MiB of cache
  // index 3.
  EXPECT_EQ(form.Find("ComboBox19")->Value, 1);
  EXPECT_EQ(form.Find("ComboBox2")->Value, 3);
  dialogs.QueueAnswer(kYes);
  form.Clicked("MesResetButton");
  EXPECT_EQ(SystemSettings.MessageSpeed, 40);
  // A message speed of 40 shows at step 4.
  EXPECT_EQ(form.Find("TrackBar4")->Value, 4);
  // One question per click: the refused and accepted volume resets, the system reset and the
  // message reset.
  EXPECT_EQ(dialogs.Asked().size(), 4u);
  // Globals changed here are put back so later tests start from empty texts and default settings.
  MessageTexts.Clear();
  DefaultSettings = TSystemData();
  platform::SetProgramFolder(folder.Path());
}

// Slot 0's FontName is matched against its choices in any letter case ("ipamincho" selects item
// 1); each change is written to the settings, applied to slot 0's system font and drawn again in
// the sample.
TEST_F(ConfigFormTest, TheFontPageEditsSlotZeroAndPreviewsIt) {
  SystemSettings.FontChoiceNames[0] = {"IPAGothic", "IPAMincho"};
  SystemSettings.FontChoiceKinds[0] = {kFontKindSystem, kFontKindSystem};
  SystemSettings.FontName[0] = "ipamincho";
  SystemSettings.FontStyle[0] = 8;
  TForm& form = Shown();
  EXPECT_EQ(Control("FontNameBox").Items, SystemSettings.FontChoiceNames[0]);
  EXPECT_EQ(Control("FontNameBox").Value, 1);
  const std::vector<uint32_t> before = Control("FontImageSample").Pixels;
  ASSERT_FALSE(before.empty());
  form.Changed("FontNameBox", 0);
  EXPECT_EQ(SystemSettings.FontName[0], "IPAGothic");
  EXPECT_EQ(FontSlots[0].SystemFont()->FaceName(), "IPAGothic");
  form.Changed("FontCheckBold", 1);
  form.Changed("FontCheckOutline", 1);
  // The thick-outline bit another form set stays.
  EXPECT_EQ(SystemSettings.FontStyle[0], 1 | 4 | 8);
  form.Changed("FontAABox", 2);
  EXPECT_EQ(SystemSettings.FontAA[0], 2);
  // Antialias choice 2 gives the font an AntiAlias of 4.
  EXPECT_EQ(FontSlots[0].SystemFont()->AntiAlias, 4);
  EXPECT_NE(Control("FontImageSample").Pixels, before);
  // The fake colour dialog gets the current style colour and returns 0x0000FF; the setting stores
  // it as 0xFF0000 with red and blue swapped, and the swatch shows it opaque.
  dialogs.colour = [](uint32_t& colour) {
    EXPECT_EQ(colour, 0u);
    colour = 0x0000FF;  // red, as the colour dialog gives it
    return true;
  };
  form.Clicked("Button1");
  EXPECT_EQ(SystemSettings.FontStyleColor[0], 0xFF0000);
  EXPECT_EQ(Control("FontImageStyleColor").Pixels.front(), 0xFFFF0000u);
}

// With a speed of 10, a wait of 10 and a click time of 100, each Tick moves the preview on: five
// characters after one tick, all 15 and a '.' after three, '_' in its place after four, an empty
// line after five and a new round after six.
TEST_F(ConfigFormTest, TheMessagePagePreviewsTheTypingSpeed) {
  SystemSettings.MessageSpeed = 10, SystemSettings.AutoPlayWaitTime = 10, SystemSettings.AutoPlayClickTime = 100;
  TForm& form = Shown();
  form.PageSelected(TForm::pgMessage);
  form.Tick();
  EXPECT_EQ(Control("Label22").Caption, ">>>>>");
  form.Tick(), form.Tick();
  EXPECT_EQ(Control("Label22").Caption, ">>>>>>>>>>>>>>>.");
  form.Tick();
  EXPECT_EQ(Control("Label22").Caption, ">>>>>>>>>>>>>>>_");
  // One period of 15 characters and the click wait, then it starts again.
  form.Tick();
  EXPECT_EQ(Control("Label22").Caption, "");
  form.Tick();
  EXPECT_EQ(Control("Label22").Caption, ">>>>>");
  // Any speed change sets PreviewTime back to 0, so the preview restarts at its first character.
  form.Changed("TrackBar4", 1);  // a new speed starts the preview afresh
  EXPECT_EQ(form.PreviewTime, 0);
}

// The report is built only once the information page is selected and a tick has passed; Button2
// copies exactly the shown text to the clipboard.
TEST_F(ConfigFormTest, TheInformationPageShowsAndCopiesTheSystemReport) {
  TForm& form = Shown();
  form.Tick();
  EXPECT_TRUE(Control("SystemInfoMemo").Caption.empty());
  form.PageSelected(TForm::pgInfo);
  form.Tick();
  const std::string report = Control("SystemInfoMemo").Caption;
  // rfind from position 0 only matches at the start, so this checks that the report begins with
  // the application heading.
  EXPECT_EQ(report.rfind("\x81\xa1" "APPLICATION\r\n", 0), 0u);
  EXPECT_NE(report.find("\x81\xa1" "DRIVE\r\n"), std::string::npos);
  form.Clicked("Button2");
  EXPECT_EQ(clipboard.Text(), report);
}

}  // namespace
}  // namespace kiv
