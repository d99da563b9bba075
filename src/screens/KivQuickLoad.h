// Quick save and quick load. Quick saves go to a ring of files
// "SaveData\QuickSaveData" + i + ".svd", i = 0 .. QuickSaveCount - 1:
// SelectQuickSaveFile picks the one a quick save writes, and the quick-load
// form lists them newest first for the player to pick one to load.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/list_form.h"
#include "screens/KivScreenHost.h"

namespace kiv {

// The quick-save file (without folder) a quick save writes: the first one
// missing; when all exist, the one saved longest ago, a file whose header
// does not read counting as older than any (so a damaged quick save is the
// first to be replaced). Empty only when QuickSaveCount is 0.
std::string SelectQuickSaveFile(TKivScreenHost& host);

// "QuickSaveData" + i + ".svd".
std::string QuickSaveFileName(int32_t index);

// The quick-load form's model, from the layout file
// "System\QuickSaveLoad\Layout.dat" (keys "FormCaption", "CancelButton",
// "OkButton", "FileExistsText", "FileEmptyText"; values as written). The
// entry texts take the save tokens of the save screens and "%%%no", the
// entry's 1-based place in the list.
class TQuickLoadForm : public platform::TListFormModel {
 public:
  explicit TQuickLoadForm(TKivScreenHost* host);
  // Shows the form modally: the chosen file (without folder), or empty
  // when the player cancelled or no form can be shown.
  virtual std::string ShowModal();

  // Fills the form: layout, list, OK disabled.
  void FormCreate();
  void ListClick() override;
  void ListMouseDown(bool onItem) override;
  void OkClick() override;
  void CancelClick() override;

  TKivScreenHost* Host;  // not owned
  std::string FileExistsText, FileEmptyText;
  // QuickSaveCount when the layout was read, else 0.
  int32_t Count = 0;
  // Per entry, in list order: the file (without folder, empty for a
  // missing or unreadable one), its text and its save time (0 for none).
  std::vector<std::string> Files;
  std::vector<std::string> Texts;
  std::vector<double> Dates;
  // The answer: the chosen file without folder; empty = cancelled.
  std::string FileName;

 private:
  void LoadLayout();
  void ListFiles();
  void SortByDate();
  bool SelectedHasFile() const;
};

}  // namespace kiv
