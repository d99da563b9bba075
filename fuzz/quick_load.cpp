// The quick-load form over quick saves on the disk, read by the engine's
// own save-header and thumbnail reads, and the choice of the file a quick
// save writes. The input's first byte gives the quick-save count (0..8);
// then, for each quick save, one byte says what is on the disk: nothing, a
// save written whole (its time, first text and thumbnail size from the
// input, bit 7 set: one byte of it changed after), or bytes of the input
// (a length byte and the bytes). The rest is the form's layout file.
//
// What must hold: the form lists one entry per quick save, newest first;
// an entry names a file only when its header reads, each file once, and
// every save written whole is listed; a header read gives a date within
// the calendar and a thumbnail read a picture no larger than a file may
// hold; OK takes exactly the entries with a file; a quick save goes to the
// first missing file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "InputStateDropped.h"
#include "FuzzReader.h"
#include "ProgramFolder.h"
#include "engine/app/KivSystemLib.h"
#include "engine/app/KivSystem_ScreenHost.h"
#include "engine/save/KivSaveData.h"
#include "engine/support/EngineFakes.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/files.h"
#include "screens/KivQuickLoad.h"
#include "screens/support/FakeScreenHost.h"

namespace {

using kiv::fuzz::Check;

constexpr uint32_t kCodeKey = 47193;
constexpr int32_t kMaxQuickSaves = 8;

// The fake screens' host, but with the engine's own reads of save files.
struct THost : kiv::test::TFakeScreenHost {
  kiv::test::TFakeMainWindow window;
  kiv::TKivSystem system{&window};
  kiv::TKivSystemScreenHost engine{system};
  bool ReadSaveHeader(const std::string& file, TSaveFileHeader& header) override {
    return engine.ReadSaveHeader(file, header);
  }
  bool ReadSaveThumbnail(const std::string& file, kiv::TARGB8888& image) override {
    return engine.ReadSaveThumbnail(file, image);
  }
};

// A save file written whole, as a save does, from the input's choices.
std::string WholeSave(kiv::fuzz::TFuzzReader& in) {
  uint64_t bits = in.Word();
  bits |= uint64_t(in.Word()) << 32;
  double time;
  std::memcpy(&time, &bits, sizeof time);
  std::string text;
  for (uint8_t n = in.Byte() % 16; n > 0; --n) text += char(in.Byte());
  const int32_t width = in.Byte() % 12, height = in.Byte() % 12;
  kiv::TKivSaveData save(kCodeKey);
  save.SetHeader(text, "", "", "", "");
  save.SetSaveTime(time);
  kiv::TARGB8888 thumbnail;
  if (width > 0 && height > 0) {
    thumbnail.SetSize(width, height);
    thumbnail.FillRect(0, 0, width, height, 0xFF204080u);
  }
  save.SetThumbnail(&thumbnail);
  save.SetData(kiv::TMemoryStream("data", 4));
  kiv::TMemoryStream file;
  Check(save.SaveToStream(&file, true, false));
  return std::string(file.Bytes().begin(), file.Bytes().end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  const fuzz::TFreshProgramFolder programFolder;
  const fuzz::TInputStateDropped dropped;
  fuzz::TFuzzReader in(data, size);
  SystemSettings.CodeKey = kCodeKey;
  SystemSettings.QuickSaveCount = in.Byte() % (kMaxQuickSaves + 1);
  const int32_t count = SystemSettings.QuickSaveCount;
  Check(platform::CreateGameFolders("SaveData\\"));
  std::set<std::string> whole;  // the files written whole and left so
  int32_t firstMissing = -1;
  for (int32_t i = 0; i < count; ++i) {
    const std::string file = "SaveData\\" + QuickSaveFileName(i);
    const uint8_t kind = in.Byte();
    std::string bytes;
    if (kind % 3 == 1) {
      bytes = WholeSave(in);
      if (kind & 0x80) {
        const size_t at = in.Byte() * 5 % bytes.size();
        bytes[at] = char(bytes[at] ^ (in.Byte() | 1));
      } else {
        whole.insert(QuickSaveFileName(i));
      }
    } else if (kind % 3 == 2) {
      for (uint8_t n = in.Byte(); n > 0; --n) bytes += char(in.Byte());
    } else {
      if (firstMissing < 0) firstMissing = i;
      continue;
    }
    Check(platform::WriteGameFile(file, bytes));
  }
  std::string layout;
  while (in.More()) layout += char(in.Byte());
  DataFileExistsHook = [](const std::string&) { return true; };
  DataFileOpenHook = [&layout](const std::string&) {
    return std::make_unique<TMemoryStream>(layout.data(), layout.size());
  };
  platform::FlushPathCache();

  static THost host;
  // The engine's reads: a date within the calendar, a picture a file may
  // hold.
  for (int32_t i = 0; i < count; ++i) {
    const std::string file = "SaveData\\" + QuickSaveFileName(i);
    TKivScreenHost::TSaveFileHeader header;
    if (host.ReadSaveHeader(file, header)) {
      Check(header.Year >= 1 && header.Year <= 9999 && header.Month >= 1 && header.Month <= 12);
      Check(header.Day >= 1 && header.Day <= 31 && header.Hour >= 0 && header.Hour <= 23);
      Check(header.Minute >= 0 && header.Minute <= 59 && header.Second >= 0 && header.Second <= 59);
      for (const std::string& text : header.Texts) Check(text.size() < 128);
    } else {
      Check(!whole.count(QuickSaveFileName(i)));
    }
    TARGB8888 thumbnail;
    if (host.ReadSaveThumbnail(file, thumbnail))
      Check(thumbnail.Width() >= 1 && thumbnail.Width() <= 4096 && thumbnail.Height() >= 1 &&
            thumbnail.Height() <= 4096);
  }

  TQuickLoadForm form(&host);
  form.FormCreate();
  const int32_t listed = form.Count;
  Check(listed == 0 || listed == count);
  Check(form.Files.size() == size_t(listed) && form.Texts.size() == size_t(listed) &&
        form.Dates.size() == size_t(listed) && form.Items.size() == size_t(listed));
  std::set<std::string> files;
  for (int32_t i = 0; i < listed; ++i) {
    if (i > 0) Check(!(form.Dates[size_t(i)] > form.Dates[size_t(i) - 1]));
    const std::string& file = form.Files[size_t(i)];
    if (!file.empty()) Check(files.insert(file).second && platform::GameFileExists("SaveData\\" + file));
  }
  if (listed > 0)
    for (const std::string& file : whole) Check(files.count(file));
  for (int32_t i = 0; i < listed; ++i) {
    form.ItemIndex = i;
    form.ListClick();
    Check(form.OkEnabled == !form.Files[size_t(i)].empty());
    form.Closed = false;
    form.OkClick();
    Check(form.Closed == form.OkEnabled && (!form.Closed || form.FileName == form.Files[size_t(i)]));
  }

  // A quick save goes to the first missing file, else to one of the ring.
  const std::string next = SelectQuickSaveFile(host);
  if (count == 0) {
    Check(next.empty());
  } else if (firstMissing >= 0) {
    Check(next == QuickSaveFileName(firstMissing));
  } else {
    bool inRing = false;
    for (int32_t i = 0; i < count; ++i) inRing = inRing || next == QuickSaveFileName(i);
    Check(inRing);
  }
  DataFileExistsHook = nullptr;
  DataFileOpenHook = nullptr;
  return 0;
}
