// Delete, undo and redo of the scene of a big clip through the undo history, beside a durable
// copy of the same bytes (write + fsync: dd conv=fsync) in the same run. Paired rounds: each round
// runs the steps in a process of their own, then the copy; each step's time is divided by the
// copy's of the same round, and the median of those ratios is printed with the best times and
// the peak memory. Then the same steps from an event loop through the scene session's database
// thread, with the loop's longest stall during each.
//     bench_store_history [MEGABYTES [PAGE_SIZE]]    (default 300 MiB and 65536, the page size
//     secto gives a new database; data in <build>/bench-data, made when missing)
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
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "StallMeter.h"
#include "session/SceneSession.h"
#include "store/SceneHistory.h"

using namespace orvanta;

namespace {

constexpr int kRounds = 5;
constexpr int kLoopRounds = 3;
constexpr double kAim = 1.5;
constexpr size_t kSteps = 4;
const char* const kStepNames[kSteps] = {"Delete (clip to file, row out)", "Undo (file to clip)",
                                        "Redo (delete again)", "Undo again"};

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};

// One scene (rowid 1) whose clip is `megabytes` of random bytes, written in pieces through blob
// I/O so that making it costs no memory either, in a file of `pageSize` pages.
bool MakeDatabase(const std::string& path, int megabytes, int pageSize) {
    const std::string part = path + ".part";
    std::filesystem::remove(part);
    const std::string sql =
        "pragma page_size = " + std::to_string(pageSize) + ";" + CreateScenesTableSql() +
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

// The clip's bytes into a plain file: the durable copy copies the very same bytes.
bool WriteClip(const std::string& database, const std::string& path) {
    sqlite3* raw = nullptr;
    bool ok = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    std::unique_ptr<sqlite3, Closer> db(raw);
    sqlite3_blob* rawBlob = nullptr;
    ok = ok && sqlite3_blob_open(db.get(), "main", "scenes", "video", 1, 0, &rawBlob) == SQLITE_OK;
    std::unique_ptr<sqlite3_blob, Closer> blob(rawBlob);
    std::ofstream out(path, std::ios::binary);
    std::vector<char> piece(1 << 20);
    const int size = ok ? sqlite3_blob_bytes(blob.get()) : 0;
    for (int offset = 0; ok && offset < size; offset += 1 << 20) {
        const int n = std::min(1 << 20, size - offset);
        ok = sqlite3_blob_read(blob.get(), piece.data(), n, offset) == SQLITE_OK &&
             out.write(piece.data(), n).good();
    }
    return ok && out.flush().good();
}

long long ClipBytes(const char* database) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(database, &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, Closer> db(raw);
    sqlite3_stmt* stmt = nullptr;
    long long bytes = -1;
    if (sqlite3_prepare_v2(db.get(), "select length(video) from scenes where rowid = 1", -1, &stmt,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        bytes = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return bytes;
}

// The measured child: Delete, Undo, Redo, Undo again (so the database is whole for the next
// round) as the session calls them. Lines "wall cpu" go to `results`.
int RunSteps(const char* database, const char* work, const char* results) {
    const long long size = ClipBytes(database);
    std::vector<double> at, cpu;
    const auto mark = [&] {
        at.push_back(bench::Now());
        cpu.push_back(bench::CpuNow());
    };
    try {
        SceneHistory history(QString::fromLocal8Bit(database), QString::fromLocal8Bit(work),
                             QStringLiteral("bench_"));
        mark();
        if (!history.Delete(SceneKey{1, {}})) return 1;
        mark();
        if (!history.Undo()) return 1;
        mark();
        if (!history.Redo()) return 1;
        mark();
        if (!history.Undo()) return 1;
        mark();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (ClipBytes(database) != size) {
        std::fprintf(stderr, "the clip did not come back whole\n");
        return 1;
    }
    std::ofstream out(results);
    for (size_t i = 1; i < at.size(); ++i)
        out << at[i] - at[i - 1] << ' ' << cpu[i] - cpu[i - 1] << '\n';
    return out ? 0 : 1;
}

// The same four steps started from an event loop through the scene session (its database
// thread), while a StallMeter ticks. Lines "wall stall" go to `results`.
int RunSessionSteps(const char* database, const char* work, const char* results) {
    int argc = 1;
    char name[] = "bench_store_history";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const long long size = ClipBytes(database);
    const SceneKey first{1, {}};
    auto session = std::make_unique<SceneSession>(
        SceneSession::Places{QString::fromLocal8Bit(work) + QStringLiteral("/clip.ogv"),
                             QString::fromLocal8Bit(work), QStringLiteral("bench_")});
    session->Open(QString::fromLocal8Bit(database), SortKey::Id);
    if (!QTest::qWaitFor([&] { return session->Idle(); }, 600000) || !session->IsOpen()) return 1;

    bench::StallMeter meter;
    std::vector<double> wall, stall;
    bool failed = false;
    size_t next = 0;
    double started = 0;
    std::function<void()> runNext;
    std::optional<QString> sessionError;
    QObject::connect(session.get(), &SceneSession::failed,
                     [&](const QString& message) { sessionError = message; });
    QObject::connect(session.get(), &SceneSession::stepFinished, [&] {
        wall.push_back(bench::Now() - started);
        if (sessionError) {
            std::fprintf(stderr, "%s\n", qPrintable(*sessionError));
            failed = true;
        }
        // A stall shows as the next tick's lateness: the meter stops a few ticks later.
        QTimer::singleShot(20, [&] {
            stall.push_back(meter.Stop());
            if (failed || ++next == kSteps)
                app.quit();
            else
                runNext();
        });
    });
    runNext = [&] {
        meter.Start();
        QTimer::singleShot(20, [&] {
            started = bench::Now();
            const bool began = next == 0   ? session->Delete(first)
                               : next == 2 ? session->Redo()
                                           : session->Undo();
            if (!began) {
                std::fprintf(stderr, "the session refused the step\n");
                failed = true;
                app.quit();
            }
        });
    };
    // The machine's own noise first: the loop's longest stall over a second with nothing to do.
    double idle = 0;
    meter.Start();
    QTimer::singleShot(1000, [&] {
        idle = meter.Stop();
        runNext();
    });
    app.exec();
    session.reset();
    if (failed) return 1;
    if (ClipBytes(database) != size) {
        std::fprintf(stderr, "the clip did not come back whole\n");
        return 1;
    }
    std::ofstream out(results);
    for (size_t i = 0; i < wall.size(); ++i) out << wall[i] << ' ' << stall[i] << '\n';
    out << idle << '\n';
    return out ? 0 : 1;
}

// The machine's load beside the figures: other work on the same cores moves them.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen + "\n";
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--steps") == 0)
        return RunSteps(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], "--session") == 0)
        return RunSessionSteps(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0) {
        SceneHistory history(QString::fromLocal8Bit(argv[2]), QStringLiteral("/tmp"),
                             QStringLiteral("bench_"));
        return 0;
    }
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 300;
    const int pageSize = argc > 2 ? std::atoi(argv[2]) : 65536;
    const std::string data = ORVANTA_BENCH_DATA;
    const std::string work = data + "/history-work";
    std::filesystem::create_directories(work);
    const std::string dbPath =
        data + "/history" + std::to_string(megabytes) + "-" + std::to_string(pageSize) + ".db";
    if (!std::filesystem::exists(dbPath)) {
        std::printf("making %s ...\n", dbPath.c_str());
        std::fflush(stdout);
        if (!MakeDatabase(dbPath, megabytes, pageSize)) return 1;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string results = data + "/history.times";
    const std::string source = data + "/history.source";
    const std::string copied = data + "/history.copied";
    if (!WriteClip(dbPath, source)) {
        std::fprintf(stderr, "cannot write the clip of %s to %s\n", dbPath.c_str(), source.c_str());
        return 1;
    }
    bench::RunProcess({"cat", dbPath});

    std::vector<std::vector<double>> wall(kSteps), cpu(kSteps), ratio(kSteps), cpuRatio(kSteps);
    std::vector<double> copyWall, copyCpu;
    long peakKiB = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto run = bench::RunProcess({self, "--steps", dbPath, work, results});
        if (!run.ok) {
            std::fprintf(stderr, "the measured run failed\n");
            return 1;
        }
        peakKiB = std::max(peakKiB, run.peakKiB);
        // The durable copy of the same bytes, right after: a new file written and synced.
        std::filesystem::remove(copied);
        const auto copy = bench::RunProcess(
            {"dd", "if=" + source, "of=" + copied, "bs=1M", "conv=fsync", "status=none"});
        if (!copy.ok) return 1;
        copyWall.push_back(copy.seconds);
        copyCpu.push_back(copy.cpuSeconds);
        std::ifstream in(results);
        for (size_t i = 0; i < kSteps; ++i) {
            double w = 0, c = 0;
            in >> w >> c;
            wall[i].push_back(w);
            cpu[i].push_back(c);
            ratio[i].push_back(w / copy.seconds);
            cpuRatio[i].push_back(c / copy.cpuSeconds);
        }
    }
    std::vector<std::vector<double>> loopWall(kSteps), loopStall(kSteps);
    double idleStall = 0;
    for (int round = 0; round < kLoopRounds; ++round) {
        const auto run = bench::RunProcess({self, "--session", dbPath, work, results});
        if (!run.ok) {
            std::fprintf(stderr, "the session run failed\n");
            return 1;
        }
        std::ifstream in(results);
        for (size_t i = 0; i < kSteps; ++i) {
            double w = 0, s = 0;
            in >> w >> s;
            loopWall[i].push_back(w);
            loopStall[i].push_back(s);
        }
        double idle = 0;
        in >> idle;
        idleStall = std::max(idleStall, idle);
    }
    const auto opened = bench::RunProcess({self, "--open", dbPath});
    std::filesystem::remove(copied);
    std::filesystem::remove(source);
    if (!std::filesystem::is_empty(work)) std::printf("warning: files left in %s\n", work.c_str());

    std::printf("clip of %d MiB in %d-byte pages, %d paired rounds\n", megabytes, pageSize,
                kRounds);
    std::printf("%-32s %8s %8s %8s %8s %8s\n", "", "best s", "median s", "ratio", "cpu s", "ratio");
    for (size_t i = 0; i < kSteps; ++i) {
        const double r = Median(ratio[i]);
        std::printf("%-32s %8.3f %8.3f %7.2fx %8.3f %7.2fx %s\n", kStepNames[i], Best(wall[i]),
                    Median(wall[i]), r, Median(cpu[i]), Median(cpuRatio[i]),
                    r <= kAim ? "" : "(wall over the aim)");
    }
    std::printf("%-32s %8.3f %8.3f %7.2fx %8.3f %7.2fx\n", "durable copy (dd conv=fsync)",
                Best(copyWall), Median(copyWall), 1.0, Median(copyCpu), 1.0);
    std::printf(
        "ratios: the median over the rounds of the step's time over the copy's in the same "
        "round\naim: each step's wall time within %.1fx of the durable copy of the same bytes\n",
        kAim);
    std::printf(
        "peak memory of the process doing the steps: %.1f MiB (aim: under 32); "
        "opening the history alone: %.1f MiB\n",
        peakKiB / 1024.0, opened.peakKiB / 1024.0);
    std::printf(
        "\nthrough the scene session's database thread, %d runs: best wall s / the event loop's "
        "longest stall in any run, ms (aim: under 16)\n",
        kLoopRounds);
    for (size_t i = 0; i < kSteps; ++i)
        std::printf("%-32s %8.3f / %6.1f\n", kStepNames[i], Best(loopWall[i]),
                    *std::max_element(loopStall[i].begin(), loopStall[i].end()));
    std::printf("%-32s %8s / %6.1f\n", "nothing running (1 s)", "", idleStall);
    std::printf("load average at the end: %s", LoadAverage().c_str());
    return 0;
}
