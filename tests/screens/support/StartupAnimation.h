// A start-up animation for the tests of the start-up form: a white square
// on black that moves back and forth across the frame for a minute.
#pragma once
#include <string>

namespace kiv::test {

// The bytes of the ".b" file.
std::string MovingSquareAnimation();

}  // namespace kiv::test
