#include "SceneFinder.h"

#include <algorithm>
#include <limits>

#include "ShotAnalysis.h"

namespace orvanta::secto {
namespace {

// Frames this far from the edge of the read part are measured as in a run over the whole source:
// the analysis looks at most a few seconds to each side of a frame (transitions of up to 2 s,
// fades that hold their colour up to 1 s, the neighbourhood of a cut), and the cuts' spacing
// passes a choice on by at most the shortest scene at a time (twice allowed for).
double TrustedSeconds(const SceneRules& rules) { return 10.0 + 2 * rules.minSeconds; }

// The scenes of the frames [lo, hi] where lo and hi are bounds (cuts, or the source's first frame
// and its end: hi == times.size()), those starting in [start, end).
std::vector<SceneSpan> ScenesIn(const std::vector<size_t>& cuts, const std::vector<double>& times,
                                size_t lo, size_t hi, double frameSeconds, double maxSeconds,
                                double start, double end) {
    const size_t stop = std::min(hi + 1, times.size());
    std::vector<double> part(times.begin() + static_cast<std::ptrdiff_t>(lo),
                             times.begin() + static_cast<std::ptrdiff_t>(stop));
    std::vector<size_t> partCuts;
    for (const size_t c : cuts)
        if (c > lo && c <= hi && c < times.size()) partCuts.push_back(c - lo);
    std::vector<SceneSpan> scenes = ScenesBetween(partCuts, part, frameSeconds, maxSeconds);
    // A bound inside the source ends the last scene at its frame: that one-frame "scene" is the
    // next slice's.
    if (hi < times.size() && !scenes.empty()) scenes.pop_back();
    std::vector<SceneSpan> kept;
    for (SceneSpan s : scenes) {
        if (s.start < start || (end > 0 && s.start >= end)) continue;
        s.firstFrame += lo;
        kept.push_back(s);
    }
    return kept;
}

PieceScenes FixedScenes(const std::string& path, const SourceFacts& facts, const Piece& piece,
                        const SceneRules& rules, const std::atomic<bool>& stop) {
    // The steps count from the source's first frame: every slice reads the packet times of all
    // of it (no decoding, only the container).
    SourceInput input(path, 1, SourceInput::Sound::Ignore);
    std::vector<double> times = input.PacketTimes(&stop);
    if (times.empty()) times = AnalyseShots(input, {}, &stop).times;
    PieceScenes found;
    if (stop || times.empty()) return found;
    found.rate = NominalRate(times, facts.declaredRates);
    const double frame = found.rate.FrameSeconds();
    const std::vector<size_t> cuts = FixedCuts(times, rules.fixedSeconds);
    found.scenes =
        ScenesIn(cuts, times, 0, times.size(), frame, rules.maxSeconds, piece.start, piece.end);
    if (piece.end <= 0) found.reached = times.back() + frame;
    return found;
}

}  // namespace

PieceScenes FindScenes(const std::string& path, const SourceFacts& facts, const Piece& piece,
                       const SceneRules& rules, const std::function<void(double)>& progress,
                       const std::atomic<bool>& stop) {
    if (rules.fixedSeconds > 0) return FixedScenes(path, facts, piece, rules, stop);
    const double trusted = TrustedSeconds(rules);
    double margin = trusted + 10.0;
    for (;;) {
        const double from = piece.start > 0 ? piece.start - margin : 0;
        const double to = piece.end > 0 ? piece.end + margin : std::numeric_limits<double>::max();
        SourceInput input(path, 0, SourceInput::Sound::Ignore, true);
        if (from > 0) input.SeekBefore(from);
        // The analysis ends a little past `to`: the flag is raised by its own progress.
        std::atomic<bool> enough{false};
        bool cutShort = false;
        const FrameScores scores = AnalyseShots(
            input,
            [&](double seconds) {
                if (progress) progress(seconds);
                if (seconds > to) cutShort = true;
                if (seconds > to || stop) enough = true;
            },
            &enough);
        PieceScenes found;
        if (stop) return found;
        const std::vector<double>& times = scores.times;
        if (times.empty()) throw SourceError("\"" + path + "\": no picture can be decoded");
        found.rate = NominalRate(times, facts.declaredRates);
        const double frame = found.rate.FrameSeconds();
        const std::vector<size_t> cuts =
            ContentCuts(scores.evidence, times, rules.minSeconds, rules.transitions, frame);
        const bool fromStart = from <= 0;
        const bool toEnd = !cutShort;
        // The bound before the piece: the last cut at or before its start that is far enough
        // inside what was read; the bound after it: the first such cut at or after its end.
        size_t lo = 0, hi = times.size();
        bool haveLo = fromStart, haveHi = toEnd;
        for (const size_t c : cuts) {
            const bool inside = (fromStart || times[c] >= times.front() + trusted) &&
                                (toEnd || times[c] <= times.back() - trusted);
            if (!inside) continue;
            if (times[c] <= piece.start) {
                lo = c;
                haveLo = true;
            }
            if (!haveHi && times[c] >= piece.end) {  // the cuts come in order: the first
                hi = c;
                haveHi = true;
            }
        }
        if (haveLo && haveHi) {
            found.scenes =
                ScenesIn(cuts, times, lo, hi, frame, rules.maxSeconds, piece.start, piece.end);
            if (toEnd) found.reached = times.back() + frame;
            return found;
        }
        // One shot reaches far past an edge: read further out.
        margin *= 2;
    }
}

}  // namespace orvanta::secto
