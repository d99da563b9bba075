// The system-information library: the engine's side against a test library,
// and our own library in DLL/ beside the program answering the questions the
// engine asks, from this machine.
#include "objects/uDllSystemInfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "Cpuid.h"
#include "KivBuildPaths.h"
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

// The value of "key : value" in the first block of /proc/cpuinfo, or
// nothing.
std::optional<std::string> CpuInfoValue(const std::string& key) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line) && !line.empty()) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name != key) continue;
    const size_t start = line.find_first_not_of(' ', colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return std::nullopt;
}

// The stand-in reads /proc and /sys under the folder this names.
class TSystemRoot {
 public:
  explicit TSystemRoot(const std::string& root) {
    if (const char* old = getenv("KIV_SYSTEMINFO_ROOT")) previous_ = old;
    if (root.empty())
      unsetenv("KIV_SYSTEMINFO_ROOT");
    else
      setenv("KIV_SYSTEMINFO_ROOT", root.c_str(), 1);
  }
  ~TSystemRoot() {
    if (previous_)
      setenv("KIV_SYSTEMINFO_ROOT", previous_->c_str(), 1);
    else
      unsetenv("KIV_SYSTEMINFO_ROOT");
  }

 private:
  std::optional<std::string> previous_;
};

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

// Every question the engine asks is answered with a value of its kind, on
// this machine as it is, with its /sys hidden (sandboxes and containers
// often lack the cache folders), and with neither /sys nor /proc.
TEST_F(StandIn, AnswersTheEnginesQuestionsFromThisMachine) {
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(info->HasGet());
  test::TTempDir procOnly, nothing;
  fs::create_directory_symlink("/proc", procOnly.Path() / "proc");
  const struct {
    const char* machine;
    std::string root;
    bool procSeen;
  } machines[] = {
      {"this machine", "", true},
      {"without /sys", procOnly.Path().string(), true},
      {"without /sys and /proc", nothing.Path().string(), false},
  };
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
  const long l1Bytes = sysconf(_SC_LEVEL1_DCACHE_SIZE), l2Bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
  for (const auto& machine : machines) {
    SCOPED_TRACE(machine.machine);
    TSystemRoot root(machine.root);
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
    EXPECT_EQ(Ask("mem,totalmemory"), Ask("MEM,TotalMemory"));
    EXPECT_GE(std::stoull(Ask("MEM,TotalPage")), std::stoull(Ask("MEM,TotalMemory")));
    EXPECT_LE(std::stoull(Ask("MEM,AvailMemory")), std::stoull(Ask("MEM,TotalMemory")));
    if (machine.procSeen) {
      EXPECT_EQ(Ask("MEM,TotalMemory"), std::to_string(MemTotalBytes()));
    }
    EXPECT_GT(std::stoull(Ask("MEM,TotalMemory")), 0u);
    // Where the C library knows the cache sizes, so does the stand-in (the
    // machine's /sys, when it has the folders, may count differently).
    if (!machine.root.empty()) {
      if (l1Bytes > 0) {
        EXPECT_EQ(Ask("CPU,L1Cache"), std::to_string(l1Bytes / 1024));
      }
      if (l2Bytes > 0) {
        EXPECT_EQ(Ask("CPU,L2Cache"), std::to_string(l2Bytes / 1024));
      }
    }
#if defined(__x86_64__)
    EXPECT_EQ(Ask("CPU,X8664"), "1");
    EXPECT_EQ(Ask("CPU,MMX"), "1");
    EXPECT_EQ(Ask("CPU,SSE2"), "1");
    EXPECT_NE(Ask("CPU,L1Cache"), "0");
    EXPECT_NE(Ask("CPU,Famiry"), "0");
#endif
#if defined(__x86_64__) || defined(__i386__)
    // Without /proc the processor answers for itself, as /proc would.
    if (!machine.procSeen) {
      for (const char* question : {"CPU,vender", "CPU,Famiry", "CPU,Model", "CPU,Stepping"}) {
        const std::string hidden = Ask(question);
        TSystemRoot real("");
        EXPECT_EQ(hidden, Ask(question)) << question;
      }
    }
#endif
    // The root file system is always a drive.
    EXPECT_NE(("," + Ask("DRIVE,drives") + ",").find(",/,"), std::string::npos) << Ask("DRIVE,drives");
    EXPECT_TRUE(IsNumber(Ask("DRIVE,Total,/")));
  }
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

// The running program's own file, by its path or through a link, answers
// the version the project was built as; another file without a version in
// its name answers nothing.
TEST_F(StandIn, TheProgramsOwnFileAnswersTheProjectVersion) {
  ASSERT_NE(info, nullptr);
  const fs::path self = fs::read_symlink("/proc/self/exe");
  test::TTempDir links;
  fs::create_symlink(self, links.Path() / "program");
  EXPECT_EQ(Ask("File,FileVersion," + self.string()), KIV_PROJECT_VERSION);
  EXPECT_EQ(Ask("File,FileVersion," + (links.Path() / "program").string()), KIV_PROJECT_VERSION);
  EXPECT_EQ(Ask("File,FileVersion," + links.Write("other", "x").string()), "");
}

// A made-up machine: every answer comes from its files.
TEST_F(StandIn, ReadsProcAndSysUnderTheRootItIsGiven) {
  ASSERT_NE(info, nullptr);
  test::TTempDir machine;
  machine.Write("proc/cpuinfo",
                "processor\t: 0\nvendor_id\t: KivVendor\ncpu family\t: 7\nmodel\t\t: 42\n"
                "model name\t: Kiv Test CPU 1000\nstepping\t: 3\ncache size\t: 512 KB\n"
                "flags\t\t: fpu mmx sse ht\n\nprocessor\t: 1\nflags\t\t: sse2 lm 3dnow\n");
  machine.Write("proc/meminfo",
                "MemTotal:       1000 kB\nMemFree:         100 kB\nMemAvailable:    600 kB\n"
                "SwapTotal:       200 kB\nSwapFree:         50 kB\n");
  machine.Write("proc/self/mounts", "/dev/kivdisk / ext4 rw 0 0\nproc /proc proc rw 0 0\n");
  const std::string cache = "sys/devices/system/cpu/cpu0/cache/";
  machine.Write(cache + "index0/level", "1\n");
  machine.Write(cache + "index0/type", "Instruction\n");
  machine.Write(cache + "index0/size", "32K\n");
  machine.Write(cache + "index1/level", "1\n");
  machine.Write(cache + "index1/type", "Data\n");
  machine.Write(cache + "index1/size", "48K\n");
  machine.Write(cache + "index2/level", "2\n");
  machine.Write(cache + "index2/type", "Unified\n");
  machine.Write(cache + "index2/size", "2M\n");
  TSystemRoot root(machine.Path().string() + "/");

  const struct {
    const char* question;
    const char* answer;
  } cases[] = {
      {"CPU,Name", "Kiv Test CPU 1000"},
      {"CPU,vender", "KivVendor"},
      {"CPU,Famiry", "7"},
      {"CPU,Model", "42"},
      {"CPU,Stepping", "3"},
      {"CPU,L1Cache", "48"},
      {"CPU,L2Cache", "2048"},
      // The first processor's flags only.
      {"CPU,MMX", "1"},
      {"CPU,SSE", "1"},
      {"CPU,HTT", "1"},
      {"CPU,SSE2", "0"},
      {"CPU,X8664", "0"},
      {"CPU,3DNow", "0"},
      {"MEM,TotalMemory", "1024000"},
      {"MEM,AvailMemory", "614400"},
      {"MEM,TotalPage", "1228800"},
      {"MEM,AvailPage", "665600"},
      {"DRIVE,drives", "/"},
      {"DRIVE,Name,/", "/dev/kivdisk"},
      {"DRIVE,FileSystem,/", "ext4"},
      {"DRIVE,Type,/", "Fixed"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.question), c.answer) << c.question;
}

#if defined(__x86_64__) || defined(__i386__)
// The processor's own answers, read where /proc and the C library are
// hidden, agree with the kernel's and the C library's where those are seen.
TEST(Cpuid, AgreesWithTheKernelAndTheCLibrary) {
  kivsysinfo::TCpuIdentity identity;
  ASSERT_TRUE(kivsysinfo::CpuidIdentity(identity));
  EXPECT_FALSE(identity.vendor.empty());
  const struct {
    const char* key;
    std::string cpuid;
  } identities[] = {
      {"vendor_id", identity.vendor},
      {"cpu family", std::to_string(identity.family)},
      {"model", std::to_string(identity.model)},
      {"stepping", std::to_string(identity.stepping)},
  };
  for (const auto& c : identities) {
    if (const auto seen = CpuInfoValue(c.key)) {
      EXPECT_EQ(c.cpuid, *seen) << c.key;
    }
  }
  // The kernel may hide a flag it does not trust (a hypervisor's "ht"), so
  // only the ones every x86-64 processor has are compared.
  for (const char* flag : {"mmx", "sse", "sse2"}) EXPECT_EQ(kivsysinfo::CpuidFlag(flag), 1) << flag;
#if defined(__x86_64__)
  EXPECT_EQ(kivsysinfo::CpuidFlag("lm"), 1);
#endif
  EXPECT_EQ(kivsysinfo::CpuidFlag("nothing"), -1);
  const long l1 = sysconf(_SC_LEVEL1_DCACHE_SIZE), l2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
  if (l1 > 0) {
    EXPECT_EQ(kivsysinfo::CpuidCacheKiB(1), uint32_t(l1 / 1024));
  }
  if (l2 > 0) {
    EXPECT_EQ(kivsysinfo::CpuidCacheKiB(2), uint32_t(l2 / 1024));
  }
}
#endif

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
