// The frame server channel's quick answers, which the tests once held to 50 ms each: a command
// with no server, a command to the objects a killed server left, "exit" (written, not waited
// for), finding a running server again, and a reply the server has at hand (the first look at
// the result memory). The real pellux; the aim is the old bound, and each figure's ratio to it.
// Usage: bench_frames_channel [rounds]
#include <signal.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frames/FrameServerChannel.h"
#include "platform/PresenceLock.h"
#include "platform/ProcessStart.h"
#include "platform/SharedMemory.h"
#include "protocol/FrameServerProtocol.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kAimMs = 50;

struct Figures {
    std::vector<double> ms;
    double Median() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

double Time(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Print(const char* what, const Figures& f) {
    std::printf("  %-46s median %7.2f ms   max %7.2f ms   max / aim %.2f   (n=%zu)\n", what,
                f.Median(), f.Max(), f.Max() / kAimMs, f.ms.size());
}

std::string ExeDir() { return fs::canonical("/proc/self/exe").parent_path().string(); }

int Send(const std::string& base, const char* command) {
    char result[orvanta::kResultBufferSize] = {};
    return orvanta::SendFrameServerCommand(base, command, result, sizeof result);
}

bool WaitUntil(const std::function<bool()>& condition) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const QString exeDir = QString::fromStdString(ExeDir());
    Figures none, stale, exitFigures, again, atHand;
    for (int i = 0; i < rounds; ++i) {
        const std::string base = "ORVANTA_BCH" + std::to_string(getpid()) + "_" + std::to_string(i);
        none.ms.push_back(Time([&] { Send(base, "read 1 1"); }));

        pid_t pid = -1;
        if (!orvanta::StartFrameServer(exeDir, QString::fromStdString(base), nullptr, &pid)) {
            std::fprintf(stderr, "pellux did not come up from %s\n", qPrintable(exeDir));
            return 1;
        }
        again.ms.push_back(
            Time([&] { orvanta::StartFrameServer(exeDir, QString::fromStdString(base)); }));
        // "close" with no clip open: the server answers at once, so this is the channel's own
        // time (the command written, the first looks at the result memory).
        for (int k = 0; k < 5; ++k) atHand.ms.push_back(Time([&] { Send(base, "close"); }));
        if (i % 2 == 0) {
            exitFigures.ms.push_back(Time([&] { Send(base, "exit"); }));
            orvanta::WaitForProcess(pid, std::chrono::seconds(20));
        } else {
            // Killed outright: its objects stay behind without a sign of life.
            orvanta::SignalProcess(pid, SIGKILL);
            orvanta::WaitForProcess(pid, std::chrono::seconds(20));
            WaitUntil(
                [&] { return !orvanta::PresenceHeld(orvanta::FrameServerPresenceName(base)); });
            stale.ms.push_back(Time([&] { Send(base, "read 1 1"); }));
            for (const std::string& name :
                 {orvanta::FrameServerCommandName(base), orvanta::FrameServerResultName(base),
                  orvanta::FrameServerFrameName(base), orvanta::FrameServerPresenceName(base)})
                fs::remove("/dev/shm" + orvanta::UserScopedName(name));
        }
    }
    std::printf("frame server channel, real pellux, %d rounds (aim: each under %.0f ms):\n", rounds,
                kAimMs);
    Print("a command with no server", none);
    Print("a command to a killed server's objects", stale);
    Print("\"exit\" (written, not waited for)", exitFigures);
    Print("finding a running server again", again);
    Print("a reply at hand (\"close\", no clip open)", atHand);
    return 0;
}
