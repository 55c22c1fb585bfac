// pellux: the frame server of one orvanta instance. Started by orvanta with the instance's IPC
// base name as its only argument; serves until "exit", a termination signal, or until the
// orvanta that started it is gone (File > Exit does not send "exit"). Also answers -h/--help and
// --version; a name never starts with "-", so no option is ever taken for a name.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "FrameServer.h"
#include "version/Version.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

const char kUsage[] =
    "usage: pellux IPC_BASE_NAME\n"
    "  serves the frames of one orvanta instance; IPC_BASE_NAME is made of letters, digits, '_'\n"
    "  and '-', and does not start with '-'\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n";

void RequestStop(int) { g_stop = 1; }

// The name goes into object names; only plain characters, so it can never reach another path.
bool PlainName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("pellux %s\n", ORVANTA_VERSION);
        return 0;
    }
    if (argc == 2 && argv[1][0] == '-') {
        std::fprintf(stderr, "pellux: unknown option \"%s\"\n%s", argv[1], kUsage);
        return 2;
    }
    if (argc != 2 || !PlainName(argv[1])) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    av_log_set_level(AV_LOG_QUIET);
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Loading the FFmpeg libraries can take long on a busy machine; an orvanta that ended
    // meanwhile has left us to init, and nobody would ever end us.
    const pid_t parent = getppid();
    if (parent == 1) return 0;
    pellux::FrameServer server;
    std::string error;
    if (!server.Start(argv[1], error)) {
        std::fprintf(stderr, "pellux: %s\n", error.c_str());
        return 1;
    }
    server.Run([parent] { return g_stop == 0 && getppid() == parent; });
    return 0;
}
