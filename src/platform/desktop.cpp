/*
 * Finds the desktop module's table of function pointers and routes the program's desktop calls
 * through it. Desktop() loads the module beside the executable the first time it is called. If the
 * module does not load, it uses kUnavailable instead, whose entries report that nothing can be
 * shown or used. Desktop() then publishes the pointer in gLoaded, so LoadedDesktop() can answer
 * without loading anything. kHost lends the module the program's own QuitSignalArrived, and the
 * free functions at the end forward to the table's entries.
 */
#include "platform/desktop.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>

#include "platform/files.h"
#include "platform/forms.h"
#include "platform/gtk_start.h"
#include "platform/paged_form.h"
#include "platform/tray.h"
#include "platform/video.h"
#include "platform/window.h"

namespace kiv::platform {
namespace {

// Dialogs that cannot be shown: every form reports that it was not shown.
class TNoDialogs final : public TDialogs {
 public:
  // std::nullopt, not kMessageBoxClosed, tells the caller the box never appeared.
  std::optional<int> ShowMessageBox(const TMessageBox&, const TWindow*) override { return std::nullopt; }
};

// An icon the desktop never embeds.
class TNoTrayIcon final : public TTrayIcon {
 public:
  bool Available() const override { return false; }
  void Add(std::string_view) override {}
  void Remove() override {}
  void PopupMenu(std::string_view, std::function<void()>) override {}
  void ProcessEvents() override {}
};

TDialogs& NoDialogs() {
  static TNoDialogs dialogs;
  return dialogs;
}

// Aggregate initialisation fills TDesktopTable's fields in declaration order, so these entries
// must stay in that order. CreateTrayIcon still returns a real object whose Available() is false,
// never nullptr, and OpenVideo names the missing module in the error.
const TDesktopTable kUnavailable = {
    [] { return false; },
    NoDialogs,
    [](TPagedFormModel&, const TWindow*) { return false; },
    []() -> std::unique_ptr<TTrayIcon> { return std::make_unique<TNoTrayIcon>(); },
    [] { return false; },
    [](int32_t, int32_t, const uint32_t*) { return false; },
    [](const std::filesystem::path&, std::string* error) -> std::unique_ptr<TVideoStream> {
      if (error) *error = std::string("the desktop module (") + kDesktopModuleName + ") is not loaded";
      return nullptr;
    },
    [] {},
};

// Static storage is needed because the module keeps this pointer for the rest of the run.
const TDesktopHost kHost = {QuitSignalArrived};

// Null until the first Desktop() call stores the chosen table.
std::atomic<const TDesktopTable*> gLoaded{nullptr};

}  // namespace

const TDesktopTable& UnavailableDesktop() {
  return kUnavailable;
}

// RTLD_NOW resolves every symbol of the module at load, so a library the module lacks fails here
// and not midway through a dialog. RTLD_LOCAL keeps its symbols out of the global namespace.
const TDesktopTable* LoadDesktopTable(const std::filesystem::path& file, std::string& error) {
  // Never closed: its objects (dialogs, icons, movies) live until the end.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    // dlerror may give nothing, in which case a message built from the file name is used instead.
    error = reason ? reason : file.string() + ": cannot be loaded";
    return nullptr;
  }
  auto fetch = reinterpret_cast<TDesktopTableExport>(dlsym(handle, kDesktopTableExport));
  // A missing export and an export that returns nullptr give the same error.
  const TDesktopTable* table = fetch ? fetch(&kHost) : nullptr;
  if (!table) {
    error = file.string() + ": no " + kDesktopTableExport;
    return nullptr;
  }
  return table;
}

const TDesktopTable& Desktop() {
  // A function-local static is initialised once even when threads race, so the load and the
  // message to standard error happen only once.
  static const TDesktopTable* const table = [] {
    std::string error;
    const TDesktopTable* loaded = LoadDesktopTable(ExecutableFolder() / kDesktopModuleName, error);
    if (loaded) return loaded;
    std::fprintf(stderr, "kiv: desktop module not loaded, no dialogs, tray icon or movies: %s\n", error.c_str());
    return &kUnavailable;
  }();
  // Stored on every call with the same value; the release pairs with the acquire in LoadedDesktop,
  // so a thread that sees the pointer also sees the table.
  gLoaded.store(table, std::memory_order_release);
  return *table;
}

const TDesktopTable* LoadedDesktop() {
  return gLoaded.load(std::memory_order_acquire);
}

// The program's entries into the desktop, each through the table.
bool StartGtk() {
  return Desktop().StartGtk();
}

TDialogs& DesktopDialogs() {
  return Desktop().Dialogs();
}

bool ShowPagedForm(TPagedFormModel& form, const TWindow* owner) {
  return Desktop().ShowPagedForm(form, owner);
}

// With the module not loaded, this returns nullptr and puts the reason in Error when Error is
// given.
std::unique_ptr<TVideoStream> TVideoStream::Open(const std::filesystem::path& File, std::string* Error) {
  return Desktop().OpenVideo(File, Error);
}

}  // namespace kiv::platform
