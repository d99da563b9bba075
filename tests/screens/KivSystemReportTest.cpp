// The system report: its lines in order, filled from the system-information
// library's answers, "N/A" (or 0 MB) where it has none.
#include <gtest/gtest.h>

#include <map>

#include "foundation/SystemConfigLib.h"
#include "screens/KivSystemReport.h"

namespace kiv {
namespace {

// Each section header line starts with this mark, which the expected lines below put in front of
// the section name.
const std::string kBlack = "\x81\xa1";   // the section mark
const std::string kAtLeast = "\x88\xc8\x8f\xe3";  // "or later"

// The aggregate sets only the first four facts and leaves ScriptRan at its default, which the
// first test expects to print the script version line "       :v1.2".
TSystemReportFacts Facts() {
  return {"2024/05/06", "Game", "/opt/kiv/kiv", "v1.2"};
}

// Each value comes back verbatim in the CONFIG section; Cache is printed as its raw count,
// 83886080, not turned into megabytes.
TSystemData Settings() {
  TSystemData s;
  s.FullScreen = 1, s.ColorMode = 0, s.FPSLimit = 60, s.Interlace = 1, s.StreamLength = 65536;
  s.MovieDecoder = 2, s.CRCCheck = 1, s.CacheSize = 83886080;
  return s;
}

TEST(SystemReport, EveryLineInOrderFromTheLibrarysAnswers) {
  // std::less<> lets find take the string_view query without building a string; keys must match
  // the queries' exact spelling, since any other key answers nothing.
  const std::map<std::string, std::string, std::less<>> answers = {
      {"File,FileVersion,/opt/kiv/kiv", "1.0.0.1"},
      {"OS,Name", "Debian"}, {"OS,Build", "6.1"}, {"OS,CSDVersion", "SP1"},
      {"DirectX,Version", "9.0c"},
      {"File,FileVersion,ddraw.dll", "2.0.22"}, {"File,FileVersion,dsound.dll", "2.0.22"},
      {"CPU,Name", "Ryzen"}, {"CPU,Famiry", "25"}, {"CPU,Model", "33"}, {"CPU,Stepping", "2"},
      {"CPU,vender", "AuthenticAMD"}, {"CPU,clock", "3700"}, {"CPU,L1Cache", "32"}, {"CPU,L2Cache", "512"},
      {"CPU,MMX", "1"}, {"CPU,SSE", "1"}, {"CPU,SSE2", "1"}, {"CPU,3DNow", "0"}, {"CPU,HTT", "1"},
      {"CPU,X8664", "1"},
      {"MEM,AvailMemory", "1073741824"}, {"MEM,TotalMemory", "4294967296"},
      {"MEM,AvailPage", "100"}, {"MEM,TotalPage", "200"},
      {"DISPLAY,Name,0", "Xvfb"}, {"DISPLAY,Width", "1280"}, {"DISPLAY,Height", "1024"},
      {"DISPLAY,Color", "24"}, {"DISPLAY,Refresh", "60"},
      {"SOUND,Name,0", "dummy"},
      {"DRIVE,drives", "/,/home"},
      {"DRIVE,Name,/", "root"}, {"DRIVE,Type,/", "Fixed"}, {"DRIVE,Avail,/", "10485760"},
      {"DRIVE,Total,/", "20971520"}, {"DRIVE,FileSystem,/", "ext4"},
      {"DRIVE,Name,/home", "home"}, {"DRIVE,Type,/home", "Remote"}, {"DRIVE,Avail,/home", "1048576"},
      {"DRIVE,Total,/home", "not a number"},
  };
  // An unknown query gets an empty string, which the report takes as no answer, so dinput, d3d8
  // and d3d9 come out as N/A.
  const TSystemInfoSource source = [&](std::string_view query) {
    const auto it = answers.find(query);
    return it == answers.end() ? std::string() : it->second;
  };
  // Sizes are divided by 1048576: 1073741824 and 4294967296 give "1024/4096MB", 10485760 and
  // 20971520 give "10/20MB"; the unparsable /home total gives 0, and its missing file system
  // leaves the trailing space.
  const std::vector<std::string> want = {
      kBlack + "APPLICATION",
      "Date   :2024/05/06",
      "Name   :Game",
      "Path   :/opt/kiv/kiv",
      "Version:1.0.0.1",
      "       :v1.2",
      "Type   :Relese",
      kBlack + "CONFIG",
      "Screen :1",
      "Color  :0",
      "FPSLim :60",
      "IL     :1",
      "SndLen :65536",
      "Movie  :2",
      "CRC    :1",
      "Cache  :83886080",
      kBlack + "OS",
      "Name   :Debian",
      "Version:Build 6.1 (SP1)",
      kBlack + "DirectX",
      "Version:9.0c " + kAtLeast,
      "ddraw  :2.0.22",
      "dsound :2.0.22",
      "dinput :N/A",
      "d3d8   :N/A",
      "d3d9   :N/A",
      kBlack + "CPU",
      "Name   :Ryzen (famiry25/model33/stepping2)",
      "Vender :AuthenticAMD",
      "Clock  :3700MHz",
      "L1Cache:32KB",
      "L2Cache:512KB",
      "MMX    :1",
      "SSE    :1",
      "SSE2   :1",
      "3DNow  :0",
      "HTT    :1",
      "x8664  :1",
      kBlack + "MEMORY",
      "Memory :1024/4096MB",
      "Page   :100/200",
      kBlack + "DISPLAY/VGA",
      "Name   :Xvfb",
      "State  :1280x1024 24bit 60Hz",
      kBlack + "SOUND",
      "Name   :dummy",
      kBlack + "DRIVE",
      "/:\\    :root [Fixed]",
      "       :10/20MB ext4",
      "/home:\\    :home [Remote]",
      "       :1/0MB ",
  };
  // Comparing the whole vector checks the count and the order as well as each line.
  EXPECT_EQ(BuildSystemReportLines(Settings(), Facts(), source), want);
}

TEST(SystemReport, WithoutTheLibraryEveryLineIsThereWithNoAnswer) {
  // 49 lines: the 51 of the full report less the second drive's two.
  const std::vector<std::string> lines = BuildSystemReportLines(Settings(), Facts(), TSystemInfoSource());
  ASSERT_EQ(lines.size(), 49u);
  // Indexes follow the section sizes: OS starts at 16, CPU at 26, MEMORY at 38, DRIVE at 46.
  EXPECT_EQ(lines[17], "Name   :N/A");
  EXPECT_EQ(lines[18], "Version:Build N/A (N/A)");
  EXPECT_EQ(lines[27], "Name   :N/A (famiryN/A/modelN/A/steppingN/A)");
  EXPECT_EQ(lines[39], "Memory :0/0MB");
  // The drive list itself is unknown: one entry named "N/A".
  EXPECT_EQ(lines[47], "N/A:\\    :N/A [N/A]");
  EXPECT_EQ(lines[48], "       :0/0MB ");
}

TEST(SystemReport, BeforeAnyScriptRanThereIsNoScriptVersionLine) {
  // Both reports are built from the same source, so the only difference is the line ScriptRan
  // controls.
  TSystemReportFacts facts = Facts();
  facts.ScriptRan = false;
  std::vector<std::string> want = BuildSystemReportLines(Settings(), Facts(), TSystemInfoSource());
  want.erase(want.begin() + 5);  // "       :" and the script's version
  EXPECT_EQ(BuildSystemReportLines(Settings(), facts, TSystemInfoSource()), want);
}

TEST(SystemReport, AnEmptyAnswerCountsAsNone) {
  // An empty answer falls back just as a missing source does.
  const TSystemInfoSource empty = [](std::string_view) { return std::string(); };
  const TSystemInfoSource some = [](std::string_view query) { return "[" + std::string(query) + "]"; };
  EXPECT_EQ(GetSystemInfoValue("OS,Name", "N/A", empty), "N/A");
  EXPECT_EQ(GetSystemInfoValue("OS,Name", "N/A", some), "[OS,Name]");
  // A source with no target is treated as no library and yields the fallback.
  EXPECT_EQ(GetSystemInfoValue("OS,Name", "x", TSystemInfoSource()), "x");
}

}  // namespace
}  // namespace kiv
