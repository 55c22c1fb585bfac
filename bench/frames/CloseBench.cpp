// The close of the scene images page with a clip loaded, as the program closes it: "exit" to
// the frame server when the main window closes, then the page (and its exchanges) destroyed with
// the window. Measured for a server that ends at once and for one that hangs (stopped):
//   - the longest stall of the GUI event loop from the close until the server is gone;
//   - how long the page's destruction takes (after the event loop, as at the program's end);
//   - how long until the server process is gone.
// The peer is the floor: the same event loop with nothing to close, measured in the same run.
// Usage: bench_frames_close [rounds]   (the clip is made in bench-media/ beside bin/ if missing)
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StallMeter.h"
#include "frames/FramesPage.h"
#include "session/ActiveScene.h"
#include "state/AppState.h"
#include "ui/ScriptedDialogs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    std::vector<double> ms;
    double Median() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void Print(const char* what, const Figures& f) {
    std::printf("  %-52s median %8.1f ms   max %8.1f ms   (n=%zu)\n", what, f.Median(), f.Max(),
                f.ms.size());
}

std::string ExeDir() { return fs::canonical("/proc/self/exe").parent_path().string(); }

bool MakeClip(const std::string& clip) {
    if (fs::exists(clip)) return true;
    std::printf("making %s (640x360, 50 frames) with the ffmpeg command...\n", clip.c_str());
    fs::create_directories(fs::path(clip).parent_path());
    const std::string partial = clip + ".part.ogv";
    std::vector<std::string> args = {
        "ffmpeg",    "-y",    "-loglevel", "error",
        "-f",        "lavfi", "-i",        "testsrc2=size=640x360:rate=25",
        "-frames:v", "50",    "-c:v",      "libtheora",
        partial};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    fs::rename(partial, clip);
    return true;
}

// The pid of the pellux serving `base`, found by its command line; -1 when none runs.
pid_t PelluxFor(const std::string& base) {
    pid_t found = -1;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        const std::string cmdline((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string statText;
        std::getline(stat, statText);
        if (statText.find(") Z ") != std::string::npos) continue;
        const std::string tail = "pellux" + std::string(1, '\0') + base + std::string(1, '\0');
        if (cmdline.size() >= tail.size() &&
            cmdline.compare(cmdline.size() - tail.size(), tail.size(), tail) == 0)
            found = pid;
    }
    closedir(proc);
    return found;
}

// Whether process `pid` has ended (gone, or a zombie nobody has reaped yet): one small read, so
// that looking does not itself hold the loop.
bool Gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    return !std::getline(stat, text) || text.find(") Z ") != std::string::npos;
}

// Runs the event loop until `condition` holds or `limit` has passed.
template <typename Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Round {
    double stall = 0;       // the longest stall of the loop from the close until the server is gone
    double destroy = 0;     // the page's destructor
    double serverGone = 0;  // from the close until the server process is gone
    bool ok = false;
};

// One page with the clip loaded and frame 0 shown, then closed as the program closes it. With
// `atOnce` the page is destroyed right after the close, as the program's end does once its loop
// has returned (no stall to measure then, only the destruction).
Round CloseOnce(const std::string& clip, int round, bool hung, bool atOnce,
                orvanta::bench::StallMeter& stall) {
    Round r;
    orvanta::AppState state;
    state.ExeDir = QString::fromStdString(ExeDir());
    const std::string base = "ORVANTA_BC" + std::to_string(getpid()) + "_" + std::to_string(round);
    state.IpcBaseName = QString::fromStdString(base);
    orvanta::ScriptedDialogs dialogs;
    orvanta::ActiveScene scene;
    scene.clipFile = QString::fromStdString(clip);
    scene.hasClip = true;
    auto page = std::make_unique<orvanta::FramesPage>(state, dialogs);
    page->resize(640, 400);
    page->show();
    page->ShowScene(&scene);
    page->Load();
    if (!PumpUntil([&] { return !page->Waiting(); }, std::chrono::seconds(30)) || !page->Loaded() ||
        page->ShownFrame() != 0) {
        std::fprintf(stderr, "round %d: the page did not load: %s\n", round,
                     dialogs.messages.join(" | ").toUtf8().constData());
        return r;
    }
    const pid_t server = PelluxFor(base);
    if (server <= 0) return r;
    if (hung) kill(server, SIGSTOP);

    stall.Start();
    const auto closed = Clock::now();
    page->SendExit();  // what the main window's close does
    page->hide();
    // The loop runs on for a while after the close has returned, so that a close that held the
    // thread shows as the first tick's lateness.
    const auto returned = Clock::now();
    double goneAt = -1;
    const auto seenGone = [&] {
        if (goneAt < 0 && Gone(server)) goneAt = MsSince(closed);
        return goneAt >= 0;
    };
    if (!atOnce)
        PumpUntil([&] { return seenGone() && MsSince(returned) >= 200; }, std::chrono::seconds(5));
    r.stall = stall.Stop();
    const auto destroying = Clock::now();
    page.reset();
    r.destroy = MsSince(destroying);
    PumpUntil(seenGone, std::chrono::seconds(10));
    r.serverGone = goneAt;
    r.ok = goneAt >= 0;
    if (!r.ok) {
        std::fprintf(stderr, "round %d: the server %d was left running; killed\n", round, server);
        kill(server, SIGKILL);
    }
    return r;
}

// The floor: the same loop run for `ms` with nothing to close.
double IdleStall(double ms, orvanta::bench::StallMeter& stall) {
    stall.Start();
    PumpUntil([] { return false; }, std::chrono::milliseconds(static_cast<int>(ms) + 1));
    return stall.Stop();
}

void PrintLoad() {
    if (FILE* load = std::fopen("/proc/loadavg", "r")) {
        char text[64] = {};
        if (std::fgets(text, sizeof text, load)) std::printf("load average: %s", text);
        std::fclose(load);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const std::string clip =
        (fs::path(ExeDir()).parent_path() / "bench-media" / "close-640x360.ogv").string();
    if (!MakeClip(clip)) {
        std::fprintf(stderr, "ffmpeg could not make %s\n", clip.c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    PrintLoad();
    orvanta::bench::StallMeter stall;
    int failures = 0;
    for (const bool hung : {false, true}) {
        Figures stalls, destroys, gone, idle, atOnce;
        for (int i = 0; i < rounds; ++i) {
            const Round quick = CloseOnce(clip, (hung ? 3000 : 2000) + i, hung, true, stall);
            if (quick.ok) atOnce.ms.push_back(quick.destroy);
            const Round r = CloseOnce(clip, (hung ? 1000 : 0) + i, hung, false, stall);
            if (!r.ok) {
                ++failures;
                continue;
            }
            stalls.ms.push_back(r.stall);
            destroys.ms.push_back(r.destroy);
            gone.ms.push_back(r.serverGone);
            // Paired with the round: the floor over as long as the round's loop ran.
            idle.ms.push_back(IdleStall(std::min(r.serverGone, 2500.0), stall));
        }
        std::printf("\nclosing the loaded page, %s server:\n",
                    hung ? "a hung (stopped)" : "a working");
        Print("longest GUI stall, close until the server is gone", stalls);
        Print("  floor: longest stall of the idle loop", idle);
        std::printf("  stall / floor (medians): %.2f\n",
                    idle.Median() > 0 ? stalls.Median() / idle.Median() : 0.0);
        Print("page destruction (after the loop)", destroys);
        Print("page destruction right after the close", atOnce);
        Print("close until the server process is gone", gone);
    }
    PrintLoad();
    return failures == 0 ? 0 : 1;
}
