/*
 * Implements quick saves and the form that lists them. SelectQuickSaveFile walks the numbered
 * files in order and chooses the one a save should overwrite. The form runs FormCreate, which
 * reads the layout, builds Files, Texts and Dates in parallel and sorts them by save time, then
 * waits for clicks that set ItemIndex and FileName. ShowModal returns FileName only when a button
 * click has set Closed.
 */
#include "screens/KivQuickLoad.h"

#include <cstdio>

#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/window.h"
#include "screens/KivLayoutFile.h"
#include "screens/KivSaveTokens.h"
#include "screens/QuickLoadTexts.h"

namespace kiv {

namespace {

constexpr char kLayoutFile[] = "System\\QuickSaveLoad\\Layout.dat";
constexpr char kSaveFolder[] = "SaveData\\";

}  // namespace

std::string QuickSaveFileName(int32_t index) {
  char name[48];
  std::snprintf(name, sizeof name, "QuickSaveData%d.svd", static_cast<int>(index));
  return name;
}

std::string SelectQuickSaveFile(TKivScreenHost& host) {
  std::string result;
  bool resultRead = false;
  double best = 0;
  // A QuickSaveCount of 0 or less skips the loop and returns an empty name.
  for (int32_t i = 0; i < SystemSettings.QuickSaveCount; ++i) {
    // A program asked to end stops looking (its answer is not used).
    if (platform::QuitSignalArrived()) return std::string();
    const std::string name = QuickSaveFileName(i);
    // The first missing file is returned at once, before any header is read.
    if (!platform::GameFileExists(kSaveFolder + name)) return name;
    TKivScreenHost::TSaveFileHeader header;
    const bool read = host.ReadSaveHeader(kSaveFolder + name, header);
    // An unreadable file is the oldest of all; the first of equals wins.
    if (result.empty() || (read && resultRead && header.Time < best) || (!read && resultRead)) {
      result = name;
      resultRead = read;
      best = read ? header.Time : 0;
    }
  }
  return result;
}

TQuickLoadForm::TQuickLoadForm(TKivScreenHost* host) : Host(host) {
  Caption = quick_load_texts::kCaption;
  OkCaption = quick_load_texts::kOkCaption;
  CancelCaption = quick_load_texts::kCancelCaption;
  FontName = quick_load_texts::kFormFont;
  FontHeight = 12;
  ListFontName = quick_load_texts::kListFont;
  ListFontHeight = 13;
}

void TQuickLoadForm::LoadLayout() {
  TLayoutFile layout(false);
  // If the layout file does not load, Count stays 0 and the list is empty.
  Count = 0;
  if (layout.Load(kLayoutFile)) {
    Caption = layout.RawText("FormCaption");
    CancelCaption = layout.RawText("CancelButton");
    OkCaption = layout.RawText("OkButton");
    FileExistsText = layout.RawText("FileExistsText");
    FileEmptyText = layout.RawText("FileEmptyText");
    // Clamped at 0 because Count sizes the vectors below.
    Count = std::max<int32_t>(SystemSettings.QuickSaveCount, 0);
  }
  // All three vectors are sized to Count, so indexes 0..Count-1 are valid even if ListFiles stops
  // early.
  Files.assign(size_t(Count), std::string());
  Texts.assign(size_t(Count), std::string());
  Dates.assign(size_t(Count), 0.0);
}

void TQuickLoadForm::ListFiles() {
  for (int32_t i = 0; i < Count; ++i) {
    if (platform::QuitSignalArrived()) break;  // the form closes at once then
    const std::string name = QuickSaveFileName(i);
    Files[size_t(i)].clear();
    Texts[size_t(i)] = FileEmptyText;
    Dates[size_t(i)] = 0;
    // A missing file keeps FileEmptyText and an empty Files entry, so it cannot be selected.
    if (!platform::GameFileExists(kSaveFolder + name)) continue;
    TKivScreenHost::TSaveFileHeader header;
    if (Host && Host->ReadSaveHeader(kSaveFolder + name, header)) {
      Files[size_t(i)] = name;
      Texts[size_t(i)] = FileExistsText;
      Dates[size_t(i)] = header.Time;
      Texts[size_t(i)] = FormatSaveTokens(Texts[size_t(i)], header);
    } else {
      // An unreadable file also keeps an empty Files entry; its tokens are filled from a default
      // header, giving zero times and empty texts.
      Texts[size_t(i)] = FormatSaveTokens(Texts[size_t(i)], TKivScreenHost::TSaveFileHeader());
    }
  }
  // Sorting comes before numbering, so "%%%no" gives the place in the sorted list.
  SortByDate();
  Items.clear();
  for (int32_t i = 0; i < Count; ++i) {
    Texts[size_t(i)] = FormatNumberToken(Texts[size_t(i)], i + 1);
    Items.push_back(Texts[size_t(i)]);
  }
}

void TQuickLoadForm::SortByDate() {
  // Newest first; of equal dates the first stays first.
  for (int32_t i = 0; i + 1 < Count; ++i) {
    // Each pass moves the latest date from i onward to slot i, taking the first one found on a
    // tie. Entries dated 0 therefore go after any entry with a positive time.
    int32_t newest = i;
    for (int32_t j = i + 1; j < Count; ++j)
      if (Dates[size_t(j)] > Dates[size_t(newest)]) newest = j;
    if (newest != i) {
      std::swap(Files[size_t(i)], Files[size_t(newest)]);
      std::swap(Texts[size_t(i)], Texts[size_t(newest)]);
      std::swap(Dates[size_t(i)], Dates[size_t(newest)]);
    }
  }
}

void TQuickLoadForm::FormCreate() {
  FileName.clear();
  Closed = false;
  ItemIndex = -1;
  // The layout must load before the files are listed, because it sets Count and the entry texts.
  LoadLayout();
  ListFiles();
  OkEnabled = false;
}

bool TQuickLoadForm::SelectedHasFile() const {
  // A cleared selection (-1) or an entry without a readable file enables nothing.
  return ItemIndex >= 0 && ItemIndex < Count && !Files[size_t(ItemIndex)].empty();
}

void TQuickLoadForm::ListClick() {
  OkEnabled = SelectedHasFile();
}

void TQuickLoadForm::ListMouseDown(bool onItem) {
  // A press below the last entry deselects; OK stays as it was.
  if (!onItem) ItemIndex = -1;
}

void TQuickLoadForm::OkClick() {
  // Without a selected save, OK does nothing.
  if (!SelectedHasFile()) return;
  FileName = Files[size_t(ItemIndex)];
  Closed = true;
}

void TQuickLoadForm::CancelClick() {
  FileName.clear();
  Closed = true;
}

std::string TQuickLoadForm::ShowModal() {
  FormCreate();
  if (!platform::CurrentDialogs().ShowListForm(*this, DialogOwnerWindow)) return std::string();
  // Closing the form without OK or Cancel leaves Closed false and returns empty.
  return Closed ? FileName : std::string();
}

}  // namespace kiv
