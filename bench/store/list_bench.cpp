// The scenes list's read of a 100 000-row scene database in each of the nine orders
// (ReadSceneListBytes into the snapshot's field blocks), beside the sqlite3 command running the
// same statement to /dev/null. Wall and CPU times, best of several runs.
//     bench_store_list [DATABASE]     (default: <build>/bench-data/large.db, made when missing)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchProcess.h"
#include "store/SceneDatabase.h"
#include "store/SceneList.h"

using namespace orvanta;

namespace {

constexpr int kRounds = 5;
const std::string kSelect = "select " + FieldColumnList() + " from scenes order by ";

// The rows as the scenes list's snapshot keeps them: each field's bytes in one block.
size_t ReadIntoGrid(SceneDatabase& db, SortKey key) {
    SceneRows rows;
    db.ReadSceneListBytes(
        key, [&rows](const SceneDatabase::FieldBytes& fields, std::optional<std::int64_t> rowid) {
            rows.Append(fields, rowid);
        });
    return rows.size();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : std::string(ORVANTA_BENCH_DATA) + "/large.db";
    if (!std::filesystem::exists(path)) {
        std::printf("making %s with tools/make-sample-db --large 100000 ...\n", path.c_str());
        std::fflush(stdout);
        if (!bench::RunProcess({"python3",
                                std::string(ORVANTA_SOURCE_DIR) + "/tools/make-sample-db", path,
                                "--large", "100000"})
                 .ok) {
            std::fprintf(stderr, "could not make %s\n", path.c_str());
            return 1;
        }
    }
    auto db = SceneDatabase::Open(QString::fromStdString(path));
    ReadIntoGrid(*db, SortKey::Id);  // warms the page cache for both sides

    std::printf("ReadSceneListBytes of %s, best of %d runs; ms\n", path.c_str(), kRounds);
    std::printf("%-14s %7s | %8s %8s | %8s %8s | %6s %6s\n", "order", "rows", "list", "sqlite3",
                "list", "sqlite3", "list/", "list/");
    std::printf("%-14s %7s | %8s %8s | %8s %8s | %6s %6s\n", "", "", "wall", "wall", "cpu", "cpu",
                "sqlite", "sqlite");
    std::printf("%-14s %7s | %8s %8s | %8s %8s | %6s %6s\n", "", "", "", "", "", "", "wall", "cpu");
    double worstWall = 0, worstCpu = 0;
    for (SortKey key :
         {SortKey::Id, SortKey::Scene, SortKey::Priority, SortKey::DateTime, SortKey::Time,
          SortKey::Location, SortKey::Persons, SortKey::FilePosition, SortKey::Duration}) {
        double bytes = 1e9, bytesCpu = 1e9, peer = 1e9, peerCpu = 1e9;
        size_t rows = 0;
        for (int round = 0; round < kRounds; ++round) {
            const double start = bench::Now(), startCpu = bench::CpuNow();
            rows = ReadIntoGrid(*db, key);
            bytes = std::min(bytes, bench::Now() - start);
            bytesCpu = std::min(bytesCpu, bench::CpuNow() - startCpu);
            const auto run = bench::RunProcess({SQLITE3_COMMAND, path, kSelect + SortKeyText(key)});
            if (!run.ok) {
                std::fprintf(stderr, "sqlite3 failed\n");
                return 1;
            }
            peer = std::min(peer, run.seconds);
            peerCpu = std::min(peerCpu, run.cpuSeconds);
        }
        worstWall = std::max(worstWall, bytes / peer);
        worstCpu = std::max(worstCpu, bytesCpu / peerCpu);
        std::printf("%-14s %7zu | %8.0f %8.0f | %8.0f %8.0f | %6.2f %6.2f\n", SortKeyText(key),
                    rows, bytes * 1e3, peer * 1e3, bytesCpu * 1e3, peerCpu * 1e3, bytes / peer,
                    bytesCpu / peerCpu);
    }
    std::printf("worst ratio of the list's read: wall %.2f, cpu %.2f (aim: 1.5 or less)\n",
                worstWall, worstCpu);
    return 0;
}
