// Test texts written in UTF-8 and turned into code page 932 bytes by the C
// library's converter, independently of the engine's own tables.
#pragma once
#include <string>

namespace kiv::test {

// Throws when the text has no code page 932 form.
std::string ToSjis(const std::string& utf8);

}  // namespace kiv::test
