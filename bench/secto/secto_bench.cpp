// bench_secto [--minutes M] [--database-minutes D] [--rounds R]
//
// Prints, for secto and its peers (ffmpeg's scene score, select='gt(scene,0.3)', and ffmpeg
// decoding the source alone):
//   detection alone on an M-minute (default 10) 1920x1080 H.264 source with known cuts: wall and
//   CPU seconds, peak memory, cuts found, the ratio to decoding alone;
//   a whole database from the first D minutes (default 2): wall seconds against the source length,
//   and wall and CPU beside the floor (the source decoded once and every frame encoded once at
//   480 lines, both cores busy) in R paired rounds (default 1), the medians of the ratios;
//   accuracy on the test sources with known truth (tools/make-scene-fixtures: joined clips,
//   dissolves, fades, flashes, pans, a zoom, a change of light and an old film's jumping picture),
//   for secto in both transition modes, ffmpeg's scene score at 0.3 and 0.4 and its scdet filter:
//   abrupt cuts hit within one frame, dissolves and fades hit with their middle within a quarter of
//   their length, cuts inside a flash, a pan, a zoom, a change of light or a jittering shot, other
//   false cuts.
// Figures, not pass or fail. The sources are made with the ffmpeg command on first use.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double seconds = 0, cpu = 0;
    long peakKiB = 0;
    int status = -1;
    std::string out;  // standard output and standard error together
};

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// A command started (no shell), its output going into a file.
struct Started {
    pid_t pid = -1;
    double start = 0;
    std::string outFile;
};

Started Spawn(const std::vector<std::string>& command, const std::string& outFile) {
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Started started{-1, Now(), outFile};
    if (posix_spawnp(&started.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        started.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

// Waits for a started command; wait4 gives this one child's own CPU time and peak memory, and
// its output is read back.
Run Wait(const Started& started) {
    Run run;
    if (started.pid < 0) return run;
    int status = 0;
    rusage usage{};
    wait4(started.pid, &status, 0, &usage);
    run.seconds = Now() - started.start;
    run.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
              usage.ru_stime.tv_usec / 1e6;
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(started.outFile);
    std::stringstream text;
    text << in.rdbuf();
    run.out = text.str();
    return run;
}

Run Execute(const std::vector<std::string>& command, const std::string& outFile) {
    return Wait(Spawn(command, outFile));
}

// The floor of a whole database: the source decoded once and every frame encoded once at 480
// lines (Theora and Vorbis at the clip encoder's qualities and keyframe interval), both cores
// busy: its two halves at once, each decoded by its own ffmpeg.
Run Floor(const std::string& source, double seconds, const std::string& dir) {
    const std::string half = std::to_string(seconds / 2);
    const std::vector<std::string> encode{
        "-vf",  "scale=-2:480", "-c:v", "libtheora", "-q:v", "6",   "-g",       "12",
        "-c:a", "libvorbis",    "-q:a", "4",         "-f",   "ogg", "/dev/null"};
    std::vector<std::string> first{"ffmpeg", "-nostats", "-y", "-t", half, "-i", source};
    std::vector<std::string> second{"ffmpeg", "-nostats", "-y", "-ss", half, "-i", source};
    first.insert(first.end(), encode.begin(), encode.end());
    second.insert(second.end(), encode.begin(), encode.end());
    const Started a = Spawn(first, dir + "/floor-1.log");
    const Started b = Spawn(second, dir + "/floor-2.log");
    const Run ra = Wait(a), rb = Wait(b);
    Run run;
    run.seconds = std::max(ra.seconds, rb.seconds);
    run.cpu = ra.cpu + rb.cpu;
    run.peakKiB = std::max(ra.peakKiB, rb.peakKiB);
    run.status = ra.status != 0 ? ra.status : rb.status;
    run.out = ra.out + rb.out;
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

void Must(const Run& run, const char* what) {
    if (run.status != 0) {
        std::fprintf(stderr, "bench_secto: %s failed:\n%s\n", what, run.out.c_str());
        std::exit(1);
    }
}

// Cut times found by secto (--detect-only records; the first scene starts no cut, wherever the
// video starts on the container's clock) or by ffmpeg (showinfo lines after select).
std::vector<double> SectoCuts(const std::string& out) {
    std::vector<double> cuts;
    const std::regex scene("^scene\\t.*\\tposition=([0-9.]+)");
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, scene) && line.find("\tscene=1\t") == std::string::npos)
            cuts.push_back(std::stod(m[1]));
    }
    return cuts;
}

std::vector<double> FfmpegCuts(const std::string& out) {
    std::vector<double> cuts;
    const std::regex info("Parsed_showinfo.*pts_time:([0-9.]+)");
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, info)) cuts.push_back(std::stod(m[1]));
    }
    return cuts;
}

// One event of a test source's truth, in frames at 25 fps.
struct Event {
    std::string kind;  // cut, dissolve, fade, flash, pan
    int start = 0, length = 0;
};

std::vector<Event> ReadEvents(const std::string& path) {
    std::vector<Event> events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Event e;
        if (!(words >> e.kind >> e.start)) continue;
        if (e.kind == "cuts") {  // the joined clips' list: "cuts N N ..."
            events.push_back({"cut", e.start, 0});
            for (int frame; words >> frame;) events.push_back({"cut", frame, 0});
            continue;
        }
        if (e.kind == "fps" || e.kind == "frames") continue;
        words >> e.length;
        events.push_back(e);
    }
    return events;
}

struct Tally {
    int cuts = 0, cutsHit = 0, transitions = 0, transitionsHit = 0, inside = 0, wrong = 0;
    void Add(const Tally& o) {
        cuts += o.cuts, cutsHit += o.cutsHit, transitions += o.transitions;
        transitionsHit += o.transitionsHit, inside += o.inside, wrong += o.wrong;
    }
};

Tally Judge(const std::vector<double>& found, const std::vector<Event>& events) {
    constexpr double kFrame = 1.0 / 25;
    Tally tally;
    const auto matches = [&](const Event& e, double t) {
        if (e.kind == "cut") return std::fabs(t - e.start * kFrame) <= kFrame + 1e-6;
        if (e.kind == "dissolve" || e.kind == "fade")
            return std::fabs(t - (e.start + e.length / 2.0) * kFrame) <=
                   e.length * kFrame / 4 + 1e-6;
        return false;
    };
    for (const Event& e : events) {
        const bool hit =
            std::any_of(found.begin(), found.end(), [&](double t) { return matches(e, t); });
        if (e.kind == "cut") ++tally.cuts, tally.cutsHit += hit;
        if (e.kind == "dissolve" || e.kind == "fade")
            ++tally.transitions, tally.transitionsHit += hit;
    }
    for (double t : found) {
        if (std::any_of(events.begin(), events.end(),
                        [&](const Event& e) { return matches(e, t); }))
            continue;
        const bool inside = std::any_of(events.begin(), events.end(), [&](const Event& e) {
            return e.kind != "cut" && e.kind != "dissolve" && e.kind != "fade" &&
                   t >= e.start * kFrame - 1e-6 && t <= (e.start + e.length + 1) * kFrame + 1e-6;
        });
        inside ? ++tally.inside : ++tally.wrong;
    }
    return tally;
}

struct Accuracy {
    int hits = 0, missed = 0, wrong = 0;
};

Accuracy Score(const std::vector<double>& found, const std::vector<double>& truth, double frame) {
    Accuracy a;
    for (double t : truth) {
        bool hit = false;
        for (double f : found) hit = hit || std::fabs(f - t) <= frame + 1e-6;
        hit ? ++a.hits : ++a.missed;
    }
    for (double f : found) {
        bool real = false;
        for (double t : truth) real = real || std::fabs(f - t) <= frame + 1e-6;
        if (!real) ++a.wrong;
    }
    return a;
}

const char* kStretch[] = {"testsrc2", "yuvtestsrc", "smptehdbars", "rgbtestsrc"};
constexpr double kStretchPart = 5.0;  // seconds of each source in the stretch

// A 20-second stretch of four sources, encoded once, then stream-copied until `minutes` long:
// the cuts are known and the encoding cost is paid once.
std::string MakeLongSource(const std::string& dir, int minutes, std::vector<double>& cuts) {
    const std::string stretch = dir + "/stretch-1080p.mp4";
    const std::string source = dir + "/source-" + std::to_string(minutes) + "min-1080p.mp4";
    const int parts = 4;
    const double stretchSeconds = parts * kStretchPart;
    const int repeats = static_cast<int>(std::ceil(minutes * 60 / stretchSeconds));
    for (int r = 0; r < repeats; ++r)
        for (int p = 0; p < parts; ++p)
            if (r + p > 0) cuts.push_back(r * stretchSeconds + p * kStretchPart);
    if (Exists(source)) return source;
    if (!Exists(stretch)) {
        std::vector<std::string> cmd{"ffmpeg", "-y", "-loglevel", "error"};
        std::string graph;
        for (int p = 0; p < parts; ++p) {
            cmd.insert(cmd.end(), {"-f", "lavfi", "-i",
                                   std::string(kStretch[p]) +
                                       "=s=1920x1080:r=25:d=" + std::to_string(kStretchPart)});
            graph +=
                "[" + std::to_string(p) + ":v]setsar=1,format=yuv420p[v" + std::to_string(p) + "];";
        }
        for (int p = 0; p < parts; ++p) graph += "[v" + std::to_string(p) + "]";
        graph += "concat=n=" + std::to_string(parts) + ":v=1:a=0[v]";
        cmd.insert(cmd.end(), {"-f",
                               "lavfi",
                               "-i",
                               "sine=frequency=440:duration=20",
                               "-filter_complex",
                               graph,
                               "-map",
                               "[v]",
                               "-map",
                               std::to_string(parts) + ":a",
                               "-c:v",
                               "libx264",
                               "-preset",
                               "ultrafast",
                               "-g",
                               "250",
                               "-pix_fmt",
                               "yuv420p",
                               "-c:a",
                               "aac",
                               stretch});
        std::printf("making the 20 s 1080p stretch...\n");
        std::fflush(stdout);
        Must(Execute(cmd, dir + "/make.log"), "making the stretch");
    }
    const std::string list = dir + "/list.txt";
    {
        std::ofstream out(list);
        for (int r = 0; r < repeats; ++r) out << "file '" << stretch << "'\n";
    }
    Must(Execute({"ffmpeg", "-y", "-loglevel", "error", "-f", "concat", "-safe", "0", "-i", list,
                  "-c", "copy", "-t", std::to_string(minutes * 60), source},
                 dir + "/make.log"),
         "joining the stretch");
    return source;
}

void PrintRun(const char* name, const Run& run, double sourceSeconds) {
    std::printf("  %-34s wall %7.2f s  cpu %7.2f s  peak %7.1f MiB  %6.1fx real time\n", name,
                run.seconds, run.cpu, run.peakKiB / 1024.0, sourceSeconds / run.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    int minutes = 10, databaseMinutes = 2, rounds = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--minutes") minutes = std::atoi(argv[i + 1]);
        if (option == "--database-minutes") databaseMinutes = std::atoi(argv[i + 1]);
        if (option == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::string dir = ORVANTA_BENCH_DATA;
    Execute({"mkdir", "-p", dir}, "/dev/null");
    const std::string secto = std::string(ORVANTA_BIN_DIR) + "/secto";
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("bench_secto: %ld cores\n", cores);

    std::vector<double> longCuts;
    const std::string source = MakeLongSource(dir, minutes, longCuts);
    const double seconds = minutes * 60.0;

    std::printf("\ndetection alone, %d min of 1920x1080 H.264 at 25 fps (%zu cuts)\n", minutes,
                longCuts.size());
    const Run ours = Execute({secto, "--detect-only", source}, dir + "/secto.log");
    Must(ours, "secto --detect-only");
    const Run decode = Execute({"ffmpeg", "-nostats", "-i", source, "-an", "-f", "null", "-"},
                               dir + "/decode.log");
    Must(decode, "ffmpeg decoding alone");
    const Run peer = Execute({"ffmpeg", "-nostats", "-i", source, "-an", "-vf",
                              "scale=192:108,select='gt(scene,0.3)',showinfo", "-f", "null", "-"},
                             dir + "/ffmpeg.log");
    Must(peer, "ffmpeg scene score");
    PrintRun("secto --detect-only", ours, seconds);
    PrintRun("ffmpeg decoding alone", decode, seconds);
    PrintRun("ffmpeg select gt(scene,0.3)", peer, seconds);
    std::printf("  secto / ffmpeg decoding alone wall time: %.2f\n", ours.seconds / decode.seconds);
    std::printf("  secto / ffmpeg scene score wall time: %.2f\n", ours.seconds / peer.seconds);
    const Accuracy oursLong = Score(SectoCuts(ours.out), longCuts, 0.04);
    const Accuracy peerLong = Score(FfmpegCuts(peer.out), longCuts, 0.04);
    std::printf("  cuts hit/missed/false: secto %d/%d/%d, ffmpeg %d/%d/%d\n", oursLong.hits,
                oursLong.missed, oursLong.wrong, peerLong.hits, peerLong.missed, peerLong.wrong);

    std::printf("\nwhole database from the first %d min of that source (clips at most 480 lines)\n",
                databaseMinutes);
    const std::string part = dir + "/part-" + std::to_string(databaseMinutes) + "min.mp4";
    if (!Exists(part))
        Must(Execute({"ffmpeg", "-y", "-loglevel", "error", "-i", source, "-c", "copy", "-t",
                      std::to_string(databaseMinutes * 60), part},
                     dir + "/make.log"),
             "cutting the part");
    const std::string database = dir + "/bench.db";
    // Paired rounds, the order turned each round: on a shared machine the load changes between
    // runs, and a ratio within a round sees the same load on both sides.
    std::vector<double> wallRatios, cpuRatios;
    for (int r = 0; r < rounds; ++r) {
        Run whole, floor;
        for (int side = 0; side < 2; ++side) {
            if ((side + r) % 2 == 0) {
                std::remove(database.c_str());
                whole = Execute({secto, "--records", database, part}, dir + "/secto-db.log");
                Must(whole, "secto");
            } else {
                floor = Floor(part, databaseMinutes * 60.0, dir);
                Must(floor, "the floor (ffmpeg decoding once, encoding at 480 lines)");
            }
        }
        std::printf("  round %d of %d\n", r + 1, rounds);
        PrintRun("secto DATABASE SOURCE", whole, databaseMinutes * 60.0);
        PrintRun("floor: decode once, encode 480 lines", floor, databaseMinutes * 60.0);
        struct stat info {};
        stat(database.c_str(), &info);
        std::printf("  database %.1f MiB, %.2f s of work per second of source\n",
                    info.st_size / 1048576.0, whole.seconds / (databaseMinutes * 60.0));
        wallRatios.push_back(whole.seconds / floor.seconds);
        cpuRatios.push_back(whole.cpu / floor.cpu);
    }
    std::printf("  secto / floor, median of %d rounds: wall %.2f, CPU %.2f\n", rounds,
                Median(wallRatios), Median(cpuRatios));

    std::printf("\naccuracy on the test sources with known truth (tools/make-scene-fixtures)\n");
    const std::string fixtures = dir + "/fixtures";
    Must(Execute(
             {"python3", std::string(ORVANTA_SOURCE_DIR) + "/tools/make-scene-fixtures", fixtures},
             dir + "/make.log"),
         "making the fixtures");
    struct Method {
        const char* name;
        std::vector<std::string> command;  // the source is added at the end (after "-i" for ffmpeg)
        bool ffmpeg;
        const char* filter;
    };
    const Method methods[] = {
        {"secto", {secto, "--detect-only"}, false, nullptr},
        {"secto --transitions abrupt",
         {secto, "--detect-only", "--transitions", "abrupt"},
         false,
         nullptr},
        {"ffmpeg scene > 0.3", {}, true, "select='gt(scene,0.3)',showinfo"},
        {"ffmpeg scene > 0.4", {}, true, "select='gt(scene,0.4)',showinfo"},
        {"ffmpeg scdet (threshold 10)", {}, true, "scdet=s=1,showinfo"},
    };
    const char* sources[] = {"joined.mp4", "dissolve.mp4", "fade.mp4", "flash.mp4",
                             "pan.mp4",    "drift.mp4",    "film.ogv"};
    std::printf("  %-28s %-9s %11s %11s %7s %6s\n", "method", "source", "cuts hit", "dissolves",
                "inside", "false");
    std::printf("  %-28s %-9s %11s %11s %7s %6s\n", "", "", "(1 frame)", "and fades", "flash,", "");
    std::printf("  %-28s %-9s %11s %11s %7s %6s\n", "", "", "", "(1/4 len)", "pan,", "");
    std::printf("  %-28s %-9s %11s %11s %7s %6s\n", "", "", "", "", "zoom,", "");
    std::printf("  %-28s %-9s %11s %11s %7s %6s\n", "", "", "", "", "light", "");
    for (const Method& m : methods) {
        Tally total;
        for (const char* file : sources) {
            const std::string video = fixtures + "/" + file;
            const std::string name(file, std::string(file).find('.'));
            const std::string truth =
                fixtures + "/" + name + (name == "joined" ? ".cuts" : ".truth");
            std::vector<std::string> command = m.command;
            if (m.ffmpeg)
                command = {"ffmpeg", "-nostats", "-i", video,  "-an",
                           "-vf",    m.filter,   "-f", "null", "-"};
            else
                command.push_back(video);
            const Run run = Execute(command, dir + "/accuracy.log");
            const Tally t =
                Judge(m.ffmpeg ? FfmpegCuts(run.out) : SectoCuts(run.out), ReadEvents(truth));
            total.Add(t);
            std::printf("  %-28s %-9s %5d of %-3d %5d of %-3d %7d %6d\n", m.name, name.c_str(),
                        t.cutsHit, t.cuts, t.transitionsHit, t.transitions, t.inside, t.wrong);
        }
        std::printf("  %-28s %-9s %5d of %-3d %5d of %-3d %7d %6d\n", m.name, "all", total.cutsHit,
                    total.cuts, total.transitionsHit, total.transitions, total.inside, total.wrong);
    }
    return 0;
}
