#include "SectoRun.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ListedScenes.h"
#include "ProgressLines.h"
#include "RecordingTime.h"
#include "SceneCuts.h"
#include "SceneEncoder.h"
#include "SceneFinder.h"
#include "SceneStore.h"
#include "ShotAnalysis.h"
#include "SourceInput.h"
#include "SourceList.h"
#include "interchange/CsvExport.h"
#include "interchange/CutList.h"
#include "interchange/Timecode.h"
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
    size_t index;      // 1-based, in the order of the command line and the list
    std::string path;  // absolute
    SourceFacts facts;
    std::optional<RecordingClock> clock;  // when the source says when it was recorded
    std::string error;                    // why it cannot be opened; empty when it can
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

std::string Absolute(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

class Run {
  public:
    Run(const SectoOptions& options, const std::atomic<bool>& stop, RunOutput& out)
        : options_(options), stop_(stop), out_(out) {
        jobs_ = options.jobs > 0
                    ? options.jobs
                    : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }

    int Go() {
        const auto started = Clock::now();
        // A cut list is read whole before the database is touched: a bad one writes nothing.
        if (!options_.cuts.empty()) {
            if (const int status = ReadCuts(); status >= 0) return status;
        }
        if (!options_.detectOnly) {
            try {
                WriterLock lock(options_.database);
                if (options_.noWait && !lock.TryTake()) {
                    out_.Say(
                        "secto: another secto is writing into %s; nothing was written "
                        "(--no-wait)\n",
                        Absolute(options_.database).c_str());
                    return kExitNothingDone;
                }
                if (!WaitFor(lock)) {
                    out_.Say("secto: stopped while waiting; nothing was written\n");
                    return kExitStopped;
                }
                store_ = std::make_unique<SceneStore>(options_.database, options_.addTable,
                                                      std::move(lock));
            } catch (const StoreError& e) {
                out_.Say("secto: %s\n", e.what());
                return kExitNothingDone;
            }
        }
        out_.Record("start",
                    {{"sources", std::to_string(options_.sources.size())},
                     {"jobs", std::to_string(jobs_)},
                     {"database", options_.detectOnly ? "" : Absolute(options_.database)}});
        // Every source is opened first, so that the estimate knows the whole run's length and
        // every task of a job array shares the list alike.
        // A list that states the lengths spares each task opening the videos of other shares.
        std::vector<Source> sources;
        std::vector<double> durations;
        std::vector<bool> opened;
        for (size_t i = 0; i < options_.sources.size(); ++i) {
            sources.push_back({i + 1, Absolute(options_.sources[i]), {}, std::nullopt, {}});
            const double stated =
                i < options_.statedDurations.size() ? options_.statedDurations[i] : -1;
            const bool open = options_.tasks == 0 || stated < 0;
            if (open) Open(sources.back());
            opened.push_back(open);
            durations.push_back(stated >= 0 ? stated : sources.back().facts.duration);
        }
        std::vector<Piece> pieces;
        if (options_.start > 0 || options_.end > 0)
            pieces.push_back({0, options_.start, options_.end});
        else
            pieces = PiecesOf(durations, options_.sliceLength);
        if (options_.tasks > 0) pieces = ShareOf(pieces, durations, options_.task, options_.tasks);
        if (pieces.empty()) {
            // More tasks than pieces: this share is empty, and its part an empty database.
            End(started);
            return kExitDone;
        }
        std::vector<double> lengths;
        for (const Piece& p : pieces)
            lengths.push_back((p.end > 0 ? p.end : durations[p.source]) - p.start);
        estimate_.emplace(lengths);

        int done = 0;
        std::vector<bool> reported(sources.size(), false);
        for (size_t i = 0; i < pieces.size() && !stop_; ++i) {
            Source& source = sources[pieces[i].source];
            if (!opened[pieces[i].source]) {
                Open(source);
                opened[pieces[i].source] = true;
            }
            if (!source.error.empty()) {
                if (!reported[pieces[i].source]) Failed(source.index, source.path, source.error);
                reported[pieces[i].source] = true;
                estimate_->SourceDone();
                continue;
            }
            if (!source.clock) source.clock = ClockOf(source.facts);
            try {
                if (DoSource(i, source, pieces[i]) > 0) ++done;
            } catch (const SourceError& e) {
                if (stop_) break;
                Failed(source.index, source.path, e.what());
            } catch (const StoreError& e) {
                out_.Say("secto: %s\n", e.what());
                End(started);
                return kExitNothingDone;
            }
            estimate_->SourceDone();
        }
        End(started);
        if (stop_) {
            out_.Say("secto: stopped; the scenes written so far stay in the database\n");
            return kExitStopped;
        }
        if (done == 0) return kExitNothingDone;
        return failed_ > 0 ? kExitSomeFailed : kExitDone;
    }

  private:
    // The cut list's frames on the one source's frame times (read from its packets, as fixed
    // lengths are); -1 when the run goes on, else the run's exit status.
    int ReadCuts() {
        const std::string path = Absolute(options_.sources.front());
        try {
            SourceInput input(path, 1, SourceInput::Sound::Ignore);
            const SourceFacts facts = input.Facts();
            Listed listed;
            listed.times = input.PacketTimes(&stop_);
            if (listed.times.empty() && !stop_)
                listed.times = AnalyseShots(input, {}, &stop_).times;
            if (stop_) {
                out_.Say("secto: stopped; nothing was written\n");
                return kExitStopped;
            }
            listed.rate = NominalRate(listed.times, facts.declaredRates);
            interchange::CutListSettings settings;
            settings.frameRate = static_cast<double>(listed.rate.num) / listed.rate.den;
            const ListedCuts cuts = CutFrames(interchange::ReadCutList(options_.cuts, settings),
                                              listed.times, listed.rate.FrameSeconds());
            listed.cuts = cuts.frames;
            listed.pastEnd = cuts.pastEnd;
            listed_ = std::move(listed);
        } catch (const SourceError& e) {
            out_.Say("secto: %s; nothing was written\n", e.what());
            return kExitNothingDone;
        } catch (const interchange::CutListError& e) {
            out_.Say("secto: %s; nothing was written\n", e.what());
            return kExitNothingDone;
        }
        return -1;
    }

    // The scenes of a piece at the listed cuts.
    PieceScenes ListedPiece(const Piece& piece) const {
        PieceScenes found;
        found.rate = listed_->rate;
        const double frame = found.rate.FrameSeconds();
        found.scenes = ListedScenes(listed_->cuts, listed_->times, frame, piece.start, piece.end);
        if (piece.end <= 0 && !listed_->times.empty())
            found.reached = listed_->times.back() + frame;
        return found;
    }

    // Listed times past the pictures' end belong to another video or a longer copy: said once,
    // with the scenes that do fit made.
    void ReportPastEnd(const Source& source, double reached) {
        std::string times;
        for (size_t i = 0; i < listed_->pastEnd.size() && i < 5; ++i)
            times += (i ? ", " : "") + interchange::NumberText(listed_->pastEnd[i]) + " s";
        if (listed_->pastEnd.size() > 5) times += ", ...";
        const std::string reason = options_.cuts + ": " + std::to_string(listed_->pastEnd.size()) +
                                   " cut times lie past the end of the pictures of \"" +
                                   source.path + "\" at " + interchange::NumberText(reached) +
                                   " s (" + times + "); passed over";
        ++failed_;
        out_.Record("failed", {{"source", std::to_string(source.index)},
                               {"file", source.path},
                               {"reason", reason},
                               {"cuts", options_.cuts}});
        out_.Say("secto: %s\n", reason.c_str());
    }

    static void Open(Source& source) {
        try {
            SourceInput input(source.path, 1, SourceInput::Sound::Ignore);
            source.facts = input.Facts();
        } catch (const SourceError& e) {
            source.error = e.what();
        }
    }

    // Takes the database from another secto writing into it once that one has ended; false
    // when stopped meanwhile.
    bool WaitFor(WriterLock& lock) {
        if (lock.TryTake()) return true;
        const std::string database = Absolute(options_.database);
        out_.Record("wait", {{"database", database}});
        out_.Say("secto: another secto is writing into %s; waiting until it ends\n",
                 database.c_str());
        return lock.TakeWaiting(stop_);
    }

    void Failed(size_t index, const std::string& path, const std::string& reason) {
        ++failed_;
        out_.Record("failed",
                    {{"source", std::to_string(index)}, {"file", path}, {"reason", reason}});
        out_.Say("secto: skipped: %s\n", reason.c_str());
    }

    void End(Clock::time_point started) {
        if (options_.csv) out_.List(interchange::ScenesCsv(table_));
        out_.Record(
            "end",
            {{"added", std::to_string(added_)},
             {"present", std::to_string(present_)},
             {"failed", std::to_string(failed_)},
             {"seconds", NumberText(std::chrono::duration<double>(Clock::now() - started).count())},
             {"cpu", NumberText(CpuSeconds())}});
    }

    std::vector<std::pair<const char*, std::string>> Estimate() const {
        return {{"progress", NumberText(estimate_->Fraction())},
                {"eta", NumberText(estimate_->SecondsLeft(), 1)}};
    }

    // Returns the number of the piece's scenes in the database afterwards (listed, with
    // --detect-only).
    size_t DoSource(size_t i, const Source& source, const Piece& piece) {
        const std::string index = std::to_string(source.index);
        auto sourceFields = std::vector<std::pair<const char*, std::string>>{
            {"source", index},
            {"of", std::to_string(options_.sources.size())},
            {"duration", NumberText(source.facts.duration)},
            {"file", source.path}};
        if (piece.Sliced()) {
            sourceFields.push_back({"start", NumberText(piece.start)});
            sourceFields.push_back({"end", NumberText(piece.end > 0 ? piece.end : 0)});
        }
        out_.Record("source", sourceFields);
        estimate_->StartDetect(i);

        const SceneRules rules{options_.minSeconds, options_.maxSeconds, options_.fixedSeconds,
                               options_.transitions};
        auto lastReport = Clock::now() - kDetectReportEvery;
        const auto detected = [&](double seconds) {
            estimate_->Detected(std::max(0.0, seconds - piece.start));
            if (Clock::now() - lastReport < kDetectReportEvery) return;
            lastReport = Clock::now();
            auto fields = std::vector<std::pair<const char*, std::string>>{
                {"source", index},
                {"done", NumberText(seconds)},
                {"duration", NumberText(source.facts.duration)}};
            for (auto& f : Estimate()) fields.push_back(f);
            out_.Record("detect", fields);
        };
        const PieceScenes found =
            listed_ ? ListedPiece(piece)
                    : FindScenes(source.path, source.facts, piece, rules, detected, stop_);
        if (stop_) return 0;
        if (listed_ && !listed_->pastEnd.empty() && found.reached > 0)
            ReportPastEnd(source, found.reached);
        const FrameRate rate = found.rate;
        const double frameSeconds = rate.FrameSeconds();
        const double reached = found.reached;
        estimate_->DetectDone(piece.end > 0 ? piece.end - piece.start : reached - piece.start);
        const std::vector<SceneSpan>& scenes = found.scenes;
        // Scenes are numbered along their source; the slices before this one in the same run
        // count. A part made of slices says so, and the merge numbers them along the whole video.
        const size_t firstNumber = numbered_[source.path] + 1;
        numbered_[source.path] += scenes.size();
        if (store_ && piece.Sliced()) store_->NoteSlice(source.path, piece.start, piece.end);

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
        out_.Record("scenes", {{"source", index},
                               {"found", std::to_string(scenes.size())},
                               {"present", std::to_string(present)}});
        if (!store_) {
            for (size_t k = 0; k < scenes.size(); ++k) {
                SceneRecord(index, k, scenes, "found", "");
                if (options_.csv)
                    table_.push_back(Listing(source, firstNumber + k, scenes[k], rate));
            }
            if (reached > 0) CheckWhole(source, reached, scenes.size());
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
                id = store_->Add(Row(source, firstNumber + k, scenes[k]), result.clip->bytes,
                                 frameSeconds / 2);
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
        if (!stop_ && reached > 0) CheckWhole(source, reached, kept);
        return kept;
    }

    void SceneFailed(const std::string& index, size_t k, const std::string& path,
                     const std::string& reason) {
        ++failed_;
        out_.Record("failed", {{"source", index},
                               {"scene", std::to_string(k + 1)},
                               {"file", path},
                               {"reason", reason}});
        out_.Say("secto: scene %zu skipped: %s\n", k + 1, reason.c_str());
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
        out_.Record("failed", {{"source", std::to_string(source.index)},
                               {"file", source.path},
                               {"reason", reason},
                               {"kept", std::to_string(kept)}});
        out_.Say("secto: %s; %s %zu scenes before that\n", reason.c_str(),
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
                out_.Say(
                    "secto: cannot read the places with their time zones (%s); times are "
                    "told in this machine's zone\n",
                    file.c_str());
        }
        return ChooseRecordingClock(*facts.recorded, facts.place, places_ ? &*places_ : nullptr);
    }

    SceneRow Row(const Source& source, size_t number, const SceneSpan& scene) const {
        SceneRow row;
        row.title = SceneTitle(source.path, number);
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

    // A found scene as the CSV table lists it: the row it would be, without an id.
    interchange::SceneRecord Listing(const Source& source, size_t number, const SceneSpan& scene,
                                     FrameRate rate) const {
        const SceneRow row = Row(source, number, scene);
        interchange::SceneRecord listed;
        listed.title = row.title;
        listed.file = row.file;
        listed.position = row.position;
        listed.duration = row.duration;
        listed.date = row.date;
        listed.time = row.time;
        listed.latitude = row.latitude;
        listed.longitude = row.longitude;
        listed.location = row.location;
        listed.clipRate = static_cast<double>(rate.num) / rate.den;
        listed.sourceRate = source.facts.frameRate;
        return listed;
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
        out_.Record("scene", fields);
    }

    const SectoOptions& options_;
    const std::atomic<bool>& stop_;
    RunOutput& out_;
    int jobs_ = 1;
    std::unique_ptr<SceneStore> store_;
    std::optional<RunEstimate> estimate_;
    std::optional<PlaceZones> places_;
    std::map<std::string, size_t> numbered_;  // scenes found so far of each source
    // With --cuts: the one source's frame times and rate, and the list's cut frames.
    struct Listed {
        std::vector<double> times;
        FrameRate rate;
        std::vector<size_t> cuts;
        std::vector<double> pastEnd;
    };
    std::optional<Listed> listed_;
    std::vector<interchange::SceneRecord> table_;  // --format csv: the scenes found
    int added_ = 0, present_ = 0, failed_ = 0;
};

}  // namespace

int ListDurations(const SectoOptions& options, std::FILE* out, std::FILE* err) {
    int failed = 0;
    for (const std::string& given : options.sources) {
        const std::string path = Absolute(given);
        double duration = 0;
        try {
            duration = SourceInput(path, 1, SourceInput::Sound::Ignore).Facts().duration;
        } catch (const SourceError& e) {
            ++failed;
            std::fprintf(err, "secto: %s\n", e.what());
        }
        std::fprintf(out, "%s\t%s\n", path.c_str(), NumberText(duration).c_str());
    }
    std::fflush(out);
    if (failed == static_cast<int>(options.sources.size())) return kExitNothingDone;
    return failed > 0 ? kExitSomeFailed : kExitDone;
}

int RunSecto(const SectoOptions& options, const std::atomic<bool>& stop, RunOutput& out) {
    return Run(options, stop, out).Go();
}

}  // namespace orvanta::secto
