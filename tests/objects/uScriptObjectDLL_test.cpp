// Plug-in object libraries loaded for real: the test plug-ins copied into a
// game folder, the registry built from settings, the entry points each
// library must have, and commands handed to a plug-in object.
#include "objects/uScriptObjectDLL.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "objects/KivDLLCustomObject.h"
#include "objects/types/KivObjectDataDLLObject.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "support/TempDir.h"
#include "support/TestPlugins.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

class PluginTest : public ::testing::Test {
 protected:
  PluginTest() : log(logDir.Path() / "calls.txt") {
    previousFolder = platform::ProgramFolder();
    platform::SetProgramFolder(game.Path());
  }
  ~PluginTest() override { platform::SetProgramFolder(previousFolder); }

  // Puts a test plug-in into the game folder under a relative name.
  void Install(const std::string& variant, const std::string& relative) {
    fs::create_directories((game.Path() / relative).parent_path());
    fs::copy_file(test::TestPluginFile(variant), game.Path() / relative,
                  fs::copy_options::overwrite_existing);
    platform::FlushPathCache();
  }
  std::vector<std::string> Calls() const { return log.Lines(); }

  test::TTempDir game;
  test::TTempDir logDir;
  test::TPluginCallLog log;
  fs::path previousFolder;
};

std::string Sjis(const std::string& utf8) {
  return platform::Utf8ToSjis(utf8);
}

// The registry keeps library i and type name i together: a slot whose file
// is missing, empty or outside the game folder is skipped, and the next
// library takes the next index.
TEST_F(PluginTest, RegistryLoadsTheSettingsLibrariesInSlotOrder) {
  Install("KivTestPlugin", "Plug/A.so");
  Install("KivTestPlugin", "plug/B.so");
  Install("KivTestPlugin", "DLL/C.so");
  TSystemData settings;
  settings.DLLObjectPath[0] = "Plug\\Missing.dll";
  settings.DLLObjectType[0] = "missing";
  settings.DLLObjectPath[1] = "PLUG\\a.dll";  // any letter case, ".dll" found as ".so"
  settings.DLLObjectType[1] = "Type_A";
  settings.DLLObjectPath[2] = "";
  settings.DLLObjectType[2] = "empty";
  settings.DLLObjectPath[3] = test::TestPluginFile("KivTestPlugin").string();  // absolute
  settings.DLLObjectType[3] = "outside";
  settings.DLLObjectPath[4] = "DLL\\C.dll";                 // the game's own DLL folder
  settings.DLLObjectPath[5] = "Plug\\..\\..\\Plug\\A.dll";  // climbs out of the game folder
  settings.DLLObjectType[5] = "outside";
  settings.DLLObjectType[4] = "Type_C";
  settings.DLLObjectPath[15] = "Plug\\B.so";
  settings.DLLObjectType[15] = "TYPE_b";

  {
    TKivDLLCustomObject registry;
    registry.LoadDLLs(settings);
    ASSERT_EQ(registry.Count(), 3);
    const struct {
      const char* type;
      const char* file;
    } expected[] = {{"type_a", "A.so"}, {"type_c", "C.so"}, {"type_b", "B.so"}};
    for (int32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(registry.GetTypeName(i), expected[i].type);
      ASSERT_NE(registry.GetDLL(i), nullptr);
      const std::string& file = registry.GetDLL(i)->ModuleFileName();
      EXPECT_EQ(fs::path(file).filename(), expected[i].file);
      EXPECT_TRUE(fs::path(file).is_absolute());
    }
    EXPECT_EQ(registry.GetDLL(3), nullptr);
    EXPECT_EQ(registry.GetDLL(-1), nullptr);
    EXPECT_EQ(registry.GetTypeName(3), "");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A.so load", "A.so init", "C.so load", "C.so init",
                                                 "B.so load", "B.so init"}));
    log.Clear();
  }
  // Destroying the registry finalises each library once, then unloads it,
  // first to last.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A.so final", "A.so unload", "C.so final", "C.so unload",
                                               "B.so final", "B.so unload"}));
}

// Every one of the seven entry points must be there, "ObjectTimeMove" too
// although it is never called; the first one missing is named. A library
// refused so is never initialised, so never finalised.
TEST_F(PluginTest, ALibraryLackingAnEntryPointIsRefusedNamingIt) {
  for (const char* entry : {"_DLLInitialize", "_DLLFinalize", "ObjectCreate", "ObjectDestroy", "ObjectInit",
                            "ObjectTimeMove", "ObjectOP"}) {
    SCOPED_TRACE(entry);
    const std::string variant = std::string("KivTestPlugin_No") + entry;
    Install(variant, "Plug/" + variant + ".so");
    log.Clear();
    try {
      TScriptObjectDLL dll("Plug\\" + variant + ".dll");
      ADD_FAILURE() << "loaded";
    } catch (const EDLLObjectError& error) {
      EXPECT_EQ(error.what(), Sjis("関数(" + std::string(entry) + ")の所得に失敗しました"));
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{variant + ".so load", variant + ".so unload"}));
  }
}

TEST_F(PluginTest, ALibraryThatDoesNotLoadIsNotFoundWithItsAbsolutePath) {
  game.Write("Plug/Broken.dll", "not a library");
  platform::FlushPathCache();
  const struct {
    std::string path;
    fs::path shown;
  } cases[] = {
      {"Plug\\Broken.dll", game.Path() / "Plug/Broken.dll"},
      {"Plug\\Nothing.dll", game.Path() / "Plug/Nothing.dll"},
      // Only the game's own folder: an absolute path is refused even when
      // the library is there.
      {test::TestPluginFile("KivTestPlugin").string(), test::TestPluginFile("KivTestPlugin")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      TScriptObjectDLL dll(c.path);
      ADD_FAILURE() << "loaded";
    } catch (const EDLLObjectError& error) {
      EXPECT_EQ(error.what(), "Not Found ObjectDLL \r\n(" + Sjis(c.shown.string()) + ")");
    }
  }
  EXPECT_TRUE(Calls().empty());
}

// A failing library stops the loading; those before it stay loaded.
TEST_F(PluginTest, RegistryFailureKeepsTheLibrariesLoadedBeforeIt) {
  Install("KivTestPlugin", "Plug/Good.so");
  Install("KivTestPlugin_NoObjectOP", "Plug/Bad.so");
  Install("KivTestPlugin", "Plug/Later.so");
  TSystemData settings;
  settings.DLLObjectPath[0] = "Plug\\Good.dll";
  settings.DLLObjectType[0] = "good";
  settings.DLLObjectPath[1] = "Plug\\Bad.dll";
  settings.DLLObjectPath[2] = "Plug\\Later.dll";
  TKivDLLCustomObject registry;
  EXPECT_THROW(registry.LoadDLLs(settings), EDLLObjectError);
  ASSERT_EQ(registry.Count(), 1);
  EXPECT_EQ(registry.GetTypeName(0), "good");
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Later.so load"), 0);
  TScriptObjectClass object(registry.GetDLL(0));
  TScriptObjectParams params;
  EXPECT_EQ(object.Operate("\\x", params), 2);
}

TEST_F(PluginTest, ObjectsAreCreatedInitialisedOperatedAndDestroyedByTheirLibrary) {
  Install("KivTestPlugin", "Obj.so");
  TScriptObjectDLL dll("obj.dll");
  uint32_t first = 0;
  {
    TScriptObjectClass object(&dll);
    TScriptObjectClass second(&dll);
    first = object.Handle();
    EXPECT_NE(second.Handle(), first);
    EXPECT_EQ(object.Init(), static_cast<int32_t>(first) + 1);
    log.Clear();

    // A 300-byte command reaches the library cut to 255 bytes, with a zero
    // after them in its 256-byte buffer; the block goes both ways.
    TScriptObjectParams params;
    params.SetInteger(0, 21);
    const std::string command(300, 'c');
    EXPECT_EQ(object.Operate(command, params), 2);
    EXPECT_EQ(params.Integer(0), 255);
    EXPECT_EQ(params.Integer(1), 1);
    EXPECT_EQ(params.Integer(2), 42);
    EXPECT_EQ(params.Text(0), std::string(255, 'c'));

    // What the library answers is passed on; an empty command never
    // reaches it.
    EXPECT_EQ(object.Operate("no", params), 0);
    EXPECT_EQ(object.Operate("", params), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Obj.so op " + std::to_string(first),
                                                 "Obj.so op " + std::to_string(first)}));
    // Nothing of a plug-in object goes into saved games.
    EXPECT_TRUE(object.SaveToStream(nullptr));
    EXPECT_TRUE(object.LoadFromStream(nullptr));
    log.Clear();
  }
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Obj.so destroy " + std::to_string(first)), 1);
  EXPECT_EQ(calls.size(), 2u);
}

// A script's plug-in object owns an instance in its library from its
// creation to its end, and its state text names the plug-in's type.
TEST_F(PluginTest, APluginScriptObjectHoldsItsOwnInstance) {
  Install("KivTestPlugin", "Obj.so");
  TScriptObjectDLL dll("obj.dll");
  log.Clear();
  {
    TKivObjectDataDLLObject object("gauge,0", &dll, "gauge");
    TKivObjectDataDLLObject other("gauge,1", &dll, "gauge");
    ASSERT_NE(object.Instance(), nullptr);
    const uint32_t handle = object.Instance()->Handle();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Obj.so create " + std::to_string(handle),
                                                 "Obj.so create " + std::to_string(handle + 1)}));
    object.Initialize();
    EXPECT_EQ(object.GetStateText(), "ObjectName(gauge)");
    TMemoryStream stream;
    EXPECT_TRUE(object.SaveToStream(stream));
    EXPECT_EQ(stream.Size(), 0);
    ASSERT_TRUE(object.SwapContent(other));
    EXPECT_EQ(other.Instance()->Handle(), handle) << "the instances are exchanged";
    log.Clear();
  }
  EXPECT_EQ(Calls().size(), 2u) << "each instance destroyed once";
  EXPECT_EQ(TKivObjectDataDLLObject("x", nullptr, "t").Instance(), nullptr);
}

// The block as the library sees it: eight little-endian integers, then
// eight 256-byte text slots.
TEST(PluginParams, LayoutOfTheParameterBlock) {
  TScriptObjectParams params;
  ASSERT_EQ(params.Bytes.size(), 2080u);
  params.SetInteger(0, 0x04030201);
  params.SetInteger(7, -2);
  params.SetText(0, "ab");
  params.SetText(7, std::string(300, 'z'));
  EXPECT_EQ(params.Bytes[0], 0x01);
  EXPECT_EQ(params.Bytes[3], 0x04);
  EXPECT_EQ(params.Bytes[28], 0xFE);
  EXPECT_EQ(params.Bytes[31], 0xFF);
  EXPECT_EQ(params.Bytes[32], 'a');
  EXPECT_EQ(params.Bytes[34], 0);
  EXPECT_EQ(params.Bytes[32 + 7 * 256], 'z');
  EXPECT_EQ(params.Bytes[32 + 7 * 256 + 254], 'z');
  EXPECT_EQ(params.Bytes[2079], 0);  // a text keeps its zero
  EXPECT_EQ(params.Text(7).size(), 255u);

  // A slot the library filled to the brim reads as its own 256 bytes only.
  std::fill(params.Bytes.begin() + 32, params.Bytes.begin() + 32 + 256, 'x');
  params.Bytes[32 + 256] = 'y';
  EXPECT_EQ(params.Text(0), std::string(256, 'x'));
  // Slots outside 0..7 hold nothing and take nothing.
  params.SetInteger(8, 5);
  params.SetText(-1, "q");
  EXPECT_EQ(params.Integer(8), 0);
  EXPECT_EQ(params.Text(8), "");
  EXPECT_EQ(params.Integer(-1), 0);
}

}  // namespace
}  // namespace kiv
