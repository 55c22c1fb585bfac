// Opening a database of 100 000 scenes as File > Open does (list shown, row 1 activated with its
// clip written, map rebuilt and the scene page playing), then a re-sort: wall time and peak memory,
// beside SQLite's own stepping through the same statement (the floor). Then typing into the find
// field, one keystroke at a time.
//   bench_open_large [DATABASE]   (default: build/bench-data/large.db, made on first use)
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
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/Composition.h"
#include "app/MainWindow.h"
#include "app/OrvantaApplication.h"
#include "map/WebEngineSetup.h"
#include "platform/ScriptedDialogs.h"
#include "store/ScenesListWindow.h"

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
double SqliteStepMs(const QString& path, const char* order) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string sql =
        std::string(
            "select id,scene,priority,date,time,title,location,latitude,longitude,persons,"
            "description,file,position,duration from scenes order by ") +
        order;
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 14; ++c) {
            sqlite3_column_text(st, c);
            bytes += static_cast<size_t>(sqlite3_column_bytes(st, c));
        }
    }
    sqlite3_finalize(st);
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return bytes > 0 ? ms : -1;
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

    QElapsedTimer timer;
    timer.start();
    windows.scenesList->OpenFile(db);
    const double openMs = timer.nsecsElapsed() / 1e6;
    const long openKiB = PeakRssKiB();

    timer.restart();
    windows.scenesList->sortByDateTime->trigger();
    const double sortMs = timer.nsecsElapsed() / 1e6;
    const long sortKiB = PeakRssKiB();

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

    const double stepIdMs = SqliteStepMs(db, "id");
    const double stepDateMs = SqliteStepMs(db, "date,time");

    std::printf("scenes listed:           %d\n", windows.grid.RowCount() - 1);
    std::printf("open to row 1 activated: %8.1f ms   (aim <= 700 ms; SQLite's step: %.1f ms)\n",
                openMs, stepIdMs);
    std::printf("re-sort by date, time:   %8.1f ms   (aim <= 700 ms; SQLite's step: %.1f ms)\n",
                sortMs, stepDateMs);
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
