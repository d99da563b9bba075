// Our system-information library: the one export "Get" answers text
// questions about the machine from Linux itself. A question is a keyword, a
// field and for some an argument, separated by commas ("CPU,Name",
// "DRIVE,Avail,/home", "File,FileVersion,ddraw.dll"); keyword and field are
// compared without regard to letter case.
//
// Answers are Shift-JIS texts of at most 1023 bytes and a terminating zero
// in the caller's 1024-byte buffer. Sizes are decimal byte counts, flags "1"
// or "0", counts and frequencies decimal numbers. A question this library
// does not know, or whose answer the machine does not tell, is answered
// with 0 and an untouched buffer ("unknown").
//
// What the Windows questions mean here:
// - OS: Name is the distribution's name (/etc/os-release), Build the
//   kernel release and CSDVersion the kernel's build text (uname).
// - DirectX: SDL stands in for it; Version is "SDL " and SDL's version, and
//   "File,FileVersion," of ddraw.dll, dsound.dll and dinput.dll answers
//   SDL's version. d3d8.dll and d3d9.dll have no counterpart. The running
//   program's own file answers the version it was built as; another file
//   answers the version its shared-library name carries ("libfoo.so.1.2.3"
//   gives "1.2.3"), else nothing.
// - CPU: /proc/cpuinfo of the first processor; L1Cache (the level-1 data
//   cache) and L2Cache in KiB from /sys; the flags mmx, sse, sse2, 3dnow,
//   ht and lm answer MMX, SSE, SSE2, 3DNow, HTT and X8664.
// - MEM: /proc/meminfo; the "page file" is memory and swap together.
//
// Sandboxed kernels and containers often hide parts of /sys and /proc, so
// the questions the engine asks have fallbacks down to a value of the right
// kind ("0" for a number or flag nobody tells):
// - CPU Name, vender, Famiry, Model, Stepping: /proc/cpuinfo, else CPUID
//   (x86), else the machine name of uname, "Unknown" and "0";
// - CPU clock: /proc/cpuinfo, else /sys cpufreq, else CPUID, else "0";
// - CPU L1Cache, L2Cache: /sys, else sysconf, else CPUID, else (L2 only)
//   /proc/cpuinfo's "cache size", else "0";
// - CPU flags: /proc/cpuinfo, else CPUID, else "0";
// - MEM: /proc/meminfo, else sysinfo(2);
// - DRIVE: /proc/self/mounts, else the root file system alone; Type reads
//   /sys for removable disks, else "Fixed".
// The /sys and /proc files are read under the folder named by the
// environment variable KIV_SYSTEMINFO_ROOT when it is set (tests give a
// made-up machine or hide parts of this one that way).
// - DISPLAY: SDL's desktop mode of display 0 (Name of display N); Color is
//   bits per pixel as stored (32 for true colour).
// - SOUND: Name of SDL's output device N, else of SDL's audio driver.
// - DRIVE: a drive is a mounted file system named by its mount point:
//   "drives" lists them, cut at commas; Name is the device, Type one of
//   "Fixed", "Removable", "Remote", "CDROM" and "RAMDisk", FileSystem the
//   file-system type. A drive letter ("C", "C:", "C:\") has no meaning
//   here: it names the file system of the current folder (the game's).
//   Mount points that are not plain printable ASCII, or hold a comma, are
//   left out.
#include <SDL.h>
#include <iconv.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Cpuid.h"

namespace {

constexpr size_t kAnswerSize = 1024;

// ---- Text ------------------------------------------------------------------

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string Trim(std::string_view text) {
  size_t start = 0, end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n')) --end;
  return std::string(text.substr(start, end - start));
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// UTF-8 from the system to Shift-JIS (code page 932) for the engine; a
// character without a Shift-JIS form becomes "?".
std::string ToSjis(std::string_view utf8) {
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(utf8);
  std::string result;
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    for (char c : utf8) result += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return result;
  }
  std::string input(utf8);
  char* in = input.data();
  size_t inLeft = input.size();
  while (inLeft > 0) {
    char buffer[256];
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    result.append(buffer, sizeof buffer - outLeft);
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      // Skip the character that has no form (or a broken byte).
      result += '?';
      ++in;
      --inLeft;
      while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) ++in, --inLeft;
    }
  }
  iconv_close(converter);
  return result;
}

bool IsSjisLead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Copies the answer into the buffer: at most 1023 bytes, never half a
// two-byte character, then a zero. 0 for an empty answer (buffer untouched).
int Answer(char* buffer, const std::string& text) {
  if (text.empty()) return 0;
  size_t length = 0;
  while (length < text.size()) {
    const size_t step = IsSjisLead(static_cast<unsigned char>(text[length])) ? 2 : 1;
    if (length + step > kAnswerSize - 1 || length + step > text.size()) break;
    length += step;
  }
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return 1;
}

std::string Decimal(uint64_t value) {
  return std::to_string(value);
}

// ---- /proc and /sys ----------------------------------------------------------

// A path of /proc or /sys, under the root tests may give.
std::string SystemPath(const std::string& path) {
  const char* root = getenv("KIV_SYSTEMINFO_ROOT");
  if (!root || !*root) return path;
  std::string rooted(root);
  while (!rooted.empty() && rooted.back() == '/') rooted.pop_back();
  return rooted + path;
}

std::string ReadSystemFile(const std::string& path) {
  return ReadFile(SystemPath(path));
}

// The CPUID answers, read once.
const kivsysinfo::TCpuIdentity* Cpuid() {
  static kivsysinfo::TCpuIdentity identity;
  static const bool known = kivsysinfo::CpuidIdentity(identity);
  return known ? &identity : nullptr;
}

// The value of "key : value" in the first block of /proc/cpuinfo.
std::string CpuInfo(std::string_view key) {
  std::istringstream lines(ReadSystemFile("/proc/cpuinfo"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) break;  // the end of the first processor
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (Trim(std::string_view(line).substr(0, colon)) == key)
      return Trim(std::string_view(line).substr(colon + 1));
  }
  return std::string();
}

std::string CpuFlag(const std::string& flag) {
  const std::string line = CpuInfo("flags");
  if (!line.empty()) {
    std::istringstream flags(line);
    std::string word;
    while (flags >> word)
      if (word == flag) return "1";
    return "0";
  }
  // No flags line: the processor itself, else none of these x86 features.
  const int bit = kivsysinfo::CpuidFlag(flag);
  return bit == 1 ? "1" : "0";
}

// The integer part of a number in text, or nothing.
std::string IntegerPart(const std::string& text) {
  size_t length = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') ++length;
  return text.substr(0, length);
}

// A number of /proc/cpuinfo, else of CPUID, else "0".
std::string CpuNumber(const char* key, uint32_t kivsysinfo::TCpuIdentity::*field) {
  const std::string number = IntegerPart(CpuInfo(key));
  if (!number.empty()) return number;
  return Decimal(Cpuid() ? Cpuid()->*field : 0);
}

std::string CpuClockMHz() {
  std::string mhz = IntegerPart(CpuInfo("cpu MHz"));
  if (!mhz.empty()) return mhz;
  const std::string khz =
      IntegerPart(Trim(ReadSystemFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")));
  if (!khz.empty()) return Decimal(std::stoull(khz) / 1000);
  return Decimal(kivsysinfo::CpuidBaseMHz());
}

// The size in KiB of the first processor's cache of a level (and type,
// unless empty), from /sys.
std::string CacheKiB(int level, std::string_view type) {
  for (int index = 0; index < 16; ++index) {
    const std::string folder =
        SystemPath("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/");
    const std::string levelText = Trim(ReadFile(folder + "level"));
    if (levelText.empty()) break;
    if (levelText != std::to_string(level)) continue;
    const std::string cacheType = Trim(ReadFile(folder + "type"));
    if (!type.empty() && cacheType != type && cacheType != "Unified") continue;
    const std::string size = Trim(ReadFile(folder + "size"));  // "48K", "2048K", "1M"
    const std::string number = IntegerPart(size);
    if (number.empty()) continue;
    uint64_t kib = std::stoull(number);
    if (size.size() > number.size() && (size[number.size()] == 'M')) kib *= 1024;
    return Decimal(kib);
  }
  return std::string();
}

// A cache's size in KiB: /sys, else the C library, else CPUID, else "0"
// (level 2 also asks /proc/cpuinfo before giving up).
std::string CacheSizeKiB(int level) {
  std::string kib = CacheKiB(level, level == 1 ? "Data" : "");
  if (!kib.empty()) return kib;
  const long bytes = sysconf(level == 1 ? _SC_LEVEL1_DCACHE_SIZE : _SC_LEVEL2_CACHE_SIZE);
  if (bytes > 0) return Decimal(static_cast<uint64_t>(bytes) / 1024);
  if (const uint32_t cpuid = kivsysinfo::CpuidCacheKiB(level)) return Decimal(cpuid);
  if (level == 2) kib = IntegerPart(CpuInfo("cache size"));
  return kib.empty() ? "0" : kib;
}

// A "key: n kB" line of /proc/meminfo in bytes; false when it is missing.
bool MemInfo(std::string_view key, uint64_t& bytes) {
  std::istringstream lines(ReadSystemFile("/proc/meminfo"));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || std::string_view(line).substr(0, colon) != key) continue;
    const std::string number = IntegerPart(Trim(std::string_view(line).substr(colon + 1)));
    if (number.empty()) return false;
    bytes = std::stoull(number) * 1024;
    return true;
  }
  return false;
}

std::string Memory(std::string_view field) {
  uint64_t total = 0, available = 0, swapTotal = 0, swapFree = 0;
  if (MemInfo("MemTotal", total)) {
    if (!MemInfo("MemAvailable", available)) {
      uint64_t free = 0, buffers = 0, cached = 0;
      MemInfo("MemFree", free);
      MemInfo("Buffers", buffers);
      MemInfo("Cached", cached);
      available = free + buffers + cached;
    }
    MemInfo("SwapTotal", swapTotal);
    MemInfo("SwapFree", swapFree);
  } else {
    // The kernel's own count (it knows nothing of the page cache that
    // could be given back, so "available" is the free memory).
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
      const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
      total = uint64_t{info.totalram} * unit;
      available = (uint64_t{info.freeram} + info.bufferram) * unit;
      swapTotal = uint64_t{info.totalswap} * unit;
      swapFree = uint64_t{info.freeswap} * unit;
    }
  }
  if (SameText(field, "TotalMemory")) return Decimal(total);
  if (SameText(field, "AvailMemory")) return Decimal(available);
  if (SameText(field, "TotalPage")) return Decimal(total + swapTotal);
  if (SameText(field, "AvailPage")) return Decimal(available + swapFree);
  return std::string();
}

std::string OsRelease(std::string_view key) {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::istringstream lines(ReadFile(path));
    std::string line;
    while (std::getline(lines, line)) {
      const size_t equals = line.find('=');
      if (equals == std::string::npos || std::string_view(line).substr(0, equals) != key) continue;
      std::string value = line.substr(equals + 1);
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return std::string();
}

std::string Os(std::string_view field) {
  utsname names{};
  const bool haveNames = uname(&names) == 0;
  if (SameText(field, "Name")) {
    std::string name = OsRelease("PRETTY_NAME");
    if (name.empty()) name = OsRelease("NAME");
    if (name.empty() && haveNames) name = names.sysname;
    return ToSjis(name);
  }
  if (!haveNames) return std::string();
  if (SameText(field, "Build")) return ToSjis(names.release);
  if (SameText(field, "CSDVersion")) return ToSjis(names.version);
  return std::string();
}

std::string Cpu(std::string_view field) {
  if (SameText(field, "Name")) {
    std::string name = CpuInfo("model name");
    if (name.empty() && Cpuid()) name = Cpuid()->brand;
    utsname names{};
    if (name.empty() && uname(&names) == 0) name = names.machine;
    return name.empty() ? "Unknown" : ToSjis(name);
  }
  if (SameText(field, "vender")) {
    std::string vendor = CpuInfo("vendor_id");
    if (vendor.empty() && Cpuid()) vendor = Cpuid()->vendor;
    return vendor.empty() ? "Unknown" : ToSjis(vendor);
  }
  if (SameText(field, "Famiry")) return CpuNumber("cpu family", &kivsysinfo::TCpuIdentity::family);
  if (SameText(field, "Model")) return CpuNumber("model", &kivsysinfo::TCpuIdentity::model);
  if (SameText(field, "Stepping")) return CpuNumber("stepping", &kivsysinfo::TCpuIdentity::stepping);
  if (SameText(field, "clock")) return CpuClockMHz();
  if (SameText(field, "L1Cache")) return CacheSizeKiB(1);
  if (SameText(field, "L2Cache")) return CacheSizeKiB(2);
  static const struct {
    const char* field;
    const char* flag;
  } kFlags[] = {{"MMX", "mmx"},     {"SSE", "sse"}, {"SSE2", "sse2"},
                {"3DNow", "3dnow"}, {"HTT", "ht"},  {"X8664", "lm"}};
  for (const auto& entry : kFlags)
    if (SameText(field, entry.field)) return CpuFlag(entry.flag);
  return std::string();
}

// ---- SDL: display and sound -------------------------------------------------

// An SDL subsystem for the display and sound questions: the engine's when
// it runs one, else one this library starts at its first question and keeps
// until it is unloaded (starting one afresh for every question would open a
// new connection to the display each time). SDL counts the starts of a
// subsystem, so the engine's own start and end of it are not disturbed.
class TSdlSubsystem {
 public:
  explicit TSdlSubsystem(Uint32 flag) : flag_(flag) {}
  ~TSdlSubsystem() {
    if (started_) SDL_QuitSubSystem(flag_);
  }
  bool Ready() {
    if (started_ || SDL_WasInit(flag_) == flag_) return true;
    started_ = SDL_InitSubSystem(flag_) == 0;
    return started_;
  }

 private:
  Uint32 flag_;
  bool started_ = false;
};

// Quit when the library is unloaded (static objects of a shared library are
// destroyed then).
TSdlSubsystem gVideo(SDL_INIT_VIDEO);
TSdlSubsystem gAudio(SDL_INIT_AUDIO);

// A decimal index argument (default 0); -1 when it is not a number.
int IndexArgument(const std::string& argument) {
  if (argument.empty()) return 0;
  if (argument.size() > 4 || IntegerPart(argument) != argument) return -1;
  return std::stoi(argument);
}

std::string SdlVersion() {
  SDL_version version;
  SDL_GetVersion(&version);
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
         std::to_string(version.patch);
}

std::string Display(std::string_view field, const std::string& argument) {
  const int index = IndexArgument(argument);
  if (index < 0) return std::string();
  if (!gVideo.Ready() || index >= SDL_GetNumVideoDisplays()) return std::string();
  if (SameText(field, "Name")) {
    const char* name = SDL_GetDisplayName(index);
    return name ? ToSjis(name) : std::string();
  }
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(index, &mode) != 0) return std::string();
  if (SameText(field, "Width")) return Decimal(static_cast<uint64_t>(mode.w));
  if (SameText(field, "Height")) return Decimal(static_cast<uint64_t>(mode.h));
  if (SameText(field, "Color")) return Decimal(SDL_BYTESPERPIXEL(mode.format) * 8u);
  if (SameText(field, "Refresh"))
    return Decimal(static_cast<uint64_t>(mode.refresh_rate > 0 ? mode.refresh_rate : 0));
  return std::string();
}

std::string Sound(std::string_view field, const std::string& argument) {
  if (!SameText(field, "Name")) return std::string();
  const int index = IndexArgument(argument);
  if (index < 0) return std::string();
  if (!gAudio.Ready()) return std::string();
  const int count = SDL_GetNumAudioDevices(0);
  if (index < count) {
    if (const char* name = SDL_GetAudioDeviceName(index, 0)) return ToSjis(name);
  }
  // Drivers that list no devices play on their one default output.
  if (index == 0) {
    if (const char* driver = SDL_GetCurrentAudioDriver()) return ToSjis(driver);
  }
  return std::string();
}

// ---- Drives: mounted file systems -------------------------------------------

struct TMount {
  std::string source;
  std::string point;
  std::string type;
};

// /proc/self/mounts writes a space, tab, newline and backslash in a field
// as a backslash and three octal digits.
std::string Unescape(const std::string& field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
        text += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

bool IsNetworkFileSystem(const std::string& type) {
  for (const char* name :
       {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "fuse.sshfs", "ceph", "glusterfs"})
    if (type == name) return true;
  return false;
}

bool PlainName(const std::string& point) {
  for (char c : point)
    if (c < 0x21 || c > 0x7E || c == ',') return false;
  return !point.empty();
}

// The root's file-system type by its magic number, for a machine that
// hides its mount table; "unknown" for one not listed here.
std::string RootFileSystemType() {
  struct statfs info {};
  if (statfs("/", &info) != 0) return "unknown";
  static const struct {
    unsigned long magic;
    const char* name;
  } kTypes[] = {{0xEF53, "ext4"},        {0x58465342, "xfs"}, {0x9123683E, "btrfs"}, {0x01021994, "tmpfs"},
                {0x794C7630, "overlay"}, {0x6969, "nfs"},     {0x65735546, "fuse"},  {0x2FC12FC1, "zfs"},
                {0xF2F52010, "f2fs"},    {0x01021997, "9p"}};
  for (const auto& type : kTypes)
    if (static_cast<unsigned long>(info.f_type) == type.magic) return type.name;
  return "unknown";
}

// The mounted file systems a player would call drives: the root, block
// devices and network shares (not the kernel's own file systems, memory
// file systems or read-only images), each mount point once.
std::vector<TMount> Mounts() {
  std::vector<TMount> mounts;
  std::istringstream lines(ReadSystemFile("/proc/self/mounts"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    TMount mount;
    if (!(fields >> mount.source >> mount.point >> mount.type)) continue;
    mount.source = Unescape(mount.source);
    mount.point = Unescape(mount.point);
    const bool device = mount.source.rfind("/dev/", 0) == 0 && mount.type != "squashfs";
    if (mount.point != "/" && !device && !IsNetworkFileSystem(mount.type)) continue;
    if (!PlainName(mount.point)) continue;
    bool replaced = false;
    for (TMount& earlier : mounts) {
      if (earlier.point == mount.point) {
        earlier = mount;  // mounted over: the later one is what is seen
        replaced = true;
      }
    }
    if (!replaced) mounts.push_back(mount);
  }
  // Without a mount table the root is still there.
  if (mounts.empty()) mounts.push_back({"rootfs", "/", RootFileSystemType()});
  return mounts;
}

bool IsDriveLetter(const std::string& drive) {
  if (drive.empty() || !((drive[0] >= 'A' && drive[0] <= 'Z') || (drive[0] >= 'a' && drive[0] <= 'z')))
    return false;
  return drive.size() == 1 || drive == std::string(1, drive[0]) + ":" ||
         drive == std::string(1, drive[0]) + ":\\" || drive == std::string(1, drive[0]) + ":/";
}

// The mount a drive names: its mount point, or for a drive letter the one
// holding the current folder (the longest mount point above it).
bool FindMount(const std::string& drive, TMount& found) {
  const std::vector<TMount> mounts = Mounts();
  std::string target = drive;
  if (IsDriveLetter(drive)) {
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) return false;
    target = folder;
    size_t best = 0;
    bool any = false;
    for (const TMount& mount : mounts) {
      const std::string& point = mount.point;
      const bool above = point == "/" || target == point || target.rfind(point + "/", 0) == 0;
      if (above && point.size() >= best) {
        best = point.size();
        found = mount;
        any = true;
      }
    }
    return any;
  }
  for (const TMount& mount : mounts) {
    if (mount.point == target) {
      found = mount;
      return true;
    }
  }
  return false;
}

bool IsRemovable(const std::string& source) {
  char real[PATH_MAX];
  if (!realpath(source.c_str(), real)) return false;
  const std::string name = std::string(real).substr(std::string(real).rfind('/') + 1);
  // A partition's own folder has no "removable": its disk's folder above it
  // has.
  for (const std::string& path :
       {"/sys/class/block/" + name + "/removable", "/sys/class/block/" + name + "/../removable"}) {
    const std::string flag = Trim(ReadSystemFile(path));
    if (!flag.empty()) return flag == "1";
  }
  return false;
}

std::string DriveType(const TMount& mount) {
  if (IsNetworkFileSystem(mount.type)) return "Remote";
  if (mount.type == "iso9660" || mount.type == "udf") return "CDROM";
  if (mount.type == "tmpfs" || mount.type == "ramfs") return "RAMDisk";
  if (mount.source.rfind("/dev/", 0) == 0 && IsRemovable(mount.source)) return "Removable";
  return "Fixed";
}

std::string Drive(std::string_view field, const std::string& argument) {
  if (SameText(field, "drives")) {
    std::string list;
    for (const TMount& mount : Mounts()) {
      const size_t needed = mount.point.size() + (list.empty() ? 0 : 1);
      if (list.size() + needed > kAnswerSize - 1) break;  // whole names only
      if (!list.empty()) list += ',';
      list += mount.point;
    }
    return list;
  }
  TMount mount;
  if (!FindMount(argument, mount)) return std::string();
  if (SameText(field, "Name")) return ToSjis(mount.source);
  if (SameText(field, "Type")) return DriveType(mount);
  if (SameText(field, "FileSystem")) return ToSjis(mount.type);
  struct statvfs info {};
  if (statvfs(mount.point.c_str(), &info) != 0) return std::string();
  const uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
  if (SameText(field, "Avail")) return Decimal(static_cast<uint64_t>(info.f_bavail) * unit);
  if (SameText(field, "Total")) return Decimal(static_cast<uint64_t>(info.f_blocks) * unit);
  return std::string();
}

// ---- Files ------------------------------------------------------------------

std::string FileVersion(const std::string& file) {
  const std::string name =
      file.substr(file.find_last_of("\\/:") == std::string::npos ? 0 : file.find_last_of("\\/:") + 1);
  for (const char* sdlPart : {"ddraw.dll", "dsound.dll", "dinput.dll"})
    if (SameText(name, sdlPart)) return SdlVersion();
  char real[PATH_MAX];
  if (file.empty() || !realpath(file.c_str(), real)) return std::string();
  // The running program's own file has the version it was built as.
  char self[PATH_MAX];
  if (realpath("/proc/self/exe", self) && std::strcmp(real, self) == 0) return KIV_VERSION;
  // A shared library's version is the tail of its real file name.
  const std::string realName = std::string(real).substr(std::string(real).rfind('/') + 1);
  const size_t so = realName.find(".so.");
  if (so == std::string::npos) return std::string();
  const std::string version = realName.substr(so + 4);
  if (version.empty() || version.find_first_not_of("0123456789.") != std::string::npos) return std::string();
  return version;
}

std::string Ask(const std::string& question) {
  const size_t first = question.find(',');
  if (first == std::string::npos) return std::string();
  const std::string keyword = question.substr(0, first);
  const size_t second = question.find(',', first + 1);
  const std::string field =
      question.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  const std::string argument = second == std::string::npos ? std::string() : question.substr(second + 1);

  if (SameText(keyword, "OS")) return Os(field);
  if (SameText(keyword, "CPU")) return Cpu(field);
  if (SameText(keyword, "MEM")) return Memory(field);
  if (SameText(keyword, "DISPLAY")) return Display(field, argument);
  if (SameText(keyword, "SOUND")) return Sound(field, argument);
  if (SameText(keyword, "DRIVE")) return Drive(field, argument);
  if (SameText(keyword, "DirectX") && SameText(field, "Version")) return "SDL " + SdlVersion();
  if (SameText(keyword, "File") && SameText(field, "FileVersion")) return FileVersion(argument);
  return std::string();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int Get(const char* question, char* answer) {
  if (!question || !answer) return 0;
  try {
    return Answer(answer, Ask(question));
  } catch (...) {
    // A number too large for its type, memory exhausted: unknown.
    return 0;
  }
}
