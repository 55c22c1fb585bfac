#pragma once
// secto --merge: the scenes of the parts that the tasks of a job array made, put into one scene
// database in the order of the parts, as one run over all the sources would have written them.
#include <atomic>
#include <cstdio>

#include "RunOutput.h"
#include "SectoOptions.h"

namespace orvanta::secto {

// Progress and messages go to `out`; returns the exit status. `stop` ends the merge between
// rows: the part being merged is rolled back, those before it stay.
int RunMerge(const SectoOptions& options, const std::atomic<bool>& stop, RunOutput& out);

}  // namespace orvanta::secto
