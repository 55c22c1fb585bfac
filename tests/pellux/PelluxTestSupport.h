#pragma once
// Helpers for tests that run the real pellux: a server process for one test, one exchange, the
// fixtures, and the independent oracle (frames decoded by the ffmpeg command to raw BGR).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "frames/FrameServerChannel.h"
#include "platform/PresenceLock.h"
#include "platform/ProcessStart.h"
#include "protocol/FrameServerProtocol.h"

namespace orvanta::test {

inline std::string PelluxPath() { return BinDir() + "/pellux"; }

// A base name no other test run or running orvanta uses.
inline std::string UniqueBaseName(const std::string& tag) {
    static int counter = 0;
    return "ORVANTA_T" + std::to_string(getpid()) + "_" + tag + std::to_string(++counter);
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Our own children are reaped by ProcessStart as they end; any other pid is gone when it can no
// longer be signalled.
inline bool ProcessGone(pid_t pid) {
    if (WaitForProcess(pid, std::chrono::milliseconds(0))) return true;
    return !ProcessRunning(pid) && kill(pid, 0) != 0;
}

// The pids of the running pellux processes serving `base` (found by their command lines).
inline std::vector<pid_t> PelluxPidsFor(const std::string& base) {
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    if (!proc) return pids;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::stringstream split(cmdline);
        for (std::string a; std::getline(split, a, '\0');) args.push_back(a);
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string statText;
        std::getline(stat, statText);
        const bool zombie = statText.find(") Z ") != std::string::npos;
        if (!zombie && args.size() == 2 && args[1] == base && args[0].size() >= 6 &&
            args[0].compare(args[0].size() - 6, 6, "pellux") == 0)
            pids.push_back(pid);
    }
    closedir(proc);
    return pids;
}

// One real pellux for one test; sends "exit" and waits for it at the end.
class PelluxProcess {
  public:
    explicit PelluxProcess(std::string base) : base_(std::move(base)) {
        pid_ = StartProcess(QString::fromStdString(PelluxPath()), {QString::fromStdString(base_)});
        up_ = pid_ > 0 && WaitFor([&] { return PresenceHeld(FrameServerPresenceName(base_)); },
                                  std::chrono::seconds(10));
    }
    ~PelluxProcess() {
        if (pid_ <= 0) return;
        Send("exit");
        if (!WaitFor([&] { return ProcessGone(pid_); })) {
            SignalProcess(pid_, SIGKILL);
            WaitFor([&] { return ProcessGone(pid_); });
        }
    }
    bool up() const { return up_; }
    pid_t pid() const { return pid_; }
    const std::string& base() const { return base_; }

    struct Exchange {
        int code;
        std::string text;
    };
    Exchange Send(const std::string& command) const {
        char result[kResultBufferSize] = {};
        const int code = SendFrameServerCommand(base_, command.c_str(), result, sizeof result);
        return {code, result};
    }

  private:
    std::string base_;
    pid_t pid_ = -1;
    bool up_ = false;
};

// Frames of `clip` decoded by the ffmpeg command into packed BGR, in frame order; with
// `indices`, only those frames (ascending). Unaligned output crops a picture that sits inside a
// larger coded frame to the exact pixel: the true picture.
inline std::vector<std::vector<std::uint8_t>> OracleFrames(const std::string& clip, int width,
                                                           int height,
                                                           const std::vector<int>& indices = {}) {
    std::string filter;
    if (!indices.empty()) {
        filter = "-vf \"select='";
        for (size_t i = 0; i < indices.size(); ++i)
            filter += (i ? "+" : "") + std::string("eq(n\\,") + std::to_string(indices[i]) + ")";
        filter += "'\" ";
    }
    const std::string out = testing::TempDir() + "oracle_" + std::to_string(getpid()) + ".raw";
    const std::string command = "ffmpeg -y -loglevel error -flags unaligned -i '" + clip + "' " +
                                filter + "-fps_mode passthrough -f rawvideo -pix_fmt bgr24 '" +
                                out + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(out, std::ios::binary);
    std::vector<std::uint8_t> all((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::remove(out.c_str());
    const size_t frameBytes = static_cast<size_t>(width) * height * 3;
    std::vector<std::vector<std::uint8_t>> frames;
    for (size_t at = 0; at + frameBytes <= all.size(); at += frameBytes)
        frames.emplace_back(all.begin() + static_cast<long>(at),
                            all.begin() + static_cast<long>(at + frameBytes));
    return frames;
}

inline double MeanAbsoluteDifference(const std::uint8_t* a, const std::uint8_t* b, size_t n) {
    if (n == 0) return 0;
    std::uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += static_cast<std::uint64_t>(std::abs(int(a[i]) - int(b[i])));
    return static_cast<double>(sum) / static_cast<double>(n);
}

}  // namespace orvanta::test
