// bench_tables: how soon tessello's page 1 is there, and its whole table, for 3x3 and 4x10 tables
// of a 10-minute 1280x720 clip and a 60-second 1920x1080 clip; beside it the ffmpeg command making
// the same 3x3 sheet in its faster form (one seeking input per thumbnail, or select and tile).
//
//   bench_tables [runs]      (default 3 runs of each; the best and the median are printed)
//   bench_tables page [runs] (the scene table page only: page 1 on screen after tessello wrote
//                             it, and the longest GUI stall while a 4x10x3 table is made, on
//                             the 1080p clip, beside tessello's own page 1 of a 3x3 table and
//                             the seeking ffmpeg sheet, run in turns)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "StallMeter.h"
#include "session/ActiveScene.h"
#include "state/AppState.h"
#include "tables/PageFileNames.h"
#include "tables/TableImage.h"
#include "tables/TablesPage.h"
#include "ui/StatusPanels.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Clip {
    const char* name;
    int width, height, seconds;
    int stretchSeconds;  // encoded once, then repeated to the full length
};

constexpr Clip kClips[] = {{"clip-600s-1280x720.ogv", 1280, 720, 600, 200},
                           {"clip-60s-1920x1080.ogv", 1920, 1080, 60, 10}};

struct Table {
    int cols, rows, pages;
};

constexpr Table kTables[] = {{3, 3, 1}, {3, 3, 3}, {4, 10, 3}};

pid_t Spawn(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 01, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

double CpuSeconds(const rusage& usage) {
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The exit status, and the CPU time (user and system) that the child used, in `cpu`.
int WaitFor(pid_t pid, double* cpu = nullptr) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (cpu) *cpu = CpuSeconds(usage);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Run(const std::vector<std::string>& command, double* cpu = nullptr) {
    const pid_t pid = Spawn(command);
    return pid > 0 && WaitFor(pid, cpu) == 0;
}

// The clips are made once and kept. Theora encoding is slow (a few dozen 720p frames a second
// here), so a stretch of the test pattern is encoded and then repeated by stream copy; to the
// readers the result is one long clip with keyframes every 12 frames, like the scene clips.
std::string EnsureClip(const Clip& clip) {
    const fs::path dir = ORVANTA_BENCH_MEDIA_DIR;
    fs::create_directories(dir);
    const fs::path path = dir / clip.name;
    if (fs::exists(path)) return path;
    std::printf("making %s (once; minutes)...\n", clip.name);
    std::fflush(stdout);
    const fs::path stretch = dir / (std::string("stretch-") + clip.name);
    const fs::path list = dir / (std::string("list-") + clip.name + ".txt");
    const fs::path partial = dir / (std::string("tmp-") + clip.name);
    const std::string source = "testsrc2=size=" + std::to_string(clip.width) + "x" +
                               std::to_string(clip.height) + ":rate=25";
    bool made = Run({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", source, "-t",
                     std::to_string(clip.stretchSeconds), "-c:v", "libtheora", "-q:v", "5", "-g",
                     "12", "-an", stretch.string()});
    if (made) {
        std::FILE* f = std::fopen(list.c_str(), "w");
        for (int i = 0; f && i < clip.seconds / clip.stretchSeconds; ++i)
            std::fprintf(f, "file '%s'\n", stretch.c_str());
        made = f && std::fclose(f) == 0 &&
               Run({"ffmpeg", "-y", "-loglevel", "error", "-f", "concat", "-safe", "0", "-i",
                    list.string(), "-c", "copy", partial.string()});
    }
    fs::remove(stretch);
    fs::remove(list);
    if (!made) {
        std::fprintf(stderr, "bench_tables: ffmpeg could not make %s\n", clip.name);
        std::exit(1);
    }
    fs::rename(partial, path);
    return path;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct TesselloTimes {
    double firstPage, allPages, cpu;
};

TesselloTimes TimeTessello(const std::string& clip, const Table& t, const fs::path& out) {
    fs::remove_all(out);
    fs::create_directories(out);
    const std::string base = (out / "9_.jpg").string();
    const std::string first = orvanta::PageFileName(base, 1);
    const auto start = Clock::now();
    const pid_t pid = Spawn({ORVANTA_BIN_DIR "/tessello", "cols=" + std::to_string(t.cols),
                             "rows=" + std::to_string(t.rows), "pages=" + std::to_string(t.pages),
                             "width=1920", "border=4", "border_color=ffffff", clip, base});
    if (pid <= 0) {
        std::fprintf(stderr, "bench_tables: cannot start tessello\n");
        std::exit(1);
    }
    // Page 1 counts from the moment the program could open it, as the scene table page does.
    double firstPage = -1;
    struct stat info {};
    for (;;) {
        if (firstPage < 0 && stat(first.c_str(), &info) == 0)
            firstPage = Seconds(Clock::now() - start);
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            const double all = Seconds(Clock::now() - start);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "bench_tables: tessello failed on %s\n", clip.c_str());
                std::exit(1);
            }
            if (firstPage < 0) firstPage = all;
            return {firstPage, all, CpuSeconds(usage)};
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// One input per thumbnail, each seeking to its time (keyframe seek, then decoding to the exact
// frame), scaled and tiled into one sheet with the same borders.
struct PeerTimes {
    double wall, cpu;
};

PeerTimes TimeFfmpegSeeking(const std::string& clip, const Clip& c, const fs::path& out) {
    const int thumbWidth = (1920 - 4 * 4) / 3;
    const int thumbHeight =
        static_cast<int>(std::lround(thumbWidth * c.height / static_cast<double>(c.width)));
    std::vector<std::string> command = {"ffmpeg", "-y", "-loglevel", "error"};
    std::string graph;
    for (int i = 0; i < 9; ++i) {
        command.insert(command.end(),
                       {"-ss", std::to_string(c.seconds * (i + 0.5) / 9), "-i", clip});
        graph += "[" + std::to_string(i) +
                 ":v]trim=end_frame=1,setpts=PTS-STARTPTS,scale=" + std::to_string(thumbWidth) +
                 ":" + std::to_string(thumbHeight) + "[t" + std::to_string(i) + "];";
    }
    for (int i = 0; i < 9; ++i) graph += "[t" + std::to_string(i) + "]";
    graph += "concat=n=9:v=1:a=0,tile=3x3:margin=4:padding=4:color=white";
    command.insert(command.end(),
                   {"-filter_complex", graph, "-frames:v", "1", (out / "peer-seek.jpg").string()});
    const auto start = Clock::now();
    double cpu = 0;
    if (!Run(command, &cpu)) {
        std::fprintf(stderr, "bench_tables: the seeking ffmpeg sheet failed\n");
        std::exit(1);
    }
    return {Seconds(Clock::now() - start), cpu};
}

// One input decoded whole, every n-th frame selected and tiled.
PeerTimes TimeFfmpegSelect(const std::string& clip, const Clip& c, const fs::path& out) {
    const int thumbWidth = (1920 - 4 * 4) / 3;
    const int frames = c.seconds * 25;
    const int step = frames / 9;
    const std::string filter = "select='eq(mod(n\\," + std::to_string(step) + ")\\," +
                               std::to_string(step / 2) + ")',scale=" + std::to_string(thumbWidth) +
                               ":-2,tile=3x3:margin=4:padding=4:color=white";
    const auto start = Clock::now();
    double cpu = 0;
    if (!Run({"ffmpeg", "-y", "-loglevel", "error", "-i", clip, "-vf", filter, "-frames:v", "1",
              "-fps_mode", "vfr", (out / "peer-select.jpg").string()},
             &cpu)) {
        std::fprintf(stderr, "bench_tables: the select and tile ffmpeg sheet failed\n");
        std::exit(1);
    }
    return {Seconds(Clock::now() - start), cpu};
}

struct Summary {
    double best, median;
};

Summary Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

}  // namespace

double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The scene table page with the real tessello: how long after tessello wrote page 1 it is on
// screen, and the longest stall of the GUI event loop while the table is made.
int PageFigures(int argc, char** argv, int runs) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const Clip& clip = kClips[1];
    const std::string path = EnsureClip(clip);
    const fs::path out = fs::temp_directory_path() / ("bench_tables." + std::to_string(getpid()));
    fs::create_directories(out);
    std::printf("%s, the scene table page (load average %.1f)\n", clip.name, LoadAverage());
    std::vector<double> own, peer;
    for (int i = 0; i < runs; ++i) {
        own.push_back(TimeTessello(path, kTables[0], out).firstPage);
        peer.push_back(TimeFfmpegSeeking(path, clip, out).wall);
    }
    const Summary o = Summarise(own), p = Summarise(peer);
    std::printf("  tessello's own page 1, 3x3 table: %.3f / %.3f s (best / median)\n", o.best,
                o.median);
    std::printf("  ffmpeg 3x3 sheet, one seeking input per thumbnail: %.3f / %.3f s\n", p.best,
                p.median);

    orvanta::AppState state;
    state.ExeDir = ORVANTA_BIN_DIR;
    state.TableImageBase = QString::fromStdString((out / "7_.jpg").string());
    orvanta::ActiveScene scene;
    scene.clipFile = QString::fromStdString(path);
    scene.hasClip = true;
    orvanta::TablesPage page(state);
    page.resize(1000, 700);
    page.show();
    page.columnsBox->setCurrentText("4");
    page.rowsBox->setCurrentText("10");
    page.pagesBox->setCurrentText("3");
    std::vector<double> lag, painted, onScreen, stalls;
    for (int i = 0; i < runs; ++i) {
        page.ShowScene(&scene);  // each run makes the table anew, as for a new activation
        orvanta::bench::StallMeter stall;
        QDateTime shownAt, paintedAt;
        const auto start = Clock::now();
        const QDateTime started = QDateTime::currentDateTime();
        stall.Start();
        page.Load();
        QTimer wake;
        wake.start(10);
        while ((page.Making() || !page.Loaded()) &&
               Clock::now() - start < std::chrono::seconds(120)) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!shownAt.isValid() && page.Loaded()) {
                shownAt = QDateTime::currentDateTime();
                // The paint the event loop would do next, done at once: then it is on screen.
                page.tableImage->repaint();
                paintedAt = QDateTime::currentDateTime();
            }
        }
        stalls.push_back(stall.Stop());
        const QDateTime written = QFileInfo(QString::fromStdString(orvanta::PageFileName(
                                                state.TableImageBase.toStdString(), 1)))
                                      .lastModified();
        if (!shownAt.isValid() || !written.isValid()) {
            std::fprintf(stderr, "bench_tables: page 1 was not shown: %s\n",
                         page.statusBar->panelText(0).toUtf8().constData());
            return 1;
        }
        lag.push_back(written.msecsTo(shownAt) / 1000.0);
        painted.push_back(written.msecsTo(paintedAt) / 1000.0);
        onScreen.push_back(started.msecsTo(paintedAt) / 1000.0);
    }
    const Summary l = Summarise(lag), pa = Summarise(painted), s = Summarise(onScreen),
                  st = Summarise(stalls);
    std::printf(
        "  4x10x3 table through the page: page 1 on screen %.3f / %.3f s after the make\n"
        "    command; after tessello wrote it, set on the page %.3f / %.3f s, painted\n"
        "    %.3f / %.3f s   (aim: within 0.2 s)\n",
        s.best, s.median, l.best, l.median, pa.best, pa.median);
    std::printf(
        "  longest GUI stall while the table is made: %.1f / %.1f ms   (aim: under 50 ms)\n",
        st.best, st.median);
    fs::remove_all(out);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "page")
        return PageFigures(argc, argv, argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const fs::path out = fs::temp_directory_path() / ("bench_tables." + std::to_string(getpid()));
    std::printf(
        "tessello and ffmpeg on %u cores, %d runs each: wall seconds best / median, and the "
        "median\n"
        "CPU seconds (user + system), which other work on the machine disturbs less\n\n",
        std::thread::hardware_concurrency(), runs);
    for (const Clip& clip : kClips) {
        const std::string path = EnsureClip(clip);
        TimeTessello(path, kTables[0], out);  // warms the file cache for both programs alike
        std::printf("%s (load average %.1f)\n", clip.name, LoadAverage());
        double tessello3x3 = 0, tessello3x3Cpu = 0;
        // The peer's runs take turns with tessello's 3x3 runs: a change of load on the shared
        // machine meets both alike.
        std::vector<double> seeking, seekingCpu;
        for (const Table& t : kTables) {
            std::vector<double> first, all, cpu;
            const bool withPeer = t.cols == 3 && t.rows == 3 && t.pages == 1;
            for (int i = 0; i < runs; ++i) {
                const TesselloTimes times = TimeTessello(path, t, out);
                first.push_back(times.firstPage);
                all.push_back(times.allPages);
                cpu.push_back(times.cpu);
                if (!withPeer) continue;
                const PeerTimes p = TimeFfmpegSeeking(path, clip, out);
                seeking.push_back(p.wall);
                seekingCpu.push_back(p.cpu);
            }
            const Summary f = Summarise(first), a = Summarise(all), c = Summarise(cpu);
            std::printf(
                "  tessello %dx%d, %d page(s): page 1 %.3f / %.3f   all pages %.3f / %.3f   cpu "
                "%.3f\n",
                t.cols, t.rows, t.pages, f.best, f.median, a.best, a.median, c.median);
            if (t.cols == 3 && t.rows == 3 && t.pages == 1) {
                tessello3x3 = f.median;
                tessello3x3Cpu = c.median;
            }
        }
        const Summary s = Summarise(seeking), sc = Summarise(seekingCpu);
        const PeerTimes select =
            TimeFfmpegSelect(path, clip, out);  // decodes the whole clip: one run
        std::printf("  ffmpeg 3x3 sheet, one seeking input per thumbnail: %.3f / %.3f   cpu %.3f\n",
                    s.best, s.median, sc.median);
        std::printf("  ffmpeg 3x3 sheet, select and tile (1 run):        %.3f           cpu %.3f\n",
                    select.wall, select.cpu);
        const bool seekingWins = s.median <= select.wall;
        const double peer = seekingWins ? s.median : select.wall;
        const double peerCpu = seekingWins ? sc.median : select.cpu;
        std::printf("  ratio, faster ffmpeg form / tessello 3x3 page 1: wall %.2f, cpu %.2f\n\n",
                    peer / tessello3x3, peerCpu / tessello3x3Cpu);
        std::fflush(stdout);
    }
    fs::remove_all(out);
    return 0;
}
