// Playback figures:
//  1. time from Play to the first frame painted in the scene page's panel, beside GStreamer's own
//     preroll of the same clip to fake sinks (the peer), as a ratio;
//  2. CPU use, frames shown and frames dropped while playing a 1920x1080 clip at 25 frames a
//  second;
//  3. the longest stall of the GUI event loop from Play to the first painted frame.
// Usage: bench_playback [MEDIA_DIR]  (the clips are made there with ffmpeg once and kept; the
// 1080p Theora encoding takes a minute or two on a small machine).
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSlider>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "StallMeter.h"
#include "playback/GstHandles.h"
#include "playback/PlaybackPages.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "session/ActiveScene.h"
#include "ui/ScriptedDialogs.h"

using namespace orvanta;

namespace {

constexpr int kRounds = 11;

bool MakeClip(const QString& path, const QString& size, int seconds) {
    if (QFile::exists(path)) return true;
    std::printf("making %s (%s, %d s) with ffmpeg...\n", qPrintable(path), qPrintable(size),
                seconds);
    std::fflush(stdout);
    const QString part = path + ".part.ogv";
    const int rc = QProcess::execute("ffmpeg", {"-y",
                                                "-loglevel",
                                                "error",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "testsrc2=size=" + size + ":rate=25",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "sine=frequency=440",
                                                "-t",
                                                QString::number(seconds),
                                                "-c:v",
                                                "libtheora",
                                                "-q:v",
                                                "6",
                                                "-g",
                                                "50",
                                                "-c:a",
                                                "libvorbis",
                                                part});
    return rc == 0 && QFile::rename(part, path);
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename Predicate>
bool Pump(Predicate done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The peer: playbin with fake sinks, from NULL to prerolled in PAUSED.
double PeerPrerollMs(const QString& file) {
    ElementPtr playbin = MakeElement("playbin");
    ElementPtr video = MakeElement("fakesink");
    ElementPtr audio = MakeElement("fakesink");
    g_object_set(video.get(), "sync", TRUE, nullptr);
    g_object_set(audio.get(), "sync", TRUE, nullptr);
    CharPtr uri(gst_filename_to_uri(QFile::encodeName(file).constData(), nullptr));
    g_object_set(playbin.get(), "uri", uri.get(), "video-sink", video.get(), "audio-sink",
                 audio.get(), nullptr);
    QElapsedTimer clock;
    clock.start();
    gst_element_set_state(playbin.get(), GST_STATE_PAUSED);
    gst_element_get_state(playbin.get(), nullptr, nullptr, 10 * GST_SECOND);
    const double ms = clock.nsecsElapsed() / 1e6;
    gst_element_set_state(playbin.get(), GST_STATE_NULL);
    return ms;
}

struct Pages {
    ActiveScene active;
    ScriptedDialogs dialogs;
    ScenePage scene{dialogs};
    SourcePage source{dialogs};
    PlaybackPages wiring{scene, source};
    explicit Pages(const QString& clip) {
        active.clipFile = clip;
        active.hasClip = true;
        scene.ShowScene(&active);
        scene.ApplySpeed();
        scene.ApplyVolume();
        scene.resize(777, 493);
        scene.show();
        Pump([] { return false; }, 100);
    }
};

// Time from Play to the first painted frame; `returned` gets the time Play itself took, `stall`
// the longest stall of the event loop meanwhile.
double FirstFrameMs(Pages& pages, double* returned = nullptr, double* stall = nullptr) {
    pages.scene.Unload();
    Pump([] { return false; }, 50);
    const std::uint64_t before = pages.scene.videoPanel->FramesPainted();
    bench::StallMeter meter;
    meter.Start();
    QElapsedTimer clock;
    clock.start();
    pages.scene.Load();
    if (returned) *returned = clock.nsecsElapsed() / 1e6;
    const bool painted =
        Pump([&] { return pages.scene.videoPanel->FramesPainted() > before; }, 10000);
    const double took = clock.nsecsElapsed() / 1e6;
    const double longest = meter.Stop();
    if (stall) *stall = longest;
    return painted ? took : -1;
}

void CompareFirstFrame(const QString& label, const QString& clip) {
    Pages pages(clip);
    FirstFrameMs(pages);  // plugins loaded, caches warm, for both sides
    PeerPrerollMs(clip);
    std::vector<double> ours, peer, returned, stalls;
    for (int i = 0; i < kRounds; ++i) {
        double playTook = 0, stall = 0;
        ours.push_back(FirstFrameMs(pages, &playTook, &stall));
        returned.push_back(playTook);
        stalls.push_back(stall);
        peer.push_back(PeerPrerollMs(clip));
    }
    pages.scene.Unload();
    const double a = Median(ours), b = Median(peer);
    std::printf(
        "first frame, %-10s  Play to painted %7.1f ms (best %.1f)   peer preroll %7.1f ms (best "
        "%.1f)   "
        "ratio of medians %.2f (aim <= 1.5); Play itself returned after %.1f ms\n",
        qPrintable(label), a, *std::min_element(ours.begin(), ours.end()), b,
        *std::min_element(peer.begin(), peer.end()), a / b, Median(returned));
    std::printf(
        "first frame, %-10s  longest GUI stall from Play to the first picture: median "
        "%.1f ms, max %.1f ms (aim: under 50 ms)\n",
        qPrintable(label), Median(stalls), *std::max_element(stalls.begin(), stalls.end()));
}

void PlayThrough(const QString& clip, int seconds) {
    Pages pages(clip);
    const double cpuStart = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    pages.scene.Load();
    PlaybackGraph* graph = pages.scene.SceneGraph();
    if (!graph) {
        std::printf("1080p: the clip did not play: %s\n",
                    qPrintable(pages.dialogs.messages.join(" | ")));
        return;
    }
    Pump([&] { return pages.scene.Prerolled(); }, 10000);
    const int end = pages.scene.positionBar->maximum();
    Pump([&] { return pages.scene.positionBar->value() >= end; }, (seconds + 10) * 1000);
    Pump([] { return false; }, 100);
    const double wall = clock.nsecsElapsed() / 1e9;
    const double cpu = CpuSeconds() - cpuStart;
    const int expected = seconds * 25;
    std::printf(
        "1080p play-through: %d s clip in %.2f s wall, CPU %.0f%% of one core (%.0f%% of this "
        "%d-core machine)\n",
        seconds, wall, 100 * cpu / wall, 100 * cpu / wall / QThread::idealThreadCount(),
        QThread::idealThreadCount());
    std::printf(
        "1080p frames: %d in the clip, %llu reached the panel's sink, %llu dropped late by the "
        "sink, "
        "%llu painted\n",
        expected, static_cast<unsigned long long>(graph->FramesDelivered()),
        static_cast<unsigned long long>(graph->FramesDropped()),
        static_cast<unsigned long long>(pages.scene.videoPanel->FramesPainted()));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dir =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/orvanta-bench-playback";
    QDir().mkpath(dir);
    const QString small = dir + "/clip-320x240.ogv", full = dir + "/clip-1920x1080.ogv";
    const int seconds = 10;
    if (!MakeClip(small, "320x240", 4) || !MakeClip(full, "1920x1080", seconds)) {
        std::printf("ffmpeg could not make the clips\n");
        return 1;
    }
    gst_init(nullptr, nullptr);
    std::printf("audio sink: %s\n", qEnvironmentVariableIsEmpty("GST_AUDIOSINK")
                                        ? "default output (a timed fake sink where none opens)"
                                        : qPrintable(qEnvironmentVariable("GST_AUDIOSINK")));
    CompareFirstFrame("320x240", small);
    CompareFirstFrame("1920x1080", full);
    PlayThrough(full, seconds);
    return 0;
}
