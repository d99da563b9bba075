// CPUID on x86 and x86-64 through the compiler's <cpuid.h>; elsewhere
// every answer is unknown.
#include "Cpuid.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define KIV_HAVE_CPUID 1
#endif

#include <cstring>

namespace kivsysinfo {

#if KIV_HAVE_CPUID

namespace {

struct TRegisters {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// A leaf (and sub-leaf) when the processor has it; false otherwise.
bool Leaf(uint32_t leaf, uint32_t subleaf, TRegisters& r) {
  const uint32_t highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
  if (highest == 0 || leaf > highest) return false;
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return true;
}

std::string Trimmed(const char* text) {
  std::string value(text);
  const size_t start = value.find_first_not_of(' ');
  if (start == std::string::npos) return std::string();
  return value.substr(start, value.find_last_not_of(' ') - start + 1);
}

}  // namespace

bool CpuidIdentity(TCpuIdentity& identity) {
  TRegisters r;
  if (!Leaf(0, 0, r)) return false;
  char vendor[13] = {};
  std::memcpy(vendor, &r.ebx, 4);
  std::memcpy(vendor + 4, &r.edx, 4);
  std::memcpy(vendor + 8, &r.ecx, 4);
  identity.vendor = Trimmed(vendor);
  if (Leaf(1, 0, r)) {
    const uint32_t baseFamily = (r.eax >> 8) & 0xF, baseModel = (r.eax >> 4) & 0xF;
    identity.family = baseFamily == 0xF ? baseFamily + ((r.eax >> 20) & 0xFF) : baseFamily;
    identity.model =
        baseFamily == 0x6 || baseFamily == 0xF ? baseModel | (((r.eax >> 16) & 0xF) << 4) : baseModel;
    identity.stepping = r.eax & 0xF;
  }
  char brand[49] = {};
  for (uint32_t i = 0; i < 3; ++i) {
    if (!Leaf(0x80000002u + i, 0, r)) {
      brand[0] = '\0';
      break;
    }
    std::memcpy(brand + 16 * i, &r, 16);
  }
  identity.brand = Trimmed(brand);
  return true;
}

int CpuidFlag(const std::string& name) {
  static const struct {
    const char* name;
    uint32_t leaf;
    int bit;  // of EDX
  } kFlags[] = {{"mmx", 1, 23}, {"sse", 1, 25},          {"sse2", 1, 26},
                {"ht", 1, 28},  {"lm", 0x80000001u, 29}, {"3dnow", 0x80000001u, 31}};
  for (const auto& flag : kFlags) {
    if (name != flag.name) continue;
    TRegisters r;
    // A processor without the leaf has none of its features.
    if (!Leaf(0, 0, r)) return -1;
    if (!Leaf(flag.leaf, 0, r)) return 0;
    return (r.edx >> flag.bit) & 1;
  }
  return -1;
}

uint32_t CpuidCacheKiB(int level) {
  TRegisters r;
  // The deterministic cache parameters (Intel and others): one sub-leaf per
  // cache until a type of 0.
  for (uint32_t index = 0; index < 16 && Leaf(4, index, r); ++index) {
    const uint32_t type = r.eax & 0x1F;  // 1 data, 2 instructions, 3 unified
    if (type == 0) break;
    if (static_cast<int>((r.eax >> 5) & 0x7) != level || type == 2) continue;
    const uint64_t ways = ((r.ebx >> 22) & 0x3FF) + 1, partitions = ((r.ebx >> 12) & 0x3FF) + 1,
                   line = (r.ebx & 0xFFF) + 1, sets = uint64_t{r.ecx} + 1;
    return static_cast<uint32_t>(ways * partitions * line * sets / 1024);
  }
  // AMD's extended leaves give the sizes in KiB directly (reserved, that
  // is 0, where a processor does not use them).
  if (level == 1 && Leaf(0x80000005u, 0, r)) return r.ecx >> 24;
  if (level == 2 && Leaf(0x80000006u, 0, r)) return r.ecx >> 16;
  return 0;
}

uint32_t CpuidBaseMHz() {
  TRegisters r;
  if (!Leaf(0x16, 0, r)) return 0;
  return r.eax & 0xFFFF;
}

#else

bool CpuidIdentity(TCpuIdentity&) {
  return false;
}
int CpuidFlag(const std::string&) {
  return -1;
}
uint32_t CpuidCacheKiB(int) {
  return 0;
}
uint32_t CpuidBaseMHz() {
  return 0;
}

#endif

}  // namespace kivsysinfo
