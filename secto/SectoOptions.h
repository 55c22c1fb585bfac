#pragma once
// The command line of secto, parsed and checked before any file is touched.
#include <stdexcept>
#include <string>
#include <vector>

#include "SceneCuts.h"

namespace orvanta::secto {

// A command line that cannot be run; the text names the option and the reason.
struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

struct SectoOptions {
    std::string database;                 // empty only with detectOnly
    std::vector<std::string> sources;     // as given; made absolute when rows are written
    std::vector<double> statedDurations;  // one per source: the length its list states, or -1
    double minSeconds = 1.0;
    double maxSeconds = 60.0;
    double fixedSeconds = 0.0;  // > 0: cut every fixedSeconds instead of by content
    std::string cuts;           // a cut list: the scenes start at its times instead
    Transitions transitions = Transitions::All;
    int maxHeight = 480;
    int jobs = 0;  // 0: one per core
    bool detectOnly = false;
    bool csv = false;       // with detectOnly: the scenes found as a CSV table on standard output
    bool addTable = false;  // make the table scenes in a database that holds other tables
    // Shares: the task-th of `tasks` shares of the sources (tasks 0: all of them).
    int task = 0;
    int tasks = 0;
    // One part of the source: [start, end) seconds on its clock (end 0: to its end).
    double start = 0;
    double end = 0;
    double sliceLength = 0;  // > 0: sources longer than this are shared in slices
    bool merge = false;      // database is the target, sources the parts
    bool noWait = false;     // refuse a database another secto is writing into
    bool durations = false;  // print each source's path and length, for a list
    bool records = false;    // progress records even on a terminal
    bool help = false;
    bool version = false;
};

// Throws UsageError for an unknown option, a missing or malformed value, or missing files.
SectoOptions ParseSectoOptions(const std::vector<std::string>& arguments);

extern const char kSectoUsage[];
extern const char kSectoSynopsis[];  // the usage lines and where the rest is
extern const char kSectoVersion[];

}  // namespace orvanta::secto
