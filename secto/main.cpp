// secto: makes a scene database from videos, or adds their scenes to an existing one.
// See kSectoUsage (secto --help) for the command line, the progress records and the exit status.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "SceneMerge.h"
#include "SectoOptions.h"
#include "SectoRun.h"

namespace {

std::atomic<bool> g_stop{false};

void RequestStop(int) { g_stop = true; }

}  // namespace

int main(int argc, char** argv) {
    using namespace orvanta::secto;
    // Cancel from the dialog (SIGTERM) or Ctrl+C: finish no more scenes, keep those committed.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A reader that went away must not kill the run: the database is what matters.
    signal(SIGPIPE, SIG_IGN);
    // The library's own chatter about damaged packets is not for the user; our messages are.
    av_log_set_level(AV_LOG_QUIET);

    if (argc < 2) {
        std::fputs(kSectoSynopsis, stderr);
        return kExitUsage;
    }
    SectoOptions options;
    try {
        options = ParseSectoOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "secto: %s\n%s", e.what(), kSectoSynopsis);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(kSectoUsage, stdout);
        return kExitDone;
    }
    if (options.version) {
        std::printf("%s\n", kSectoVersion);
        return kExitDone;
    }
    if (options.durations) return ListDurations(options, stdout, stderr);
    RunOutput output(
        stdout, stderr,
        options.csv ? RunOutput::Mode::Quiet : RunOutput::ModeFor(stdout, options.records));
    if (options.merge) return RunMerge(options, g_stop, output);
    return RunSecto(options, g_stop, output);
}
