/*
 * Decides whether a target may be handed to xdg-open, then starts it. OpenWithDesktop first tries
 * the text as a web address. Otherwise it resolves the text as a game path through
 * OpenableDocument, which makes the path canonical, keeps it inside the canonical program folder,
 * and accepts a folder or a non-executable regular file with a listed extension. The start goes
 * through Launch, which copies the launcher stored by SetProgramLauncher under LauncherLock and
 * falls back to LaunchDetached when that launcher is empty.
 */
#include "platform/shell_open.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/codepage.h"
#include "platform/files.h"

// Passed to posix_spawnp so the child inherits the engine's environment.
extern char** environ;

namespace kiv::platform {

namespace fs = std::filesystem;

namespace {

// Kinds of documents the desktop shows in a viewer, player or browser.
constexpr std::array<std::string_view, 23> kDocumentExtensions = {
    ".txt", ".text", ".log", ".htm",  ".html", ".pdf",  ".png", ".jpg", ".jpeg", ".gif",  ".bmp", ".webp",
    ".ogg", ".mp3",  ".wav", ".flac", ".mp4",  ".webm", ".mkv", ".avi", ".mpg",  ".mpeg", ".m4a",
};

// Kept in lower case because IsOpenableAddress compares them with the lowered text.
constexpr std::array<std::string_view, 3> kAddressSchemes = {"http://", "https://", "mailto:"};

std::mutex& LauncherLock() {
  static std::mutex lock;
  return lock;
}

// Empty until SetProgramLauncher stores one; it is only read or written while LauncherLock is
// held.
TProgramLauncher& Launcher() {
  static TProgramLauncher launcher;
  return launcher;
}

// Only the bytes A..Z change, and the lowered copy is used just for comparisons, so ".PNG" matches
// ".png".
std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool IsDocumentKind(const fs::path& file) {
  const std::string extension = AsciiLower(file.extension().string());
  return std::find(kDocumentExtensions.begin(), kDocumentExtensions.end(), extension) !=
         kDocumentExtensions.end();
}

// Whether Inner is Outer or lies below it (both canonical).
bool IsBelow(const fs::path& inner, const fs::path& outer) {
  // Walks the components of outer and needs each to equal the component of inner at the same
  // place, so /g/data/a.txt is below /g/data while /g/database is not, because "database" !=
  // "data".
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return true;
}

// The disk path of a document or folder of the game that may be opened.
bool OpenableDocument(std::string_view sjisPath, fs::path& disk) {
  if (sjisPath.empty() || !GamePathStaysInside(sjisPath)) return false;
  const std::optional<fs::path> found = ResolveGamePath(sjisPath);
  if (!found) return false;
  std::error_code error;
  // canonical follows symbolic links and fails for a missing file, so a link inside the folder
  // that points outside is judged by where it leads.
  const fs::path real = fs::canonical(*found, error);
  if (error) return false;
  const fs::path folder = fs::canonical(ProgramFolder(), error);
  if (error || !IsBelow(real, folder)) return false;
  struct stat info;
  if (stat(real.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) {
    disk = real;
    return true;
  }
  if (!S_ISREG(info.st_mode)) return false;
  // Any execute bit refuses the file, even when it has a document extension.
  if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return false;
  if (!IsDocumentKind(real)) return false;
  disk = real;
  return true;
}

bool Launch(const std::vector<std::string>& argv) {
  TProgramLauncher launcher;
  {
    std::lock_guard<std::mutex> hold(LauncherLock());
    // Copied so the launcher runs without the lock held; a launcher that called SetProgramLauncher
    // would otherwise block on the non-recursive mutex.
    launcher = Launcher();
  }
  // An empty launcher stands for the real one.
  return launcher ? launcher(argv) : LaunchDetached(argv);
}

}  // namespace

bool LaunchDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawnp takes char* const[]; the strings of argv outlive the call.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // The child starts with no signal blocked and the usual handlers, whatever
  // the engine's threads changed.
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t none;
  sigemptyset(&none);
  sigset_t usual;
  sigemptyset(&usual);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD}) sigaddset(&usual, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &usual);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  // Process group 0 together with SETPGROUP makes the child lead a group of its own, so signals
  // sent to the engine's group, such as those from the terminal, do not reach it.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t child = 0;
  // args[0] is searched on PATH; a failure comes back as a nonzero error number, not as -1.
  const int result = posix_spawnp(&child, args[0], nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return false;
  // Reaped when it ends, so that no zombie stays behind; nobody waits for
  // the answer.
  std::thread([child] {
    int status = 0;
    // Retries only when a signal interrupts the wait; any other error ends the thread.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

TProgramLauncher SetProgramLauncher(TProgramLauncher launcher) {
  std::lock_guard<std::mutex> hold(LauncherLock());
  return std::exchange(Launcher(), std::move(launcher));
}

bool IsOpenableAddress(std::string_view sjisText) {
  const std::string lower = AsciiLower(sjisText);
  bool scheme = false;
  for (std::string_view prefix : kAddressSchemes)
    if (lower.size() > prefix.size() && lower.compare(0, prefix.size(), prefix) == 0) scheme = true;
  if (!scheme) return false;
  // Checks the original bytes: anything below 0x20 and 0x7F are refused, while bytes from 0x80 up
  // (Shift-JIS) pass.
  return std::none_of(sjisText.begin(), sjisText.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

TDesktopOpen OpenWithDesktop(std::string_view sjisTarget) {
  std::string argument;
  if (IsOpenableAddress(sjisTarget)) {
    // Addresses go to xdg-open as UTF-8; disk paths are already in the disk's own form.
    argument = SjisToUtf8(sjisTarget);
  } else {
    fs::path disk;
    if (!OpenableDocument(sjisTarget, disk)) return TDesktopOpen::Refused;
    argument = disk.string();
  }
  // Refused means no opener was tried; Failed means the launcher returned false.
  return Launch({"xdg-open", argument}) ? TDesktopOpen::Opened : TDesktopOpen::Failed;
}

}  // namespace kiv::platform
