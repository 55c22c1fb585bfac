#pragma once
// One run of secto: every source analysed, cut and its scenes added to the database.
#include <atomic>
#include <cstdio>

#include "RunOutput.h"
#include "SectoOptions.h"

namespace orvanta::secto {

enum ExitStatus {
    kExitDone = 0,
    kExitNothingDone = 1,
    kExitUsage = 2,
    kExitStopped = 3,
    kExitSomeFailed = 4,  // scenes written, and failed records too: a scheduler marks it failed
};

// Progress and messages go to `out`. `stop` ends the run early; the scenes committed so far stay.
int RunSecto(const SectoOptions& options, const std::atomic<bool>& stop, RunOutput& out);

// secto --durations: each source's absolute path, a tab and its stated length, a line each (the
// list format --from reads); a source that cannot be opened is listed with 0 and reported.
int ListDurations(const SectoOptions& options, std::FILE* out, std::FILE* err);

}  // namespace orvanta::secto
