// Where an error happened: the lines a thread adds to the error log after a
// statement logged one (TKivScript::ReportPosition) look up which loose
// data folders the program folder has once per program folder.
#pragma once

namespace kiv {

// Forgets the loose data folders looked up so far: the next error report
// looks again.
void ForgetLooseDataFolders();

}  // namespace kiv
