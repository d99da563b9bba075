// The save and load screens (frame states 9 and 10): one screen serves
// both, built from "System\FileSelect\SaveLayout.dat" or "LoadLayout.dat"
// (or the layout the script chose) over a frozen picture of the game. The
// save files "SaveData\SaveData%d.svd" show in pages of PageDataCount
// slots, 16 pages at most; the player picks a slot, then confirms it (the
// same slot again or an "open" button), and can delete a slot's file, swap
// two slots' files, page through the slots and start a quick save or load.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screens/KivScreenHost.h"

namespace kiv {

class TARGB8888;
class TButtonLib;
class TImageLib;

class TKivFileselect {
 public:
  // The slot tables' size; a layout asking for more slots per page gets this
  // many.
  static constexpr int32_t kMaxPageDataCount = 32;
  // Pages and the "data%d" actions run 0 .. 15.
  static constexpr int32_t kPageCount = 16;

  explicit TKivFileselect(TKivScreenHost* host);
  virtual ~TKivFileselect();
  TKivFileselect(const TKivFileselect&) = delete;
  TKivFileselect& operator=(const TKivFileselect&) = delete;

  // Load flag 0 save, 1 load: whether the screen's layout file is there.
  // Without it the engine runs the script label "@@SAVE" or "@@LOAD".
  virtual bool LayoutExists(int32_t load);
  virtual void Open(int32_t load);
  // One frame: -1 cancelled, 0 still open, 1 a file chosen (FileName and
  // EventLabel tell which and what for).
  virtual int32_t Update(int64_t elapsed);
  virtual void Draw();
  // After a cancel: everything freed, so the next Open reads the layout.
  virtual void Close();
  virtual void Reset() { Clear(); }
  void Clear();

  TKivScreenHost* Host;  // not owned
  // The chosen file (without folder) and the event for the game thread:
  // "*OnSave", "*OnLoad", "*OnQuickSave" or "*OnQuickLoad". The engine saves
  // for the two save events and loads for the two load events.
  std::string FileName;
  std::string EventLabel;

  // State, readable by tests.
  int32_t BeginMuteTime = 0, ClickMuteTime = 0, EndMuteTime = 0;
  int32_t MuteTime = 0;
  bool IsLoaded = false;
  int32_t Result = 0;
  int32_t Page = 0;
  int32_t PageDataCount = 0;
  uint8_t IsLoadScreen = 0;
  bool IsRefreshing = false;
  uint32_t BlendColor = 0;
  std::string FileExistsText, FileSelectText, FileEmptyExistsText, FileEmptySelectText;
  std::array<std::string, kMaxPageDataCount> SlotFiles;
  std::array<int32_t, kMaxPageDataCount> SlotNumbers{};
  std::string NewestFile;
  std::string LayoutName;
  int32_t Mode = 0;
  std::string SelectedFile;
  std::string SecondFile;
  int32_t SelectedSlot = -1;

  const std::vector<std::unique_ptr<TButtonLib>>& Buttons() const { return buttons_; }
  const std::vector<std::unique_ptr<TImageLib>>& Images() const { return images_; }
  TImageLib* NewImage() const { return newImage_.get(); }
  const TARGB8888* Background() const { return background_.get(); }
  const TARGB8888* NoDataImage() const { return noDataImage_.get(); }
  // The save file of a slot number: "SaveData\SaveData%d.svd".
  static std::string SlotFileName(int32_t slot);
  // The newest save file among the slots the pages reach ("none" when
  // there is none); searched once, then kept.
  std::string GetNewestSaveFile();
  // Rebuilds the page's slots, texts, thumbnails and the buttons' states,
  // selecting the event motion on what it refreshes.
  void RefreshPage(const std::string& event);

 private:
  std::string LayoutFileFor(int32_t load) const;
  void LoadLayout(int32_t load);
  void CaptureBackground();
  // Each ends by playing the page's event motion ("*Enable" when the screen
  // opens, "*Continue" when its page changes).
  void SetSlotText(int32_t slot, const std::string& file, TButtonLib& button, bool selectKind,
                   const std::string& event);
  void LoadSlotImage(const std::string& file, TImageLib& image, const std::string& event);
  std::string FindNewestSaveFile();
  void HandleMouse();
  void HandleClick(int32_t mode, int32_t x, int32_t y);
  void RunAction(size_t button);
  void ResetButtons();
  void SelectSlot(int32_t entry, size_t button);
  void ClearSelection();
  void Choose(const std::string& file, const char* event);
  void SaveToSelected();
  void LoadSelected();
  void DeleteSelected();
  void SwapSelected();
  void QuickSave();
  void QuickLoad();
  int32_t EffectChannel() const;

  std::unique_ptr<TARGB8888> background_;
  std::unique_ptr<TARGB8888> noDataImage_;
  std::vector<std::unique_ptr<TButtonLib>> buttons_;
  std::vector<std::string> buttonActions_;
  std::vector<std::unique_ptr<TImageLib>> images_;
  std::vector<std::string> imageActions_;
  std::unique_ptr<TImageLib> newImage_;
};

}  // namespace kiv
