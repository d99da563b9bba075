// Commands of the "reg" object: keys and values of the registry, which the
// platform emulates in a store file of the player's own. Argument 1 names
// the root (argument 2 for the list queries): one of the seven
// "HKEY_..." names, compared without regard to case; any other text, short
// forms such as "HKCU" too, selects HKEY_LOCAL_MACHINE. Every command
// clears the results and answers in ResultInt[0]: 1 for success, else 0.
// A failed access is never reported, only answered with 0; a store file
// that could not be read and was kept aside is logged once.
#include <array>
#include <optional>
#include <string_view>

#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"
#include "objects/types/KivObjectDataStringList.h"
#include "platform/codepage.h"
#include "platform/registry.h"

namespace kiv {

namespace reg_commands {
namespace {

using platform::TRegistryRoot;
using platform::TRegistryStore;
using platform::TRegistryValue;

constexpr std::array<std::string_view, platform::kRegistryRoots> kRootNames = {
    "hkey_classes_root",     "hkey_current_user",   "hkey_local_machine", "hkey_users",
    "hkey_performance_data", "hkey_current_config", "hkey_dyn_data",
};

TRegistryRoot RootOf(const std::string& name) {
  const std::string lower = SjisLowerCase(name);
  for (size_t i = 0; i < kRootNames.size(); ++i)
    if (lower == kRootNames[i]) return static_cast<TRegistryRoot>(i);
  return platform::rrLocalMachine;
}

// Logs a store file that was kept aside since the last access.
void ReportKeptAside() {
  const std::string aside = platform::TakeRegistryKeptAside();
  if (!aside.empty()) LogError(std::string(registry_texts::kStoreKeptAside) + platform::Utf8ToSjis(aside));
}

const TRegistryStore& Store() {
  const TRegistryStore& store = platform::ReadUserRegistry();
  ReportKeptAside();
  return store;
}

template <class Change>
bool ChangeStore(Change change) {
  const bool changed = platform::ChangeUserRegistry(change);
  ReportKeptAside();
  return changed;
}

// The root and key of arguments `first` and `first` + 1.
struct TKeyArguments {
  TRegistryRoot Root;
  std::string Key;
};
TKeyArguments KeyArguments(TCommandContext& context, size_t first) {
  const std::string root = TextArgument(context, first);
  return {RootOf(root), TextArgument(context, first + 1)};
}

void Answer(TCommandContext& context, bool success) {
  SetResultInt(context, 0, success ? 1 : 0);
}

void QueryKey(TCommandContext& context) {
  const TKeyArguments key = KeyArguments(context, 1);
  BeginQuery(context);
  Answer(context, Store().KeyExists(key.Root, key.Key));
}

void CreateKey(TCommandContext& context) {
  const TKeyArguments key = KeyArguments(context, 1);
  BeginQuery(context);
  Answer(context, ChangeStore([&](TRegistryStore& store) { return store.CreateKey(key.Root, key.Key); }));
}

// Deleting a key that does not exist succeeds; a store that cannot be
// written answers 0.
void DeleteKey(TCommandContext& context) {
  const TKeyArguments key = KeyArguments(context, 1);
  BeginQuery(context);
  Answer(context, ChangeStore([&](TRegistryStore& store) { return store.DeleteKey(key.Root, key.Key); }));
}

// A value written into its key, made when missing; 0 when the value is
// over a limit or the store cannot be written.
void WriteValue(TCommandContext& context, TRegistryValue value, const TKeyArguments& key) {
  Answer(context, ChangeStore([&](TRegistryStore& store) {
           return store.CreateKey(key.Root, key.Key) && store.WriteValue(key.Root, key.Key, value);
         }));
}

void WriteText(TCommandContext& context) {
  const TKeyArguments key = KeyArguments(context, 1);
  TRegistryValue value;
  value.Name = TextArgument(context, 3);
  value.Text = TextArgument(context, 4);
  BeginQuery(context);
  WriteValue(context, std::move(value), key);
}

void WriteInteger(TCommandContext& context) {
  const TKeyArguments key = KeyArguments(context, 1);
  TRegistryValue value;
  value.Name = TextArgument(context, 3);
  value.IsInteger = true;
  value.Integer = IntArgument(context, 4);
  BeginQuery(context);
  WriteValue(context, std::move(value), key);
}

// The key must exist; a value it does not hold is deleted already.
void DeleteValue(TCommandContext& context) {
  const TKeyArguments key = KeyArguments(context, 1);
  const std::string name = TextArgument(context, 3);
  BeginQuery(context);
  Answer(context,
         ChangeStore([&](TRegistryStore& store) { return store.DeleteValue(key.Root, key.Key, name); }));
}

// The integer of an integer value and the text of a text value; the other
// side stays 0 or empty.
void QueryValue(TCommandContext& context) {
  const TKeyArguments key = KeyArguments(context, 1);
  const std::string name = TextArgument(context, 3);
  BeginQuery(context);
  const std::optional<TRegistryValue> value = Store().ReadValue(key.Root, key.Key, name);
  if (!value) return;
  if (value->IsInteger)
    SetResultInt(context, 0, value->Integer);
  else
    SetResultStr(context, 0, value->Text);
}

// Argument 1 names a "list" object of the running thread, whose lines
// become the names the key gives; nothing changes when it is no list or
// the key does not exist.
template <auto Names>
void QueryList(TCommandContext& context) {
  const std::string listName = TextArgument(context, 1);
  const TKeyArguments key = KeyArguments(context, 2);
  BeginQuery(context);
  TKivObjectDataCustom* object = ObjectNamed(context.Thread, listName);
  if (!object || object->TypeCode != otStringList) return Answer(context, false);
  std::optional<std::vector<std::string>> names = (Store().*Names)(key.Root, key.Key);
  if (!names) return Answer(context, false);
  static_cast<TKivObjectDataStringList*>(object)->Lines = std::move(*names);
  Answer(context, true);
}

constexpr TCommandRow kRows[] = {
    {"?k", QueryKey},
    {"k", CreateKey},
    {"dk", DeleteKey},
    {"vs", WriteText},
    {"vi", WriteInteger},
    {"dv", DeleteValue},
    {"?v", QueryValue},
    {"?kl", QueryList<&TRegistryStore::SubKeyNames>},
    {"?vl", QueryList<&TRegistryStore::ValueNames>},
};

}  // namespace
}  // namespace reg_commands

extern constinit const TCommandTable kRegistryCommands = CommandTable<reg_commands::kRows>();

}  // namespace kiv
