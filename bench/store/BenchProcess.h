#pragma once
// Running a peer command for a benchmark: its wall time and its peak memory.
#include <string>
#include <vector>

namespace orvanta::bench {

struct ProcessRun {
    double seconds = 0;     // wall time
    double cpuSeconds = 0;  // user + system time of the child
    long peakKiB = 0;       // the child's maximum resident set size
    bool ok = false;
};

// Runs argv[0] (searched in PATH) with the arguments; its output goes to /dev/null.
ProcessRun RunProcess(const std::vector<std::string>& argv);

// Seconds on a monotonic clock.
double Now();
// User + system seconds this process has used so far. On a busy machine (other builds on the same
// cores) wall times swing widely; CPU time is the steadier measure of the work done.
double CpuNow();

}  // namespace orvanta::bench
