#include "SectoRun.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ProgressLines.h"
#include "RecordingTime.h"
#include "SceneCuts.h"
#include "SceneEncoder.h"
#include "SceneStore.h"
#include "ShotAnalysis.h"
#include "SourceInput.h"
#include "text/NearbyTowns.h"

namespace orvanta::secto {
namespace {

using Clock = std::chrono::steady_clock;
// Progress of the analysis is written at most this often.
constexpr auto kDetectReportEvery = std::chrono::milliseconds(500);
constexpr auto kStopPoll = std::chrono::milliseconds(100);
// A video whose pictures end this much before its stated length is reported as cut short; less
// is the usual play of containers (sound a little longer than the pictures, a last frame's
// length).
constexpr double kShortfallSeconds = 1.0;

struct Source {
    size_t index;      // 1-based, in the order of the command line
    std::string path;  // absolute
    SourceFacts facts;
    std::optional<RecordingClock> clock;  // when the source says when it was recorded
};

// Encodes the scenes of one source on `jobs` threads; hands the clips back in scene order, so
// that ids follow the order of the scenes and a resumed run ends with the same rows.
class ClipPool {
  public:
    ClipPool(const std::string& source, const std::vector<SceneSpan>& scenes,
             const std::vector<bool>& wanted, int maxHeight, FrameRate rate, int jobs,
             const std::atomic<bool>& stop)
        : source_(source),
          scenes_(scenes),
          wanted_(wanted),
          maxHeight_(maxHeight),
          rate_(rate),
          stop_(stop),
          results_(scenes.size()),
          lookahead_(static_cast<size_t>(2 * jobs)) {
        for (int i = 0; i < jobs; ++i) workers_.emplace_back([this] { Work(); });
    }
    ~ClipPool() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        for (auto& w : workers_) w.join();
    }

    // Waits for scene `k`'s clip; an error text instead when it failed.
    struct Result {
        std::optional<Clip> clip;
        std::string error;
    };
    Result Take(size_t k) {
        std::unique_lock lock(mutex_);
        // A signal sets `stop` without a notification; look again now and then.
        while (!results_[k].has_value() && !stop_) changed_.wait_for(lock, kStopPoll);
        Result result = results_[k] ? std::move(*results_[k]) : Result{};
        if (results_[k]) --held_;
        results_[k].reset();
        changed_.notify_all();
        return result;
    }

  private:
    void Work() {
        for (;;) {
            size_t k = 0;
            {
                std::unique_lock lock(mutex_);
                // Clips wait in memory for their turn; a bounded number of them keeps that
                // memory small. Counted in clips, not in scenes: scenes already in the database
                // are never taken, and must not use up the lead.
                const auto ready = [&] {
                    while (next_ < scenes_.size() && !wanted_[next_]) ++next_;
                    return quit_ || stop_ || next_ >= scenes_.size() || held_ < lookahead_;
                };
                while (!ready()) changed_.wait_for(lock, kStopPoll);
                if (quit_ || stop_ || next_ >= scenes_.size()) return;
                k = next_++;
                ++held_;
            }
            Result result;
            try {
                result.clip = EncodeClip(
                    {source_, scenes_[k].start, scenes_[k].end, maxHeight_, rate_}, stop_);
            } catch (const std::exception& e) {
                result.error = e.what();
            }
            {
                std::lock_guard lock(mutex_);
                results_[k] = std::move(result);
            }
            changed_.notify_all();
        }
    }

    const std::string& source_;
    const std::vector<SceneSpan>& scenes_;
    const std::vector<bool>& wanted_;
    int maxHeight_;
    FrameRate rate_;
    const std::atomic<bool>& stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<Result>> results_;
    size_t next_ = 0;
    size_t held_ = 0;  // clips being encoded or waiting to be taken
    size_t lookahead_;
    bool quit_ = false;
    std::vector<std::thread> workers_;
};

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

class Run {
  public:
    Run(const SectoOptions& options, const std::atomic<bool>& stop, std::FILE* out, std::FILE* err)
        : options_(options), stop_(stop), out_(out), err_(err) {
        jobs_ = options.jobs > 0
                    ? options.jobs
                    : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }

    int Go() {
        const auto started = Clock::now();
        if (!options_.detectOnly) {
            try {
                WriterLock lock(options_.database);
                if (!WaitFor(lock)) {
                    std::fprintf(err_, "secto: stopped while waiting; nothing was written\n");
                    return kExitStopped;
                }
                store_ = std::make_unique<SceneStore>(options_.database, options_.addTable,
                                                      std::move(lock));
            } catch (const StoreError& e) {
                std::fprintf(err_, "secto: %s\n", e.what());
                return kExitNothingDone;
            }
        }
        WriteRecord(out_, "start",
                    {{"sources", std::to_string(options_.sources.size())},
                     {"jobs", std::to_string(jobs_)},
                     {"database", options_.detectOnly ? "" : Absolute(options_.database)}});
        // Every source is opened first, so that the estimate knows the whole run's length.
        std::vector<Source> sources;
        for (size_t i = 0; i < options_.sources.size(); ++i) {
            const std::string path = Absolute(options_.sources[i]);
            try {
                SourceInput input(path, 1, SourceInput::Sound::Ignore);
                const SourceFacts facts = input.Facts();
                sources.push_back({i + 1, path, facts, ClockOf(facts)});
            } catch (const SourceError& e) {
                Failed(i + 1, path, e.what());
            }
        }
        std::vector<double> durations;
        for (const auto& s : sources) durations.push_back(s.facts.duration);
        estimate_.emplace(durations);

        int done = 0;
        for (size_t i = 0; i < sources.size() && !stop_; ++i) {
            try {
                if (DoSource(i, sources[i]) > 0) ++done;
            } catch (const SourceError& e) {
                if (stop_) break;
                Failed(sources[i].index, sources[i].path, e.what());
            } catch (const StoreError& e) {
                std::fprintf(err_, "secto: %s\n", e.what());
                End(started);
                return kExitNothingDone;
            }
            estimate_->SourceDone();
        }
        End(started);
        if (stop_) {
            std::fprintf(err_, "secto: stopped; the scenes written so far stay in the database\n");
            return kExitStopped;
        }
        return done > 0 ? kExitDone : kExitNothingDone;
    }

  private:
    // Takes the database from another secto writing into it once that one has ended; false
    // when stopped meanwhile.
    bool WaitFor(WriterLock& lock) {
        if (lock.TryTake()) return true;
        const std::string database = Absolute(options_.database);
        WriteRecord(out_, "wait", {{"database", database}});
        std::fprintf(err_, "secto: another secto is writing into %s; waiting until it ends\n",
                     database.c_str());
        while (!lock.TryTake()) {
            if (stop_) return false;
            std::this_thread::sleep_for(kStopPoll);
        }
        return true;
    }

    void Failed(size_t index, const std::string& path, const std::string& reason) {
        ++failed_;
        WriteRecord(out_, "failed",
                    {{"source", std::to_string(index)}, {"file", path}, {"reason", reason}});
        std::fprintf(err_, "secto: skipped: %s\n", reason.c_str());
    }

    void End(Clock::time_point started) {
        WriteRecord(out_, "end",
                    {{"added", std::to_string(added_)},
                     {"present", std::to_string(present_)},
                     {"failed", std::to_string(failed_)},
                     {"seconds",
                      NumberText(std::chrono::duration<double>(Clock::now() - started).count())}});
    }

    std::vector<std::pair<const char*, std::string>> Estimate() const {
        return {{"progress", NumberText(estimate_->Fraction())},
                {"eta", NumberText(estimate_->SecondsLeft(), 1)}};
    }

    // Returns the number of the source's scenes in the database afterwards (listed, with
    // --detect-only).
    size_t DoSource(size_t i, const Source& source) {
        const std::string index = std::to_string(source.index);
        WriteRecord(out_, "source",
                    {{"source", index},
                     {"of", std::to_string(options_.sources.size())},
                     {"duration", NumberText(source.facts.duration)},
                     {"file", source.path}});
        estimate_->StartDetect(i);

        std::vector<double> times;
        std::vector<size_t> cuts;
        if (options_.fixedSeconds > 0) {
            SourceInput input(source.path, 1, SourceInput::Sound::Ignore);
            times = input.PacketTimes(&stop_);
            if (times.empty()) times = AnalyseShots(input, {}, &stop_).times;
            cuts = FixedCuts(times, options_.fixedSeconds);
        } else {
            SourceInput input(source.path, 0, SourceInput::Sound::Ignore, true);
            auto lastReport = Clock::now() - kDetectReportEvery;
            const FrameScores scores = AnalyseShots(
                input,
                [&](double seconds) {
                    estimate_->Detected(seconds);
                    if (Clock::now() - lastReport < kDetectReportEvery) return;
                    lastReport = Clock::now();
                    auto fields = std::vector<std::pair<const char*, std::string>>{
                        {"source", index},
                        {"done", NumberText(seconds)},
                        {"duration", NumberText(source.facts.duration)}};
                    for (auto& f : Estimate()) fields.push_back(f);
                    WriteRecord(out_, "detect", fields);
                },
                &stop_);
            times = scores.times;
            cuts = ContentCuts(scores.evidence, times, options_.minSeconds, options_.transitions);
        }
        if (stop_) return 0;
        if (times.empty()) throw SourceError("\"" + source.path + "\": no picture can be decoded");
        const FrameRate rate = NominalRate(times, source.facts.declaredRates);
        const double frameSeconds = rate.FrameSeconds();
        const double reached = times.back() + frameSeconds;
        estimate_->DetectDone(reached);
        const std::vector<SceneSpan> scenes =
            ScenesBetween(cuts, times, frameSeconds, options_.maxSeconds);

        std::vector<bool> wanted(scenes.size(), true);
        double toEncode = 0;
        int present = 0;
        if (store_) {
            // One look at the table per source: each look reads every row.
            std::vector<double> there = store_->Positions(source.path);
            std::sort(there.begin(), there.end());
            const auto has = [&](double position) {
                const auto near =
                    std::lower_bound(there.begin(), there.end(), position - frameSeconds / 2);
                return near != there.end() && *near < position + frameSeconds / 2;
            };
            for (size_t k = 0; k < scenes.size(); ++k) {
                wanted[k] = !has(scenes[k].start);
                if (wanted[k])
                    toEncode += scenes[k].end - scenes[k].start;
                else
                    ++present;
            }
        }
        WriteRecord(out_, "scenes",
                    {{"source", index},
                     {"found", std::to_string(scenes.size())},
                     {"present", std::to_string(present)}});
        if (!store_) {
            for (size_t k = 0; k < scenes.size(); ++k) SceneRecord(index, k, scenes, "found", "");
            CheckWhole(source, reached, scenes.size());
            return scenes.size();
        }

        estimate_->StartEncode(toEncode);
        size_t kept = 0;
        ClipPool pool(source.path, scenes, wanted, options_.maxHeight, rate, jobs_, stop_);
        for (size_t k = 0; k < scenes.size() && !stop_; ++k) {
            if (!wanted[k]) {
                ++present_;
                ++kept;
                SceneRecord(index, k, scenes, "present", "");
                continue;
            }
            ClipPool::Result result = pool.Take(k);
            if (stop_) break;
            const double length = scenes[k].end - scenes[k].start;
            estimate_->Encoded(length);
            if (!result.clip) {
                SceneFailed(index, k, source.path, result.error);
                continue;
            }
            std::optional<std::int64_t> id;
            try {
                id = store_->Add(Row(source, k, scenes[k]), result.clip->bytes, frameSeconds / 2);
            } catch (const RowRefused& e) {
                SceneFailed(index, k, source.path, e.what());
                continue;
            } catch (const StoreError& e) {
                // The database takes no more: the scene is counted, the run ends.
                SceneFailed(index, k, source.path, e.what());
                throw;
            }
            ++kept;
            if (!id) {
                // Another run wrote it meanwhile.
                ++present_;
                SceneRecord(index, k, scenes, "present", "");
                continue;
            }
            ++added_;
            SceneRecord(index, k, scenes, "added", std::to_string(*id));
        }
        if (!stop_) CheckWhole(source, reached, kept);
        return kept;
    }

    void SceneFailed(const std::string& index, size_t k, const std::string& path,
                     const std::string& reason) {
        ++failed_;
        WriteRecord(out_, "failed",
                    {{"source", index},
                     {"scene", std::to_string(k + 1)},
                     {"file", path},
                     {"reason", reason}});
        std::fprintf(err_, "secto: scene %zu skipped: %s\n", k + 1, reason.c_str());
    }

    // A video whose pictures end well before the length it states was cut short (a copy or a
    // download broken off) or is damaged: what it holds is kept, and it is reported.
    void CheckWhole(const Source& source, double reached, size_t kept) {
        const double stated = source.facts.statedEnd;
        if (stated <= 0 || reached >= stated - kShortfallSeconds) return;
        ++failed_;
        const std::string reason = "\"" + source.path + "\": its pictures end at " +
                                   NumberText(reached) + " s of the " + NumberText(stated) +
                                   " s it states: the file is cut short or damaged";
        WriteRecord(out_, "failed",
                    {{"source", std::to_string(source.index)},
                     {"file", source.path},
                     {"reason", reason},
                     {"kept", std::to_string(kept)}});
        std::fprintf(err_, "secto: %s; %s %zu scenes before that\n", reason.c_str(),
                     store_ ? "kept its" : "listed its", kept);
    }

    // The clock of the source's dates and times; the places are read once, for the first source
    // that needs them.
    std::optional<RecordingClock> ClockOf(const SourceFacts& facts) {
        if (!facts.recorded) return std::nullopt;
        if (facts.place && !facts.recorded->offsetSeconds && !places_) {
            const std::string file = PlaceZonesFile();
            places_.emplace(file);
            if (!places_->Loaded())
                std::fprintf(err_,
                             "secto: cannot read the places with their time zones (%s); times are "
                             "told in this machine's zone\n",
                             file.c_str());
        }
        return ChooseRecordingClock(*facts.recorded, facts.place, places_ ? &*places_ : nullptr);
    }

    SceneRow Row(const Source& source, size_t k, const SceneSpan& scene) const {
        SceneRow row;
        row.title = FileName(source.path) + ", scene " + std::to_string(k + 1);
        if (source.clock) {
            const DateTimeTexts when = LocalDateTime(*source.clock, scene.start);
            row.date = when.date;
            row.time = when.time;
        }
        if (source.facts.place) {
            row.latitude = source.facts.place->latitude;
            row.longitude = source.facts.place->longitude;
            // Written as the program's "Set location" writes it: a nearby town, else the numbers.
            row.location =
                LocationText(row.latitude.value(), row.longitude.value(), &SharedTownList());
        }
        row.file = source.path;
        row.position = scene.start;
        row.duration = scene.end - scene.start;
        return row;
    }

    void SceneRecord(const std::string& index, size_t k, const std::vector<SceneSpan>& scenes,
                     const char* status, const std::string& id) {
        auto fields = std::vector<std::pair<const char*, std::string>>{
            {"source", index},
            {"scene", std::to_string(k + 1)},
            {"of", std::to_string(scenes.size())},
            {"status", status},
            {"id", id},
            {"position", NumberText(scenes[k].start)},
            {"duration", NumberText(scenes[k].end - scenes[k].start)}};
        for (auto& f : Estimate()) fields.push_back(f);
        WriteRecord(out_, "scene", fields);
    }

    const SectoOptions& options_;
    const std::atomic<bool>& stop_;
    std::FILE* out_;
    std::FILE* err_;
    int jobs_ = 1;
    std::unique_ptr<SceneStore> store_;
    std::optional<RunEstimate> estimate_;
    std::optional<PlaceZones> places_;
    int added_ = 0, present_ = 0, failed_ = 0;
};

}  // namespace

int RunSecto(const SectoOptions& options, const std::atomic<bool>& stop, std::FILE* out,
             std::FILE* err) {
    return Run(options, stop, out, err).Go();
}

}  // namespace orvanta::secto
