// Opening a database of 100 000 scenes as File > Open does (list shown, row 1 activated with its
// clip written, map rebuilt and the scene page playing), then a re-sort: wall time, the GUI
// thread's CPU time and peak memory, beside SQLite's own stepping through the same statement (the
// floor) in every round. The medians of the rounds are the figures; on a machine shared with other
// work the CPU times are the steadier comparison. Then typing into the find field, one keystroke
// at a time.
//   bench_open_large [DATABASE] [ROUNDS]   (default: build/bench-data/large.db, made on first
//   use; 5 rounds)
#include <sqlite3.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "app/Composition.h"
#include "app/MainWindow.h"
#include "app/OrvantaApplication.h"
#include "map/WebEngineSetup.h"
#include "scenes/ScenesListWindow.h"
#include "session/SceneSession.h"
#include "ui/ScriptedDialogs.h"

using namespace orvanta;

namespace {

long PeakRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall and CPU time of one piece of work, in ms.
struct Times {
    double wall = 0;
    double cpu = 0;
};

template <typename Work>
Times Measure(Work&& work) {
    QElapsedTimer timer;
    const double cpu = ThreadCpuMs();
    timer.start();
    work();
    return {static_cast<double>(timer.nsecsElapsed()) / 1e6, ThreadCpuMs() - cpu};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString EnsureDatabase(const QString& path) {
    if (QFile::exists(path)) return path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::printf("making %s (100 000 scenes) ...\n", qPrintable(path));
    QProcess::execute(
        QStringLiteral("python3"),
        {QStringLiteral(ORVANTA_SOURCE_DIR "/tools/make-sample-db"), path,
         QStringLiteral("--large"), QStringLiteral("100000"), QStringLiteral("--width"),
         QStringLiteral("160"), QStringLiteral("--height"), QStringLiteral("120"),
         QStringLiteral("--source-seconds"), QStringLiteral("30")});
    return path;
}

// Steps the list's statement in `order` and reads every column's text, as the sqlite3 shell does.
Times SqliteStep(const QString& path, const char* order) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string sql =
        std::string(
            "select id,scene,priority,date,time,title,location,latitude,longitude,persons,"
            "description,file,position,duration from scenes order by ") +
        order;
    size_t bytes = 0;
    const Times times = Measure([&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 14; ++c) {
                sqlite3_column_text(st, c);
                bytes += static_cast<size_t>(sqlite3_column_bytes(st, c));
            }
        }
        sqlite3_finalize(st);
    });
    sqlite3_close(db);
    return bytes > 0 ? times : Times{-1, -1};
}

// Lets the windows do what the last step queued (paint, the map page), untimed.
void Settle() {
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("GST_AUDIOSINK")) qputenv("GST_AUDIOSINK", "fakesink");
    PrepareWebEngine();
    OrvantaApplication app(argc, argv);
    const QString db =
        EnsureDatabase(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                : QStringLiteral(ORVANTA_BINARY_DIR "/bench-data/large.db"));
    QTemporaryDir temp;
    qputenv("TEMP", temp.path().toLocal8Bit());
    ScriptedDialogs dialogs;
    RecordingOpener opener;
    Composition windows(dialogs, opener, QCoreApplication::applicationDirPath());
    const long baseKiB = PeakRssKiB();

    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Every opening is a new connection, as File > Open of another file: the rounds alternate
    // between the file and a link to it.
    const QString link = temp.filePath(QStringLiteral("large-link.db"));
    QFile::link(QFileInfo(db).absoluteFilePath(), link);
    std::vector<double> openWall, openCpu, sortWall, sortCpu, idWall, idCpu, dateWall, dateCpu;
    long openKiB = 0, sortKiB = 0;
    std::printf(
        "round   open wall/cpu ms   SQLite id wall/cpu | re-sort wall/cpu   SQLite date,time\n");
    for (int round = 0; round < rounds; ++round) {
        // Each round opens in the order of ids and re-sorts by date and time.
        windows.scenesList->sortById->setChecked(true);
        // The list is read and the clip written on the session's thread: the open has ended when
        // row 1's scene is active, a re-sort when the list read again is shown (the active scene
        // stays active). The CPU time is the GUI thread's alone.
        const auto activated = [&] {
            return QTest::qWaitFor(
                [&] { return windows.session->Idle() && windows.session->Active(); }, 600000);
        };
        const Times open = Measure([&] {
            windows.scenesList->OpenFile(round % 2 ? link : db);
            if (!activated()) std::exit(1);
        });
        openKiB = std::max(openKiB, PeakRssKiB());
        const Times id = SqliteStep(db, "id");
        Settle();
        const Times sort = Measure([&] {
            windows.scenesList->sortByDateTime->trigger();
            if (!activated()) std::exit(1);
        });
        sortKiB = std::max(sortKiB, PeakRssKiB());
        const Times date = SqliteStep(db, "date,time");
        Settle();
        std::printf("%5d   %7.1f %7.1f   %7.1f %7.1f | %7.1f %7.1f   %7.1f %7.1f\n", round + 1,
                    open.wall, open.cpu, id.wall, id.cpu, sort.wall, sort.cpu, date.wall, date.cpu);
        openWall.push_back(open.wall);
        openCpu.push_back(open.cpu);
        idWall.push_back(id.wall);
        idCpu.push_back(id.cpu);
        sortWall.push_back(sort.wall);
        sortCpu.push_back(sort.cpu);
        dateWall.push_back(date.wall);
        dateCpu.push_back(date.cpu);
    }

    QElapsedTimer timer;
    // Each keystroke filters all 100 000 rows or narrows the rows kept so far.
    const char* typed[] = {"s",      "st",    "str", "stre", "street", "street ", "street a",
                           "street", "stree", "e",   "",     "zzz",    ""};
    std::printf("find field, one keystroke each:\n");
    double worstKeyMs = 0;
    for (const char* text : typed) {
        timer.restart();
        windows.scenesList->filterEdit->setText(QString::fromLatin1(text));
        const double ms = timer.nsecsElapsed() / 1e6;
        worstKeyMs = std::max(worstKeyMs, ms);
        std::printf("  %-10s %7.1f ms  %6d rows shown\n", (std::string("\"") + text + "\"").c_str(),
                    ms, windows.scenesList->sceneTable->model()->rowCount());
    }
    const long findKiB = PeakRssKiB();

    std::printf("scenes listed:           %d\n", static_cast<int>(windows.session->List()->Size()));
    std::printf(
        "open to row 1 activated: median %7.1f ms wall, %7.1f ms CPU   (aim <= 700 ms; SQLite's "
        "step: %.1f ms wall, %.1f ms CPU)\n",
        Median(openWall), Median(openCpu), Median(idWall), Median(idCpu));
    std::printf(
        "re-sort by date, time:   median %7.1f ms wall, %7.1f ms CPU   (aim <= 700 ms; SQLite's "
        "step: %.1f ms wall, %.1f ms CPU)\n",
        Median(sortWall), Median(sortCpu), Median(dateWall), Median(dateCpu));
    std::printf("worst keystroke in find: %8.1f ms   (aim <= 100 ms)\n", worstKeyMs);
    std::printf(
        "peak memory: before %ld MiB, after open %ld MiB, after re-sort %ld MiB, after find %ld "
        "MiB   (aim < 300 MiB)\n",
        baseKiB / 1024, openKiB / 1024, sortKiB / 1024, findKiB / 1024);
    if (!dialogs.messages.isEmpty())
        std::printf("messages: %s\n", qPrintable(dialogs.messages.join(" | ")));
    windows.mainWindow->close();
    return 0;
}
