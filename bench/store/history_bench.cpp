// Delete, undo and redo of a scene with a 300 MB clip through SceneHistory, beside cp of the same
// bytes: the time of each phase and the peak memory of the process that does them; then the same
// steps from an event loop, once called on its thread (as the windows did before) and once through
// scene session's database thread, with the loop's longest stall during each.
//     bench_store_history [MEGABYTES]    (default 300; data in <build>/bench-data, made when
//     missing)
#include <sqlite3.h>

#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "StallMeter.h"
#include "session/SceneSession.h"
#include "store/SceneHistory.h"

using namespace orvanta;

namespace {

constexpr int kRounds = 3;

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};

// One scene (rowid 1) whose clip is `megabytes` of random bytes, written in pieces through blob
// I/O so that making it costs no memory either.
bool MakeDatabase(const std::string& path, int megabytes) {
    const std::string part = path + ".part";
    std::filesystem::remove(part);
    const std::string sql =
        CreateScenesTableSql() +
        ";insert into scenes (id, scene, title, latitude, longitude, video) values "
        "(1, 'big', 'a long clip', 55.75, 37.62, zeroblob(" +
        std::to_string(megabytes) + " * 1048576))";
    sqlite3* raw = nullptr;
    bool ok = sqlite3_open(part.c_str(), &raw) == SQLITE_OK;
    std::unique_ptr<sqlite3, Closer> db(raw);
    ok = ok && sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_blob* rawBlob = nullptr;
    ok = ok && sqlite3_blob_open(db.get(), "main", "scenes", "video", 1, 1, &rawBlob) == SQLITE_OK;
    std::unique_ptr<sqlite3_blob, Closer> blob(rawBlob);
    std::mt19937_64 random(17);
    std::vector<std::uint64_t> piece(1 << 17);  // 1 MiB
    for (int i = 0; ok && i < megabytes; ++i) {
        for (auto& word : piece) word = random();
        ok = sqlite3_blob_write(blob.get(), piece.data(), 1 << 20, i << 20) == SQLITE_OK;
    }
    blob.reset();
    if (!ok) std::fprintf(stderr, "cannot make %s: %s\n", path.c_str(), sqlite3_errmsg(db.get()));
    db.reset();
    if (ok) std::filesystem::rename(part, path);
    return ok;
}

bool Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    return false;
}

long long ClipBytes(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    long long bytes = -1;
    if (sqlite3_prepare_v2(db, "select length(video) from scenes where rowid = 1", -1, &stmt,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        bytes = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return bytes;
}

// The measured child: snapshot, delete (as the store does, on another connection), record, undo,
// redo, undo again (so the database is whole for the next round). Phase times go to `results`.
int RunSteps(const char* database, const char* work, const char* results) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(database, &raw, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, Closer> connection(raw);
    sqlite3* db = connection.get();
    if (rc != SQLITE_OK) return 1;
    const long long size = ClipBytes(db);
    std::vector<double> at{bench::Now()}, cpu{bench::CpuNow()};
    const auto mark = [&] {
        at.push_back(bench::Now());
        cpu.push_back(bench::CpuNow());
    };
    try {
        SceneHistory history(QString::fromLocal8Bit(database), QString::fromLocal8Bit(work),
                             QStringLiteral("bench_"));
        auto pending = history.BeginDelete(SceneKey{1, {}});
        mark();
        if (!Exec(db, "delete from scenes where rowid = 1")) return 1;
        mark();
        if (!history.CommitDelete(std::move(pending))) return 1;
        history.Undo();
        mark();
        history.Redo();
        mark();
        history.Undo();
        mark();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (ClipBytes(db) != size) {
        std::fprintf(stderr, "the clip did not come back whole\n");
        return 1;
    }
    std::ofstream out(results);
    for (size_t i = 1; i < at.size(); ++i)
        out << at[i] - at[i - 1] << ' ' << cpu[i] - cpu[i - 1] << '\n';
    return out ? 0 : 1;
}

// The measured child of the event loop runs: delete, undo, redo, undo, each started from the
// loop while a StallMeter ticks. `onWorker`: through the scene session's database thread (the
// delete as SceneHistory::Delete); otherwise called on the loop's thread as the windows did before
// (the copy, the delete on the store's connection, the record). Lines "wall stall" go to `results`.
int RunLoopSteps(const char* database, const char* work, const char* results, bool onWorker) {
    int argc = 1;
    char name[] = "bench_store_history";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(database, &raw, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, Closer> connection(raw);
    if (rc != SQLITE_OK) return 1;
    const long long size = ClipBytes(connection.get());
    const SceneKey first{1, {}};
    using Step = std::function<QString(SceneHistory&)>;
    std::vector<Step> steps;
    if (onWorker) {
        steps.push_back([first](SceneHistory& h) { return h.Delete(first); });
    } else {
        steps.push_back([&connection, first](SceneHistory& h) {
            auto pending = h.BeginDelete(first);
            if (!Exec(connection.get(), "delete from scenes where rowid = 1"))
                throw std::runtime_error("delete failed");
            h.CommitDelete(std::move(pending));
            return QString();
        });
    }
    steps.push_back([](SceneHistory& h) { return h.Undo(); });
    steps.push_back([](SceneHistory& h) { return h.Redo(); });
    steps.push_back([](SceneHistory& h) { return h.Undo(); });

    std::unique_ptr<SceneHistory> history;
    std::unique_ptr<SceneSession> session;
    if (onWorker) {
        session = std::make_unique<SceneSession>(
            SceneSession::Places{QString::fromLocal8Bit(work) + QStringLiteral("/clip.ogv"),
                                 QString::fromLocal8Bit(work), QStringLiteral("bench_")});
        session->Open(QString::fromLocal8Bit(database), SortKey::Id);
        if (!QTest::qWaitFor([&] { return session->Idle(); }, 600000) || !session->IsOpen())
            return 1;
    } else {
        history =
            std::make_unique<SceneHistory>(QString::fromLocal8Bit(database),
                                           QString::fromLocal8Bit(work), QStringLiteral("bench_"));
    }
    SceneHistory* direct = history.get();
    bench::StallMeter meter;
    std::vector<double> wall, stall;
    bool failed = false;
    size_t next = 0;
    double started = 0;
    std::function<void()> runNext;
    const auto ended = [&](const std::optional<QString>& error) {
        wall.push_back(bench::Now() - started);
        if (error) {
            std::fprintf(stderr, "%s\n", qPrintable(*error));
            failed = true;
        }
        // A stall shows as the next tick's lateness: the meter stops a few ticks later.
        QTimer::singleShot(20, [&] {
            stall.push_back(meter.Stop());
            if (failed || ++next == steps.size())
                app.quit();
            else
                runNext();
        });
    };
    runNext = [&] {
        meter.Start();
        QTimer::singleShot(20, [&] {
            started = bench::Now();
            if (session) {
                // The same four steps as the session's own calls, each ended by stepFinished.
                const bool started = next == 0   ? session->Delete(first)
                                     : next == 2 ? session->Redo()
                                                 : session->Undo();
                if (!started) ended(QStringLiteral("the session refused the step"));
                return;
            }
            std::optional<QString> error;
            try {
                steps[next](*direct);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            ended(error);
        });
    };
    std::optional<QString> sessionError;
    if (session) {
        QObject::connect(session.get(), &SceneSession::failed,
                         [&](const QString& message) { sessionError = message; });
        QObject::connect(session.get(), &SceneSession::stepFinished, [&] {
            ended(sessionError);
            sessionError.reset();
        });
    }
    QTimer::singleShot(0, runNext);
    app.exec();
    session.reset();
    history.reset();
    if (failed) return 1;
    if (ClipBytes(connection.get()) != size) {
        std::fprintf(stderr, "the clip did not come back whole\n");
        return 1;
    }
    std::ofstream out(results);
    for (size_t i = 0; i < wall.size(); ++i) out << wall[i] << ' ' << stall[i] << '\n';
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--steps") == 0)
        return RunSteps(argv[2], argv[3], argv[4]);
    if (argc == 5 && (std::strcmp(argv[1], "--loop") == 0 || std::strcmp(argv[1], "--worker") == 0))
        return RunLoopSteps(argv[2], argv[3], argv[4], std::strcmp(argv[1], "--worker") == 0);
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0) {
        SceneHistory history(QString::fromLocal8Bit(argv[2]), QStringLiteral("/tmp"),
                             QStringLiteral("bench_"));
        return 0;
    }
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 300;
    const std::string data = ORVANTA_BENCH_DATA;
    const std::string work = data + "/history-work";
    std::filesystem::create_directories(work);
    const std::string dbPath = data + "/history" + std::to_string(megabytes) + ".db";
    if (!std::filesystem::exists(dbPath)) {
        std::printf("making %s ...\n", dbPath.c_str());
        std::fflush(stdout);
        if (!MakeDatabase(dbPath, megabytes)) return 1;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string results = data + "/history.times";
    const std::string source = data + "/history.source";
    const std::string copied = data + "/history.copied";
    // cp's source: a plain file of the same size, written through the page cache like the clip.
    {
        std::ofstream out(source, std::ios::binary);
        std::vector<char> piece(1 << 20, 'x');
        for (int i = 0; i < megabytes; ++i)
            out.write(piece.data(), static_cast<long>(piece.size()));
    }
    bench::RunProcess({"cat", dbPath});

    const char* names[] = {"BeginDelete (clip to file)", "delete (sqlite, not ours)",
                           "Undo (file to clip)", "Redo (delete again)", "Undo again"};
    std::vector<double> best(5, 1e9), bestCpu(5, 1e9);
    long peakKiB = 0;
    double cpWall = 1e9, cpCpu = 1e9, syncedWall = 1e9;
    long cpPeak = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto run = bench::RunProcess({self, "--steps", dbPath, work, results});
        if (!run.ok) {
            std::fprintf(stderr, "the measured run failed\n");
            return 1;
        }
        peakKiB = std::max(peakKiB, run.peakKiB);
        std::ifstream in(results);
        for (size_t i = 0; i < best.size(); ++i) {
            double wall = 0, used = 0;
            in >> wall >> used;
            best[i] = std::min(best[i], wall);
            bestCpu[i] = std::min(bestCpu[i], used);
        }
        std::filesystem::remove(copied);
        const auto cp = bench::RunProcess({"cp", source, copied});
        if (!cp.ok) return 1;
        cpWall = std::min(cpWall, cp.seconds);
        cpCpu = std::min(cpCpu, cp.cpuSeconds);
        cpPeak = std::max(cpPeak, cp.peakKiB);
        // A commit is durable: the same bytes through a buffer, synced, as SQLite writes them.
        std::filesystem::remove(copied);
        const auto synced = bench::RunProcess(
            {"dd", "if=" + source, "of=" + copied, "bs=1M", "conv=fsync", "status=none"});
        if (!synced.ok) return 1;
        syncedWall = std::min(syncedWall, synced.seconds);
    }
    // The event loop beside the steps: called on its thread (before) and through the worker.
    const char* loopNames[] = {"Delete (copy + delete)", "Undo (file to clip)",
                               "Redo (delete again)", "Undo again"};
    const char* modes[] = {"--loop", "--worker"};
    std::vector<std::vector<double>> loopWall(2, std::vector<double>(4, 1e9));
    std::vector<std::vector<double>> loopStall(2, std::vector<double>(4, 0));
    for (int round = 0; round < kRounds; ++round) {
        for (int mode = 0; mode < 2; ++mode) {
            const auto run = bench::RunProcess({self, modes[mode], dbPath, work, results});
            if (!run.ok) {
                std::fprintf(stderr, "the event loop run %s failed\n", modes[mode]);
                return 1;
            }
            std::ifstream in(results);
            for (size_t i = 0; i < 4; ++i) {
                double wall = 0, stalled = 0;
                in >> wall >> stalled;
                loopWall[mode][i] = std::min(loopWall[mode][i], wall);
                loopStall[mode][i] = std::max(loopStall[mode][i], stalled);
            }
        }
    }
    const auto opened = bench::RunProcess({self, "--open", dbPath});
    std::filesystem::remove(copied);
    std::filesystem::remove(source);
    if (!std::filesystem::is_empty(work)) std::printf("warning: files left in %s\n", work.c_str());

    std::printf("clip of %d MiB, best of %d runs\n", megabytes, kRounds);
    std::printf("%-28s %9s %9s %12s %14s\n", "", "wall s", "cpu s", "ratio to cp", "to dd+fsync");
    for (size_t i = 0; i < best.size(); ++i)
        std::printf("%-28s %9.3f %9.3f %12.2f %14.2f\n", names[i], best[i], bestCpu[i],
                    best[i] / cpWall, best[i] / syncedWall);
    std::printf("%-28s %9.3f %9.3f %12s   (peak %.1f MiB)\n", "cp of the same size", cpWall, cpCpu,
                "1.00", cpPeak / 1024.0);
    std::printf("%-28s %9.3f\n", "dd bs=1M conv=fsync", syncedWall);
    std::printf(
        "peak memory of the process doing all five: %.1f MiB (aim: under 32); "
        "opening the history alone: %.1f MiB\n",
        peakKiB / 1024.0, opened.peakKiB / 1024.0);
    std::printf(
        "\nfrom an event loop, %d runs: best wall s / the loop's longest stall in any run, ms\n",
        kRounds);
    std::printf("%-28s %20s %20s\n", "", "on the loop's thread", "session thread");
    for (size_t i = 0; i < 4; ++i)
        std::printf("%-28s %9.3f / %8.1f %9.3f / %8.1f\n", loopNames[i], loopWall[0][i],
                    loopStall[0][i], loopWall[1][i], loopStall[1][i]);
    std::printf("%-28s %9.3f   (dd+fsync %.3f)\n", "cp of the same size", cpWall, syncedWall);
    return 0;
}
