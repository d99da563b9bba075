// What the processor says of itself through the CPUID instruction, for the
// questions /proc and /sys cannot answer (sandboxes and containers often
// hide them). Every answer is "unknown" (false, 0, empty) on processors
// without CPUID.
#pragma once
#include <cstdint>
#include <string>

namespace kivsysinfo {

struct TCpuIdentity {
  std::string vendor;  // "GenuineIntel", "AuthenticAMD", ...
  std::string brand;   // the processor's name, trimmed; may be empty
  uint32_t family = 0, model = 0, stepping = 0;
};

// False without CPUID.
bool CpuidIdentity(TCpuIdentity& identity);

// The feature flags by the kernel's names for them: "mmx", "sse", "sse2",
// "ht", "lm", "3dnow". 1 or 0; -1 for a name not known here or without
// CPUID.
int CpuidFlag(const std::string& name);

// The size in KiB of the first processor's cache of a level: level 1 is the
// data cache (or a unified one), level 2 any. 0 when unknown.
uint32_t CpuidCacheKiB(int level);

// The processor's base frequency in MHz, 0 when it does not say.
uint32_t CpuidBaseMHz();

}  // namespace kivsysinfo
