/*
 * Builds the plain-text lines of a system report. Program facts and the settings record come from
 * the caller. Everything else comes from a query function that maps strings such as "CPU,Name" to
 * answers. Every query passes through GetSystemInfoValue, so a missing source or an empty answer
 * shows a default, usually "N/A". The lines are grouped under section headings taken from
 * system_report_texts.
 */
#include "screens/KivSystemReport.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Text.h"
#include "objects/uDllSystemInfo.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "screens/ConfigTexts.h"

namespace kiv {

namespace {

constexpr char kNotAvailable[] = "N/A";

std::string ReportFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string ReportFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures the output. It uses a copy of the arguments because that pass
  // consumes them.
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A negative result (a formatting error) gives an empty string.
  std::string text(size > 0 ? size_t(size) : 0, '\0');
  // The buffer size is text.size() + 1, which leaves room for the terminator that std::string
  // already keeps after its characters.
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

// An answer read as a byte count, in MiB (0 when it is no number).
int MegaBytes(const std::string& answer) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(answer.data(), answer.data() + answer.size(), value);
  // The whole answer must be a number; "123abc" gives 0.
  if (error != std::errc() || end != answer.data() + answer.size()) return 0;
  // Truncated in two divisions; for example, 3221225472 bytes gives 3072.
  return int(value / 1024 / 1024);
}

}  // namespace

std::string LibrarySystemInfo(std::string_view query) {
  TDllSystemInfo* library = SystemInfoDLL();
  // An unloaded library gives an empty answer, which callers turn into their default.
  if (!library || !library->Loaded()) return {};
  return library->GetInfo(query);
}

std::string GetSystemInfoValue(std::string_view query, std::string_view defaultText,
                               const TSystemInfoSource& source) {
  // A null source behaves like an empty answer.
  std::string answer = source ? source(query) : std::string();
  return answer.empty() ? std::string(defaultText) : answer;
}

TSystemReportFacts CurrentSystemReportFacts() {
  TSystemReportFacts facts;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The date is in local time, formatted as year/month/day with zero padding.
  localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y/%m/%d", &local);
  facts.Date = date;
  facts.Title = ApplicationTitle;
  // The executable path is converted from UTF-8 to Shift-JIS before it is stored.
  facts.ProgramPath = platform::Utf8ToSjis(platform::ExecutablePath().string());
  facts.ScriptVersion = ScriptVersionText;
  return facts;
}

std::vector<std::string> BuildSystemReportLines(const TSystemData& settings, const TSystemReportFacts& facts,
                                                const TSystemInfoSource& source) {
  namespace t = system_report_texts;
  auto value = [&source](const std::string& query, const char* defaultText = kNotAvailable) {
    return GetSystemInfoValue(query, defaultText, source);
  };
  // Byte-count queries default to "0", so a missing answer reports 0 MB rather than failing the
  // parse.
  auto megaBytes = [&source](const std::string& query) { return MegaBytes(GetSystemInfoValue(query, "0", source)); };
  std::vector<std::string> lines;
  auto add = [&lines](std::string line) { lines.push_back(std::move(line)); };

  add(t::kApplication);
  add("Date   :" + facts.Date);
  add("Name   :" + facts.Title);
  add("Path   :" + facts.ProgramPath);
  add("Version:" + value("File,FileVersion," + facts.ProgramPath));
  // The script version line appears only when the facts mark the script as run.
  if (facts.ScriptRan) add("       :" + facts.ScriptVersion);
  add("Type   :Relese");

  add(t::kConfig);
  add(ReportFormat("Screen :%d", settings.FullScreen));
  add(ReportFormat("Color  :%d", settings.ColorMode));
  add(ReportFormat("FPSLim :%d", settings.FPSLimit));
  add(ReportFormat("IL     :%d", settings.Interlace));
  add(ReportFormat("SndLen :%d", settings.StreamLength));
  add(ReportFormat("Movie  :%d", settings.MovieDecoder));
  add(ReportFormat("CRC    :%d", settings.CRCCheck));
  add(ReportFormat("Cache  :%d", settings.CacheSize));

  add(t::kOs);
  add("Name   :" + value("OS,Name"));
  add("Version:Build " + value("OS,Build") + " (" + value("OS,CSDVersion") + ")");

  add(t::kDirectX);
  // The heading text is used as a format string, and the DirectX version is passed as its
  // argument.
  add(ReportFormat(t::kDirectXVersion, value("DirectX,Version").c_str()));
  add("ddraw  :" + value("File,FileVersion,ddraw.dll"));
  add("dsound :" + value("File,FileVersion,dsound.dll"));
  add("dinput :" + value("File,FileVersion,dinput.dll"));
  add("d3d8   :" + value("File,FileVersion,d3d8.dll"));
  add("d3d9   :" + value("File,FileVersion,d3d9.dll"));

  add(t::kCpu);
  add("Name   :" + value("CPU,Name") + " (famiry" + value("CPU,Famiry") + "/model" + value("CPU,Model") +
      "/stepping" + value("CPU,Stepping") + ")");
  add("Vender :" + value("CPU,vender"));
  add("Clock  :" + value("CPU,clock") + "MHz");
  add("L1Cache:" + value("CPU,L1Cache") + "KB");
  add("L2Cache:" + value("CPU,L2Cache") + "KB");
  add("MMX    :" + value("CPU,MMX"));
  add("SSE    :" + value("CPU,SSE"));
  add("SSE2   :" + value("CPU,SSE2"));
  add("3DNow  :" + value("CPU,3DNow"));
  add("HTT    :" + value("CPU,HTT"));
  add("x8664  :" + value("CPU,X8664"));

  add(t::kMemory);
  // Free memory is printed before total memory.
  add(ReportFormat("Memory :%d/%dMB", megaBytes("MEM,AvailMemory"), megaBytes("MEM,TotalMemory")));
  add("Page   :" + value("MEM,AvailPage") + "/" + value("MEM,TotalPage"));

  add(t::kDisplay);
  add("Name   :" + value("DISPLAY,Name,0"));
  add("State  :" + value("DISPLAY,Width") + "x" + value("DISPLAY,Height") + " " + value("DISPLAY,Color") +
      "bit " + value("DISPLAY,Refresh") + "Hz");

  add(t::kSound);
  add("Name   :" + value("SOUND,Name,0"));

  add(t::kDrive);
  // The drive list is a comma-separated answer, and each piece is used directly as the drive name
  // in the follow-up queries.
  for (const std::string& drive : SplitText(",", value("DRIVE,drives"))) {
    // An empty piece ("C,,D" or a trailing comma) names no drive.
    if (drive.empty()) continue;
    add(drive + ":\\    :" + value("DRIVE,Name," + drive) + " [" + value("DRIVE,Type," + drive) + "]");
    // The file-system query defaults to an empty string, so an unknown file system leaves the end
    // of the line blank instead of showing "N/A".
    add(ReportFormat("%s      :%d/%dMB %s", " ", megaBytes("DRIVE,Avail," + drive), megaBytes("DRIVE,Total," + drive),
               value("DRIVE,FileSystem," + drive, "").c_str()));
  }
  return lines;
}

}  // namespace kiv
