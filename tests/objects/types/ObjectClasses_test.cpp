// The script object classes: each class's state text, and its state saved
// with a game and loaded into a new object of the class; the sound objects'
// channel from their names; a string list's saved form.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/uMisc_Stream.h"
#include "objects/types/KivObjectDataButton.h"
#include "objects/types/KivObjectDataFile.h"
#include "objects/types/KivObjectDataHolders.h"
#include "objects/types/KivObjectDataImage.h"
#include "objects/types/KivObjectDataMessage.h"
#include "objects/types/KivObjectDataScrollBar.h"
#include "objects/types/KivObjectDataSound.h"
#include "objects/types/KivObjectDataStringList.h"
#include "objects/widgets/ImageLib.h"
#include "sound/uSoundLib.h"

namespace kiv {
namespace {

// One row of the table below. make is called twice per row: once for the object that is prepared
// and saved, and once for the fresh object the save is loaded into.
struct TClassCase {
  const char* what;
  std::function<std::unique_ptr<TKivObjectDataCustom>()> make;
  // Gives the object a state of its own.
  std::function<void(TKivObjectDataCustom&)> prepare;
  // The text GetStateText must give after prepare, and again after the round trip into the second
  // object. It is empty for the cam and sys holders.
  std::string stateText;
  // The bytes the fresh object saves: none for the holders.
  bool savesBytes;
};

// Gives an image-widget object a picture, position, fade and enabled state, then runs one Update
// before the state is read.
void PrepareWidget(TKivObjectDataCustom& object) {
  // Dereferenced without a check, so this preparer suits only rows whose object has an image
  // widget.
  TImageLib& widget = *object.ImageWidget();
  ASSERT_TRUE(widget.LoadImage("rect,0,0,10,8,$ff112233"));
  widget.MoveTo(3, 4, 5, 100, 100, 0, 0);
  widget.FadeTo(128, 0);
  widget.EnableNow();
  widget.Update(1, 0);
}

// Built from the preparer's calls: xyza comes from MoveTo(3,4,5,…) and FadeTo(128,…), file from
// the LoadImage text, and show(1) from EnableNow.
const std::string kWidgetText = "xyza(3,4,5,128)file(rect,0,0,10,8,$ff112233,)show(1)motion(0,NoName)";

TEST(ObjectClasses, StateTextsAndSavedStateOfEveryClass) {
  const TClassCase cases[] = {
      {"img", [] { return std::make_unique<TKivObjectDataImage>("i"); }, PrepareWidget, kWidgetText, true},
      {"simg", [] { return std::make_unique<TKivObjectDataSysImage>("i"); }, PrepareWidget, kWidgetText, true},
      {"msg", [] { return std::make_unique<TKivObjectDataMessage>("m"); }, PrepareWidget, kWidgetText, true},
      {"btn", [] { return std::make_unique<TKivObjectDataButton>("b"); }, PrepareWidget, kWidgetText, true},
      {"sbtn", [] { return std::make_unique<TKivObjectDataSysButton>("b"); }, PrepareWidget, kWidgetText, true},
      {"bar", [] { return std::make_unique<TKivObjectDataScrollBar>("s", nullptr); },
       [](TKivObjectDataCustom& o) {
         // The scroll bar is reached through Bar(). It is disabled, so its expected text carries
         // show(0), and no image was loaded, so file(,) is empty.
         auto& bar = *static_cast<TKivObjectDataScrollBar&>(o).Bar();
         bar.MoveTo(7, 8, 9, 0);
         bar.FadeTo(64, 0);
         bar.Disable();
         bar.Update(1, 0);
       },
       "xyza(7,8,9,64)file(,)show(0)", true},
      {"list", [] { return std::make_unique<TKivObjectDataStringList>("l"); },
       [](TKivObjectDataCustom& o) { static_cast<TKivObjectDataStringList&>(o).Lines = {"a", "", "\x82\xa0"}; },
       "Lines(3)", true},
      {"file", [] { return std::make_unique<TKivObjectDataFile>("f"); },
       [](TKivObjectDataCustom& o) { static_cast<TKivObjectDataFile&>(o).File()->SetValue("k", "v"); }, "file()",
       true},
      {"snd without channels", [] { return std::make_unique<TKivObjectDataSound>("bgm,2", nullptr); },
       [](TKivObjectDataCustom&) {}, "file()state(0)vol(255)type(0)", false},
      {"dsnd without channels", [] { return std::make_unique<TKivObjectDataDirectSound>("se,2", nullptr); },
       [](TKivObjectDataCustom&) {}, "file()state(0)vol(255)type(0)", false},
      {"cam", [] { return std::make_unique<TKivObjectDataCamera>("c"); }, [](TKivObjectDataCustom&) {}, "", false},
      {"sys", [] { return std::make_unique<TKivObjectDataSystem>("s"); }, [](TKivObjectDataCustom&) {}, "", false},
  };
  // Each row is prepared and its text checked, then it is saved and loaded into a second fresh
  // object, which must consume the whole stream and show the same text.
  for (const TClassCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto object = c.make();
    object->Initialize();
    c.prepare(*object);
    EXPECT_EQ(object->GetStateText(), c.stateText);

    TMemoryStream stream;
    ASSERT_TRUE(object->SaveToStream(stream));
    // Compares booleans, so a row marked false fails if anything is written, and a row marked true
    // fails if nothing is.
    EXPECT_EQ(stream.Size() > 0, c.savesBytes);
    auto loaded = c.make();
    loaded->Initialize();
    // SaveToStream leaves the position after the written bytes, so without rewinding, loading
    // would start past them.
    stream.Rewind();
    ASSERT_TRUE(loaded->LoadFromStream(stream));
    EXPECT_EQ(stream.Position(), stream.Size()) << "everything saved is read back";
    EXPECT_EQ(loaded->GetStateText(), c.stateText);
    // Widget rows also compare the full State(), which covers more than the text does.
    if (object->ImageWidget()) {
      EXPECT_EQ(loaded->ImageWidget()->State(), object->ImageWidget()->State());
    }
  }
}

TEST(ObjectClasses, AStringListSavesItsCountAndLinesAndRefusesACutList) {
  TKivObjectDataStringList list("l");
  TMemoryStream empty;
  ASSERT_TRUE(list.SaveToStream(empty));
  EXPECT_EQ(empty.Size(), 4) << "a single 32-bit 0";
  empty.Rewind();
  uint32_t count = 99;
  ASSERT_TRUE(empty.ReadU32(count));
  EXPECT_EQ(count, 0u);

  list.Lines = {"one", "two"};
  TMemoryStream saved;
  ASSERT_TRUE(list.SaveToStream(saved));
  // 14 bytes: the 4-byte count, then 2 bytes before each line's 3 bytes of text, for "one" and
  // "two".
  EXPECT_EQ(saved.Size(), 4 + 2 + 3 + 2 + 3);
  // Cut inside the second line, and a count far beyond the data.
  TMemoryStream cut;
  saved.Rewind();
  // All but the last byte is copied, so the second line's text ends one byte short.
  cut.CopyFrom(saved, saved.Size() - 1);
  cut.Rewind();
  TKivObjectDataStringList loaded("m");
  loaded.Lines = {"stale"};
  EXPECT_FALSE(loaded.LoadFromStream(cut));
  // The failed load still replaced "stale" with the lines read before the cut.
  EXPECT_EQ(loaded.Lines, std::vector<std::string>{"one"});
  TMemoryStream huge;
  // A count of 2147483647 with no data after it must be refused, and Lines ends up empty rather
  // than keeping "one".
  huge.WriteI32(0x7FFFFFFF);
  huge.Rewind();
  EXPECT_FALSE(loaded.LoadFromStream(huge));
  EXPECT_TRUE(loaded.Lines.empty());
  TMemoryStream negative;
  // A negative count is refused as well.
  negative.WriteI32(-1);
  negative.Rewind();
  EXPECT_FALSE(loaded.LoadFromStream(negative));
}

// Streamed channels that answer their number in their state.
struct TNumberedStreams : TSSound {
  // Answering with the channel number lets the state text show which channel the sound object
  // addressed.
  int32_t GetState(int32_t channel) const override { return channel; }
  int32_t GetType(int32_t channel) const override { return channel * 10; }
};

TEST(ObjectClasses, ASoundObjectAddressesTheChannelAfterTheFirstComma) {
  const struct {
    const char* name;
    int32_t channel;
  } cases[] = {{"bgm,3", 3}, {"bgm", 0}, {"bgm,", 0}, {"bgm, 12 ,5", 12}, {"bgm,x", 0},
               {"bgm,-2", -2}, {"bgm,+4", 4}, {"bgm,+-4", 0}, {"bgm,99999999999", 0}};
  // Spaces are trimmed ("bgm, 12 ,5" gives 12) and a single plus sign is accepted. No comma,
  // nothing after it, a non-number, a doubled sign, or a value beyond 32 bits all give 0.
  for (const auto& c : cases) EXPECT_EQ(ChannelOfName(c.name), c.channel) << c.name;
  TNumberedStreams streams;
  // "voice,3" gives channel 3, so state(3) comes from GetState(3) and type(30) from 3 × 10.
  TKivObjectDataSound sound("voice,3", &streams);
  EXPECT_EQ(sound.GetStateText(), "file()state(3)vol(255)type(30)");
}

}  // namespace
}  // namespace kiv
