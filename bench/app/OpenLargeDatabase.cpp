// Opening a database of 100 000 scenes as File > Open does (list shown, row 1 activated with its
// clip written, map rebuilt and the scene page playing), then a re-sort: wall time and peak memory.
//   bench_open_large [DATABASE]   (default: build/bench-data/large.db, made on first use)
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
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

    std::printf("scenes listed:           %d\n", windows.grid.RowCount() - 1);
    std::printf("open to row 1 activated: %8.1f ms   (aim < 1000 ms)\n", openMs);
    std::printf("re-sort by date, time:   %8.1f ms   (aim < 1000 ms)\n", sortMs);
    std::printf(
        "peak memory: before %ld MiB, after open %ld MiB, after re-sort %ld MiB   (aim < 300 "
        "MiB)\n",
        baseKiB / 1024, openKiB / 1024, sortKiB / 1024);
    if (!dialogs.messages.isEmpty())
        std::printf("messages: %s\n", qPrintable(dialogs.messages.join(" | ")));
    windows.mainWindow->close();
    return 0;
}
