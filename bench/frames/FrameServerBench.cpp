// Frame server figures on a 1920x1080 Theora clip of 250 frames (keyframe every 12):
//   - server side: "open" (indexing every packet) and "read" of random frames and of the next
//     frame, timed inside the decoder pellux runs; Previous on a 1080p clip with a keyframe every
//     250 frames;
//   - the peer: the ffmpeg command extracting the same single frame to raw BGR;
//   - the whole exchange as the scene images page sees it (the real pellux, the channel, the
//     copy into the bitmap), through the page's own track bar, from the move until the frame is
//     shown; and the longest stall of the GUI event loop while opening and dragging the bar.
// Usage: bench_frames [clip.ogv]   (default: bench-media/hd1080.ogv beside bin/, made if missing)
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ClipDecoder.h"
#include "StallMeter.h"
#include "frames/FrameImage.h"
#include "frames/FramesPage.h"
#include "platform/ProcessStart.h"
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

// CPU time of this process (the decoder's frame threads included): on a machine shared with
// other work the wall-clock figures grow with the load, this one does not.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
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

bool MakeClip(const std::string& clip, int frames, int keyInterval) {
    if (fs::exists(clip)) return true;
    std::printf("making %s (1920x1080, %d frames, keyframe every %d) with the ffmpeg command...\n",
                clip.c_str(), frames, keyInterval);
    fs::create_directories(fs::path(clip).parent_path());
    const std::string partial = clip + ".part.ogv";
    if (Run({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
             "testsrc2=size=1920x1080:rate=25", "-frames:v", std::to_string(frames), "-c:v",
             "libtheora", "-q:v", "7", "-g", std::to_string(keyInterval), partial}) != 0) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return false;
    }
    fs::rename(partial, clip);
    return true;
}

// Runs the event loop until `condition` holds (at most 30 s).
template <typename Condition>
bool PumpUntil(Condition condition) {
    const auto end = Clock::now() + std::chrono::seconds(30);
    QTimer wake;  // the wait for events ends at least this often
    wake.start(10);
    while (!condition()) {
        if (Clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void PrintLoad() {
    if (FILE* load = std::fopen("/proc/loadavg", "r")) {
        char text[64] = {};
        if (std::fgets(text, sizeof text, load)) std::printf("load average: %s", text);
        std::fclose(load);
    }
}

// One read, its wall and CPU time.
void TimeRead(pellux::ClipDecoder& decoder, int target, std::vector<std::uint8_t>& frame,
              Figures& wall, Figures& cpu) {
    const auto t = Clock::now();
    const double c = CpuMs();
    decoder.ReadFrame(target, frame.data(), frame.size());
    cpu.ms.push_back(CpuMs() - c);
    wall.ms.push_back(MsSince(t));
}

// Reads `targets` one after the other.
void TimeReads(pellux::ClipDecoder& decoder, const std::vector<int>& targets,
               std::vector<std::uint8_t>& frame, Figures& wall, Figures& cpu) {
    for (int target : targets) TimeRead(decoder, target, frame, wall, cpu);
}

std::vector<int> Range(int from, int to) {
    std::vector<int> values;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        values.push_back(i);
    return values;
}

struct ServerFigures {
    Figures random, next;
    double frameRate = 0;
    int frames = 0;
};

// Random frames, each read in turn by pellux's decoder and by one working the previous way (one
// thread, packets from the file), so that both see the same load; the next frame, a frame again
// (the conversion alone) and steps back over kept frames.
ServerFigures MeasureServerSide(const std::string& clip, const std::vector<int>& targets) {
    pellux::ClipDecoder decoder;
    Figures open;
    for (int i = 0; i < 3; ++i) {
        const auto t = Clock::now();
        decoder.Open(clip);
        open.ms.push_back(MsSince(t));
    }
    ServerFigures figures;
    figures.frames = static_cast<int>(decoder.FrameCount());
    figures.frameRate = decoder.FrameRate();
    std::printf(
        "%dx%d, %d frames at %.3f fps, %d frame thread(s)\n\nserver side (pellux's "
        "decoder):\n",
        decoder.Width(), decoder.Height(), figures.frames, decoder.FrameRate(),
        decoder.PacketsAhead() + 1);
    Print("open (index every packet, keep them)", open);

    std::vector<std::uint8_t> frame(decoder.FrameBytes());
    pellux::ClipDecoder previousWay;
    previousWay.SetThreads(1);
    previousWay.SetKeptPacketsLimit(0);
    previousWay.Open(clip);
    Figures randomCpu, oneThread, oneThreadCpu;
    int packets = 0, kept = 0;
    for (int target : targets) {
        TimeRead(decoder, target, frame, figures.random, randomCpu);
        packets += decoder.PacketsSentByLastRead();
        kept += decoder.LastReadWasKept() ? 1 : 0;
        TimeRead(previousWay, target, frame, oneThread, oneThreadCpu);
    }
    Print("read, random frame", figures.random);
    Print("read, random frame (CPU time)", randomCpu);
    // The floor: the decoding work of a read shared by two free cores at best.
    std::printf(
        "    %.1f packets a read (%d of %zu reads were kept frames); on two free cores "
        "at best %.1f ms\n",
        static_cast<double>(packets) / static_cast<double>(targets.size()), kept, targets.size(),
        randomCpu.Median() / 2);
    Print("  one thread, packets from the file", oneThread);
    Print("  one thread, packets from the file (CPU)", oneThreadCpu);

    Figures nextCpu, again, againCpu, back, backCpu;
    decoder.ReadFrame(100, frame.data(), frame.size());
    TimeReads(decoder, Range(101, 140), frame, figures.next, nextCpu);
    Print("read, next frame", figures.next);
    Print("read, next frame (CPU time)", nextCpu);
    TimeReads(decoder, std::vector<int>(10, 140), frame, again, againCpu);
    Print("read, same frame again (conversion only)", again);
    TimeReads(decoder, Range(139, 101), frame, back, backCpu);
    Print("read, previous frame (after a forward run)", back);
    return figures;
}

// Previous on a clip whose keyframes are 250 frames apart: without kept frames every step back
// decodes from the keyframe.
void MeasureLongGop(const std::string& clip) {
    const std::string longGop = (fs::path(clip).parent_path() / "hd1080-g250.ogv").string();
    if (!MakeClip(longGop, 500, 250)) return;
    pellux::ClipDecoder far;
    far.Open(longGop);
    std::vector<std::uint8_t> frame(far.FrameBytes());
    Figures farBack, farCold, unused;
    far.ReadFrame(480, frame.data(), frame.size());  // from keyframe 250
    int packets = 0;
    for (int i : Range(479, 401)) {
        const auto t = Clock::now();
        far.ReadFrame(i, frame.data(), frame.size());
        farBack.ms.push_back(MsSince(t));
        packets += far.PacketsSentByLastRead();
    }
    pellux::ClipDecoder cold;
    cold.SetKeptFramesLimit(0);
    cold.Open(longGop);
    cold.ReadFrame(480, frame.data(), frame.size());
    TimeReads(cold, Range(479, 475), frame, farCold, unused);
    Print("previous frame, keyframe every 250 (kept)", farBack);
    std::printf("    %d packets decoded for %zu steps back\n", packets, farBack.ms.size());
    Print("previous frame, keyframe every 250 (none kept)", farCold);
}

// The ffmpeg command, one process per frame, as a user would extract one.
Figures MeasurePeer(const std::string& clip, const std::vector<int>& targets, double frameRate) {
    Figures peer;
    const std::string raw =
        (fs::temp_directory_path() / ("bench_frames_" + std::to_string(getpid()) + ".raw"))
            .string();
    for (size_t i = 0; i < 8 && i < targets.size(); ++i) {
        char at[32];
        std::snprintf(at, sizeof at, "%.3f", targets[i] / frameRate);
        const auto t = Clock::now();
        Run({"ffmpeg", "-y", "-loglevel", "error", "-ss", at, "-i", clip, "-frames:v", "1", "-f",
             "rawvideo", "-pix_fmt", "bgr24", raw});
        peer.ms.push_back(MsSince(t));
    }
    fs::remove(raw);
    return peer;
}

// Runs `move` and the event loop until the page has shown the frame; the time taken.
double ShowAndWait(orvanta::FramesPage& page, const std::function<void()>& move) {
    const auto t = Clock::now();
    move();
    PumpUntil([&] { return !page.Waiting(); });
    return MsSince(t);
}

// A drag across the clip: one bar value every 4 ms, as mouse moves come. The longest stall.
double MeasureDrag(orvanta::FramesPage& page, int frames, orvanta::bench::StallMeter& stall) {
    int shown = 0;
    QObject::connect(&page, &orvanta::FramesPage::frameShown, [&] { ++shown; });
    QTimer drag;
    int value = 0;
    QObject::connect(&drag, &QTimer::timeout, [&] {
        page.frameBar->setValue(value);
        value += 1;
        if (value >= frames) drag.stop();
    });
    stall.Start();
    const auto t = Clock::now();
    drag.start(4);
    PumpUntil([&] { return !drag.isActive() && !page.Waiting(); });
    const double dragMs = MsSince(t);
    const double dragStall = stall.Stop();
    std::printf("  drag across %d values: %.0f ms, %d frames shown, last shown %d\n", frames,
                dragMs, shown, page.ShownFrame());
    return dragStall;
}

// Random frames through the track bar, Next, and the copy into the bitmap alone.
void MeasurePageReads(orvanta::FramesPage& page, const std::vector<int>& targets,
                      ServerFigures& server) {
    Figures pageRandom, pageNext, show;
    for (int target : targets) {
        if (target == page.frameBar->value()) continue;
        pageRandom.ms.push_back(ShowAndWait(page, [&] { page.frameBar->setValue(target); }));
    }
    ShowAndWait(page, [&] { page.frameBar->setValue(100); });
    for (int i = 0; i < 15; ++i)
        pageNext.ms.push_back(ShowAndWait(page, [&] { page.ShowNextFrame(); }));
    for (int i = 0; i < 10; ++i) {
        const auto t = Clock::now();
        page.ShowFrame();
        show.ms.push_back(MsSince(t));
    }
    Figures paint;
    for (int i = 0; i < 10; ++i) {
        const auto t = Clock::now();
        page.frameImage->repaint();
        paint.ms.push_back(MsSince(t));
    }
    Print("track bar to a random frame", pageRandom);
    Print("Next", pageNext);
    Print("of which: show frame (copy into bitmap)", show);
    Print("then: paint (the frame fitted to the page)", paint);
    std::printf("  page / pellux's own read: random %.1f / %.1f ms, next %.1f / %.1f ms\n",
                pageRandom.Median(), server.random.Median(), pageNext.Median(),
                server.next.Median());
}

// The whole exchange as the page sees it, through its own track bar and buttons.
int MeasurePage(int argc, char** argv, const std::string& clip, const std::vector<int>& targets,
                ServerFigures& server) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    orvanta::AppState state;
    state.ExeDir = QString::fromStdString(ExeDir());
    state.IpcBaseName = QString("ORVANTA_B%1").arg(getpid());
    orvanta::ActiveScene scene;
    scene.clipFile = QString::fromStdString(clip);
    scene.hasClip = true;
    orvanta::ScriptedDialogs dialogs;
    orvanta::FramesPage page(state, dialogs);
    page.ShowScene(&scene);
    page.resize(800, 600);
    page.show();
    orvanta::bench::StallMeter stall;
    stall.Start();
    const double openMs = ShowAndWait(page, [&] { page.Load(); });
    const double openStall = stall.Stop();
    if (!page.Loaded()) {
        std::fprintf(stderr, "the page could not open the clip: %s\n",
                     dialogs.messages.join(" | ").toUtf8().constData());
        return 1;
    }
    std::printf("\nthe page's exchange (real pellux, from the move until the frame is shown):\n");
    std::printf("  %-44s %8.1f ms   (server start, open, frame 0)\n", "open command", openMs);
    MeasurePageReads(page, targets, server);
    const double dragStall = MeasureDrag(page, server.frames, stall);
    std::printf(
        "longest GUI stall: opening the page %.1f ms, dragging the bar %.1f ms"
        "   (aim: under 50 ms each)\n",
        openStall, dragStall);
    if (!dialogs.messages.isEmpty())
        std::printf("  messages: %s\n", dialogs.messages.join(" | ").toUtf8().constData());
    page.SendExit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string clip =
        argc > 1 ? argv[1]
                 : (fs::path(ExeDir()).parent_path() / "bench-media" / "hd1080.ogv").string();
    if (!MakeClip(clip, 250, 12)) return 1;
    std::printf("clip: %s\n", clip.c_str());
    PrintLoad();

    std::mt19937 random(2024);
    std::vector<int> targets;
    {
        pellux::ClipDecoder probe;
        probe.Open(clip);
        for (int i = 0; i < 20; ++i)
            targets.push_back(
                static_cast<int>(random() % static_cast<unsigned>(probe.FrameCount())));
    }
    ServerFigures server = MeasureServerSide(clip, targets);
    MeasureLongGop(clip);

    Figures peer = MeasurePeer(clip, targets, server.frameRate);
    std::printf("\npeer (ffmpeg command, same single frame):\n");
    Print("ffmpeg -ss T -i clip -frames:v 1 bgr24", peer);
    std::printf("  random read / peer: %.2f   (aim: under 0.5)\n",
                server.random.Median() / peer.Median());
    std::printf("  next frame: %.1f ms wall   (aim: under 10 ms)\n", server.next.Median());

    const int rc = MeasurePage(argc, argv, clip, targets, server);
    PrintLoad();
    return rc;
}
