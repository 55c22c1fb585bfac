// The GUI thread while the scene session works: activating a scene whose clip is 300 MB, and a
// Save on a database another connection holds locked. Each prints the longest stall of the event
// loop (a 2 ms timer's latest tick) and the wall time, beside the same clip written out on the
// GUI thread itself (as the program did before the session had a thread) and beside the sqlite3
// command writing the same blob to a file (the peer).
//   bench_session [DATABASE]   (default: build/bench-data/session.db, made on first use)
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <string>

#include "StallMeter.h"
#include "session/SceneSession.h"

using namespace orvanta;

namespace {

constexpr int kClipMiB = 300;

void Exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        std::exit(1);
    }
}

QString MakeDatabase(const QString& path) {
    if (QFile::exists(path)) return path;
    QDir().mkpath(QFileInfo(path).path());
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    Exec(db,
         "create table scenes (id integer primary key, scene text, priority integer, date text, "
         "time text, title text, location text, latitude real, longitude real, persons text, "
         "description text, file text, position real, duration real, video blob);"
         "insert into scenes (id, title, video) values (1, 'large', randomblob(" +
             std::to_string(kClipMiB) + " * 1024 * 1024)), (2, 'small', x'4f676753');");
    sqlite3_close(db);
    return path;
}

struct Figure {
    double stallMs = 0;
    double wallMs = 0;
};

void WaitIdle(SceneSession& session) {
    if (!QTest::qWaitFor([&] { return session.Idle() && !session.StepRunning(); }, 600000))
        std::exit(1);
}

Figure ActivateLarge(SceneSession& session) {
    // From the small scene to the large one, as a click in the list does.
    session.Activate({std::nullopt, QStringLiteral("2")});
    WaitIdle(session);
    bench::StallMeter meter;
    QElapsedTimer wall;
    meter.Start();
    wall.start();
    session.Activate({1, QStringLiteral("1")});
    WaitIdle(session);
    Figure f;
    f.wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    f.stallMs = meter.Stop();
    return f;
}

Figure ExtractOnTheLoop(const QString& path, const QString& target) {
    // What an activation did before: the copy on the GUI thread between two ticks.
    bench::StallMeter meter;
    QElapsedTimer wall;
    meter.Start();
    QTimer::singleShot(20, [&] {
        wall.start();
        SceneDatabase::Open(path)->ExtractClip(SceneKey{1, QStringLiteral("1")}, target);
    });
    if (!QTest::qWaitFor([&] { return wall.isValid(); }, 600000)) std::exit(1);
    QTest::qWait(20);  // a tick after the copy, for the meter to see its lateness
    Figure f;
    f.wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    f.stallMs = meter.Stop();
    return f;
}

Figure SaveWhileLocked(SceneSession& session, const QString& path) {
    sqlite3* peer = nullptr;
    sqlite3_open(path.toUtf8().constData(), &peer);
    Exec(peer, "begin exclusive");
    bench::StallMeter meter;
    QElapsedTimer wall;
    meter.Start();
    wall.start();
    session.Save({2, QStringLiteral("2")}, {FieldEdit{SceneField::Title, QStringLiteral("x")}});
    WaitIdle(session);
    Figure f;
    f.wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    f.stallMs = meter.Stop();
    Exec(peer, "commit");
    sqlite3_close(peer);
    return f;
}

double PeerWriteFileMs(const QString& path, const QString& target) {
    QElapsedTimer wall;
    wall.start();
    QProcess::execute(
        QStringLiteral("sqlite3"),
        {path, QStringLiteral("select writefile('%1', video) from scenes where id=1").arg(target)});
    return static_cast<double>(wall.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString path = MakeDatabase(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                               : QStringLiteral(ORVANTA_BINARY_DIR) +
                                                     QStringLiteral("/bench-data/session.db"));
    QTemporaryDir work;
    const QString clip = work.filePath(QStringLiteral("7.ogv"));
    SceneSession session({clip, work.path() + QStringLiteral("/"), QStringLiteral("7_")});
    QStringList failures;
    QObject::connect(&session, &SceneSession::failed,
                     [&](const QString& message) { failures << message; });
    session.Open(path, SortKey::Id);
    WaitIdle(session);

    std::printf("%-44s %12s %12s\n", "", "stall (ms)", "wall (ms)");
    for (int round = 1; round <= 3; ++round) {
        const Figure on = ActivateLarge(session);
        std::printf("activate %d MiB clip, session (round %d)   %12.1f %12.1f\n", kClipMiB, round,
                    on.stallMs, on.wallMs);
    }
    const Figure before = ExtractOnTheLoop(path, work.filePath(QStringLiteral("before.ogv")));
    std::printf("the same copy on the GUI thread (before)   %12.1f %12.1f\n", before.stallMs,
                before.wallMs);
    std::printf("sqlite3 writefile of the same blob (peer)  %12s %12.1f\n", "-",
                PeerWriteFileMs(path, work.filePath(QStringLiteral("peer.ogv"))));
    const Figure locked = SaveWhileLocked(session, path);
    std::printf("Save while another connection locks        %12.1f %12.1f\n", locked.stallMs,
                locked.wallMs);
    std::printf("message: %s\n", failures.isEmpty() ? "(none)" : qPrintable(failures.last()));
    return 0;
}
