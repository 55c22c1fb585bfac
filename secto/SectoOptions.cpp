#include "SectoOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "SourceList.h"
#include "version/Version.h"
#ifndef ORVANTA_ZONE_PLACES
#error "ORVANTA_ZONE_PLACES (the places-with-zones file) is set by secto/CMakeLists.txt"
#endif
#define ORVANTA_ZONE_PLACES_TEXT ORVANTA_ZONE_PLACES

namespace orvanta::secto {

const char kSectoVersion[] = "secto " ORVANTA_VERSION;

#define SECTO_SYNOPSIS                                                      \
    "usage: secto [OPTIONS] DATABASE VIDEO...\n"                            \
    "       secto [OPTIONS] --from LIST [--task I/N] DATABASE [VIDEO...]\n" \
    "       secto --detect-only [--format csv] [OPTIONS] VIDEO...\n"        \
    "       secto --cuts LIST [OPTIONS] DATABASE VIDEO\n"                   \
    "       secto --merge [--no-wait] DATABASE PART...\n"                   \
    "       secto --durations [--from LIST] [VIDEO...]\n"

const char kSectoSynopsis[] = SECTO_SYNOPSIS "Try 'secto --help' for the options.\n";

const char kSectoUsage[] = SECTO_SYNOPSIS
    "Cuts each VIDEO into scenes where the picture changes abruptly and in the middle of each\n"
    "dissolve or fade, and adds every scene to the scene database DATABASE (made when it does\n"
    "not exist) as a row of the table `scenes` with its own Ogg clip (Theora video, Vorbis audio\n"
    "when the video has sound). A clip holds every frame of its scene at the video's nominal "
    "frame\n"
    "rate (gaps in a variable-rate video repeat the frame shown then), turned upright when the\n"
    "video says it was filmed turned. Scenes already in the database (same file, same position)\n"
    "are kept and skipped, so an interrupted run can simply be started again. One run at a time\n"
    "writes into a database: a second one waits until the first has ended.\n"
    "\n"
    "A row holds the position, the duration, the latitude and the longitude as numbers (REAL),\n"
    "the priority as a whole number and the location as the coordinates' text. DATABASE may be\n"
    "new, an empty file or a scene database (its table `scenes` with every column the program\n"
    "reads, and no other column that must be given a value); a file holding other tables and no\n"
    "`scenes` is refused unless --add-table is given.\n"
    "\n"
    "A scene's date and time are the recording's local time: from a creation date that carries\n"
    "its own offset (QuickTime's com.apple.quicktime.creationdate) when there is one, else the\n"
    "UTC creation time in the time zone of the video's GPS position, else in this machine's\n"
    "zone. A position's zone is that of the nearest town in this list of places with their zones\n"
    "($ORVANTA_ZONE_PLACES names another):\n"
    "  " ORVANTA_ZONE_PLACES_TEXT
    "\n"
    "\n"
    "Options:\n"
    "  --min-length SECONDS    shortest scene by content (default 1)\n"
    "  --max-length SECONDS    longest scene; a longer shot is split evenly (default 60)\n"
    "  --fixed-length SECONDS  cut every SECONDS instead of by content\n"
    "  --transitions KIND      all (default): cut at abrupt changes and in the middle of\n"
    "                          dissolves and fades (0.3 to 2 s); abrupt: at abrupt changes only\n"
    "  --max-height LINES      clip picture height at most, aspect kept (default 480)\n"
    "  --jobs N                scenes encoded at once (default: one per core)\n"
    "  --cuts LIST             make the scenes at the cut times of the file LIST instead of\n"
    "                          finding them: a CSV table with a start column (the lists scene\n"
    "                          detectors write; timecodes, seconds or frame numbers) or one\n"
    "                          time a line (seconds, H:MM:SS.mmm or HH:MM:SS:FF); each time\n"
    "                          starts a scene at the frame nearest to it, and the part before\n"
    "                          the first cut is a scene too. For one VIDEO; not with the\n"
    "                          length rules or --transitions. A list with a line that is not a\n"
    "                          time is refused whole, naming every such line: nothing is\n"
    "                          written. Times past the video's end are reported (failed)\n"
    "  --detect-only           print the scenes found, write nothing\n"
    "  --format csv            with --detect-only: write the scenes found to standard output as\n"
    "                          a CSV table (the columns of the program's CSV export: file,\n"
    "                          position, duration, timecodes, frames, date, time, place, ...)\n"
    "                          instead of the progress records; --cuts reads it back\n"
    "  --add-table             make the table scenes also in a database that holds other\n"
    "                          tables (refused otherwise)\n"
    "  --no-wait               refuse a database (or with --merge a part) that another secto\n"
    "                          is writing into, instead of waiting until it ends\n"
    "  --records               write the progress records (below) even when standard output\n"
    "                          is a terminal, where a person is otherwise shown one line that\n"
    "                          tells how far the run is and the time left\n"
    "  -h, --help              this text\n"
    "  --version               the program's version\n"
    "\n"
    "Many videos, many machines:\n"
    "  --from LIST             read the videos from the file LIST, one path a line (- for\n"
    "                          standard input; blank lines and lines starting with # are\n"
    "                          skipped; a tab and a number of seconds after a path state its\n"
    "                          length), after those named on the command line\n"
    "  --task I/N              make only the I-th of N shares of the videos (I from 0 to N-1,\n"
    "                          as SLURM_ARRAY_TASK_ID counts): the list is cut into N runs of\n"
    "                          consecutive videos of about equal length, by the durations\n"
    "                          their files state; the same list always gives the same shares\n"
    "  --durations             write each VIDEO's absolute path, a tab and its length in\n"
    "                          seconds, one a line: a list for --from that the tasks share\n"
    "                          without each opening every video (0: the length is not known)\n"
    "  --slice-length SECONDS  share videos longer than SECONDS in slices of about that length,\n"
    "                          so that one long video is made by several tasks\n"
    "  --start SECONDS, --end SECONDS\n"
    "                          make only the scenes that start in this part of the one VIDEO;\n"
    "                          positions stay counted in the whole video, and the detection\n"
    "                          reads past both ends, so the slices of a video together hold\n"
    "                          exactly the scenes of one run over all of it\n"
    "  --merge                 put the scenes of every PART (scene databases, each made by a\n"
    "                          task) into DATABASE: every column and clip kept, new ids in the\n"
    "                          order of the parts and then of the positions, scenes whose file\n"
    "                          and position DATABASE holds already skipped (so a merge can run\n"
    "                          again after a task was run again); one transaction per part; a\n"
    "                          part another secto is still writing is waited for (or refused\n"
    "                          with --no-wait); a damaged or foreign part is reported and the\n"
    "                          others are merged. Slices' scenes are numbered in their titles\n"
    "                          along their whole video there.\n"
    "\n"
    "On Slurm, secto-slurm submits the tasks as a job array and the merge as a job that waits\n"
    "for them (secto-slurm --help; the manual, \"Many videos, many machines\").\n"
    "\n"
    "Progress goes to standard output (when it is not a terminal, or with --records), one record\n"
    "a line: a word, then fields KEY=VALUE, all separated by tabs; in a value a tab, a line break "
    "and a backslash are written \\t, \\n, "
    "\\\\.\n"
    "  wait     database=PATH         (another secto is writing into it; this run starts\n"
    "                                 when that one ends)\n"
    "  start    sources=N jobs=J database=PATH\n"
    "  source   source=I of=N duration=SECONDS file=PATH\n"
    "  detect   source=I done=SECONDS duration=SECONDS progress=FRACTION eta=SECONDS\n"
    "  scenes   source=I found=K present=P\n"
    "  scene    source=I scene=S of=K status=added|present|found id=ID position=SECONDS\n"
    "           duration=SECONDS progress=FRACTION eta=SECONDS\n"
    "           (found: with --detect-only; present: already in the database)\n"
    "  failed   source=I file=PATH reason=TEXT      (the run goes on with the next video)\n"
    "  failed   source=I scene=S file=PATH reason=TEXT   (one scene could not be encoded or\n"
    "                                 written; the run goes on with the next scene)\n"
    "  failed   source=I file=PATH reason=TEXT kept=K   (after its scenes: the video ends before\n"
    "                                 the length it states, cut short or damaged; its K scenes\n"
    "                                 before that are kept, or listed with --detect-only)\n"
    "  failed   source=I file=PATH reason=TEXT cuts=LIST   (before its scenes: times of the\n"
    "                                 --cuts list past the video's end, passed over)\n"
    "  end      added=A present=P failed=F seconds=SECONDS cpu=SECONDS   (F counts every\n"
    "           failed record; cpu: the processor time used)\n"
    "With --task, --slice-length or --start: a source record also has start=SECONDS\n"
    "end=SECONDS for a slice, and a share with nothing to do writes start and end only.\n"
    "With --merge:\n"
    "  start    parts=N database=PATH\n"
    "  wait     part=I file=PATH      (another secto is writing into it)\n"
    "  part     part=I of=N file=PATH scenes=K\n"
    "  merged   part=I added=A present=P progress=FRACTION\n"
    "  failed   part=I file=PATH reason=TEXT      (damaged or foreign; the others go on)\n"
    "  end      added=A present=P failed=F seconds=SECONDS cpu=SECONDS\n"
    "progress is the whole run's done fraction (0..1); eta the estimated seconds left (-1: not\n"
    "known yet). Messages for people go to standard error.\n"
    "\n"
    "Exit status: 0 when the run did its work: scenes of some video are in the database (or\n"
    "listed), though some videos or scenes may have failed (see the failed records); 1 when\n"
    "nothing could be done (no video could be read, the --cuts list cannot be read whole, or\n"
    "the database is refused, cannot be opened or cannot be written: the scenes written before\n"
    "such a failure stay); 2 for a bad\n"
    "command line; 3 when stopped by a signal (the scenes written so far stay in the database);\n"
    "4 when scenes were written but there are failed records (a video, a scene or a part\n"
    "failed): a job array then marks the task failed, and a merge that depends on it can tell.\n";

namespace {

double Seconds(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0)
        throw UsageError(option + " needs a positive number of seconds, not \"" + text + "\"");
    return value;
}

double Position(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value < 0)
        throw UsageError(option + " needs a number of seconds from 0 on, not \"" + text + "\"");
    return value;
}

// "I/N", 0 <= I < N, as job arrays count their tasks.
std::pair<int, int> TaskOf(const std::string& text) {
    const auto slash = text.find('/');
    const auto whole = [&](const std::string& part) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(part.c_str(), &end, 10);
        return part.empty() || *end != '\0' || errno != 0 || value < 0 || value > 1000000
                   ? -1
                   : static_cast<int>(value);
    };
    const int task = slash == std::string::npos ? -1 : whole(text.substr(0, slash));
    const int tasks = slash == std::string::npos ? -1 : whole(text.substr(slash + 1));
    if (task < 0 || tasks < 1 || task >= tasks)
        throw UsageError("--task needs I/N, a task I from 0 to N-1 of N tasks, not \"" + text +
                         "\"");
    return {task, tasks};
}

int Count(const std::string& option, const std::string& text, int lowest, int highest) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < lowest || value > highest)
        throw UsageError(option + " needs a whole number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest) + ", not \"" + text + "\"");
    return static_cast<int>(value);
}

}  // namespace

SectoOptions ParseSectoOptions(const std::vector<std::string>& arguments) {
    SectoOptions options;
    std::vector<std::string> positional;
    std::vector<std::string> lists;
    bool hasStart = false, hasEnd = false;
    bool optionsEnd = false;
    std::string detectionRule;  // the last option that shapes the detection
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        if (optionsEnd || argument.empty() || argument[0] != '-' || argument == "-") {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnd = true;
            continue;
        }
        // "--name=value" and "--name value" are the same.
        std::string value;
        bool hasValue = false;
        if (const auto equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
            hasValue = true;
        }
        auto takeValue = [&]() -> std::string {
            if (hasValue) return value;
            if (i + 1 >= arguments.size()) throw UsageError(argument + " needs a value");
            return arguments[++i];
        };
        auto noValue = [&] {
            if (hasValue) throw UsageError(argument + " takes no value");
        };
        if (argument == "-h" || argument == "--help") {
            noValue();
            options.help = true;
        } else if (argument == "--version") {
            noValue();
            options.version = true;
        } else if (argument == "--detect-only") {
            noValue();
            options.detectOnly = true;
        } else if (argument == "--add-table") {
            noValue();
            options.addTable = true;
        } else if (argument == "--merge") {
            noValue();
            options.merge = true;
        } else if (argument == "--durations") {
            noValue();
            options.durations = true;
        } else if (argument == "--no-wait") {
            noValue();
            options.noWait = true;
        } else if (argument == "--records") {
            noValue();
            options.records = true;
        } else if (argument == "--cuts") {
            options.cuts = takeValue();
            if (options.cuts.empty()) throw UsageError("--cuts needs a file name");
        } else if (argument == "--format") {
            const std::string format = takeValue();
            if (format != "csv") throw UsageError("--format needs csv, not \"" + format + "\"");
            options.csv = true;
        } else if (argument == "--from") {
            lists.push_back(takeValue());
        } else if (argument == "--task") {
            std::tie(options.task, options.tasks) = TaskOf(takeValue());
        } else if (argument == "--slice-length") {
            options.sliceLength = Seconds(argument, takeValue());
        } else if (argument == "--start") {
            options.start = Position(argument, takeValue());
            hasStart = true;
        } else if (argument == "--end") {
            options.end = Seconds(argument, takeValue());
            hasEnd = true;
        } else if (argument == "--min-length") {
            options.minSeconds = Seconds(argument, takeValue());
            detectionRule = argument;
        } else if (argument == "--max-length") {
            options.maxSeconds = Seconds(argument, takeValue());
            detectionRule = argument;
        } else if (argument == "--fixed-length") {
            options.fixedSeconds = Seconds(argument, takeValue());
            detectionRule = argument;
        } else if (argument == "--transitions") {
            detectionRule = argument;
            const std::string kind = takeValue();
            if (kind == "all")
                options.transitions = Transitions::All;
            else if (kind == "abrupt")
                options.transitions = Transitions::Abrupt;
            else
                throw UsageError("--transitions needs all or abrupt, not \"" + kind + "\"");
        } else if (argument == "--max-height") {
            options.maxHeight = Count(argument, takeValue(), 16, 4320);
        } else if (argument == "--jobs") {
            options.jobs = Count(argument, takeValue(), 1, 256);
        } else {
            throw UsageError("unknown option " + argument);
        }
    }
    if (options.help || options.version) return options;
    if (options.maxSeconds < options.minSeconds)
        throw UsageError("--max-length must not be shorter than --min-length");
    if (options.csv && !options.detectOnly)
        throw UsageError("--format csv lists the scenes found: only with --detect-only");
    if (options.csv && options.records)
        throw UsageError("--format csv writes a table instead of the records: not with --records");
    if (!options.cuts.empty() && !detectionRule.empty())
        throw UsageError("--cuts makes the scenes at the listed cuts: not with " + detectionRule);
    if (options.merge) {
        if (options.detectOnly || options.durations || !lists.empty() || options.tasks > 0 ||
            hasStart || hasEnd || options.sliceLength > 0 || !options.cuts.empty())
            throw UsageError("--merge takes only --no-wait, a database and its parts");
        if (positional.empty()) throw UsageError("no database named");
        options.database = positional.front();
        positional.erase(positional.begin());
        if (positional.empty()) throw UsageError("no part named");
        options.sources = std::move(positional);
        return options;
    }
    if (!options.detectOnly && !options.durations) {
        if (positional.empty()) throw UsageError("no database named");
        options.database = positional.front();
        positional.erase(positional.begin());
    }
    options.statedDurations.assign(positional.size(), -1);
    for (const std::string& list : lists) {
        try {
            for (ListedSource& source : ReadSourceList(list)) {
                positional.push_back(std::move(source.path));
                options.statedDurations.push_back(source.duration);
            }
        } catch (const SourceListError& e) {
            throw UsageError(e.what());
        }
    }
    if (positional.empty()) throw UsageError(lists.empty() ? "no video named" : "no video listed");
    options.sources = std::move(positional);
    if (!options.cuts.empty() && options.durations)
        throw UsageError("--durations lists the videos' lengths: not with --cuts");
    // The list's times are on one video's clock.
    if (!options.cuts.empty() && options.sources.size() != 1)
        throw UsageError("--cuts needs exactly one video, not " +
                         std::to_string(options.sources.size()));
    if (hasStart || hasEnd) {
        if (options.sources.size() != 1)
            throw UsageError("--start and --end need exactly one video");
        if (options.tasks > 0 || options.sliceLength > 0)
            throw UsageError("--start and --end make one slice: not with --task or --slice-length");
        if (hasEnd && options.end <= options.start)
            throw UsageError("--end must come after --start");
    }
    return options;
}

}  // namespace orvanta::secto
