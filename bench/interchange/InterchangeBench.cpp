// The exports' costs beside their peers, run in one run:
//
//   bench_interchange [DATA_FOLDER] [clips|source|mlt]   (the last: one part only)
//
// 1. 50 scenes as MP4 files (H.264 preset medium, crf 20, AAC 128 kb/s) from their own clips,
//    beside the ffmpeg command doing the same 50 encodes one after another with the same
//    settings; the clips are taken out of the database for the command beforehand, untimed.
// 2. The same 50 cut from the source video's ranges, beside `ffmpeg -ss POS -i SOURCE -t DUR`.
// 3. The MLT project of 100 000 scenes from one source: time and the growth of peak memory.
// The database (50 scenes of 4 s, 320x240 at 25 fps) is made once by tools/make-sample-db.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "interchange/DatabaseScenes.h"
#include "interchange/FileNames.h"
#include "interchange/MltExport.h"
#include "interchange/VideoExport.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace orvanta;
using namespace orvanta::interchange;
namespace fs = std::filesystem;

namespace {

constexpr int kScenes = 50;
constexpr int kProjectScenes = 100000;

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string Database(const fs::path& data) {
    const fs::path db = data / "scenes.db";
    if (!fs::exists(db)) {
        const std::string command = "python3 " ORVANTA_SOURCE_DIR "/tools/make-sample-db '" +
                                    db.string() + "' --scenes " + std::to_string(kScenes) +
                                    " --source-seconds 240 > /dev/null";
        std::printf("making %s (once) ...\n", db.c_str());
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "tools/make-sample-db failed\n");
            std::exit(1);
        }
    }
    return db.string();
}

void Videos(const std::vector<SceneRecord>& scenes, const fs::path& work, bool fromSource) {
    const char* what = fromSource ? "source ranges" : "clips";
    fs::remove_all(work);
    fs::create_directories(work / "ours");
    fs::create_directories(work / "peer");
    VideoExportOptions options;
    options.from = fromSource ? SceneVideoSource::Source : SceneVideoSource::Clip;
    options.preset = "medium";
    options.quality = 20;
    options.audioBitRate = 128000;

    // The peer's inputs, written out untimed.
    std::vector<std::string> clips;
    if (!fromSource) {
        for (size_t i = 0; i < scenes.size(); ++i) {
            clips.push_back((work / ("clip" + std::to_string(i) + ".ogv")).string());
            std::ofstream(clips.back(), std::ios::binary) << scenes[i].clip();
        }
    }

    double wall = bench::Now(), cpu = bench::CpuNow();
    const VideoExportReport report = ExportSceneVideos(scenes, (work / "ours").string(), options);
    wall = bench::Now() - wall;
    cpu = bench::CpuNow() - cpu;
    if (!report.skipped.empty()) std::printf("  skipped: %s ...\n", report.skipped[0].c_str());

    double peerWall = 0, peerCpu = 0;
    long peerPeak = 0;
    for (size_t i = 0; i < scenes.size(); ++i) {
        const SceneRecord& s = scenes[i];
        std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-v", "error"};
        if (fromSource) {
            argv.insert(argv.end(), {"-ss", std::to_string(s.position), "-i", s.file, "-t",
                                     std::to_string(s.duration)});
        } else {
            argv.insert(argv.end(), {"-i", clips[i]});
        }
        argv.insert(argv.end(),
                    {"-c:v", "libx264", "-preset", "medium", "-crf", "20", "-pix_fmt", "yuv420p",
                     "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart",
                     (work / "peer" / (std::to_string(i) + ".mp4")).string()});
        const bench::ProcessRun run = bench::RunProcess(argv);
        if (!run.ok) std::printf("  ffmpeg failed on scene %zu\n", i);
        peerWall += run.seconds;
        peerCpu += run.cpuSeconds;
        peerPeak = std::max(peerPeak, run.peakKiB);
    }
    std::printf("%d scenes as MP4 from their %s: %zu files\n", kScenes, what,
                report.written.size());
    std::printf("  export      %7.2f s wall  %7.2f s CPU\n", wall, cpu);
    std::printf("  ffmpeg x%d  %7.2f s wall  %7.2f s CPU  (peak %ld KiB a run)\n", kScenes,
                peerWall, peerCpu, peerPeak);
    std::printf("  ratio export/ffmpeg: %.2f wall, %.2f CPU\n", wall / peerWall, cpu / peerCpu);
}

void Project(const SceneRecord& model, const fs::path& work) {
    fs::create_directories(work);
    std::vector<SceneRecord> scenes;
    scenes.reserve(kProjectScenes);
    for (int i = 0; i < kProjectScenes; ++i) {
        SceneRecord s = model;
        s.id = std::to_string(i + 1);
        s.title = "Scene " + s.id + " <b>\"quoted\"</b> & more";
        s.position = (i % 2000) * 0.1;
        s.duration = 2;
        s.clip = nullptr;
        scenes.push_back(std::move(s));
    }
    const long before = PeakKiB();
    const double wall = bench::Now(), cpu = bench::CpuNow();
    const MltResult result = WriteMltProject((work / "scenes.mlt").string(), scenes);
    const double took = bench::Now() - wall, tookCpu = bench::CpuNow() - cpu;
    const long after = PeakKiB();
    std::printf("MLT project of %d scenes: %d entries, %.1f MB file\n", kProjectScenes,
                result.entries, fs::file_size(work / "scenes.mlt") / 1e6);
    std::printf("  %.3f s wall  %.3f s CPU, peak memory %ld KiB before, %ld KiB after (+%ld)\n",
                took, tookCpu, before, after, after - before);
}

}  // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_ERROR);
    const fs::path data = argc > 1 && *argv[1] ? fs::path(argv[1]) : fs::path(ORVANTA_BENCH_DATA);
    const std::string part = argc > 2 ? argv[2] : "";
    fs::create_directories(data);
    std::vector<SceneRecord> scenes = ReadSceneRecords(Database(data));
    FillFrameRates(scenes);
    // The sample maker leaves one scene without a clip; its source range still exists.
    if (part.empty() || part == "clips") {
        std::vector<SceneRecord> withClips;
        for (const SceneRecord& s : scenes)
            if (!s.clip().empty()) withClips.push_back(s);
        // Fill up to 50 by repeating scenes, so that both sides make the same 50 files.
        for (size_t i = 0; withClips.size() < static_cast<size_t>(kScenes); ++i) {
            withClips.push_back(withClips[i]);
            withClips.back().id += "b";
        }
        Videos(withClips, data / "clips", false);
    }
    if (part.empty() || part == "source") Videos(scenes, data / "source", true);
    if (part.empty() || part == "mlt") Project(scenes.front(), data / "mlt");
    return 0;
}
