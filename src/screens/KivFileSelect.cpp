/*
 * Runs the save and load screen: a layout file from "System\FileSelect\" names buttons and images
 * whose action texts ("dataN", "pageN", "open", "delete", "select", "cancel", "selectcancel",
 * "quicksave", "quickload") bind them to slots and commands. Open loads the layout (kept while its
 * file name stays the same), captures the scene as the background and calls RefreshPage, which
 * rebuilds the page's slot tables and every widget from the selection state (SelectedFile,
 * SecondFile, SelectedSlot). Each frame Update counts MuteTime down, feeds mouse and clicks to the
 * widgets and RunAction, and returns Result once it is non-zero and the mute has run out; Draw
 * composes the frame. The newest save is searched once and cached in NewestFile, which saving,
 * deleting and swapping keep up to date.
 */
#include "screens/KivFileSelect.h"

#include <algorithm>
#include <cstdio>

#include "foundation/MessageTexts.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "foundation/uMisc_Text.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/AnimationBmpLib_Data.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/uInputDevice.h"
#include "objects/widgets/ButtonLib.h"
#include "objects/widgets/ImageLib.h"
#include "platform/files.h"
#include "screens/KivSceneCapture.h"
#include "screens/KivLayoutFile.h"
#include "screens/KivQuickLoad.h"
#include "screens/KivSaveTokens.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace {

constexpr char kFolder[] = "System\\FileSelect\\";
constexpr size_t kActionBytes = 63;

// The action text a widget keeps: lower-cased, at most 63 bytes, cut at a
// character boundary.
std::string CutAction(const std::string& action) {
  // A long action is cut at the last whole character within 63 bytes: with a two-byte character at
  // bytes 62..63, end stops at 62 because next would be 64, so a double-byte character is never
  // split.
  if (action.size() <= kActionBytes) return action;
  size_t end = 0;
  while (end < action.size()) {
    const size_t next = end + SjisCharSize(action, end);
    if (next > kActionBytes) break;
    end = next;
  }
  return action.substr(0, end);
}

// The number after a prefix ("data3" with "data": 3); -1 when the action
// is not the prefix followed by a number 0 .. 15.
int32_t ActionIndex(const std::string& action, std::string_view prefix) {
  // At least one digit must follow the prefix, so "data" alone gives -1. Checking value before
  // each digit stops a long digit run early: "page16" reaches 16 and is rejected at the end,
  // "data123" is rejected at its third digit, and "data03" gives 3.
  if (action.size() <= prefix.size() || action.compare(0, prefix.size(), prefix) != 0) return -1;
  int32_t value = 0;
  for (size_t i = prefix.size(); i < action.size(); ++i) {
    const char c = action[i];
    if (c < '0' || c > '9' || value > 15) return -1;
    value = value * 10 + (c - '0');
  }
  return value <= 15 ? value : -1;
}

// Only the first two items of the layout list are used, each prefixed with the folder; a missing
// or empty item leaves its file name empty.
std::array<std::string, TImageLib::kFileCount> LayoutFiles(const TLayoutFile& layout, const std::string& key) {
  const std::vector<std::string> list = layout.List(key);
  std::array<std::string, TImageLib::kFileCount> files;
  for (size_t i = 0; i < 2 && i < files.size(); ++i) {
    const std::string item = LayoutListText(list, i);
    if (!item.empty()) files[i] = kFolder + item;
  }
  return files;
}

// The first three position items go to MoveTo and four hit items form the collision rectangle; any
// missing item counts as 0.
void PlaceWidget(TImageLib& widget, const TLayoutFile& layout, const char* positionKey, const char* hitKey,
                 int32_t index) {
  const std::vector<std::string> position = layout.List(LayoutKey(positionKey, index));
  widget.MoveTo(LayoutListInt(position, 0, 0), LayoutListInt(position, 1, 0), LayoutListInt(position, 2, 0), 100,
                100, 0, 0);
  const std::vector<std::string> hit = layout.List(LayoutKey(hitKey, index));
  widget.SetCollisionRect(LayoutListInt(hit, 0, 0), LayoutListInt(hit, 1, 0), LayoutListInt(hit, 2, 0),
                          LayoutListInt(hit, 3, 0));
}

// Walking by character keeps a backslash byte inside a double-byte character from being taken as a
// separator; "SaveData\SaveData3.svd" gives "SaveData3.svd".
std::string FileNameOnly(const std::string& path) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); i += SjisCharSize(path, i))
    if (path[i] == '\\') cut = i + 1;
  return path.substr(cut);
}

void ShowMessage(const char* key) {
  ShowOneButtonDialog("", MessageTexts.Value(key), "OK");
}

// True only when the dialog reports 1; the three keys are looked up in MessageTexts.
bool Ask(const char* text, const char* yes, const char* no) {
  return ShowTwoButtonDialog("", MessageTexts.Value(text), MessageTexts.Value(yes), MessageTexts.Value(no)) == 1;
}

}  // namespace

TKivFileselect::TKivFileselect(TKivScreenHost* host) : Host(host) {}

TKivFileselect::~TKivFileselect() = default;

// Slots count from 0: slot 3 is "SaveData\SaveData3.svd". The 48-byte buffer holds the name for
// any int.
std::string TKivFileselect::SlotFileName(int32_t slot) {
  char name[48];
  std::snprintf(name, sizeof name, "SaveData\\SaveData%d.svd", static_cast<int>(slot));
  return name;
}

// Without a host the layout name is empty and ChooseLayoutFile falls back to the default Load or
// Save layout name; an empty result means no layout file.
std::string TKivFileselect::LayoutFileFor(int32_t load) const {
  const std::string name = Host ? Host->LayoutName(load ? TScreenLayout::Load : TScreenLayout::Save) : "";
  return ChooseLayoutFile(kFolder, name, load ? "LoadLayout.dat" : "SaveLayout.dat");
}

bool TKivFileselect::LayoutExists(int32_t load) {
  return !LayoutFileFor(load).empty();
}

// The widgets' sounds play on the last channel of the statics, or channel 0 when there is no sound
// front or it reports no channels.
int32_t TKivFileselect::EffectChannel() const {
  TSound* sound = Host ? Host->Sound() : nullptr;
  TDSound* statics = sound ? sound->Statics() : nullptr;
  return statics ? std::max(statics->ChannelCount() - 1, 0) : 0;
}

// Resetting IsLoaded and LayoutName makes the next LoadLayout build everything again.
void TKivFileselect::Clear() {
  buttons_.clear();
  buttonActions_.clear();
  images_.clear();
  imageActions_.clear();
  newImage_.reset();
  background_.reset();
  noDataImage_.reset();
  IsLoaded = false;
  LayoutName.clear();
}

void TKivFileselect::LoadLayout(int32_t load) {
  const std::string name = LayoutFileFor(load);
  // Reopening the same screen keeps the built widgets, so only a change of layout file (load to
  // save, or a new layout name from the host) rebuilds them.
  if (IsLoaded && name == LayoutName) return;
  Clear();
  // The buttons of a layout mostly show the same few pictures: each is
  // looked up on the disk once while the layout loads.
  platform::TGameFileLookupMemo lookups;
  TLayoutFile layout(true);
  layout.Load(name);
  LayoutName = name;
  Mode = layout.Int("mode", 0);
  // The counts are clamped to 0..4096, so a damaged layout cannot ask for a vast number of
  // widgets.
  const int32_t buttonCount = std::clamp(layout.Int("ButtonCount", 0), 0, 4096);
  const int32_t imageCount = std::clamp(layout.Int("ImageCount", 0), 0, 4096);
  // The slot tables hold 32 entries: a page never has more slots.
  PageDataCount = std::clamp(layout.Int("PageDataCount", 0), 0, kMaxPageDataCount);
  BlendColor = layout.Color("BlendColor", 0);
  BeginMuteTime = layout.Int("BeginMuteTime", 0);
  ClickMuteTime = layout.Int("ClickMuteTime", 0);
  EndMuteTime = layout.Int("EndMuteTime", 0);
  FileExistsText = layout.RawText("FileExistsText");
  FileSelectText = layout.RawText("FileSelectText");
  FileEmptyExistsText = layout.RawText("FileEmptyExistsText");
  FileEmptySelectText = layout.RawText("FileEmptySelectText");

  // The no-data picture stays an empty image unless NoData names a .bmp, .jpg or .png that opens
  // and decodes; a failed load or an exception puts a fresh empty image back.
  noDataImage_ = std::make_unique<TARGB8888>();
  const std::string noData = layout.RawText("NoData");
  const std::string lowered = SjisLowerCase(noData);
  const auto hasExtension = [&](std::string_view ext) {
    return lowered.size() >= ext.size() && lowered.compare(lowered.size() - ext.size(), ext.size(), ext) == 0;
  };
  if (hasExtension(".bmp") || hasExtension(".jpg") || hasExtension(".png")) {
    const std::string file = std::string("system\\fileselect\\") + noData;
    if (std::unique_ptr<TMemoryStream> stream = OpenDataFileStream(file)) {
      try {
        if (!noDataImage_->LoadFromStream(stream.get(), file)) noDataImage_ = std::make_unique<TARGB8888>();
      } catch (const std::exception&) {
        noDataImage_ = std::make_unique<TARGB8888>();
      }
    }
  }

  TSound* sound = Host ? Host->Sound() : nullptr;
  const int32_t channel = EffectChannel();
  for (int32_t i = 0; i < buttonCount; ++i) {
    auto button = std::make_unique<TButtonLib>(sound);
    // buttonActions_ and buttons_ are filled in step, so index b of one always matches index b of
    // the other; RefreshPage and RunAction rely on this.
    buttonActions_.push_back(CutAction(layout.Text(LayoutKey("btn[%d].Action", i))));
    button->LoadImage(LayoutFiles(layout, LayoutKey("btn[%d].Filename", i)), false, false);
    PlaceWidget(*button, layout, "btn[%d].Position", "btn[%d].HitSize", i);
    const std::vector<std::string> text = layout.List(LayoutKey("btn[%d].TextSize", i));
    button->SetTextArea(LayoutListInt(text, 0, 0), LayoutListInt(text, 1, 0), LayoutListInt(text, 2, 0),
                        LayoutListInt(text, 3, 0));
    button->EnableNow();
    button->SetEffectChannel(channel);
    button->SetVolume(255);
    buttons_.push_back(std::move(button));
  }
  for (int32_t i = 0; i < imageCount; ++i) {
    auto image = std::make_unique<TImageLib>(sound);
    imageActions_.push_back(CutAction(layout.Text(LayoutKey("img[%d].Action", i))));
    image->LoadImage(LayoutFiles(layout, LayoutKey("img[%d].Filename", i)), false, false);
    PlaceWidget(*image, layout, "img[%d].Position", "img[%d].HitSize", i);
    image->SetEffectChannel(channel);
    image->SetVolume(255);
    image->EnableNow();
    images_.push_back(std::move(image));
  }
  // The marker for the newest save starts hidden; RefreshPage moves it onto the slot button of the
  // newest file and enables it.
  newImage_ = std::make_unique<TImageLib>(sound);
  newImage_->LoadImage(LayoutFiles(layout, "newimg.filename"), false, false);
  newImage_->SetEffectChannel(channel);
  newImage_->SetVolume(255);
  newImage_->DisableNow();
  IsLoaded = true;
}

void TKivFileselect::CaptureBackground() {
  background_ = std::make_unique<TARGB8888>();
  CaptureScene(Host, *background_, BlendColor);
}

// The compositor is reset and the background captured before the screen draws anything, so the
// capture shows the game scene. MuteTime is set last, so input is ignored until BeginMuteTime has
// passed.
void TKivFileselect::Open(int32_t load) {
  TKivGraphic* graphic = Host ? Host->Graphic() : nullptr;
  if (graphic && graphic->Compositor()) graphic->Compositor()->Reset();
  LoadLayout(load);
  CaptureBackground();
  Result = 0;
  FileName.clear();
  EventLabel.clear();
  SecondFile.clear();
  SelectedFile.clear();
  SelectedSlot = -1;
  IsLoadScreen = load ? 1 : 0;
  RefreshPage("*Enable");
  MuteTime = BeginMuteTime;
}

// Clearing the widgets makes the next Open load the layout again.
void TKivFileselect::Close() {
  Clear();
  FileName.clear();
  EventLabel.clear();
  Result = 0;
}

// Returns "none" without a host or when no slot holds a readable header; that text is cached by
// GetNewestSaveFile too, so the search runs only once until NewestFile is cleared.
std::string TKivFileselect::FindNewestSaveFile() {
  std::string newest = "none";
  double best = 0;
  bool found = false;
  if (!Host) return newest;
  // One read of the save folder rules out the slots without a file: a
  // screen of 16 pages has up to 512 slots to look through.
  const platform::TGameFolderNames names("SaveData\\");
  // Every slot of every page is looked at: with 16 pages of 32 slots that is 512 names, most ruled
  // out by the single folder read before any file check.
  for (int32_t slot = 0; slot < kPageCount * PageDataCount; ++slot) {
    const std::string file = SlotFileName(slot);
    if (!names.MayHold(file.substr(file.rfind('\\') + 1)) || !platform::GameFileExists(file)) continue;
    TKivScreenHost::TSaveFileHeader header;
    if (!Host->ReadSaveHeader(file, header)) continue;
    // A later slot wins a tie.
    if (!found || header.Time >= best) {
      newest = file;
      best = header.Time;
      found = true;
    }
  }
  return newest;
}

// NewestFile is set by a save, moved by a swap and cleared by deleting the newest file, so the
// folder is searched again only after such a delete or a Close.
std::string TKivFileselect::GetNewestSaveFile() {
  if (NewestFile.empty()) NewestFile = FindNewestSaveFile();
  return NewestFile;
}

// The button is disabled while its text is rebuilt, then enabled again with the event's motion.
// Its number is slot + 1, so slot 0 shows as 1; it is checked only when its file is the selected
// one. A file whose header cannot be read gets the empty-slot text.
void TKivFileselect::SetSlotText(int32_t slot, const std::string& file, TButtonLib& button, bool selectKind,
                                 const std::string& event) {
  button.DisableNow();
  button.SetFadeTime(0);
  button.SetChecked(!file.empty() && file == SelectedFile ? 1 : 0);
  TKivScreenHost::TSaveFileHeader header;
  const bool read = Host && !file.empty() && Host->ReadSaveHeader(file, header);
  std::string text;
  if (read) {
    text = FormatNumberToken(selectKind ? FileSelectText : FileExistsText, slot + 1);
    text = FormatSaveTokens(text, header);
  } else {
    text = FormatNumberToken(selectKind ? FileEmptySelectText : FileEmptyExistsText, slot + 1);
  }
  button.ClearPage();
  button.AddText(text);
  button.Enable();
  button.SetMotionByName(event, false);
}

namespace {

// A save's thumbnail larger than the size this game's saves make (a file
// written with other settings, or damaged) is shrunk to that size, so that
// it never covers more of the screen than a slot's picture. Without a size
// in the settings the largest the settings allow is the limit.
const TARGB8888* FitThumbnail(TARGB8888& thumbnail) {
  // Both sides are set to the limit, so the aspect ratio is not kept: with ThumWidth 160 and
  // ThumHeight 120, a 320x240 thumbnail and a 100x200 one both become 160x120, while a 150x100 one
  // is left as it is.
  const int32_t width = SystemSettings.ThumWidth > 0 ? SystemSettings.ThumWidth : kMaxThumbnailSide;
  const int32_t height = SystemSettings.ThumHeight > 0 ? SystemSettings.ThumHeight : kMaxThumbnailSide;
  if (thumbnail.Width() <= width && thumbnail.Height() <= height) return &thumbnail;
  TARGB8888 fitted;
  fitted.SetSize(width, height);
  // Copied pixel for pixel from the nearest source pixel: any ratio, either
  // way (a block average would not reach far enough for a huge picture).
  thumbnail.StretchRectTo(&fitted, 0, 0, 0, float(width), float(height), 0, 0, float(thumbnail.Width()),
                          float(thumbnail.Height()), 0xFFFFFFFF, 255, 1, 0, height);
  thumbnail.Assign(&fitted);
  return &thumbnail;
}

}  // namespace

// The first picture of the image's animation gets the save's thumbnail, or the no-data picture
// when the save has none or cannot be read; without a first picture only the enable and motion
// happen.
void TKivFileselect::LoadSlotImage(const std::string& file, TImageLib& image, const std::string& event) {
  TABMPImage10& pictures = image.Animation().Images();
  if (!pictures.Entries.empty() && pictures.Entries[0]) {
    TARGB8888 thumbnail;
    if (Host && !file.empty() && Host->ReadSaveThumbnail(file, thumbnail))
      pictures.Entries[0]->AssignImage(FitThumbnail(thumbnail));
    else
      pictures.Entries[0]->AssignImage(noDataImage_.get());
  }
  image.DisableNow();
  image.Enable();
  image.SetMotionByName(event, false);
}

void TKivFileselect::RefreshPage(const std::string& event) {
  if (!IsLoaded) return;
  // IsRefreshing makes RunAction ignore clicks that arrive while the widgets are being rebuilt.
  IsRefreshing = true;
  for (int32_t i = 0; i < kMaxPageDataCount; ++i) {
    // Entries past the page's slots name no file, so nothing stale is ever
    // saved to or loaded from them.
    if (i < PageDataCount) {
      // With PageDataCount 6 on page 2, entries 0..5 map to slots 12..17 and entries 6..31 get -1
      // and an empty file.
      SlotNumbers[size_t(i)] = Page * PageDataCount + i;
      SlotFiles[size_t(i)] = SlotFileName(SlotNumbers[size_t(i)]);
    } else {
      SlotNumbers[size_t(i)] = -1;
      SlotFiles[size_t(i)].clear();
    }
  }
  newImage_->DisableNow();
  const bool selected = !SelectedFile.empty();
  const bool selectedExists = selected && platform::GameFileExists(SelectedFile);
  for (size_t b = 0; b < buttons_.size(); ++b) {
    TButtonLib& button = *buttons_[b];
    const std::string& action = buttonActions_[b];
    const auto setLock = [&](bool locked) {
      button.SetLocked(locked ? 1 : 0);
      if (!locked) button.SetMotionByName(event, false);
    };
    if (const int32_t page = ActionIndex(action, "page"); page >= 0) {
      // A page button is locked on the page it leads to and unlocked, with the event's motion, on
      // every other page.
      setLock(page == Page);
    } else if (const int32_t entry = ActionIndex(action, "data"); entry >= 0) {
      const std::string& file = SlotFiles[size_t(entry)];
      if (file.empty()) {
        // A slot button past the page's slots: no slot, no text.
        button.SetChecked(0);
        button.ClearPage();
        button.SetLocked(1);
        continue;
      }
      button.SetLocked(0);
      SetSlotText(SlotNumbers[size_t(entry)], file, button, false, event);
      if (SjisLowerCase(GetNewestSaveFile()) == SjisLowerCase(file)) {
        // The marker sits at the slot button's edge and 100 above its depth, so it draws in front
        // of the button.
        newImage_->MoveTo(button.GetEdgeX(0), button.GetEdgeY(0), button.GetZ() + 100, 100, 100, 0, 0);
        newImage_->Enable();
      }
    } else if (action == "open") {
      // Opening needs a selection and, on the load screen, that the selected file still exists;
      // saving to an empty slot is allowed.
      setLock(!selected || (IsLoadScreen && !selectedExists));
    } else if (action == "delete") {
      setLock(!selected || !selectedExists);
    } else if (action == "selectcancel") {
      setLock(!selected);
    } else if (action == "cancel" || action == "quickload" || action == "quicksave") {
      button.SetChecked(0);
      button.SetMotionByName(event, false);
    } else if (action == "select") {
      // The select button and image are given input mask 0 and only show the selected slot, with
      // the selecting texts (selectKind true).
      button.SetInputMask(0);
      if (selected) {
        SetSlotText(SelectedSlot, SelectedFile, button, true, event);
        button.Enable();
      } else {
        button.DisableNow();
      }
    }
  }
  for (size_t i = 0; i < images_.size(); ++i) {
    TImageLib& image = *images_[i];
    const std::string& action = imageActions_[i];
    if (const int32_t entry = ActionIndex(action, "data"); entry >= 0) {
      LoadSlotImage(SlotFiles[size_t(entry)], image, event);
    } else if (action == "select") {
      image.SetInputMask(0);
      if (selected) {
        LoadSlotImage(SelectedFile, image, event);
        image.Enable();
      } else {
        image.DisableNow();
      }
    }
  }
  IsRefreshing = false;
}

int32_t TKivFileselect::Update(int64_t elapsed) {
  if (!IsLoaded) return 0;
  // Elapsed time is clamped to 0..0x7FFFFFFF before narrowing, so a negative or huge value cannot
  // wrap MuteTime.
  const int32_t ms = static_cast<int32_t>(std::clamp<int64_t>(elapsed, 0, 0x7FFFFFFF));
  MuteTime = std::max(MuteTime - ms, 0);
  // Returning Result only after the mute lets the closing motion of ClickMuteTime or EndMuteTime
  // play before the host acts on it.
  if (MuteTime == 0 && Result != 0) return Result;
  TInput* input = Host ? Host->Input() : nullptr;
  if (MuteTime == 0 && input) {
    HandleMouse();
    const int32_t x = input->CursorX, y = input->CursorY;
    // Only key 0x10001 runs a button's action (mode 0); key 0x10002, the key codes 27, 8 and 13
    // and the system keys 10 and 9 all count as a cancel click (mode 1).
    if (input->TestKey(0x10001)) HandleClick(0, x, y);
    if (input->TestKey(0x10002)) HandleClick(1, x, y);
    for (int32_t key : {27, 8, 13})
      if (input->TestKey(key)) HandleClick(1, x, y);
    int32_t parameter = 0;
    if (Host->PollSystemKey(parameter) == 10) HandleClick(1, x, y);
    if (Host->PollSystemKey(parameter) == 9) HandleClick(1, x, y);
  }
  // The widgets keep animating during the mute, even though they take no input.
  for (auto& button : buttons_) button->Update(-1, ms);
  for (auto& image : images_) image->Update(-1, ms);
  if (newImage_) newImage_->Update(-1, ms);
  return 0;
}

void TKivFileselect::HandleMouse() {
  TInput* input = Host->Input();
  for (auto& button : buttons_) button->MouseInput(-1, input->ShiftState, input->CursorX, input->CursorY);
  for (auto& image : images_) image->MouseInput(-1, input->ShiftState, input->CursorX, input->CursorY);
}

void TKivFileselect::ResetButtons() {
  for (auto& button : buttons_) button->Disable();
  for (auto& image : images_) image->Disable();
  if (newImage_) newImage_->Disable();
}

// Mode 0 runs the action of the first button the click hits and stops there. Any other mode first
// drops a selection; with nothing selected it closes the screen with Result -1 after EndMuteTime.
void TKivFileselect::HandleClick(int32_t mode, int32_t x, int32_t y) {
  if (mode == 0) {
    for (size_t i = 0; i < buttons_.size(); ++i) {
      if (buttons_[i]->Click(-1, x, y)) {
        RunAction(i);
        return;
      }
    }
    return;
  }
  if (SelectedFile.empty()) {
    Result = -1;
    ResetButtons();
    MuteTime = EndMuteTime;
    return;
  }
  SelectedFile.clear();
  SecondFile.clear();
  SelectedSlot = -1;
  RefreshPage("*Continue");
}

// The button is checked at once, and RefreshPage then sets every button's check from SelectedFile.
void TKivFileselect::SelectSlot(int32_t entry, size_t button) {
  SelectedFile = SlotFiles[size_t(entry)];
  SelectedSlot = SlotNumbers[size_t(entry)];
  buttons_[button]->SetChecked(1);
  RefreshPage("*Continue");
}

void TKivFileselect::ClearSelection() {
  SelectedFile.clear();
  SelectedSlot = -1;
  SecondFile.clear();
  RefreshPage("*Continue");
}

// Every button is advanced 10 ms before the action runs.
void TKivFileselect::RunAction(size_t index) {
  if (IsRefreshing) return;
  for (auto& button : buttons_) button->Update(-1, 10);
  const std::string& action = buttonActions_[index];
  if (const int32_t entry = ActionIndex(action, "data"); entry >= 0) {
    // Only the page's slots have files.
    if (SlotFiles[size_t(entry)].empty()) return;
    // The first click on a slot selects it; a second click on the same slot saves or loads it. A
    // click on another slot swaps the two files when Mode is 0 and moves the selection otherwise.
    if (SelectedFile.empty()) {
      SelectSlot(entry, index);
      return;
    }
    SecondFile = SlotFiles[size_t(entry)];
    if (SecondFile == SelectedFile) {
      if (IsLoadScreen)
        LoadSelected();
      else
        SaveToSelected();
    } else if (Mode == 0) {
      SwapSelected();
    } else {
      SelectSlot(entry, index);
    }
  } else if (const int32_t page = ActionIndex(action, "page"); page >= 0) {
    Page = page;
    // With Mode 0 the selection survives a page change, so a slot on one page can be swapped with
    // a slot on another.
    if (Mode == 0)
      RefreshPage("*Continue");
    else
      ClearSelection();
  } else if (action == "cancel") {
    FileName.clear();
    EventLabel.clear();
    Result = -1;
    MuteTime = ClickMuteTime;
  } else if (action == "selectcancel") {
    ClearSelection();
  } else if (action == "open") {
    if (IsLoadScreen)
      LoadSelected();
    else
      SaveToSelected();
  } else if (action == "quicksave") {
    QuickSave();
  } else if (action == "quickload") {
    QuickLoad();
  } else if (action == "delete") {
    DeleteSelected();
  }
}

// Result 1 with FileName and EventLabel tells the host what to do; Update returns it once
// ClickMuteTime has passed.
void TKivFileselect::Choose(const std::string& file, const char* event) {
  FileName = file;
  EventLabel = event;
  Result = 1;
  MuteTime = ClickMuteTime;
}

void TKivFileselect::SaveToSelected() {
  if (SelectedFile.empty()) {
    ShowMessage("NOSELECT_Text");
    ClearSelection();
    return;
  }
  // Only an existing file asks before it is overwritten; a "no" drops the selection.
  if (platform::GameFileExists(SelectedFile) && !Ask("OVERSAVE_Text", "OVERSAVE_Yes", "OVERSAVE_No")) {
    ClearSelection();
    return;
  }
  Choose(FileNameOnly(SelectedFile), "*OnSave");
  // The chosen slot becomes the newest save at once, so the marker points at it the next time the
  // screen opens.
  NewestFile = SelectedFile;
}

void TKivFileselect::LoadSelected() {
  if (SelectedFile.empty() || !platform::GameFileExists(SelectedFile)) {
    ShowMessage(SelectedFile.empty() ? "NOSELECT_Text" : "NOFILEOPEN_Text");
    ClearSelection();
    return;
  }
  Choose(FileNameOnly(SelectedFile), "*OnLoad");
}

void TKivFileselect::DeleteSelected() {
  if (SelectedFile.empty() || !platform::GameFileExists(SelectedFile)) {
    ShowMessage(SelectedFile.empty() ? "NOSELECT_Text" : "NOFILEDELETE_Text");
  } else if (Ask("DELETE_Text", "DELETE_Yes", "DELETE_No")) {
    // When the deleted file was the newest, clearing the cache makes the next refresh search the
    // folder again.
    if (!Host->DeleteSaveFile(SelectedFile))
      ShowOneButtonDialog("%%%app", MessageTexts.Value("DeleteSaveFileError"), "OK");
    else if (SjisLowerCase(NewestFile) == SjisLowerCase(SelectedFile))
      NewestFile.clear();
  }
  ClearSelection();
}

void TKivFileselect::SwapSelected() {
  if (!Host->SwapSaveFiles(SelectedFile, SecondFile)) {
    ShowOneButtonDialog("%%%app", MessageTexts.Value("SwapSaveFileError"), "OK");
  } else {
    // The newest game moved with its file.
    const std::string newest = SjisLowerCase(NewestFile);
    if (newest == SjisLowerCase(SelectedFile))
      NewestFile = SecondFile;
    else if (newest == SjisLowerCase(SecondFile))
      NewestFile = SelectedFile;
  }
  ClearSelection();
}

void TKivFileselect::QuickSave() {
  // The quick-save name is passed on as SelectQuickSaveFile gives it, whereas a quick load keeps
  // only the file name of its path.
  const std::string file = Host ? SelectQuickSaveFile(*Host) : std::string();
  // No quick-save files at all (a QuickSaveCount of 0): nothing to save to.
  if (file.empty()) {
    ClearSelection();
    return;
  }
  Choose(file, "*OnQuickSave");
}

void TKivFileselect::QuickLoad() {
  const std::string file = Host ? Host->ShowQuickLoadForm() : std::string();
  if (file.empty()) {
    ClearSelection();
    return;
  }
  Choose(FileNameOnly(file), "*OnQuickLoad");
}

void TKivFileselect::Draw() {
  if (!IsLoaded || !Host) return;
  TKivGraphic* graphic = Host->Graphic();
  TARGB8888CellDraw* compositor = graphic ? graphic->Compositor() : nullptr;
  if (!compositor) return;
  // The background is drawn at depth -1000, behind every widget, and only once it has a width.
  if (background_ && background_->Width() > 0)
    compositor->AddImageRect(background_.get(), 0, 0, 0, 0, 0, float(background_->Width()),
                             float(background_->Height()), -1000, 0, 255, 0, 0xFFFFFF, 2);
  for (auto& button : buttons_) button->Draw(compositor, -1, 0, 0, 1.0f, 1.0f, 0);
  for (auto& image : images_) image->Draw(compositor, -1, 0, 0, 1.0f, 1.0f, 0);
  if (newImage_) newImage_->Draw(compositor, -1, 0, 0, 1.0f, 1.0f, 0);
  // The frame is rendered with the Interlace setting of the system settings.
  compositor->Render(0xFF000000u, SystemSettings.Interlace == 1, 0, 0, 1.0f, 1.0f, 65536);
}

}  // namespace kiv
