// The object factory of a script thread, the objects its object variables
// own, and the exchange of two objects' contents.
#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/support/ScriptThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "platform/files.h"
#include "support/TempDir.h"
#include "support/TestPlugins.h"
#include "objects/KivDLLCustomObject.h"
#include "objects/uScriptObjectDLL.h"
#include "objects/types/KivObjectDataDLLObject.h"
#include "objects/types/KivObjectDataFile.h"
#include "objects/types/KivObjectDataImage.h"
#include "objects/types/KivObjectDataScrollBar.h"
#include "objects/types/KivObjectDataSound.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/ScrollBarLib.h"

namespace kiv::test {
namespace {

// A registry of plug-in types, each on a library of its own (the test
// plug-in copied into a program folder of its own and loaded once per
// type).
struct TFakePlugins : TKivDLLCustomObject {
  // Type names by index; a name may repeat, and each entry still gets a library of its own.
  std::vector<std::string> names;
  TTempDir folder;
  std::vector<std::unique_ptr<TScriptObjectDLL>> libraries;
  // The program folder points at the temporary folder only while the libraries are built, and the
  // previous one is put back afterwards. The plug-in is copied once whatever the number of names.
  // std::filesystem::copy_file throws when plugin.so already exists, so this runs at most once per
  // instance, and then libraries[i] belongs to names[i].
  void SetNames(std::vector<std::string> list) {
    names = std::move(list);
    const std::filesystem::path previous = platform::ProgramFolder();
    platform::SetProgramFolder(folder.Path());
    std::filesystem::copy_file(TestPluginFile("KivTestPlugin"), folder.Path() / "plugin.so");
    for (size_t i = 0; i < names.size(); ++i) libraries.push_back(std::make_unique<TScriptObjectDLL>("plugin.dll"));
    platform::SetProgramFolder(previous);
  }
  // Indexes are not checked; callers pass 0 to Count() - 1.
  int32_t Count() const override { return static_cast<int32_t>(names.size()); }
  TScriptObjectDLL* GetDLL(int32_t index) const override { return libraries[size_t(index)].get(); }
  std::string GetTypeName(int32_t index) const override { return names[size_t(index)]; }
};

// Sound channels that record which two were exchanged.
struct TSwapStreams : TSSound {
  // Each call appends its pair in argument order and touches no channel.
  std::vector<std::pair<int32_t, int32_t>> swaps;
  void SwapChannels(int32_t a, int32_t b) override { swaps.emplace_back(a, b); }
};
struct TSwapStatics : TDSound {
  std::vector<std::pair<int32_t, int32_t>> swaps;
  void SwapChannels(int32_t a, int32_t b) override { swaps.emplace_back(a, b); }
};
// A sound service whose stream and static channel sets are the recorders, so a test can read back
// which swaps reached each set.
struct TSwapSound : TSound {
  TSwapStreams streams;
  TSwapStatics statics;
  TSSound* Streams() override { return &streams; }
  TDSound* Statics() override { return &statics; }
};

using ScriptObjects = TScriptThreadTest;

// Each of 35 tags is tried as written and upper-cased. TypeTag always answers the lower-case tag,
// and the name is passed through unchanged, comma included.
TEST_F(ScriptObjects, EachTagMakesItsTypeInAnyLetterCase) {
  const struct {
    const char* tag;
    uint8_t code;
    uint8_t layer;
  } cases[] = {
      {"sys", otSystem, 0},       {"dat", otGameData, 0}, {"sdat", otSystemData, 0}, {"snd", otSound, 0},
      {"dsnd", otDirectSound, 0}, {"eff", otEffect, 4},   {"scsr", otSysCursor, 5},  {"csr", otCursor, 6},
      {"log", otLog, 0},          {"cam", otCamera, 10},  {"rep", otReplace, 0},     {"path", otPath, 0},
      {"show", otDirectShow, 11}, {"flash", otFlash, 11}, {"tcp", otTcp, 0},         {"dlg", otDialog, 0},
      {"slog", otSkipLog, 0},     {"flog", otFileLog, 0}, {"math", otMath, 0},       {"cfg", otConfig, 0},
      {"misc", otMisc, 0},        {"inp", otInput, 0},    {"skey", otSystemKey, 0},  {"clip", otClipboard, 0},
      {"dlgs", otDialogs, 0},     {"reg", otRegistry, 0}, {"ext", otExtend, 9},      {"img", otImage, 1},
      {"msg", otMessage, 2},      {"btn", otButton, 3},   {"bar", otScrollBar, 3},   {"simg", otSysImage, 7},
      {"sbtn", otSysButton, 8},   {"file", otFile, 0},    {"list", otStringList, 0},
  };
  for (const auto& c : cases) {
    for (const std::string& tag : {std::string(c.tag), SjisLocaleUpperCase(c.tag)}) {
      const std::unique_ptr<TKivObjectDataCustom> object = thread->Objects().CreateObject(tag, "0_x,1");
      ASSERT_TRUE(object) << tag;
      EXPECT_EQ(object->TypeCode, c.code) << tag;
      EXPECT_EQ(object->Layer, c.layer) << tag;
      EXPECT_EQ(object->TypeTag(), c.tag) << tag;
      EXPECT_EQ(object->Name(), "0_x,1") << tag;
    }
  }
  // Near misses fail: an unknown word, the empty tag, a blank inside a tag, and "int", a value
  // type name rather than an object tag.
  for (const char* tag : {"xyz", "", "none", "im g", "int"})
    EXPECT_FALSE(thread->Objects().CreateObject(tag, "x")) << tag;
}

// Plug-in names are matched without regard to letter case, and a plug-in registered as img shadows
// the built-in img.
TEST_F(ScriptObjects, APluginTypeWinsOverABuiltInTag) {
  TFakePlugins plugins;
  plugins.SetNames({"gauge", "img", "img"});
  thread->Services().Plugins = &plugins;
  for (const char* tag : {"IMG", "gauge"}) {
    const std::unique_ptr<TKivObjectDataCustom> object = thread->Objects().CreateObject(tag, "p");
    ASSERT_TRUE(object) << tag;
    EXPECT_EQ(object->TypeCode, otPlugin) << tag;
    // TypeTag is lower-cased, so "IMG" comes back as "img".
    EXPECT_EQ(object->TypeTag(), SjisLowerCase(tag));
  }
  // The last library registered under the name.
  auto object = thread->Objects().CreateObject("img", "p");
  EXPECT_EQ(static_cast<TKivObjectDataDLLObject&>(*object).Library(), plugins.GetDLL(2));
  // A tag that no plug-in claims still makes the built-in type.
  EXPECT_EQ(thread->Objects().CreateObject("btn", "b")->TypeCode, otButton);
}

// An object array makes one engine object per element, and removing the variable frees them. A
// failed object creation is logged, yet the declaration itself still succeeds.
TEST_F(ScriptObjects, ObjectVariablesMakeAndFreeObjectsInTheManager) {
  TKivCalculation& calc = *thread->Parts().Evaluator;
  TKivObjectManager& manager = *thread->Parts().ObjectManager;
  // The engine objects of the built-in variables.
  const int32_t builtIn = manager.Count();
  ASSERT_TRUE(calc.DeclareVariable("pics[2]", "img", false, 7, vsGame, svtObject, 0));
  ASSERT_EQ(manager.Count(), builtIn + 2);
  // The elements are named 0_pics,0 and 0_pics,1, and the second one is looked up.
  EXPECT_EQ(manager.FindByName("0_pics,1")->TypeCode, otImage);
  ASSERT_TRUE(calc.RemoveVariable("pics", 0));
  EXPECT_EQ(manager.Count(), builtIn);

  // "xyz" names no object type. DeclareVariable still returns true, the error text ends with the
  // element name 0_bad,0, and no object is added.
  ASSERT_TRUE(calc.DeclareVariable("bad", "xyz", false, 7, vsGame, svtObject, 0));
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{std::string(calc_texts::kObjectCreateFailed) + "0_bad,0"});
  EXPECT_EQ(manager.Count(), builtIn);
  // Removes the half-made variable and drops its error, so the empty-log check at the end sees
  // only what follows.
  calc.RemoveVariable("bad", 0);
  TakeErrors();

  // A reset frees every object with the variables (the built-in ones are
  // made anew).
  ASSERT_TRUE(calc.DeclareVariable("bgm[3]", "snd", false, 7, vsGame, svtObject, 0));
  EXPECT_EQ(manager.Count(), builtIn + 3);
  // The reset frees the three 0_bgm objects. The count falling back to builtIn shows that the
  // built-in objects were made again.
  thread->Reset();
  EXPECT_EQ(manager.Count(), builtIn);
  EXPECT_EQ(manager.FindByName("0_bgm,0"), nullptr);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ScriptObjects, ObjectsComeBackWithTheirStateWhenTheirVariablesAreLoaded) {
  folder.Write("keys.txt", "k=v");
  TKivCalculation& calc = *thread->Parts().Evaluator;
  ASSERT_TRUE(calc.DeclareVariable("f", "file", false, 7, vsGame, svtObject, 0));
  auto* file = static_cast<TKivObjectDataFile*>(thread->Parts().ObjectManager->FindByName("0_f,0"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->File()->LoadFile("keys.txt"));
  TMemoryStream stream;
  // Saved after LoadFile, so the stream must carry the key k with value v.
  calc.GameTable()->SaveToStream(stream);

  thread->Reset();
  ASSERT_EQ(thread->Parts().ObjectManager->FindByName("0_f,0"), nullptr);
  // Rewind moves the read position back to the first byte written; reading from the end would find
  // nothing.
  stream.Rewind();
  ASSERT_TRUE(calc.GameTable()->LoadFromStream(stream));
  // The pointer is fetched anew because the reset freed the old object and loading made a new one.
  file = static_cast<TKivObjectDataFile*>(thread->Parts().ObjectManager->FindByName("0_f,0"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->File()->GetValue("k"), "v");
}

TEST_F(ScriptObjects, SwapsWhatTwoObjectsOfOneTypeHold) {
  auto* a = AddObject(std::make_unique<TKivObjectDataImage>("a"));
  auto* b = AddObject(std::make_unique<TKivObjectDataImage>("b"));
  TImageLib* shownByA = a->Widget();
  TImageLib* shownByB = b->Widget();
  // Names match without regard to letter case ("A" finds "a"). The objects keep their names and
  // trade only their widgets.
  EXPECT_TRUE(thread->Objects().SwapObjects("A", "b"));
  EXPECT_EQ(a->Widget(), shownByB);
  EXPECT_EQ(b->Widget(), shownByA);
  EXPECT_EQ(thread->Parts().ObjectManager->FindByName("a"), a);  // names stay

  AddObject(thread->Objects().CreateObject("btn", "button"));
  AddObject(thread->Objects().CreateObject("sys", "s1"));
  AddObject(thread->Objects().CreateObject("sys", "s2"));
  // Each pair is refused: an image with a button, an object with itself, a missing name on either
  // side, and two sys objects even though their types match.
  for (const auto& [x, y] : std::vector<std::pair<const char*, const char*>>{
           {"a", "button"}, {"a", "a"}, {"a", "missing"}, {"missing", "a"}, {"s1", "s2"}})
    EXPECT_FALSE(thread->Objects().SwapObjects(x, y)) << x << " with " << y;
  // A refused swap changes nothing, so a still shows b's widget from the first swap.
  EXPECT_EQ(a->Widget(), shownByB);

  auto* f1 = static_cast<TKivObjectDataFile*>(AddObject(thread->Objects().CreateObject("file", "f1")));
  auto* f2 = static_cast<TKivObjectDataFile*>(AddObject(thread->Objects().CreateObject("file", "f2")));
  f1->File()->SetValue("who", "one");
  // f2 was empty, so after the exchange f2 holds who=one and f1 has no entries: the contents are
  // traded, not copied.
  EXPECT_TRUE(thread->Objects().SwapObjects("f1", "f2"));
  EXPECT_EQ(f2->File()->GetValue("who"), "one");
  EXPECT_EQ(f1->File()->Count(), 0);
}

// Sound objects swap by channel. The number after each name's comma goes to the sound service in
// argument order, snd objects to Streams and dsnd objects to Statics.
TEST_F(ScriptObjects, SwapsTheChannelsOfTwoSoundObjects) {
  TSwapSound swapSound;
  thread->Services().Sound = &swapSound;
  for (const char* name : {"0_bgm,3", "0_bgm,5"}) AddObject(thread->Objects().CreateObject("snd", name));
  for (const char* name : {"0_se,0", "0_se,2"}) AddObject(thread->Objects().CreateObject("dsnd", name));
  // Recorded as (5, 3): the order is kept, not sorted.
  EXPECT_TRUE(thread->Objects().SwapObjects("0_bgm,5", "0_bgm,3"));
  EXPECT_TRUE(thread->Objects().SwapObjects("0_se,0", "0_se,2"));
  // A snd and a dsnd differ in type, so neither recorder gets a call.
  EXPECT_FALSE(thread->Objects().SwapObjects("0_bgm,3", "0_se,0"));
  EXPECT_EQ(swapSound.streams.swaps, (std::vector<std::pair<int32_t, int32_t>>{{5, 3}}));
  EXPECT_EQ(swapSound.statics.swaps, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
}

// Worked cases: no comma gives 0; a blank before the digits is skipped ("a, 7" is 7); digits stop
// at the first non-digit ("a,12//c" is 12, "a,2,9" is 2); a minus sign is kept; a non-number right
// after the comma, as in "a,x", "a,,4" or "a,", gives 0.
TEST(ObjectChannel, IsTheNumberAfterTheFirstComma) {
  const struct {
    const char* name;
    int32_t channel;
  } cases[] = {{"0_snd,3", 3}, {"bgm", 0},      {"a, 7", 7},  {"a,x", 0}, {"a,,4", 0},
               {"a,2,9", 2},   {"a,12//c", 12}, {"a,-1", -1}, {"a,", 0}};
  for (const auto& c : cases) EXPECT_EQ(ObjectChannel(TKivObjectDataCustom(c.name)), c.channel) << c.name;
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

// ImageWidgetOf takes the object from the command context. An image answers with its own widget, a
// scroll bar with its thumb, and a file or no object at all with null.
TEST_F(ScriptObjects, TheImageWidgetOfEachObjectKind) {
  auto* image = AddObject(std::make_unique<TKivObjectDataImage>("pic"));
  // The bar gets the test's input and sound, and its thumb is later expected to hold that same
  // sound.
  auto* bar = AddObject(std::make_unique<TKivObjectDataScrollBar>("bar", &input, &sound));
  auto* file = AddObject(std::make_unique<TKivObjectDataFile>("f"));
  // Nine empty arguments to fill the context.
  const std::vector<std::string> args(9);
  auto widgetOf = [&](TKivObjectDataCustom* object) {
    TCommandContext context{*thread, object, 0, args};
    return ImageWidgetOf(context);
  };
  EXPECT_EQ(widgetOf(image), image->ImageWidget());
  EXPECT_EQ(widgetOf(bar), &bar->Bar()->Thumb()) << "a bar answers with its thumb";
  EXPECT_EQ(bar->Bar()->Thumb().Sound(), &sound);
  EXPECT_EQ(widgetOf(file), nullptr);
  EXPECT_EQ(widgetOf(nullptr), nullptr);
}

}  // namespace
}  // namespace kiv::test
