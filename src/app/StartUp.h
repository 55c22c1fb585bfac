#pragma once
// The program's start and run, guarded: an exception that escapes them is a start-up failure
// that the user is told of and that scripts and the desktop see in the exit status.
#include <functional>

namespace orvanta {

class Dialogs;

// Runs `run` and returns its status. An exception out of it is shown through `dialogs`, written to
// standard error after "orvanta: ", and the program's status is 1.
int RunProgramReportingFailure(Dialogs& dialogs, const std::function<int()>& run);

}  // namespace orvanta
