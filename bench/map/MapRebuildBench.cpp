// Map rebuild for a large database: the page text built from the list and written to the map page
// file, as every scene activation does. Prints the median time of several rebuilds and
// the page size, for the map service page and for the keyless (Leaflet) page.
//   bench_map_rebuild [scenes=100000] [runs=15]
#include <time.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "map/MapPage.h"
#include "map/MapPageFile.h"
#include "store/SceneList.h"

using namespace orvanta;

namespace {

SceneList LocatedScenes(int count) {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> microdegrees(-80000000, 80000000);
    std::vector<SceneList::Texts> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        SceneList::Texts row;
        row[SceneField::Id] = QString::number(i);
        row[SceneField::Scene] = QStringLiteral("Outdoor");
        row[SceneField::Date] = QStringLiteral("2023-05-01");
        row[SceneField::Time] = QStringLiteral("12:30");
        // Mostly plain titles, every tenth with a character that needs escaping.
        row[SceneField::Title] = i % 10 ? QStringLiteral("Scene %1 by the river").arg(i)
                                        : QStringLiteral("Scene %1 at O'Brien's").arg(i);
        row[SceneField::Location] = QStringLiteral("Market square");
        row[SceneField::Latitude] = QString::number(microdegrees(random) / 1e6, 'f', 6);
        row[SceneField::Longitude] = QString::number(2 * microdegrees(random) / 1e6, 'f', 6);
        row[SceneField::Persons] = QStringLiteral("Ann, Bob");
        rows.push_back(std::move(row));
    }
    return SceneList::FromTexts(rows);
}

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall time is what the user waits; the CPU time of the process is shown beside it because a busy
// machine stretches the wall time.
void Measure(const char* name, const SceneList& grid, const MapPageOptions& options,
             const QString& path, int runs) {
    std::vector<double> build, total, cpu;
    MapPageBuilder builder;  // as the map window keeps one
    size_t size = 0;
    for (int run = 0; run < runs; ++run) {
        const double cpuStart = CpuMs();
        const auto start = std::chrono::steady_clock::now();
        const std::string& page = builder.Build(grid, 0, options);
        const auto built = std::chrono::steady_clock::now();
        WriteMapPageFile(path, page);
        const auto written = std::chrono::steady_clock::now();
        cpu.push_back(CpuMs() - cpuStart);
        build.push_back(std::chrono::duration<double, std::milli>(built - start).count());
        total.push_back(std::chrono::duration<double, std::milli>(written - start).count());
        size = page.size();
    }
    std::printf(
        "%-22s rebuild median %6.1f ms wall, %6.1f ms CPU (page text %6.1f ms wall)  page %5.2f "
        "MB\n",
        name, Median(total), Median(cpu), Median(build), size / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    const int scenes = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("57.html"));
    const SceneList grid = LocatedScenes(scenes);
    std::printf("%d located scenes, %d rebuilds each, page file in %s\n", scenes, runs,
                qPrintable(dir.path()));

    MapPageOptions withKey;
    withKey.serviceKey = QStringLiteral("AIzaSyA-0123456789abcdefghijklmnopqrstu");
    Measure("map service page", grid, withKey, path, runs);
    Measure("keyless (Leaflet) page", grid, MapPageOptions(), path, runs);
    std::printf("aim: under 100 ms a rebuild\n");
    return 0;
}
