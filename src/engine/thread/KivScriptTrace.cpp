/*
 * Builds trace lines: Statement and Request add tab-separated fields to line_ through Field, then
 * EndLine writes the finished line in one Write and clears it for the next. A trace either owns a
 * file stream, which Flush and the destructor flush, or writes to a caller's stream. The player's
 * trace sits in one static pointer that OpenPlayerScriptTrace sets and ClosePlayerScriptTrace
 * frees.
 */
#include "engine/thread/KivScriptTrace.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/uMisc_Stream.h"

namespace kiv {

namespace {

// The names of the request codes 1..24, as the trace writes them.
constexpr std::array<std::string_view, 25> kRequestNames = {
    "none",
    "exit",
    "exit-question",
    "menu",
    "log",
    "screen-mode",
    "reset-question",
    "reset-to-label",
    "save",
    "load",
    "config",
    "view-mode",
    "auto-mode",
    "skip-mode",
    "skip-read-mode",
    "quick-save",
    "quick-load",
    "select-load",
    "config-last",
    "config-first",
    "scene-return",
    "enter-system-thread",
    "leave-system-thread",
    "minimize",
    "stop",
};

// The one slot all three player-trace functions share.
std::unique_ptr<TScriptTrace>& PlayerTrace() {
  static std::unique_ptr<TScriptTrace> trace;
  return trace;
}

}  // namespace

TScriptTrace::TScriptTrace(TStream& stream) : stream_(&stream) {}

// file_ is declared before stream_, so it is set first and stream_ can take its pointer.
TScriptTrace::TScriptTrace(std::unique_ptr<TFileStream> file)
    : file_(std::move(file)), stream_(file_.get()) {}

TScriptTrace::~TScriptTrace() {
  Flush();
}

std::unique_ptr<TScriptTrace> TScriptTrace::CreateFile(const std::filesystem::path& path) {
  std::unique_ptr<TFileStream> file = TFileStream::Open(path, TFileMode::Create);
  if (!file) return nullptr;
  return std::unique_ptr<TScriptTrace>(new TScriptTrace(std::move(file)));
}

void TScriptTrace::Field(std::string_view text) {
  if (!line_.empty()) line_ += '\t';
  // An empty field is written as "-" so every line keeps its field count, e.g. a statement run
  // from a text gets "-" for its file and line.
  if (text.empty()) text = "-";
  // Bytes below 0x20 are never part of a Shift-JIS character: replacing
  // them keeps a line one line whatever a script's texts hold.
  for (const char c : text) line_ += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
}

void TScriptTrace::EndLine() {
  line_ += '\n';
  stream_->Write(line_.data(), line_.size());
  line_.clear();
}

void TScriptTrace::Statement(std::string_view thread, std::string_view file, int32_t line,
                             std::string_view word, std::string_view objects, TResult result) {
  Field(thread);
  Field(file.empty() ? std::string() : std::string(file) + ":" + std::to_string(line));
  Field(word);
  Field(objects);
  Field(result == TResult::Ok ? "ok" : result == TResult::Error ? "error" : "skipped");
  EndLine();
}

void TScriptTrace::Request(std::string_view thread, uint8_t request, std::string_view label) {
  Field(thread);
  Field("request");
  Field(std::to_string(request));
  // Codes of 25 and up are written as "unknown" instead of indexing past the table.
  Field(request < kRequestNames.size() ? kRequestNames[request] : "unknown");
  Field(label);
  EndLine();
}

void TScriptTrace::Flush() {
  // A trace built on a caller's stream has no file_, so this does nothing for it.
  if (file_) file_->Flush();
}

TScriptTrace* PlayerScriptTrace() {
  return PlayerTrace().get();
}

bool OpenPlayerScriptTrace() {
  const char* path = std::getenv("KIV_TRACE");
  // An unset or empty variable means no trace and is not a failure.
  if (!path || !*path) return true;
  PlayerTrace() = TScriptTrace::CreateFile(path);
  if (PlayerTrace()) return true;
  std::fprintf(stderr, "kiv: cannot write the trace %s\n", path);
  return false;
}

void ClosePlayerScriptTrace() {
  PlayerTrace().reset();
}

}  // namespace kiv
