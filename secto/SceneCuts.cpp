#include "SceneCuts.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace orvanta::secto {
namespace {

// Frames on each side whose scores make the neighbourhood of a frame.
constexpr int kWindow = 12;
// A cut stands this many times above the neighbourhood's median, plus the margin ...
constexpr float kRatio = 3.0f;
constexpr float kMargin = 0.05f;
// ... and never below the floor: below it consecutive frames are the same shot whatever the
// neighbourhood (a still picture with a little noise has a median near zero).
constexpr float kFloor = 0.08f;
// A frame that differs less than this from the one before repeats it (a frame-rate change shows
// each picture of a 16 or 18 fps film two or three times): it says nothing of how much the shot
// changes from picture to picture, and is left out of the neighbourhood.
constexpr float kRepeat = 0.01f;
// A candidate is a flash's edge when the picture on its other side is back this close (a share of
// its own score).
constexpr float kFlashReturn = 0.34f;
// Gradual frames this close together are one transition.
constexpr double kJoinGapSeconds = 0.32;
// A fade holds its flat picture at most this long ...
constexpr double kLongestFadeHoldSeconds = 1.0;
// ... whose brightness spreads less than this (standard deviation in steps) ...
constexpr float kFlatSpread = 6.0f;
// ... and fades out and in over at most this long, the spread growing by at least this a frame.
constexpr double kLongestTransitionSeconds = 2.0;
constexpr float kSpreadStep = 0.2f;

// Frame durations this close (relative) count as the same duration.
constexpr double kSameDuration = 0.02;
// A rate within this of a declared or a usual one is that rate, its timestamps rounded.
constexpr double kSameRate = 0.015;

// A fade has a flat picture (black, white) inside [from, to]; it reaches back while the pictures
// before grow steadily more contrasted (fading out) and on while those after do (fading in).
// Returns its middle frame. A flat shot next to a dissolve is no fade's middle: its flat run is
// too long.
std::optional<size_t> FadeAround(const std::vector<float>& spread, const std::vector<double>& times,
                                 size_t from, size_t to) {
    to = std::min(to, spread.size() ? spread.size() - 1 : 0);
    for (size_t f = from; f <= to && f < spread.size(); ++f) {
        if (spread[f] >= kFlatSpread) continue;
        while (f > 0 && spread[f - 1] < kFlatSpread) --f;  // the whole flat run
        size_t end = f;
        while (end + 1 < spread.size() && spread[end + 1] < kFlatSpread) ++end;
        if (times[end] - times[f] > kLongestFadeHoldSeconds) return std::nullopt;
        size_t start = f, stop = end;
        while (start > 0 && spread[start - 1] > spread[start] + kSpreadStep &&
               times[f] - times[start - 1] <= kLongestTransitionSeconds)
            --start;
        while (stop + 1 < spread.size() && spread[stop + 1] > spread[stop] + kSpreadStep &&
               times[stop + 1] - times[end] <= kLongestTransitionSeconds)
            ++stop;
        return (start + stop + 1) / 2;
    }
    return std::nullopt;
}

}  // namespace

FrameRate NominalRate(const std::vector<double>& times, const std::vector<FrameRate>& declared) {
    std::vector<double> durations;
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] > times[i - 1]) durations.push_back(times[i] - times[i - 1]);
    const auto valid = [](const FrameRate& r) {
        return r.num > 0 && r.den > 0 && r.num < 1000 * r.den;
    };
    if (durations.size() < 2) {
        for (const FrameRate& r : declared)
            if (valid(r)) return r;
        return {};
    }
    // The most common duration: the widest crowd of durations within a small relative span,
    // then its median, so that a phone's jitter of a millisecond does not split it.
    std::sort(durations.begin(), durations.end());
    size_t bestFrom = 0, bestTo = 0;
    for (size_t from = 0, to = 0; from < durations.size(); ++from) {
        to = std::max(to, from);
        while (to < durations.size() && durations[to] <= durations[from] * (1 + 2 * kSameDuration))
            ++to;
        if (to - from > bestTo - bestFrom) {
            bestFrom = from;
            bestTo = to;
        }
    }
    // Jitter spreads the durations evenly about the true one: the median of the crowd's
    // surroundings finds it.
    const double centre = durations[(bestFrom + bestTo) / 2];
    const auto from =
        std::lower_bound(durations.begin(), durations.end(), centre * (1 - 5 * kSameDuration));
    const auto to = std::upper_bound(from, durations.end(), centre * (1 + 5 * kSameDuration));
    const double typical = *(from + (to - from) / 2);
    const auto near = [&](const FrameRate& r) {
        return valid(r) && std::fabs(r.FrameSeconds() - typical) <= kSameRate * typical;
    };
    for (const FrameRate& r : declared)
        if (near(r)) return r;
    static const FrameRate kUsual[] = {{24000, 1001}, {24, 1},  {25, 1},        {30000, 1001},
                                       {30, 1},       {50, 1},  {60000, 1001},  {60, 1},
                                       {15, 1},       {48, 1},  {120000, 1001}, {120, 1},
                                       {240, 1},      {100, 1}, {20, 1},        {10, 1}};
    for (const FrameRate& r : kUsual)
        if (near(r)) return r;
    return {static_cast<int>(std::lround(1000.0 / typical)), 1000};
}

std::vector<size_t> ContentCuts(const FrameEvidence& evidence, const std::vector<double>& times,
                                double minSeconds, Transitions transitions, double frameSeconds) {
    const std::vector<float>& scores = evidence.scores;
    const size_t n = std::min(scores.size(), times.size());
    if (n < 2) return {};
    // Half a frame of slack, so that a scene of exactly the minimum length is allowed.
    const double frame =
        frameSeconds > 0 ? frameSeconds : (times[n - 1] - times[0]) / static_cast<double>(n - 1);
    const double least = std::max(0.0, minSeconds - frame / 2);

    struct Candidate {
        size_t frame;
        float strength;
    };
    std::vector<Candidate> candidates;
    std::vector<float> neighbours;
    for (size_t i = 1; i < n; ++i) {
        if (scores[i] < kFloor) continue;
        // The picture before comes back within a few frames: a flash, not a new shot.
        if (i < evidence.returns.size() && evidence.returns[i] < kFlashReturn * scores[i]) continue;
        neighbours.clear();
        const size_t from = i > static_cast<size_t>(kWindow) ? i - kWindow : 1;
        const size_t to = std::min(n - 1, i + kWindow);
        for (size_t j = from; j <= to; ++j)
            if (j != i && scores[j] >= kRepeat) neighbours.push_back(scores[j]);
        float median = 0;
        if (!neighbours.empty()) {
            auto middle = neighbours.begin() + static_cast<std::ptrdiff_t>(neighbours.size() / 2);
            std::nth_element(neighbours.begin(), middle, neighbours.end());
            median = *middle;
        }
        if (scores[i] > kRatio * median + kMargin) candidates.push_back({i, scores[i]});
    }

    if (transitions == Transitions::All) {
        // Runs of gradual frames, a few frames' gap joined (a fade's two halves meet at the
        // black); each is one transition, cut at its middle. Abrupt candidates within its reach
        // are steps of the same transition.
        const size_t m = std::min(n, evidence.gradual.size());
        const auto gap = static_cast<size_t>(std::lround(kJoinGapSeconds / frame));
        std::vector<Candidate> gradual;
        std::vector<std::pair<size_t, size_t>> spans;
        for (size_t i = 0; i < m;) {
            if (evidence.gradual[i] <= 0) {
                ++i;
                continue;
            }
            size_t last = i, reach = 0;
            float strength = 0;
            for (size_t j = i; j < m && j <= last + gap; ++j)
                if (evidence.gradual[j] > 0) {
                    last = j;
                    strength = std::max(strength, evidence.gradual[j]);
                    reach = std::max(reach, static_cast<size_t>(std::max(0, evidence.reach[j])));
                }
            // Steady change for longer than any transition is the shot itself drifting (a zoom,
            // a slow swing of the light), not a way from one shot to the next.
            if (times[last] - times[i] > kLongestTransitionSeconds) {
                i = last + 1;
                continue;
            }
            const size_t from = i > reach ? i - reach : 0, to = std::min(m - 1, last + reach);
            size_t middle = (i + last + 1) / 2;
            if (const auto fade = FadeAround(evidence.spread, times, from, to)) middle = *fade;
            gradual.push_back({middle, strength});
            spans.emplace_back(from, to);
            i = last + 1;
        }
        std::erase_if(candidates, [&](const Candidate& c) {
            return std::any_of(spans.begin(), spans.end(), [&](const auto& span) {
                return c.frame >= span.first && c.frame <= span.second;
            });
        });
        candidates.insert(candidates.end(), gradual.begin(), gradual.end());
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.strength > b.strength; });

    const double first = times[0];
    const double last = times[n - 1] + frame;
    std::vector<size_t> taken;
    for (const Candidate& candidate : candidates) {
        const size_t c = candidate.frame;
        if (c == 0 || c >= n) continue;
        if (times[c] - first < least || last - times[c] < least) continue;
        const bool tooClose = std::any_of(taken.begin(), taken.end(), [&](size_t t) {
            return std::fabs(times[t] - times[c]) < least;
        });
        if (!tooClose) taken.push_back(c);
    }
    std::sort(taken.begin(), taken.end());
    return taken;
}

std::vector<size_t> FixedCuts(const std::vector<double>& times, double stepSeconds) {
    std::vector<size_t> cuts;
    if (times.empty() || stepSeconds <= 0) return cuts;
    const double frame =
        times.size() > 1 ? (times.back() - times.front()) / static_cast<double>(times.size() - 1)
                         : 0;
    double next = times.front() + stepSeconds;
    for (size_t i = 1; i < times.size(); ++i) {
        // Half a frame early counts as on time: frame times are rounded to the stream's clock.
        if (times[i] >= next - frame / 2) {
            cuts.push_back(i);
            while (next <= times[i] + frame / 2) next += stepSeconds;
        }
    }
    return cuts;
}

std::vector<SceneSpan> ScenesBetween(const std::vector<size_t>& cuts,
                                     const std::vector<double>& times, double frameSeconds,
                                     double maxSeconds) {
    std::vector<SceneSpan> scenes;
    if (times.empty()) return scenes;
    std::vector<size_t> bounds{0};
    for (const size_t c : cuts)
        if (c > bounds.back() && c < times.size()) bounds.push_back(c);
    bounds.push_back(times.size());
    auto timeOf = [&](size_t frame) {
        return frame < times.size() ? times[frame] : times.back() + frameSeconds;
    };
    for (size_t b = 0; b + 1 < bounds.size(); ++b) {
        const size_t from = bounds[b], to = bounds[b + 1];
        const double length = timeOf(to) - timeOf(from);
        // Equal parts, counted in frames; a part is never longer than the maximum.
        const size_t parts =
            maxSeconds > 0
                ? std::max<size_t>(1, static_cast<size_t>(std::ceil(length / maxSeconds - 1e-9)))
                : 1;
        const size_t frames = to - from;
        for (size_t p = 0; p < parts; ++p) {
            const size_t a = from + frames * p / parts;
            const size_t z = from + frames * (p + 1) / parts;
            if (z <= a) continue;
            scenes.push_back({a, z - a, timeOf(a), timeOf(z)});
        }
    }
    return scenes;
}

}  // namespace orvanta::secto
