// Quick saves: the file a quick save writes, and the quick-load form's
// model played as its view plays it.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "platform/files.h"
#include "screens/KivQuickLoad.h"
#include "screens/support/FakeScreenHost.h"
#include "support/TempDir.h"
#include "support/fakes/fake_dialogs.h"

namespace kiv {
namespace {

class QuickLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolder = platform::ProgramFolder();
    platform::SetProgramFolder(dir.Path());
    platform::CreateGameFolders("SaveData\\");
    savedCount = SystemSettings.QuickSaveCount;
    SystemSettings.QuickSaveCount = 4;
    DataFileExistsHook = [this](const std::string& name) { return HasLayout(name); };
    DataFileOpenHook = [this](const std::string& name) -> std::unique_ptr<TMemoryStream> {
      if (!HasLayout(name)) return nullptr;
      return std::make_unique<TMemoryStream>(layout.data(), layout.size());
    };
  }
  void TearDown() override {
    platform::SetProgramFolder(savedFolder);
    SystemSettings.QuickSaveCount = savedCount;
    DataFileExistsHook = nullptr;
    DataFileOpenHook = nullptr;
  }
  bool HasLayout(std::string name) const {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !layout.empty() && name == "system\\quicksaveload\\layout.dat";
  }
  void Quick(int i, double time, const std::string& name) {
    platform::WriteGameFile("SaveData\\" + QuickSaveFileName(i), test::FakeSave(time, 0, name));
  }

  std::filesystem::path savedFolder;
  test::TTempDir dir;
  test::TFakeScreenHost host;
  std::string layout =
      "FormCaption=Pick\r\nOkButton=Load\r\nCancelButton=Back\r\nFileExistsText=%%%NO: %%%name0 "
      "%%%hh\r\nFileEmptyText=%%%no: ----\r\n";
  int32_t savedCount = 8;
};

TEST_F(QuickLoadTest, AQuickSaveTakesTheFirstFreeFileThenTheOldest) {
  EXPECT_EQ(SelectQuickSaveFile(host), "QuickSaveData0.svd");
  Quick(0, 45000.5, "a");
  Quick(1, 45000.2, "b");
  Quick(2, 45000.9, "c");
  EXPECT_EQ(SelectQuickSaveFile(host), "QuickSaveData3.svd");
  Quick(3, 45000.2, "d");
  EXPECT_EQ(SelectQuickSaveFile(host), "QuickSaveData1.svd");  // the first of the two oldest
  // A file that does not read is replaced before any readable one.
  platform::WriteGameFile("SaveData\\" + QuickSaveFileName(2), "damaged");
  EXPECT_EQ(SelectQuickSaveFile(host), "QuickSaveData2.svd");
  // When every file is damaged the answer is still a file.
  for (int i = 0; i < 4; ++i) platform::WriteGameFile("SaveData\\" + QuickSaveFileName(i), "damaged");
  EXPECT_EQ(SelectQuickSaveFile(host), "QuickSaveData0.svd");
  SystemSettings.QuickSaveCount = 0;
  EXPECT_EQ(SelectQuickSaveFile(host), "");
}

TEST_F(QuickLoadTest, TheListShowsTheNewestFirstNumberedByPlace) {
  Quick(0, 45000.25, "old");
  Quick(2, 45000.75, "new");
  platform::WriteGameFile("SaveData\\" + QuickSaveFileName(3), "damaged");
  TQuickLoadForm form(&host);
  form.FormCreate();
  EXPECT_EQ(form.Caption, "Pick");
  EXPECT_EQ(form.OkCaption, "Load");
  EXPECT_EQ(form.CancelCaption, "Back");
  EXPECT_EQ(form.Items, (std::vector<std::string>{"1: new 18", "2: old 06", "3: ----", "4: ----"}));
  EXPECT_EQ(form.Files, (std::vector<std::string>{"QuickSaveData2.svd", "QuickSaveData0.svd", "", ""}));
  EXPECT_FALSE(form.OkEnabled);
}

TEST_F(QuickLoadTest, OkAnswersOnlyASelectedSave) {
  Quick(1, 45000.5, "x");
  TQuickLoadForm form(&host);
  form.FormCreate();
  // Nothing selected: OK does nothing.
  form.OkClick();
  EXPECT_FALSE(form.Closed);
  // An empty entry disables OK, a save enables it.
  form.ItemIndex = 1;
  form.ListClick();
  EXPECT_FALSE(form.OkEnabled);
  form.ItemIndex = 0;
  form.ListClick();
  EXPECT_TRUE(form.OkEnabled);
  // A press below the entries clears the selection and leaves OK as it was;
  // OK then still does nothing.
  form.ListMouseDown(false);
  EXPECT_EQ(form.ItemIndex, -1);
  EXPECT_TRUE(form.OkEnabled);
  form.OkClick();
  EXPECT_FALSE(form.Closed);
  // A double click on the save answers it.
  form.ItemIndex = 0;
  form.ListDoubleClick();
  EXPECT_TRUE(form.Closed);
  EXPECT_EQ(form.FileName, "QuickSaveData1.svd");
}

TEST_F(QuickLoadTest, ShownThroughTheDialogsCancelledOrWithoutLayout) {
  Quick(0, 45000.5, "x");
  platform::TFakeDialogs dialogs;
  platform::TDialogsOverride dialogsOverride(dialogs);
  dialogs.listForm = [](platform::TListFormModel& form) {
    form.ItemIndex = 0;
    form.ListClick();
    form.OkClick();
  };
  EXPECT_EQ(TQuickLoadForm(&host).ShowModal(), "QuickSaveData0.svd");
  dialogs.listForm = [](platform::TListFormModel& form) { form.CancelClick(); };
  EXPECT_EQ(TQuickLoadForm(&host).ShowModal(), "");
  // Without its layout the form keeps its own captions and lists nothing.
  layout.clear();
  TQuickLoadForm bare(&host);
  bare.FormCreate();
  EXPECT_EQ(bare.Count, 0);
  EXPECT_TRUE(bare.Items.empty());
  EXPECT_FALSE(bare.Caption.empty());
}

}  // namespace
}  // namespace kiv
