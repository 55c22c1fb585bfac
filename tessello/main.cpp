// tessello: renders pages of thumbnail tables of a clip into JPEG files.
//
//   tessello cols=C rows=R pages=P width=W border=B border_color=RRGGBB VIDEO BASE
//
// Page k goes to BASE with k put after the last "_" of its file name (BASE "/w/7_.jpg" gives
// "/w/7_1.jpg", "/w/7_2.jpg", ...), page 1 first; as each page is in place, "page K" goes to
// standard output on a line of its own, so that a watcher can show it at once. On any failure
// nothing is left behind: a message goes to standard error and the exit status is 1. -h/--help
// and --version answer and exit 0; any other argument that starts with "-" and has no "=" is
// refused as an unknown option.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "TableMaker.h"
#include "TableOptions.h"
#include "tables/PageFileNames.h"
#include "version/Version.h"

namespace {

std::atomic<bool> g_stopRequested{false};

void RequestStop(int) { g_stopRequested = true; }

const char kUsage[] =
    "usage: tessello cols=C rows=R pages=P width=W border=B border_color=RRGGBB VIDEO BASE\n"
    "  BASE is the page file name with \"_\" where the page number goes, e.g. /tmp/clip_.jpg\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n";

bool FolderExists(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvanta::tessello;
    // A new table for the same base stops the maker of the old one; it then removes what it wrote.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // The library's own chatter about damaged packets is not for the user; our message is.
    av_log_set_level(AV_LOG_QUIET);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& a : arguments) {
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("tessello %s\n", ORVANTA_VERSION);
            return 0;
        }
        if (a.starts_with('-') && a.find('=') == std::string::npos) {
            std::fprintf(stderr, "tessello: unknown option \"%s\"\n%s", a.c_str(), kUsage);
            return 1;
        }
    }
    TableOptions options;
    try {
        options = ParseTableOptions(arguments);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "tessello: %s\n%s", e.what(), kUsage);
        return 1;
    }
    if (!FolderExists(options.base)) {
        std::fprintf(stderr, "tessello: the folder of \"%s\" does not exist\n",
                     options.base.c_str());
        return 1;
    }
    try {
        const auto announce = [](int page) {
            std::printf("page %d\n", page);
            std::fflush(stdout);
        };
        if (MakeTables(options, g_stopRequested, announce)) return 0;
    } catch (const std::exception& e) {
        // A stop can interrupt a read midway; then the stop, not the read, is the news.
        if (!g_stopRequested) {
            std::fprintf(stderr, "tessello: %s\n", e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "tessello: stopped; the pages written are removed\n");
    return 1;
}
