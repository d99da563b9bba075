// The save and load screens driven as the engine drives them, with the
// input device on a fake window, a test clock, dialogs answered from a
// queue and save files on a temporary disk folder.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "engine/save/KivSaveSwap.h"
#include "foundation/MessageTexts.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/AnimationBmpLib_Data.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/input/uInputDevice.h"
#include "objects/widgets/ButtonLib.h"
#include "objects/widgets/ImageLib.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "screens/KivFileSelect.h"
#include "screens/KivQuickLoad.h"
#include "screens/support/FakeScreenHost.h"
#include "support/TempDir.h"
#include "support/fakes/fake_dialogs.h"
#include "support/fakes/fake_window.h"
#include "support/fakes/test_clock.h"
#include "support/writers/AnimationFileWriter.h"
#include "support/writers/ImageFileWriters.h"

namespace kiv {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Button i of the layout: slots 0..2 in a row at y 10, pages at y 100,
// the other actions at y 200 and 300; images 0..2 show the slots'
// thumbnails at y 400.
constexpr const char* kActions[] = {"data0", "data1",  "data2",     "page0",    "page1", "open",
                                    "delete", "cancel", "select",   "quicksave", "quickload"};
constexpr int kButtonCount = sizeof kActions / sizeof kActions[0];

int ButtonX(int i) { return 10 + 110 * (i % 5); }
int ButtonY(int i) { return 10 + 100 * (i / 5); }

std::string Layout(int mode, int pageDataCount) {
  std::ostringstream out;
  out << "mode=" << mode << "\r\nButtonCount=" << kButtonCount << "\r\nImageCount=3\r\nPageDataCount="
      << pageDataCount << "\r\nClickMuteTime=100\r\nEndMuteTime=200\r\n"
      << "FileExistsText=No.%%%no %%%NAME0 %%%4y/%%%mm/%%%dd %%%hh:%%%nn:%%%ss %%%text\r\n"
      << "FileEmptyExistsText=No.%%%no --\r\nFileSelectText=Sel %%%no %%%name0\r\nFileEmptySelectText=Sel "
         "%%%no --\r\n"
      << "NoData=NoData.png\r\nnewimg.filename=new.png\r\n";
  for (int i = 0; i < kButtonCount; ++i)
    out << "btn[" << i << "].Action=" << kActions[i] << "\r\nbtn[" << i << "].Filename=slot.png\r\nbtn[" << i
        << "].Position=" << ButtonX(i) << "," << ButtonY(i) << ",10\r\nbtn[" << i
        << "].HitSize=0,0,100,50\r\nbtn[" << i << "].TextSize=0,0,100,50\r\n";
  for (int i = 0; i < 3; ++i)
    out << "img[" << i << "].Action=data" << i << "\r\nimg[" << i << "].Filename=thumb.png\r\nimg[" << i
        << "].Position=" << ButtonX(i) << ",400,5\r\n";
  return out.str();
}

std::string Png(uint32_t width, uint32_t height, uint8_t red) {
  test::TPngSpec spec;
  spec.Width = width;
  spec.Height = height;
  spec.Sample = [red](uint32_t, uint32_t, int c) { return c == 0 ? red : 0u; };
  const test::TBytes bytes = test::PngBytes(spec);
  return std::string(bytes.begin(), bytes.end());
}

class FileSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolder = platform::ProgramFolder();
    platform::SetProgramFolder(dir.Path());
    platform::CreateGameFolders("SaveData\\");
    files["system\\fileselect\\slot.png"] = Png(100, 50, 10);
    files["system\\fileselect\\thumb.png"] = Png(4, 4, 20);
    files["system\\fileselect\\nodata.png"] = Png(4, 4, 0xEE);
    files["system\\fileselect\\new.png"] = Png(8, 8, 30);
    SetLayouts(0, 3);
    DataFileExistsHook = [this](const std::string& name) { return files.count(Lower(name)) != 0; };
    DataFileOpenHook = [this](const std::string& name) -> std::unique_ptr<TMemoryStream> {
      const auto it = files.find(Lower(name));
      if (it == files.end()) return nullptr;
      return std::make_unique<TMemoryStream>(it->second.data(), it->second.size());
    };
    savedTexts = MessageTexts;
    MessageTexts.Load(
        "NOSELECT_Text=no selection\r\nNOFILEOPEN_Text=no file\r\nNOFILEDELETE_Text=nothing to delete\r\n"
        "OVERSAVE_Text=overwrite?\r\nOVERSAVE_Yes=Yes\r\nOVERSAVE_No=No\r\nDELETE_Text=delete?\r\n"
        "DELETE_Yes=Yes\r\nDELETE_No=No\r\nSwapSaveFileError=swap failed\r\nDeleteSaveFileError=delete "
        "failed\r\n");
    window.SetMode(false, 640, 480);
    input = std::make_unique<TInput>(&window);
    Poll();
    clock.Advance(TInput::kStartGate);
    Poll();
    host.input = input.get();
  }
  void TearDown() override {
    platform::SetProgramFolder(savedFolder);
    DataFileExistsHook = nullptr;
    DataFileOpenHook = nullptr;
    MessageTexts = savedTexts;
  }
  void SetLayouts(int mode, int pageDataCount) {
    files["system\\fileselect\\savelayout.dat"] = Layout(mode, pageDataCount);
    files["system\\fileselect\\loadlayout.dat"] = Layout(mode, pageDataCount);
  }
  void Poll() {
    clock.Advance(20);
    window.ProcessEvents();
    input->Update();
  }
  int32_t Frame() {
    Poll();
    return screen.Update(20);
  }
  // A left click on button i: pressed in one frame, released in the next.
  int32_t Click(int i) {
    window.PushButton(platform::kVkLButton, true, ButtonX(i) + 50, ButtonY(i) + 25);
    Frame();
    window.PushButton(platform::kVkLButton, false, ButtonX(i) + 50, ButtonY(i) + 25);
    return Frame();
  }
  int32_t RightClick() {
    window.PushButton(platform::kVkRButton, true, 600, 470);
    Frame();
    window.PushButton(platform::kVkRButton, false, 600, 470);
    return Frame();
  }
  // Frames until the screen answers (the mute time running out).
  int32_t Result() {
    for (int i = 0; i < 100; ++i)
      if (int32_t r = Frame()) return r;
    return 0;
  }
  void WriteSave(int slot, double time, uint32_t colour, const std::string& name) {
    platform::WriteGameFile(TKivFileselect::SlotFileName(slot), test::FakeSave(time, colour, name));
  }
  std::string SaveName(int slot) {
    std::string bytes;
    if (!platform::ReadGameFile(TKivFileselect::SlotFileName(slot), bytes)) return "(none)";
    return bytes.substr(bytes.find('|', bytes.find('|') + 1) + 1, 1);
  }
  // The text typed on a button, without the style tags the window puts
  // before it.
  std::string Text(int button) {
    std::string text = screen.Buttons()[size_t(button)]->LogText();
    while (!text.empty() && text[0] == '[' && text.find(']') != std::string::npos) text.erase(0, text.find(']') + 1);
    return text;
  }
  uint32_t Thumbnail(int image) {
    TARGB8888* picture = screen.Images()[size_t(image)]->Animation().Images().Entries[0]->Picture();
    return picture && picture->Width() > 0 ? picture->GetPixel(1, 1) & 0xFFFFFF : 0xDEAD;
  }

  std::filesystem::path savedFolder;
  test::TTempDir dir;
  std::map<std::string, std::string> files;
  TMessageTexts savedTexts;
  platform::TTestClock clock{1000};
  platform::TClockOverride clockOverride{clock};
  platform::TFakeDialogs dialogs;
  platform::TDialogsOverride dialogsOverride{dialogs};
  platform::TFakeWindow window;
  std::unique_ptr<TInput> input;
  test::TFakeScreenHost host;
  TKivFileselect screen{&host};
};

TEST_F(FileSelectTest, APageShowsTheSavesWithTheirThumbnailsTextsAndTheNewestMarker) {
  WriteSave(0, 45000.5, 0x112233, "A");
  WriteSave(2, 45001.25, 0x445566, "C");
  files["system\\fileselect\\savelayout.dat"] =
      "BlendColor=$80000000\r\n" + files["system\\fileselect\\savelayout.dat"];
  ASSERT_TRUE(screen.LayoutExists(0));
  screen.Open(0);
  EXPECT_EQ(Text(0), "No.1 A 2023/03/15 12:07:09 e");
  EXPECT_EQ(Text(1), "No.2 --");
  EXPECT_EQ(Text(2), "No.3 C 2023/03/15 06:07:09 e");
  EXPECT_EQ(Thumbnail(0), 0x112233u);
  EXPECT_EQ(Thumbnail(1), 0xEE0000u);  // the "no data" picture
  EXPECT_EQ(Thumbnail(2), 0x445566u);
  EXPECT_EQ(screen.GetNewestSaveFile(), "SaveData\\SaveData2.svd");
  EXPECT_TRUE(screen.NewImage()->IsEnabled());
  EXPECT_EQ(screen.NewImage()->GetZ(), 110);
  // The page button of the current page is locked, the other is not.
  EXPECT_TRUE(screen.Buttons()[3]->IsLocked());
  EXPECT_FALSE(screen.Buttons()[4]->IsLocked());
  // Without a selection "open", "delete" and "select" have nothing to do.
  EXPECT_TRUE(screen.Buttons()[5]->IsLocked());
  EXPECT_TRUE(screen.Buttons()[6]->IsLocked());
  EXPECT_FALSE(screen.Buttons()[8]->IsEnabled());
}

// A thumbnail larger than this game's saves make is shrunk to their size;
// one that fits is shown as it is.
TEST_F(FileSelectTest, AThumbnailLargerThanTheGamesIsShrunkToItsSize) {
  const int32_t savedWidth = SystemSettings.ThumWidth, savedHeight = SystemSettings.ThumHeight;
  SystemSettings.ThumWidth = 32;
  SystemSettings.ThumHeight = 24;
  WriteSave(0, 45000.5, 0xFF112233, "A");  // opaque, as the scene is
  struct TCase {
    int32_t width, height, shownWidth, shownHeight;
  };
  for (const TCase c : {TCase{4000, 3000, 32, 24}, TCase{40, 10, 32, 24}, TCase{20, 16, 20, 16}}) {
    host.thumbnailWidth = c.width;
    host.thumbnailHeight = c.height;
    screen.Open(0);
    const TARGB8888* picture = screen.Images()[0]->Animation().Images().Entries[0]->Picture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), c.shownWidth) << c.width;
    EXPECT_EQ(picture->Height(), c.shownHeight) << c.width;
    EXPECT_EQ(Thumbnail(0), 0x112233u);
    screen.Close();
  }
  SystemSettings.ThumWidth = savedWidth;
  SystemSettings.ThumHeight = savedHeight;
}

TEST_F(FileSelectTest, SavingToAnEmptySlotAndOverAnExistingOneAfterItsQuestion) {
  WriteSave(0, 45000.5, 0x112233, "A");
  screen.Open(0);
  // Empty slot 2: select, confirm, saved without a question.
  EXPECT_EQ(Click(1), 0);
  EXPECT_EQ(screen.SelectedFile, "SaveData\\SaveData1.svd");
  EXPECT_TRUE(screen.Buttons()[1]->IsChecked());
  EXPECT_EQ(Text(8), "Sel 2 --");
  Click(1);
  EXPECT_EQ(Result(), 1);
  EXPECT_EQ(screen.FileName, "SaveData1.svd");
  EXPECT_EQ(screen.EventLabel, "*OnSave");
  EXPECT_TRUE(dialogs.Asked().empty());

  // Over slot 1: the question; No keeps the screen open without a selection.
  screen.Open(0);
  Click(0);
  dialogs.QueueAnswer(1);  // the second button: No
  EXPECT_EQ(Click(5), 0);  // "open"
  ASSERT_EQ(dialogs.Asked().size(), 1u);
  EXPECT_EQ(dialogs.Asked()[0].text, "overwrite?");
  EXPECT_EQ(screen.SelectedFile, "");
  EXPECT_EQ(Result(), 0);
  // Yes saves.
  Click(0);
  dialogs.QueueAnswer(0);
  Click(0);
  EXPECT_EQ(Result(), 1);
  EXPECT_EQ(screen.FileName, "SaveData0.svd");
  EXPECT_EQ(screen.NewestFile, "SaveData\\SaveData0.svd");
}

TEST_F(FileSelectTest, LoadingASaveAndRefusingAnEmptySlot) {
  WriteSave(2, 45000.5, 0x112233, "C");
  screen.Open(1);
  Click(1);
  EXPECT_TRUE(screen.Buttons()[5]->IsLocked());  // "open" on an empty slot of the load screen
  Click(1);
  ASSERT_EQ(dialogs.Asked().size(), 1u);
  EXPECT_EQ(dialogs.Asked()[0].text, "no file");
  EXPECT_EQ(screen.SelectedFile, "");
  Click(2);
  EXPECT_FALSE(screen.Buttons()[5]->IsLocked());
  Click(5);
  EXPECT_EQ(Result(), 1);
  EXPECT_EQ(screen.FileName, "SaveData2.svd");
  EXPECT_EQ(screen.EventLabel, "*OnLoad");
}

TEST_F(FileSelectTest, ASecondSlotSwapsInModeZeroAndReselectsOtherwise) {
  WriteSave(0, 45000.5, 0x112233, "A");
  WriteSave(1, 45000.6, 0x445566, "B");
  screen.Open(0);
  Click(0);
  Click(1);
  EXPECT_EQ(SaveName(0), "B");
  EXPECT_EQ(SaveName(1), "A");
  EXPECT_EQ(screen.SelectedFile, "");
  EXPECT_EQ(Text(0), "No.1 B 2023/03/15 14:07:09 e");
  // Onto an empty slot the file simply moves.
  Click(1);
  Click(2);
  EXPECT_EQ(SaveName(1), "(none)");
  EXPECT_EQ(SaveName(2), "A");

  SetLayouts(1, 3);
  screen.Close();
  screen.Open(0);
  Click(0);
  Click(2);
  EXPECT_EQ(SaveName(0), "B");
  EXPECT_EQ(screen.SelectedFile, "SaveData\\SaveData2.svd");
}

TEST_F(FileSelectTest, PagingAddressesTheSlotsOfThePage) {
  WriteSave(4, 45000.5, 0x112233, "E");
  screen.Open(1);
  Click(4);  // "page1"
  EXPECT_EQ(screen.Page, 1);
  EXPECT_EQ(screen.SlotFiles[0], "SaveData\\SaveData3.svd");
  EXPECT_EQ(Text(1), "No.5 E 2023/03/15 12:07:09 e");
  EXPECT_TRUE(screen.Buttons()[4]->IsLocked());
  EXPECT_FALSE(screen.Buttons()[3]->IsLocked());
  Click(1);
  Click(1);
  EXPECT_EQ(Result(), 1);
  EXPECT_EQ(screen.FileName, "SaveData4.svd");
  // The page is kept for the next opening.
  screen.Open(1);
  EXPECT_EQ(screen.SlotFiles[1], "SaveData\\SaveData4.svd");
}

TEST_F(FileSelectTest, MoreSlotsPerPageThanTheTablesHoldAreCapped) {
  SetLayouts(0, 100);
  WriteSave(31, 45000.5, 0x112233, "Z");
  WriteSave(40, 45002.5, 0x112233, "Y");
  screen.Open(0);
  EXPECT_EQ(screen.PageDataCount, TKivFileselect::kMaxPageDataCount);
  EXPECT_EQ(screen.SlotFiles[31], "SaveData\\SaveData31.svd");
  // Page 1 starts after the 32 slots of page 0.
  Click(4);
  EXPECT_EQ(screen.SlotFiles[0], "SaveData\\SaveData32.svd");
  EXPECT_EQ(screen.GetNewestSaveFile(), "SaveData\\SaveData40.svd");
}

// The newest save is looked for among the slots' files whatever the case
// of their names on the disk; a folder with a slot's name, a file the header
// read refuses and a file past the last slot are no saves.
TEST_F(FileSelectTest, TheNewestSaveIsFoundAmongTheSlotsFilesInAnyCase) {
  WriteSave(1, 45000.5, 0x112233, "A");
  std::filesystem::create_directories(dir.Path() / "SaveData" / "SaveData2.svd");
  dir.Write("SaveData/SAVEDATA7.SVD", test::FakeSave(45003.5, 0x112233, "B"));
  dir.Write("savedata/SaveData8.svd", "not a save");
  dir.Write("SaveData/SaveData48.svd", test::FakeSave(45009.5, 0x112233, "C"));  // 16 pages of 3
  screen.Open(0);
  EXPECT_EQ(screen.GetNewestSaveFile(), "SaveData\\SaveData7.svd");

  // Without a save the answer is "none".
  TKivFileselect empty(&host);
  std::filesystem::remove(dir.Path() / "SaveData" / "SaveData1.svd");
  std::filesystem::remove(dir.Path() / "SaveData" / "SAVEDATA7.SVD");
  empty.Open(0);
  EXPECT_EQ(empty.GetNewestSaveFile(), "none");
}

TEST_F(FileSelectTest, SlotButtonsPastThePageNameNoFile) {
  SetLayouts(0, 2);
  screen.Open(0);
  EXPECT_EQ(screen.SlotFiles[2], "");
  EXPECT_TRUE(screen.Buttons()[2]->IsLocked());
  Click(2);
  Click(2);
  EXPECT_EQ(Result(), 0);
  EXPECT_EQ(screen.SelectedFile, "");
}

TEST_F(FileSelectTest, CancellingDropsTheSelectionFirstThenLeaves) {
  screen.Open(0);
  Click(0);
  EXPECT_EQ(RightClick(), 0);
  EXPECT_EQ(screen.SelectedFile, "");
  EXPECT_EQ(RightClick(), 0);
  // -1 after the end mute time of 200 ms.
  int frames = 0;
  int32_t result = 0;
  while (!result && frames < 100) result = Frame(), ++frames;
  EXPECT_EQ(result, -1);
  EXPECT_GE(frames, 9);
}

TEST_F(FileSelectTest, DeletingAskesFirstAndForgetsTheNewestFile) {
  WriteSave(0, 45000.5, 0x112233, "A");
  screen.Open(0);
  EXPECT_EQ(screen.GetNewestSaveFile(), "SaveData\\SaveData0.svd");
  Click(0);
  dialogs.QueueAnswer(1);  // No
  Click(6);
  EXPECT_EQ(SaveName(0), "A");
  Click(0);
  dialogs.QueueAnswer(0);  // Yes
  Click(6);
  EXPECT_EQ(SaveName(0), "(none)");
  EXPECT_EQ(screen.NewestFile, "none");
  EXPECT_EQ(Text(0), "No.1 --");
}

TEST_F(FileSelectTest, QuickButtonsSayWhatTheyDoWhicheverTheScreen) {
  SystemSettings.QuickSaveCount = 2;
  screen.Open(1);  // the load screen
  Click(9);
  EXPECT_EQ(Result(), 1);
  EXPECT_EQ(screen.FileName, "QuickSaveData0.svd");
  EXPECT_EQ(screen.EventLabel, "*OnQuickSave");

  host.quickLoadAnswer = "QuickSaveData1.svd";
  screen.Open(0);  // the save screen
  Click(10);
  EXPECT_EQ(Result(), 1);
  EXPECT_EQ(screen.FileName, "QuickSaveData1.svd");
  EXPECT_EQ(screen.EventLabel, "*OnQuickLoad");

  // The form cancelled: nothing chosen.
  host.quickLoadAnswer.clear();
  screen.Open(0);
  Click(10);
  EXPECT_EQ(Result(), 0);
  EXPECT_EQ(host.quickLoadShown, 2);
  SystemSettings.QuickSaveCount = 8;
}

// An animation whose two motions are the screen's two events, each a
// long still rectangle, with one picture for a thumbnail to replace.
std::string EventAnimation(const std::string& picture) {
  test::TLayerSpec layer;
  for (const int32_t time : {0, 100000}) {
    TABMPKey key = test::Key(time, 1);
    key.Width = 100;
    key.Height = 50;
    key.MulColor = 0xFFFFFF;
    layer.Keys.push_back(key);
  }
  test::TAnimationSpec spec;
  spec.Width = 100;
  spec.Height = 50;
  spec.Motions = {{"*Enable", {layer}}, {"*Continue", {layer}}};
  test::TEmbedSpec image;
  image.Name = "pic.png";
  image.Data = test::TBytes(picture.begin(), picture.end());
  spec.Images = {image};
  const test::TBytes bytes = test::AnimationBytes(spec);
  return std::string(bytes.begin(), bytes.end());
}

// Opening the screen plays "*Enable" on the slots, their thumbnails and the
// selection; choosing a slot or another page plays "*Continue" on them.
TEST_F(FileSelectTest, OpeningPlaysEnableAndEveryChangeContinue) {
  for (const char* layout : {"system\\fileselect\\savelayout.dat", "system\\fileselect\\loadlayout.dat"}) {
    std::string& text = files[layout];
    for (const std::string from : {"slot.png", "thumb.png"})
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), from.substr(0, from.size() - 3) + "b");
  }
  files["system\\fileselect\\slot.b"] = EventAnimation(Png(100, 50, 10));
  files["system\\fileselect\\thumb.b"] = EventAnimation(Png(4, 4, 20));
  WriteSave(0, 45000.5, 0x112233, "A");
  screen.Open(1);
  auto motions = [&] {
    std::vector<std::string> names;
    for (int i : {0, 1, 2}) names.push_back(screen.Buttons()[size_t(i)]->GetMotionName());
    for (const auto& image : screen.Images()) names.push_back(image->GetMotionName());
    return names;
  };
  EXPECT_EQ(motions(), std::vector<std::string>(6, "*Enable"));
  Click(0);  // slot 0 chosen
  ASSERT_EQ(screen.SelectedFile, "SaveData\\SaveData0.svd");
  EXPECT_EQ(motions(), std::vector<std::string>(6, "*Continue"));
  EXPECT_EQ(screen.Buttons()[8]->GetMotionName(), "*Continue");  // the selection
  screen.Open(1);
  Click(4);  // "page1"
  EXPECT_EQ(motions(), std::vector<std::string>(6, "*Continue"));
}

}  // namespace
}  // namespace kiv
