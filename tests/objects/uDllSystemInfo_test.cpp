// The system-information library: the engine's side against a test library,
// and our own library in DLL/ beside the program answering the questions the
// engine asks, from this machine.
#include "objects/uDllSystemInfo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "support/TempDir.h"
#include "support/TestPlugins.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

class SystemInfoTest : public ::testing::Test {
 protected:
  SystemInfoTest() {
    previousFolder = platform::ProgramFolder();
    platform::SetProgramFolder(game.Path());
    fs::copy_file(test::TestPluginFile("KivTestPlugin"), game.Path() / "Info.so");
    game.Write("NotALibrary.dll", "text");
    platform::FlushPathCache();
  }
  ~SystemInfoTest() override {
    FreeSystemInfoDLL();
    platform::SetProgramFolder(previousFolder);
  }
  test::TTempDir game;
  fs::path previousFolder;
};

TEST_F(SystemInfoTest, AnswersAreTheBufferTextUpToItsFirstZero) {
  ASSERT_TRUE(LoadSystemInfoDLL("info.dll"));
  TDllSystemInfo* info = SystemInfoDLL();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->HasGet());
  EXPECT_EQ(info->GetInfo("OS,Name"), "answer:OS,Name");
  // A buffer filled to the end without a zero is a 1024-byte answer.
  EXPECT_EQ(info->GetInfo("fill"), std::string(1024, 'A'));
  // Answering 0 means no answer, whatever the buffer holds.
  EXPECT_EQ(info->GetInfo("none"), "");
}

TEST_F(SystemInfoTest, LoadingFailsOnlyWithoutALibrary) {
  EXPECT_FALSE(LoadSystemInfoDLL("Missing.dll"));
  EXPECT_FALSE(LoadSystemInfoDLL("NotALibrary.dll"));
  ASSERT_NE(SystemInfoDLL(), nullptr);
  EXPECT_EQ(SystemInfoDLL()->GetInfo("OS,Name"), "");

  // A library without "Get" loads and answers nothing.
  ASSERT_TRUE(LoadSystemInfoDLL("DLL\\KivTestLib.dll"));
  EXPECT_FALSE(SystemInfoDLL()->HasGet());
  EXPECT_EQ(SystemInfoDLL()->GetInfo("OS,Name"), "");

  FreeSystemInfoDLL();
  EXPECT_EQ(SystemInfoDLL(), nullptr);
}

// ---- Our library, DLL/SystemInfo.so ---------------------------------------

bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

uint64_t MemTotalBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kib = 0;
  while (meminfo >> key >> kib) {
    if (key == "MemTotal:") return kib * 1024;
    meminfo.ignore(1 << 10, '\n');
  }
  return 0;
}

class StandIn : public ::testing::Test {
 protected:
  StandIn() {
    if (!LoadSystemInfoDLL("DLL\\SystemInfo.dll")) return;
    info = SystemInfoDLL();
  }
  ~StandIn() override { FreeSystemInfoDLL(); }
  std::string Ask(const std::string& question) {
    const std::string answer = info->GetInfo(question);
    // Room for the zero is always left.
    EXPECT_LT(answer.size(), 1024u) << question;
    return answer;
  }
  TDllSystemInfo* info = nullptr;
};

TEST_F(StandIn, AnswersTheEnginesQuestionsFromThisMachine) {
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(info->HasGet());
  enum TKind { kText, kNumber, kFlag };
  const struct {
    const char* question;
    TKind kind;
  } cases[] = {
      {"OS,Name", kText},           {"OS,Build", kText},          {"OS,CSDVersion", kText},
      {"DirectX,Version", kText},   {"CPU,Name", kText},          {"CPU,vender", kText},
      {"CPU,Famiry", kNumber},      {"CPU,Model", kNumber},       {"CPU,Stepping", kNumber},
      {"CPU,clock", kNumber},       {"CPU,L1Cache", kNumber},     {"CPU,L2Cache", kNumber},
      {"CPU,MMX", kFlag},           {"CPU,SSE", kFlag},           {"CPU,SSE2", kFlag},
      {"CPU,3DNow", kFlag},         {"CPU,HTT", kFlag},           {"CPU,X8664", kFlag},
      {"MEM,AvailMemory", kNumber}, {"MEM,TotalMemory", kNumber}, {"MEM,AvailPage", kNumber},
      {"MEM,TotalPage", kNumber},   {"SOUND,Name,0", kText},      {"File,FileVersion,ddraw.dll", kText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const std::string answer = Ask(c.question);
    switch (c.kind) {
      case kText:
        EXPECT_FALSE(answer.empty());
        break;
      case kNumber:
        EXPECT_TRUE(IsNumber(answer)) << answer;
        break;
      case kFlag:
        EXPECT_TRUE(answer == "0" || answer == "1") << answer;
        break;
    }
  }
  EXPECT_EQ(Ask("MEM,TotalMemory"), std::to_string(MemTotalBytes()));
  EXPECT_EQ(Ask("mem,totalmemory"), Ask("MEM,TotalMemory"));
  EXPECT_LE(std::stoull(Ask("MEM,AvailMemory")), MemTotalBytes());
  EXPECT_GE(std::stoull(Ask("MEM,TotalPage")), MemTotalBytes());
#if defined(__x86_64__)
  EXPECT_EQ(Ask("CPU,X8664"), "1");
  EXPECT_EQ(Ask("CPU,MMX"), "1");
#endif
  // Without a display the display questions are unknown; with one they
  // are numbers (the window tests check them against the screen).
  for (const char* question : {"DISPLAY,Width", "DISPLAY,Height", "DISPLAY,Color", "DISPLAY,Refresh"}) {
    const std::string answer = Ask(question);
    EXPECT_TRUE(answer.empty() || IsNumber(answer)) << question << ": " << answer;
  }
  for (const char* question : {"", "OS", "OS,Nothing", "Nothing,Name", "File,FileVersion,d3d9.dll",
                               "DISPLAY,Width,x", "DRIVE,Total,/no/such/mount"})
    EXPECT_EQ(Ask(question), "") << question;
}

TEST_F(StandIn, DrivesAreTheMountedFileSystems) {
  ASSERT_NE(info, nullptr);
  const std::string drives = Ask("DRIVE,drives");
  ASSERT_FALSE(drives.empty());
  bool root = false;
  size_t start = 0;
  while (start <= drives.size()) {
    const size_t comma = drives.find(',', start);
    const std::string drive =
        drives.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? drives.size() + 1 : comma + 1;
    SCOPED_TRACE(drive);
    root = root || drive == "/";
    const std::string total = Ask("DRIVE,Total," + drive), avail = Ask("DRIVE,Avail," + drive);
    ASSERT_TRUE(IsNumber(total)) << total;
    ASSERT_TRUE(IsNumber(avail)) << avail;
    EXPECT_LE(std::stoull(avail), std::stoull(total));
    EXPECT_FALSE(Ask("DRIVE,Name," + drive).empty());
    EXPECT_FALSE(Ask("DRIVE,FileSystem," + drive).empty());
    const std::string type = Ask("DRIVE,Type," + drive);
    EXPECT_TRUE(type == "Fixed" || type == "Removable" || type == "Remote" || type == "CDROM" ||
                type == "RAMDisk")
        << type;
  }
  EXPECT_TRUE(root) << drives;
  // A Windows drive letter names the file system of the current folder.
  EXPECT_TRUE(IsNumber(Ask("DRIVE,Total,C"))) << Ask("DRIVE,Total,C");
  EXPECT_EQ(Ask("DRIVE,FileSystem,C:\\"), Ask("DRIVE,FileSystem,c"));
}

}  // namespace
}  // namespace kiv
