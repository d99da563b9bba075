// Packs a folder: every regular file below it becomes an entry named by its
// path relative to the folder ("\" separators, Shift-JIS, lowered), written
// to "data" + slot + ".pack" and its ".hash" index in an output folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FilePackBuilder.h"

namespace kiv::tools {

struct TPackFolderOptions {
  int32_t Slot = 0;  // 0..15
  int32_t Version = kFilePackVersion30;
  TFilePackEntryFlags Flags;
  bool WriteHash = true;            // otherwise an old ".hash" is removed
  std::optional<uint32_t> KeySeed;  // a reproducible key block; else seeded from the clock
  bool LocaleLowerCase = false;     // lower names with the code page's locale table
};

// The Shift-JIS entry name of a path relative to the packed folder; false
// when a component has no Shift-JIS form.
bool EntryNameOf(const std::filesystem::path& relative, std::string& name);

// The pack and ".hash" paths of a slot in an output folder.
std::filesystem::path PackPathOf(const std::filesystem::path& output, int32_t slot);
std::filesystem::path HashPathOf(const std::filesystem::path& output, int32_t slot);

// Builds the pack; Names receives the entry names in entry order. False
// with a message in Error when anything fails.
bool PackFolder(const std::filesystem::path& source, const std::filesystem::path& output,
                const TPackFolderOptions& options, std::string& error,
                std::vector<std::string>* names = nullptr);

}  // namespace kiv::tools
