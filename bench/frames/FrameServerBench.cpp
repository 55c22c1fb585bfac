// Frame server figures on a 1920x1080 Theora clip of 250 frames (keyframe every 12):
//   - server side: "open" (indexing every packet) and "read" of random frames and of the next
//     frame, timed inside the decoder pellux runs;
//   - the peer: the ffmpeg command extracting the same single frame to raw BGR;
//   - the whole exchange as the scene images page sees it (the real pellux, the channel with its
//     100 ms wait, the copy into the bitmap), through the page's own track bar.
// Usage: bench_frames [clip.ogv]   (default: bench-media/hd1080.ogv beside bin/, made if missing)
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QSlider>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ClipDecoder.h"
#include "frames/FramesPage.h"
#include "platform/ProcessStart.h"
#include "platform/ScriptedDialogs.h"
#include "state/AppState.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this thread: on a machine shared with other work the wall-clock figures grow
// with the load, this one does not.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Figures {
    std::vector<double> ms;
    double Median() {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    double Mean() const {
        double s = 0;
        for (double v : ms) s += v;
        return ms.empty() ? 0 : s / static_cast<double>(ms.size());
    }
    double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void Print(const char* what, Figures& f) {
    std::printf("  %-44s median %8.1f ms   mean %8.1f ms   max %8.1f ms   (n=%zu)\n", what,
                f.Median(), f.Mean(), f.Max(), f.ms.size());
}

int Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ExeDir() { return fs::canonical("/proc/self/exe").parent_path().string(); }

}  // namespace

int main(int argc, char** argv) {
    const std::string clip =
        argc > 1 ? argv[1]
                 : (fs::path(ExeDir()).parent_path() / "bench-media" / "hd1080.ogv").string();
    if (!fs::exists(clip)) {
        std::printf(
            "making %s (1920x1080, 250 frames, keyframe every 12) with the ffmpeg command...\n",
            clip.c_str());
        fs::create_directories(fs::path(clip).parent_path());
        const std::string partial = clip + ".part.ogv";
        if (Run({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                 "testsrc2=size=1920x1080:rate=25", "-frames:v", "250", "-c:v", "libtheora", "-q:v",
                 "7", "-g", "12", partial}) != 0) {
            std::fprintf(stderr, "ffmpeg could not make the clip\n");
            return 1;
        }
        fs::rename(partial, clip);
    }
    std::printf("clip: %s\n", clip.c_str());
    if (FILE* load = std::fopen("/proc/loadavg", "r")) {
        char text[64] = {};
        if (std::fgets(text, sizeof text, load)) std::printf("load average: %s", text);
        std::fclose(load);
    }

    // Server side, inside the decoder.
    pellux::ClipDecoder decoder;
    Figures open;
    for (int i = 0; i < 3; ++i) {
        const auto t = Clock::now();
        decoder.Open(clip);
        open.ms.push_back(MsSince(t));
    }
    const int frames = static_cast<int>(decoder.FrameCount());
    std::printf("%dx%d, %d frames at %.3f fps\n\nserver side (pellux's decoder):\n",
                decoder.Width(), decoder.Height(), frames, decoder.FrameRate());
    Print("open (index every packet)", open);

    std::vector<std::uint8_t> frame(decoder.FrameBytes());
    std::mt19937 random(2024);
    std::vector<int> targets;
    for (int i = 0; i < 20; ++i)
        targets.push_back(static_cast<int>(random() % static_cast<unsigned>(frames)));
    Figures randomRead, randomCpu;
    for (int target : targets) {
        const auto t = Clock::now();
        const double c = CpuMs();
        decoder.ReadFrame(target, frame.data(), frame.size());
        randomCpu.ms.push_back(CpuMs() - c);
        randomRead.ms.push_back(MsSince(t));
    }
    Print("read, random frame", randomRead);
    Print("read, random frame (CPU time)", randomCpu);
    Figures nextRead, nextCpu;
    decoder.ReadFrame(100, frame.data(), frame.size());
    for (int i = 101; i < 141; ++i) {
        const auto t = Clock::now();
        const double c = CpuMs();
        decoder.ReadFrame(i, frame.data(), frame.size());
        nextCpu.ms.push_back(CpuMs() - c);
        nextRead.ms.push_back(MsSince(t));
    }
    Print("read, next frame", nextRead);
    Print("read, next frame (CPU time)", nextCpu);

    // The peer: the ffmpeg command, one process per frame, as a user would extract one.
    Figures peer;
    const std::string raw =
        (fs::temp_directory_path() / ("bench_frames_" + std::to_string(getpid()) + ".raw"))
            .string();
    for (size_t i = 0; i < 8; ++i) {
        char at[32];
        std::snprintf(at, sizeof at, "%.3f", targets[i] / decoder.FrameRate());
        const auto t = Clock::now();
        Run({"ffmpeg", "-y", "-loglevel", "error", "-ss", at, "-i", clip, "-frames:v", "1", "-f",
             "rawvideo", "-pix_fmt", "bgr24", raw});
        peer.ms.push_back(MsSince(t));
    }
    fs::remove(raw);
    std::printf("\npeer (ffmpeg command, same single frame):\n");
    Print("ffmpeg -ss T -i clip -frames:v 1 bgr24", peer);
    std::printf("  random read / peer: %.2f   (aim: under 0.5)\n",
                randomRead.Median() / peer.Median());
    std::printf("  next frame: %.1f ms wall, %.1f ms CPU   (aim: under 10 ms)\n", nextRead.Median(),
                nextCpu.Median());

    // The whole exchange as the page sees it.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    orvanta::AppState state;
    state.ExeDir = QString::fromStdString(ExeDir());
    state.IpcBaseName = QString("ORVANTA_B%1").arg(getpid());
    state.SceneVideoFile = QString::fromStdString(clip);
    orvanta::ScriptedDialogs dialogs;
    {
        orvanta::FramesPage page(state, dialogs);
        page.resize(800, 600);
        page.show();
        auto t = Clock::now();
        page.OpenClip();
        const double openMs = MsSince(t);
        if (!state.FrameServerOpen) {
            std::fprintf(stderr, "the page could not open the clip: %s\n",
                         dialogs.messages.join(" | ").toUtf8().constData());
            return 1;
        }
        std::printf("\nthe page's exchange (real pellux, 100 ms protocol wait included):\n");
        std::printf("  %-44s %8.1f ms   (server start, open, frame 0)\n", "open command", openMs);
        Figures pageRandom, pageNext;
        for (int target : targets) {
            if (target == page.frameBar->value()) continue;
            t = Clock::now();
            page.frameBar->setValue(target);
            pageRandom.ms.push_back(MsSince(t));
        }
        page.frameBar->setValue(100);
        for (int i = 0; i < 15; ++i) {
            t = Clock::now();
            page.ShowNextFrame();
            pageNext.ms.push_back(MsSince(t));
        }
        Figures show;
        for (int i = 0; i < 10; ++i) {
            t = Clock::now();
            page.ShowFrame();
            show.ms.push_back(MsSince(t));
        }
        Print("track bar to a random frame", pageRandom);
        Print("Next", pageNext);
        Print("of which: show frame (copy into bitmap, paint)", show);
        std::printf("  over the 100 ms wait: random %.1f ms, next %.1f ms   (aim: within 10 ms)\n",
                    pageRandom.Median() - 100.0, pageNext.Median() - 100.0);
        if (!dialogs.messages.isEmpty())
            std::printf("  messages: %s\n", dialogs.messages.join(" | ").toUtf8().constData());
        page.SendExit();
    }
    return 0;
}
