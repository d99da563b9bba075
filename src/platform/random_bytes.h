// Random bytes from the system's generator (getrandom), for identifiers that
// must not repeat.
#pragma once
#include <cstddef>

namespace kiv::platform {

// Fills the buffer; false when the system gave too few bytes.
bool SystemRandomBytes(void* buffer, size_t size);

}  // namespace kiv::platform
