#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/TempDir.h"

namespace kiv::platform {
namespace {
namespace fs = std::filesystem;

TEST(DynamicLibrary, LoadsFromDllBesideTheExecutableAndFindsExports) {
  TDynamicLibrary library;
  // Windows name and other letter case: found as DLL/KivTestLib.so.
  ASSERT_TRUE(library.Load("dll\\kivtestlib.DLL")) << library.Error();
  EXPECT_EQ(library.FileName(), ExecutableFolder() / "DLL" / "KivTestLib.so");

  int (*add)(int, int) = nullptr;
  const char* (*name)() = nullptr;
  ASSERT_TRUE(library.Bind(add, "KivTestAdd"));
  ASSERT_TRUE(library.Bind(name, "KivTestName"));
  EXPECT_EQ(add(2, 40), 42);
  EXPECT_STREQ(name(), "KivTestLib");

  library.Free();
  EXPECT_FALSE(library.Loaded());
  EXPECT_TRUE(library.FileName().empty());
}

TEST(DynamicLibrary, MissingExportIsReportedByName) {
  TDynamicLibrary library;
  ASSERT_TRUE(library.Load("DLL\\KivTestLib.dll"));
  void (*missing)() = nullptr;
  EXPECT_FALSE(library.Bind(missing, "wu_ov_crosslap"));
  EXPECT_EQ(library.MissingExport(), "wu_ov_crosslap");
  EXPECT_NE(library.Error().find("wu_ov_crosslap"), std::string::npos);
  // The library stays loaded; other exports are still found.
  EXPECT_NE(library.FindExport("KivTestAdd"), nullptr);
}

TEST(DynamicLibrary, BindsASetOfExportsAllOrNothing) {
  TDynamicLibrary library;
  ASSERT_TRUE(library.Load("DLL\\KivTestLib.dll")) << library.Error();
  int (*add)(int, int) = nullptr;
  const char* (*name)() = nullptr;
  ASSERT_TRUE(library.BindExports({{add, "KivTestAdd"}, {name, "KivTestName"}})) << library.Error();
  EXPECT_EQ(add(2, 40), 42);
  EXPECT_STREQ(name(), "KivTestLib");

  // One missing export in the middle: the set stays unbound, also the
  // pointers bound before it and those bound by an earlier call.
  void (*missing)() = nullptr;
  EXPECT_FALSE(
      library.BindExports({{add, "KivTestAdd"}, {missing, "wu_ov_crosslap"}, {name, "KivTestName"}}));
  EXPECT_EQ(add, nullptr);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(library.MissingExport(), "wu_ov_crosslap");
  EXPECT_NE(library.Error().find("wu_ov_crosslap"), std::string::npos);
  EXPECT_TRUE(library.Loaded());

  // Without a library nothing binds, and the first export is named.
  TDynamicLibrary none;
  EXPECT_FALSE(none.BindExports({{add, "KivTestAdd"}}));
  EXPECT_EQ(none.MissingExport(), "KivTestAdd");
}

TEST(DynamicLibrary, MissingLibraryFails) {
  TDynamicLibrary library;
  EXPECT_FALSE(library.Load("DLL\\NoSuchLibrary.dll"));
  EXPECT_FALSE(library.Loaded());
  EXPECT_FALSE(library.Error().empty());
  EXPECT_EQ(library.FindExport("KivTestAdd"), nullptr);
  EXPECT_EQ(library.MissingExport(), "KivTestAdd");
}

TEST(DynamicLibrary, OtherPathsResolveBelowTheProgramFolder) {
  test::TTempDir dir;
  fs::path oldFolder = ProgramFolder(), oldCurrent = fs::current_path();
  SetProgramFolder(dir.Path());
  fs::create_directories(dir.Path() / "Plug");
  fs::copy_file(ExecutableFolder() / "DLL" / "KivTestLib.so", dir.Path() / "Plug" / "Object.so");
  // A file that is not a library at all.
  dir.Write("Plug/Broken.dll", "not a library");

  TDynamicLibrary library;
  EXPECT_TRUE(library.Load("plug\\OBJECT.dll")) << library.Error();
  EXPECT_EQ(library.FileName(), dir.Path() / "Plug" / "Object.so");
  EXPECT_NE(library.FindExport("KivTestAdd"), nullptr);
  // "DLL\" of the game folder is not the install's.
  EXPECT_EQ(ResolveLibraryPath("Plug\\Broken.dll"), dir.Path() / "Plug" / "Broken.dll");
  EXPECT_FALSE(library.Load("plug\\broken.dll"));
  EXPECT_FALSE(library.Error().empty());

  SetProgramFolder(oldFolder);
  fs::current_path(oldCurrent);
}

}  // namespace
}  // namespace kiv::platform
