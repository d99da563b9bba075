// Replacing every occurrence of a text inside a Shift-JIS text, walking it
// character by character so that no match starts inside a two-byte
// character.
#pragma once
#include <string>
#include <string_view>

namespace kiv {

std::string StringReplaceAll(std::string_view text, std::string_view key, std::string_view value);
// The same with the key matched in any letter case.
std::string StringReplaceAllIgnoreCase(std::string_view text, std::string_view key, std::string_view value);

}  // namespace kiv
