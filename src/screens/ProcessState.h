// The screens' process-wide state: the start-up form's system report.
#pragma once

namespace kiv {

// Puts that state back as the program starts.
void ResetScreensState();

}  // namespace kiv
