/*
 * Checks how SpecialFolderText turns a numeric folder id into a path in the game's form, with "\"
 * separators and a closing "\". The path comes from the user-dirs file, the XDG base-folder
 * variables, HOME, or the password database when HOME is empty. The fixture saves and unsets HOME
 * and the three XDG base variables, points HOME at a temporary folder, and restores each variable
 * afterwards, so every test sees only the environment it sets itself.
 */
#include "platform/special_folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "support/TempDir.h"

namespace kiv::platform {
namespace {

// Each test gets a home folder of its own; the variables it changes are put
// back afterwards.
class SpecialFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      const char* value = std::getenv(name);
      // nullopt marks an unset variable, which TearDown unsets again rather than setting it to "".
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(name);
    }
    setenv("HOME", home_.Path().c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }

  // A folder as the game sees it: "\" separators and a closing "\".
  static std::string Text(std::string path) {
    for (char& c : path)
      if (c == '/') c = '\\';
    // A closing "\" is added only when missing: "/srv/music" becomes "\srv\music\".
    if (path.back() != '\\') path += '\\';
    return path;
  }
  // With no argument, appending "" gives the home folder with a closing separator, so Text adds no
  // second one.
  std::string Home(const std::string& below = "") const { return Text((home_.Path() / below).string()); }

  test::TTempDir home_;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(SpecialFolders, UserFoldersComeFromTheUsersDirsFile) {
  // The lines cover a $HOME-relative path, an absolute path, a bare $HOME, an unquoted value, a
  // variable that only begins with "HOME", and spaces around "=" with escaped quotes.
  home_.Write(".config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\n"
              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
              "XDG_MUSIC_DIR=\"/srv/music\"\n"
              "XDG_VIDEOS_DIR=\"$HOME\"\n"
              "XDG_PICTURES_DIR=Pictures\n"          // not in quotes
              "XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n"  // neither $HOME nor absolute
              "  XDG_TEMPLATES_DIR = \"$HOME/a \\\"b\\\"\"\n");
  // An unquoted value or one that is neither under $HOME nor absolute gives no folder, so the ids
  // it would set expect the home folder itself. Escaped quotes end up as plain quotes in the name.
  struct TCase {
    int32_t id;
    std::string want;
  } cases[] = {
      {0x00, Home("Schreibtisch")}, {0x10, Home("Schreibtisch")}, {0x0D, Text("/srv/music")},
      {0x0E, Home()},  {0x27, Home()}, {0x05, Home()}, {0x15, Home("a \"b\"")},
  };
  for (const TCase& c : cases) EXPECT_EQ(SpecialFolderText(c.id), c.want) << c.id;
}

TEST_F(SpecialFolders, WithoutTheFileTheDesktopIsInTheHomeFolder) {
  // Without the file one id gets Desktop below the home folder and the others get the home folder
  // itself.
  EXPECT_EQ(SpecialFolderText(0x00), Home("Desktop"));
  for (int32_t id : {0x05, 0x0D, 0x0E, 0x27, 0x15}) EXPECT_EQ(SpecialFolderText(id), Home()) << id;
}

TEST_F(SpecialFolders, BaseFoldersTakeOnlyAbsoluteVariables) {
  // A relative or empty variable is ignored and the folder falls back below HOME, while an
  // absolute one is taken as it stands.
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  setenv("XDG_DATA_HOME", "/data/user", 1);
  setenv("XDG_CACHE_HOME", "", 1);
  EXPECT_EQ(SpecialFolderText(0x1A), Home(".config"));
  EXPECT_EQ(SpecialFolderText(0x1C), Text("/data/user"));
  // A folder below the data home follows the variable given for it.
  EXPECT_EQ(SpecialFolderText(0x14), Text("/data/user/fonts"));
  EXPECT_EQ(SpecialFolderText(0x20), Home(".cache"));
  EXPECT_EQ(SpecialFolderText(0x28), Home());

  // The users-dirs file is looked for in the configuration folder named.
  setenv("XDG_CONFIG_HOME", (home_.Path() / "elsewhere").c_str(), 1);
  // Written after XDG_CONFIG_HOME is moved, so this file is found only if the lookup follows the
  // variable.
  home_.Write("elsewhere/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
  EXPECT_EQ(SpecialFolderText(0x0D), Home("Tunes"));
}

TEST_F(SpecialFolders, AnEmptyHomeIsTheUsersHomeOfThePasswordDatabase) {
  const passwd* user = getpwuid(getuid());
  if (!user || !user->pw_dir) GTEST_SKIP() << "this user has no entry in the password database";
  // An empty HOME counts as unset, so the password database's home folder is used.
  setenv("HOME", "", 1);
  EXPECT_EQ(SpecialFolderText(0x28), Text(user->pw_dir));
}

}  // namespace
}  // namespace kiv::platform
