// Opening web addresses and the game's documents with the desktop's opener
// (xdg-open), the engine's only way of handing something to another
// program. It never starts a program of the game's: a web address
// ("http://", "https://", "mailto:") is opened as it is, a document only
// when it lies inside the program folder (after links are followed), is no
// executable file and is of a kind that the desktop shows rather than runs
// (text, web pages, PDF, pictures, sounds, videos); a folder inside the
// program folder opens in the file manager. Everything else is refused.
//
// The opener is started from an argument vector, never through a shell, and
// is not waited for. Tests replace the launcher with a fake.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::platform {

// Starts argv[0] (looked up on PATH) with the arguments argv, without a
// shell and without waiting for it to end; false when it cannot be started.
using TProgramLauncher = std::function<bool(const std::vector<std::string>& argv)>;

// The real launcher (posix_spawnp; the child is reaped when it ends).
bool LaunchDetached(const std::vector<std::string>& argv);
// Replaces the launcher the desktop opener uses; an empty one puts the real
// one back. Answers the one it replaced.
TProgramLauncher SetProgramLauncher(TProgramLauncher launcher);

// Whether the text is a web address the opener may take: "http://",
// "https://" or "mailto:" (any letter case) followed by at least one
// character, with no control characters.
bool IsOpenableAddress(std::string_view sjisText);

enum class TDesktopOpen {
  Opened,   // the opener was started
  Refused,  // nothing that may be opened
  Failed,   // the opener could not be started
};

// Opens a web address, or a game path (relative to the program folder), as
// described above.
TDesktopOpen OpenWithDesktop(std::string_view sjisTarget);

}  // namespace kiv::platform
