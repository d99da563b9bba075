// The emulated registry's store file read from arbitrary bytes: a store that
// reads writes back to the same bytes and reads again to the same store,
// and every key it holds lists its subkeys and values without fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv::platform;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<TRegistryStore> store = TRegistryStore::Parse(bytes);
  if (!store) return 0;
  const std::string written = store->Serialize();
  Check(written.size() <= TRegistryStore::kMaxStoreBytes);
  const std::optional<TRegistryStore> again = TRegistryStore::Parse(written);
  Check(again && *again == *store);
  Check(again->Serialize() == written);
  // Walk each root from the top, a bounded number of keys.
  size_t visited = 0;
  for (int root = 0; root < kRegistryRoots; ++root) {
    std::vector<std::string> pending{""};
    while (!pending.empty() && visited < 4096) {
      const std::string key = pending.back();
      pending.pop_back();
      ++visited;
      Check(store->KeyExists(TRegistryRoot(root), key));
      const auto values = store->ValueNames(TRegistryRoot(root), key);
      Check(values.has_value());
      for (const std::string& name : *values)
        Check(store->ReadValue(TRegistryRoot(root), key, name).has_value());
      const auto subkeys = store->SubKeyNames(TRegistryRoot(root), key);
      Check(subkeys.has_value());
      for (const std::string& name : *subkeys) pending.push_back(key.empty() ? name : key + "\\" + name);
    }
  }
  return 0;
}
