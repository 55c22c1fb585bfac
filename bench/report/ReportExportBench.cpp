// File > Export to HTML as the program runs it: the writing on the export's worker, the progress
// dialog a real window over its owner (offscreen), and the GUI thread's longest stall measured
// meanwhile (it must stay within 50 ms).
//
//   bench_report_export [DATA_FOLDER] [RUNS] [clips|web]   (the last: one part only)
//
// 1. A database with 200 clips of 5 MB beside `cp -r` of the same bytes, and the peak memory of
//    the export. The databases are made once under the build folder (random bytes, so nothing
//    compresses or dedupes). SQLite reads a blob one database page at a time, so the database's
//    page size decides most of the cost: the export is measured on 4 KB and on 64 KB pages.
// 2. The same with web-playable copies, on 200 real Ogg clips of about 5 MB (made once with the
//    ffmpeg command), beside `cp -r` of the clips plus the ffmpeg command making each WebM copy
//    and poster, as many at a time as the export runs.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "StallMeter.h"
#include "report/ReportExport.h"
#include "store/SceneDatabase.h"
#include "ui/QtDialogs.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace orvanta;

namespace {

constexpr int kClips = 200;
constexpr int kClipBytes = 5 * 1024 * 1024;

void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Writes each blob in 1 MB pieces so that making the data adds little to the peak memory: random
// bytes, or (with `clip`) the bytes of that file in every row.
void MakeDatabase(const QString& path, int pageSize, const QByteArray& clip = {}) {
    const QString part = path + ".part";
    QFile::remove(part);
    sqlite3* db = nullptr;
    Check(sqlite3_open(part.toUtf8().constData(), &db), db, "open");
    Check(sqlite3_exec(db, ("pragma page_size=" + std::to_string(pageSize)).c_str(), nullptr,
                       nullptr, nullptr),
          db, "page_size");
    Check(sqlite3_exec(
              db,
              "create table scenes (id integer primary key, scene text, priority text, date text, "
              "time text, title text, location text, latitude, longitude, persons text, "
              "description text, file text, position text, duration text, video blob);"
              "begin",
              nullptr, nullptr, nullptr),
          db, "create");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(
              db,
              "insert into scenes values (?1, 'street', '1', '2024-01-01', '08:00:00', "
              "'Scene ' || ?1, 'Berlin', 52.5, 13.4, 'Ann', 'Text', '/src.ogv', '0.0', '4.0', "
              "zeroblob(?2))",
              -1, &insert, nullptr),
          db, "prepare");
    const int clipBytes = clip.isEmpty() ? kClipBytes : static_cast<int>(clip.size());
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> piece(1024 * 1024 / sizeof(std::uint64_t));
    const int pieceBytes = static_cast<int>(piece.size() * sizeof(std::uint64_t));
    for (int id = 1; id <= kClips; ++id) {
        sqlite3_reset(insert);
        sqlite3_bind_int(insert, 1, id);
        sqlite3_bind_int(insert, 2, clipBytes);
        Check(sqlite3_step(insert), db, "insert");
        sqlite3_blob* blob = nullptr;
        Check(sqlite3_blob_open(db, "main", "scenes", "video", id, 1, &blob), db, "blob_open");
        for (int at = 0; at < clipBytes; at += pieceBytes) {
            const int size = std::min(pieceBytes, clipBytes - at);
            const void* bytes = clip.constData() + at;
            if (clip.isEmpty()) {
                for (auto& word : piece) word = random();
                bytes = piece.data();
            }
            Check(sqlite3_blob_write(blob, bytes, size, at), db, "blob_write");
        }
        sqlite3_blob_close(blob);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    QFile::rename(part, path);
}

// A real Ogg clip (Theora with noise, so that it is large for its length, and Vorbis) of about
// 5 MB, made with the ffmpeg command.
QByteArray MakeOggClip(const QString& path) {
    if (!QFileInfo::exists(path)) {
        const QString part = path + ".part.ogv";
        if (QProcess::execute("ffmpeg", {"-v",
                                         "error",
                                         "-y",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "testsrc2=size=320x240:rate=25,noise=alls=60:allf=t",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "sine=frequency=440:sample_rate=44100",
                                         "-t",
                                         "2.3",
                                         "-c:v",
                                         "libtheora",
                                         "-q:v",
                                         "10",
                                         "-c:a",
                                         "libvorbis",
                                         "-q:a",
                                         "4",
                                         part}) != 0 ||
            !QFile::rename(part, path)) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", qPrintable(path));
            std::exit(1);
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) std::exit(1);
    return file.readAll();
}

// The shared stall meter's longest late tick, and besides it what the GUI thread itself was doing
// meanwhile: its own CPU time in that gap (work of ours on the GUI thread shows there; a thread
// that was ready but not given a core, on a loaded machine, does not) and when the gap began.
struct Stall {
    double ms = 0;
    double guiCpuMs = 0;
    double atSeconds = 0;
    double busiestMs = 0;  // the most CPU time the GUI thread spent between two ticks, anywhere
    double waitingMs = 0;  // of the longest stall: time the GUI thread was ready but had no core
};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The time the calling thread has spent ready to run but waiting for a core, in milliseconds
// (the kernel's scheduler statistics; 0 where it keeps none).
double ThreadRunQueueMs() {
    static const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY);
    char text[128] = {};
    if (fd < 0 || ::pread(fd, text, sizeof text - 1, 0) <= 0) return 0;
    unsigned long long running = 0, waiting = 0;
    if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2) return 0;
    return waiting / 1e6;
}

class GuiStallMeter {
  public:
    GuiStallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
            const double cpu = ThreadCpuMs();
            const double waiting = ThreadRunQueueMs();
            if (now - last_ - kTickMs > longest_.ms)
                longest_ = {now - last_ - kTickMs, cpu - lastCpu_, last_ / 1e3, busiest_,
                            waiting - lastWaiting_};
            lastWaiting_ = waiting;
            busiest_ = std::max(busiest_, cpu - lastCpu_);
            last_ = now;
            lastCpu_ = cpu;
        });
    }
    void Start() {
        meter_.Start();
        clock_.start();
        last_ = 0;
        lastCpu_ = ThreadCpuMs();
        lastWaiting_ = ThreadRunQueueMs();
        longest_ = {};
        busiest_ = 0;
        timer_.start();
    }
    Stall Stop() {
        timer_.stop();
        const double ms = meter_.Stop();
        // Both tick every 2 ms; the shared meter's figure is the one given.
        return {ms, longest_.guiCpuMs, longest_.atSeconds, busiest_, longest_.waitingMs};
    }

  private:
    static constexpr int kTickMs = 2;
    bench::StallMeter meter_;
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0, lastCpu_ = 0, lastWaiting_ = 0, busiest_ = 0;
    Stall longest_;
};

long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// User plus system time of this process or of its waited-for children, in seconds.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double exportSeconds, peerSeconds, exportCpu, peerCpu;
    Stall stall;        // the longest of the runs
    double exportCall;  // the longest call to Export, ms
    Stall idle;         // the longest stall of the idle GUI thread, as long as one export
};

// The person's answers come from the bench; the progress is Qt's real dialog over `owner`.
class BenchDialogs : public QtDialogs {
  public:
    QString reportName;
    bool webCopies = false;
    QStringList messages;
    std::optional<ReportChoice> SaveReportName(const QString&, bool,
                                               const FileDialogHints&) override {
        return ReportChoice{reportName, webCopies};
    }
    void ShowMessage(const QString& text) override { messages << text; }
};

class NoOpener : public DocumentOpener {
  public:
    void Open(const QString&) override {}
};

OrderedScenes GridOf(const QString& dbPath) {
    auto database = SceneDatabase::Open(dbPath);
    SceneRows rows;
    database->ReadSceneListBytes(
        SortKey::Id, [&](const SceneDatabase::FieldBytes& fields,
                         std::optional<std::int64_t> rowid) { rows.Append(fields, rowid); });
    return {std::make_shared<const SceneList>(std::move(rows)), {}};
}

// Runs one export to its end with the GUI event loop running, as the program does; the time the
// call to Export itself took (the GUI thread's part before the worker starts), in milliseconds.
double RunExport(ReportExport& exporter, const QString& dbPath, const OrderedScenes& grid) {
    QEventLoop loop;
    QObject::connect(&exporter, &ReportExport::exportFinished, &loop, &QEventLoop::quit);
    QElapsedTimer call;
    call.start();
    exporter.Export(dbPath, grid);
    const double callMs = call.nsecsElapsed() / 1e6;
    if (exporter.Running()) loop.exec();
    return callMs;
}

// The longest stall of an idle GUI thread over `seconds`: what the machine itself costs.
Stall IdleStall(double seconds) {
    GuiStallMeter stall;
    QEventLoop loop;
    stall.Start();
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return stall.Stop();
}

// The ffmpeg command making every job's WebM copy and poster with the export's settings, as many
// processes at a time as the export runs copies (one thread each).
void RunFfmpegCopies(const QString& folder, int clips, double middleSeconds) {
    const int parallel = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<QStringList> commands;
    for (int id = 1; id <= clips; ++id) {
        const QString clip = folder + QStringLiteral("/%1.ogv").arg(id);
        commands.push_back({"-v",        "error",
                            "-y",        "-threads",
                            "1",         "-i",
                            clip,        "-c:v",
                            "libvpx",    "-deadline",
                            "good",      "-cpu-used",
                            "5",         "-b:v",
                            "1500k",     "-threads",
                            "1",         "-c:a",
                            "libvorbis", "-q:a",
                            "4",         folder + QStringLiteral("/%1.webm").arg(id)});
        commands.push_back({"-v", "error", "-y", "-ss", QString::number(middleSeconds), "-i", clip,
                            "-frames:v", "1", "-vf", "scale='min(480,iw)':-2", "-q:v", "4",
                            folder + QStringLiteral("/%1.jpg").arg(id)});
    }
    std::vector<std::unique_ptr<QProcess>> running;
    size_t next = 0;
    while (next < commands.size() || !running.empty()) {
        while (next < commands.size() && static_cast<int>(running.size()) < parallel) {
            auto process = std::make_unique<QProcess>();
            process->start("ffmpeg", commands[next++]);
            running.push_back(std::move(process));
        }
        running.front()->waitForFinished(-1);
        if (running.front()->exitCode() != 0) {
            std::fprintf(stderr, "ffmpeg failed\n");
            std::exit(1);
        }
        running.erase(running.begin());
    }
}

// Exports the database `runs` times into a fresh folder, each time beside its peer: `cp -r` of
// the clips, and with web copies the ffmpeg command making them from the copied clips.
Figures Measure(const QString& dbPath, const QString& out, int runs, bool webCopies,
                double middleSeconds = 0) {
    const OrderedScenes grid = GridOf(dbPath);
    // The owner as a main window would be: with text on it, shown and painted before the runs.
    QWidget window;
    window.resize(800, 600);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Scenes"), &window));
    layout->addWidget(new QPushButton(QStringLiteral("Play"), &window));
    window.show();
    {
        QEventLoop settle;
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();
    }
    BenchDialogs dialogs;
    NoOpener opener;
    ReportExport exporter(dialogs, opener, &window);
    GuiStallMeter stall;

    const QString report = out + "/report.html";
    const QString copy = out + "/copy.files";
    dialogs.reportName = report;
    dialogs.webCopies = webCopies;
    std::vector<double> exportSeconds, peerSeconds, exportCpu, peerCpu;
    Stall longest;
    double exportCall = 0;
    for (int run = 0; run < runs; ++run) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        // Both start with no dirty pages waiting, so neither pays for the other's write-back.
        ::sync();
        QElapsedTimer timer;
        double cpu = CpuSeconds(RUSAGE_SELF);
        stall.Start();
        timer.start();
        exportCall = std::max(exportCall, RunExport(exporter, dbPath, grid));
        exportSeconds.push_back(timer.nsecsElapsed() / 1e9);
        const Stall s = stall.Stop();
        const double busiest = std::max(s.busiestMs, longest.busiestMs);
        if (s.ms > longest.ms) longest = s;
        longest.busiestMs = busiest;
        exportCpu.push_back(CpuSeconds(RUSAGE_SELF) - cpu);
        const int expected = webCopies ? 3 * kClips : kClips;
        if (!dialogs.messages.isEmpty() ||
            QDir(report + ".files").entryList(QDir::Files).size() != expected) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(dialogs.messages.join("; ")));
            std::exit(1);
        }

        ::sync();
        cpu = CpuSeconds(RUSAGE_CHILDREN);
        timer.restart();
        if (QProcess::execute("cp", {"-r", report + ".files", copy}) != 0) {
            std::fprintf(stderr, "cp failed\n");
            std::exit(1);
        }
        if (webCopies) {
            for (const QString& made : QDir(copy).entryList({"*.webm", "*.jpg"}, QDir::Files))
                QFile::remove(copy + "/" + made);
            RunFfmpegCopies(copy, kClips, middleSeconds);
        }
        peerSeconds.push_back(timer.nsecsElapsed() / 1e9);
        peerCpu.push_back(CpuSeconds(RUSAGE_CHILDREN) - cpu);
    }
    QDir(out).removeRecursively();
    const Stall idle = IdleStall(Median(exportSeconds));
    return {Median(exportSeconds),
            Median(peerSeconds),
            Median(exportCpu),
            Median(peerCpu),
            longest,
            exportCall,
            idle};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString data =
        argc > 1 && *argv[1] ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(ORVANTA_BENCH_DATA);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString part = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    // FFmpeg's notes on every clip would bury the figures.
    av_log_set_level(AV_LOG_ERROR);
    QDir().mkpath(data);
    const double megabytes = kClips * (kClipBytes / 1048576.0);
    std::printf("clips: %d x %d MB, runs: %d (median; stall: the longest of all runs)\n", kClips,
                kClipBytes >> 20, runs);
    for (const int pageSize : {4096, 65536}) {
        if (part == QLatin1String("web")) break;
        const QString dbPath = data + QStringLiteral("/clips200x5MB-page%1.db").arg(pageSize);
        if (!QFileInfo::exists(dbPath)) {
            std::printf("making %s ...\n", qPrintable(dbPath));
            std::fflush(stdout);
            MakeDatabase(dbPath, pageSize);
        }
        const Figures f = Measure(dbPath, data + "/out", runs, false);
        std::printf(
            "page size %5d: export %.3f s (%.0f MB/s), cp -r %.3f s (%.0f MB/s), ratio %.2f (aim "
            "<= 1.5); "
            "cpu time export %.3f s, cp %.3f s, ratio %.2f; longest GUI stall %.1f ms (aim <= 50; "
            "at %.1f s, GUI thread busy %.1f ms of it and waiting for a core %.1f ms; its longest "
            "busy spell %.1f ms); Export call %.1f ms; idle GUI thread's longest stall %.1f ms\n",
            pageSize, f.exportSeconds, megabytes / f.exportSeconds, f.peerSeconds,
            megabytes / f.peerSeconds, f.exportSeconds / f.peerSeconds, f.exportCpu, f.peerCpu,
            f.exportCpu / f.peerCpu, f.stall.ms, f.stall.atSeconds, f.stall.guiCpuMs,
            f.stall.waitingMs, f.stall.busiestMs, f.exportCall, f.idle.ms);
        std::fflush(stdout);
    }
    // The databases are written in 1 MB pieces, so this peak is the export's own.
    std::printf("peak memory: %.1f MB (aim < 64 MB)\n", PeakKilobytes() / 1024.0);
    if (part == QLatin1String("clips")) return 0;

    const QByteArray clip = MakeOggClip(data + "/clip5MB.ogv");
    const QString oggPath = data + "/ogg200x5MB.db";
    if (!QFileInfo::exists(oggPath)) {
        std::printf("making %s ...\n", qPrintable(oggPath));
        std::fflush(stdout);
        MakeDatabase(oggPath, 65536, clip);
    }
    constexpr double kClipMiddleSeconds = 2.3 / 2;
    const Figures f = Measure(oggPath, data + "/out", runs, true, kClipMiddleSeconds);
    std::printf(
        "with web copies (%d Ogg clips of %.1f MB): export %.3f s, cp -r + ffmpeg %.3f s, ratio "
        "%.2f; cpu time export %.3f s, cp + ffmpeg %.3f s, ratio %.2f; longest GUI stall %.1f ms "
        "(aim <= 50; at %.1f s, GUI thread busy %.1f ms of it and waiting for a core %.1f ms; "
        "its longest busy spell %.1f ms); Export call %.1f ms; idle GUI thread's longest stall "
        "%.1f ms\n",
        kClips, clip.size() / 1048576.0, f.exportSeconds, f.peerSeconds,
        f.exportSeconds / f.peerSeconds, f.exportCpu, f.peerCpu, f.exportCpu / f.peerCpu,
        f.stall.ms, f.stall.atSeconds, f.stall.guiCpuMs, f.stall.waitingMs, f.stall.busiestMs,
        f.exportCall, f.idle.ms);
    return 0;
}
