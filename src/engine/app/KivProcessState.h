// Process-wide state: the settings records, text mode, caches, hooks, frame
// counters, message table, error log, regular expressions and paths are the
// whole program's, each owned by its subsystem behind one reset. This is the
// one list of those resets, from the lowest layer up. The program calls it
// as it starts and as it ends; the tests call it after each test, so that
// every test begins as in a process of its own.
#pragma once
#include <span>

namespace kiv {

struct TProcessStateOwner {
  const char* Name;  // the subsystem
  void (*Reset)();
};

// The owners, from the platform layer up to the engine.
std::span<const TProcessStateOwner> ProcessStateOwners();

// The engine's own: the regular-expression and text-replacement libraries
// with the hooks the replacement rules use, and the error report's cache of
// loose data folders.
void ResetEngineState();

// Every reset, lowest layer first: the state as the program starts.
void ResetProcessState();

// Every reset, highest layer first (what a layer holds may come from the
// ones below it): at the end of the program.
void ShutDownProcessState();

}  // namespace kiv
