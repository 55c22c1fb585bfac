// ExtractClip of a 300 MB clip beside cp of the same bytes: time and peak memory of each, both
// measured as separate processes.
//     bench_store_clip [MEGABYTES]    (default 300; data in <build>/bench-data, made when missing)
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "store/SceneDatabase.h"

using namespace orvanta;

namespace {

constexpr int kRounds = 3;

// One scene whose clip is `megabytes` of random bytes, written in pieces through blob I/O.
bool MakeClipDatabase(const std::string& path, int megabytes) {
    const std::string part = path + ".part";
    std::filesystem::remove(part);
    const std::string sql = CreateScenesTableSql() +
                            ";insert into scenes (id, scene, video) values (1, 'big', zeroblob(" +
                            std::to_string(megabytes) + " * 1048576))";
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(part.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_blob* blob = nullptr;
    ok = ok && sqlite3_blob_open(db, "main", "scenes", "video", 1, 1, &blob) == SQLITE_OK;
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> chunk(1 << 17);  // 1 MiB
    for (int i = 0; ok && i < megabytes; ++i) {
        for (auto& word : chunk) word = random();
        ok = sqlite3_blob_write(blob, chunk.data(), 1 << 20, i << 20) == SQLITE_OK;
    }
    sqlite3_blob_close(blob);
    if (!ok) std::fprintf(stderr, "cannot make %s: %s\n", path.c_str(), sqlite3_errmsg(db));
    sqlite3_close(db);
    if (ok) std::filesystem::rename(part, path);
    return ok;
}

struct Best {
    double seconds = 1e9;
    double cpuSeconds = 1e9;
    long peakKiB = 0;
};

bool Measure(const std::vector<std::string>& argv, const std::string& output, Best& best) {
    for (int round = 0; round < kRounds; ++round) {
        std::filesystem::remove(output);  // both sides write a new file each time
        const auto run = bench::RunProcess(argv);
        if (!run.ok) return false;
        best.seconds = std::min(best.seconds, run.seconds);
        best.cpuSeconds = std::min(best.cpuSeconds, run.cpuSeconds);
        best.peakKiB = std::max(best.peakKiB, run.peakKiB);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The measured child: one process that opens the database and extracts the clip.
    if (argc == 4 && std::strcmp(argv[1], "--extract") == 0) {
        auto db = SceneDatabase::Open(QString::fromLocal8Bit(argv[2]));
        return db->ExtractClip(SceneKey{std::nullopt, "1"}, QString::fromLocal8Bit(argv[3])) ? 0
                                                                                             : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0) {
        auto db = SceneDatabase::Open(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 300;
    const std::string data = ORVANTA_BENCH_DATA;
    std::filesystem::create_directories(data);
    const std::string dbPath = data + "/clip" + std::to_string(megabytes) + ".db";
    if (!std::filesystem::exists(dbPath)) {
        std::printf("making %s ...\n", dbPath.c_str());
        std::fflush(stdout);
        if (!MakeClipDatabase(dbPath, megabytes)) return 1;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string extracted = data + "/clip.extracted.ogv";
    const std::string copied = data + "/clip.copied.ogv";
    const std::string source = data + "/clip.source.ogv";
    // The cp peer copies the same bytes from a plain file; warm both sources first.
    if (!bench::RunProcess({self, "--extract", dbPath, source}).ok) return 1;
    bench::RunProcess({"cat", dbPath});
    bench::RunProcess({"cat", source});

    // cp copies inside the kernel (copy_file_range); dd with 1 MiB blocks reads into and writes
    // from a buffer in the process, as any program that copies bytes out of SQLite must.
    Best ours, peer, userCopy, opened;
    if (!Measure({self, "--extract", dbPath, extracted}, extracted, ours) ||
        !Measure({"cp", source, copied}, copied, peer) ||
        !Measure({"dd", "if=" + source, "of=" + copied, "bs=1M", "status=none"}, copied,
                 userCopy) ||
        !Measure({self, "--open", dbPath}, data + "/nothing", opened)) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    if (std::filesystem::file_size(extracted) != std::filesystem::file_size(source)) {
        std::fprintf(stderr, "the extracted clip has the wrong size\n");
        return 1;
    }
    std::printf("clip of %d MiB, best of %d runs\n", megabytes, kRounds);
    std::printf("%-26s %9s %9s %10s\n", "", "wall s", "cpu s", "peak MiB");
    const auto line = [](const char* name, const Best& b) {
        std::printf("%-26s %9.3f %9.3f %10.1f\n", name, b.seconds, b.cpuSeconds,
                    b.peakKiB / 1024.0);
    };
    line("ExtractClip (a process)", ours);
    line("cp", peer);
    line("dd bs=1M", userCopy);
    line("open only (same program)", opened);
    std::printf("ratio to cp: wall %.2f, cpu %.2f (aim: 1.5 or less); to dd: wall %.2f, cpu %.2f\n",
                ours.seconds / peer.seconds, ours.cpuSeconds / peer.cpuSeconds,
                ours.seconds / userCopy.seconds, ours.cpuSeconds / userCopy.cpuSeconds);
    std::printf("peak memory %.1f MiB (aim: under 32)\n", ours.peakKiB / 1024.0);
    return 0;
}
