// Export of a database with 200 clips of 5 MB beside `cp -r` of the same bytes, and the peak
// memory of the export. The database is made once under the build folder (random bytes, so
// nothing compresses or dedupes).
//
//   bench_report_export [DATA_FOLDER] [RUNS]
//
// SQLite reads a blob one database page at a time, so the database's page size decides most of
// the cost: the export is measured on the default 4 KB pages and on 64 KB pages.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/ScriptedDialogs.h"
#include "report/ReportExport.h"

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

// Writes each blob in 1 MB pieces so that making the data adds little to the peak memory.
void MakeDatabase(const QString& path, int pageSize) {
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
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> piece(1024 * 1024 / sizeof(std::uint64_t));
    for (int id = 1; id <= kClips; ++id) {
        sqlite3_reset(insert);
        sqlite3_bind_int(insert, 1, id);
        sqlite3_bind_int(insert, 2, kClipBytes);
        Check(sqlite3_step(insert), db, "insert");
        sqlite3_blob* blob = nullptr;
        Check(sqlite3_blob_open(db, "main", "scenes", "video", id, 1, &blob), db, "blob_open");
        for (int at = 0; at < kClipBytes;
             at += static_cast<int>(piece.size() * sizeof(std::uint64_t))) {
            for (auto& word : piece) word = random();
            Check(sqlite3_blob_write(blob, piece.data(),
                                     static_cast<int>(piece.size() * sizeof(std::uint64_t)), at),
                  db, "blob_write");
        }
        sqlite3_blob_close(blob);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    QFile::rename(part, path);
}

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
    double exportSeconds, cpSeconds, exportCpu, cpCpu;
};

// Exports the database `runs` times into a fresh folder, each time beside `cp -r` of the clips.
Figures Measure(const QString& dbPath, const QString& out, int runs) {
    auto database = SceneDatabase::Open(dbPath);
    SceneGrid grid;
    std::vector<SceneGrid::Row> rows;
    int n = 0;
    database->ReadSceneListBytes(
        SortKey::Id, [&](const SceneDatabase::FieldBytes& fields, std::optional<std::int64_t>) {
            SceneGrid::Row row;
            row[0] = QString::number(++n);
            for (size_t i = 0; i < fields.size(); ++i)
                row[i + 1] =
                    QString::fromUtf8(fields[i].data(), static_cast<qsizetype>(fields[i].size()));
            rows.push_back(row);
        });
    grid.SetDataRows(std::move(rows));

    AppState state;
    state.DatabaseOpen = true;
    ScriptedDialogs dialogs;
    RecordingOpener opener;
    ReportExport exporter(state, dialogs, opener, grid, [&] { return database.get(); });

    const QString report = out + "/report.html";
    const QString copy = out + "/copy.files";
    std::vector<double> exportSeconds, cpSeconds, exportCpu, cpCpu;
    for (int run = 0; run < runs; ++run) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        dialogs.saveAnswers.push_back(report);
        // Both start with no dirty pages waiting, so neither pays for the other's write-back.
        ::sync();
        QElapsedTimer timer;
        double cpu = CpuSeconds(RUSAGE_SELF);
        timer.start();
        exporter.Export();
        exportSeconds.push_back(timer.nsecsElapsed() / 1e9);
        exportCpu.push_back(CpuSeconds(RUSAGE_SELF) - cpu);
        if (!dialogs.messages.isEmpty() ||
            QDir(report + ".files").entryList(QDir::Files).size() != kClips) {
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
        cpSeconds.push_back(timer.nsecsElapsed() / 1e9);
        cpCpu.push_back(CpuSeconds(RUSAGE_CHILDREN) - cpu);
    }
    QDir(out).removeRecursively();
    return {Median(exportSeconds), Median(cpSeconds), Median(exportCpu), Median(cpCpu)};
}

}  // namespace

int main(int argc, char** argv) {
    const QString data =
        argc > 1 && *argv[1] ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(ORVANTA_BENCH_DATA);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QDir().mkpath(data);
    const double megabytes = kClips * (kClipBytes / 1048576.0);
    std::printf("clips: %d x %d MB, runs: %d (median)\n", kClips, kClipBytes >> 20, runs);
    for (const int pageSize : {4096, 65536}) {
        const QString dbPath = data + QStringLiteral("/clips200x5MB-page%1.db").arg(pageSize);
        if (!QFileInfo::exists(dbPath)) {
            std::printf("making %s ...\n", qPrintable(dbPath));
            std::fflush(stdout);
            MakeDatabase(dbPath, pageSize);
        }
        const Figures f = Measure(dbPath, data + "/out", runs);
        std::printf(
            "page size %5d: export %.3f s (%.0f MB/s), cp -r %.3f s (%.0f MB/s), ratio %.2f (aim "
            "<= 1.5); "
            "cpu time export %.3f s, cp %.3f s, ratio %.2f\n",
            pageSize, f.exportSeconds, megabytes / f.exportSeconds, f.cpSeconds,
            megabytes / f.cpSeconds, f.exportSeconds / f.cpSeconds, f.exportCpu, f.cpCpu,
            f.exportCpu / f.cpCpu);
        std::fflush(stdout);
    }
    // The databases are written in 1 MB pieces, so this peak is the export's own.
    std::printf("peak memory: %.1f MB (aim < 64 MB)\n", PeakKilobytes() / 1024.0);
    return 0;
}
