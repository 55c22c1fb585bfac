#include "ShotAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace orvanta::secto {
namespace {

constexpr int kPlane = kSmallWidth * kSmallHeight;
// Decoded frames waiting for the analysis at most (each holds a decoder's picture buffer).
constexpr size_t kHandedFrames = 4;
constexpr int kPicture = 3 * kPlane;
constexpr int kLumaBins = 32;
constexpr int kChromaBins = 16;
// A uniform change of this many brightness steps counts as a full change of the picture.
constexpr float kFullLumaChange = 64.0f;

// A whole picture moved by at most this many small pixels (3 % of its width) is the same picture:
// a film's gate weave and jumps.
constexpr int kMostJitter = 2;
constexpr float kJitterLookFrom = 2.0f;

// Only frames that differ this much from the one before are looked at as possible flashes.
constexpr float kFlashLookFrom = 0.08f;
// A flash lasts at most this long: the picture before it is back by then.
constexpr double kLongestFlashSeconds = 0.25;

// Transitions: half-lengths looked at, in seconds (a transition of 0.3 to 2 s is seen whole by
// one of them), ...
constexpr double kHalfWindows[] = {0.12, 0.2, 0.32, 0.48, 0.72, 1.0};
// ... a coarse picture of block means (8x6 of brightness, 4x3 of each colour), which the blend of
// a dissolve changes in proportion and small motion hardly at all ...
constexpr int kLumaBlock = 8;
constexpr int kChromaBlock = 16;
constexpr int kCoarse = (kSmallWidth / kLumaBlock) * (kSmallHeight / kLumaBlock) +
                        2 * (kSmallWidth / kChromaBlock) * (kSmallHeight / kChromaBlock);
// ... the two sides at least this different (mean brightness or colour steps of the blocks) ...
constexpr float kLeastTransitionChange = 20.0f;
// ... not the same picture in another light (brightness blocks ranked alike this well; blocks
// within this many steps of each other are flat, no layout) ...
constexpr double kSameLayout = 0.75;
constexpr float kFlatLayout = 12.0f;
// ... the middle the average of the two sides within this share of their difference ...
constexpr float kMostBlendError = 0.25f;
// ... no single step of the window more than this share of it (that is an abrupt cut) ...
constexpr float kMostSingleStep = 0.5f;
// ... a straight path: the steps add up to at most this many times the difference ...
constexpr float kMostPath = 2.0f;
// ... changing at least as fast inside as in the same length before and after, and, unless the
// change is strong, this much more across the window than across the windows before and after
// it (a shot's own drift, a zoom, changes alike everywhere) ...
constexpr float kLeastContrast = 1.0f;
constexpr float kLeastRise = 1.25f;
constexpr float kStrongChange = 40.0f;
// ... and not a camera moving: a step that a shift of the picture explains to within this share
// counts as motion, and a window whose steps are mostly motion is a pan.
constexpr float kShiftExplains = 0.5f;
constexpr float kMostMovingShare = 0.5f;
constexpr int kMostShiftX = 16, kMostShiftY = 8;

template <int Bins>
float HistogramChange(const std::uint8_t* a, const std::uint8_t* b) {
    std::array<int, Bins> ha{}, hb{};
    for (int i = 0; i < kPlane; ++i) {
        ++ha[a[i] * Bins / 256];
        ++hb[b[i] * Bins / 256];
    }
    int moved = 0;
    for (int k = 0; k < Bins; ++k) moved += std::abs(ha[k] - hb[k]);
    return static_cast<float>(moved) / (2.0f * kPlane);
}

// The small picture of a frame in planar 8-bit YUV (the decoders' usual output): each pixel the
// mean of samples spread over its block of the frame. A fraction of the cost of a full area
// average, on which the analysis waited while the decoder's threads were idle; the scores hardly
// see the difference. False for any other layout (then swscale does it).
bool Shrink(const AVFrame* frame, std::uint8_t* picture) {
    const AVPixFmtDescriptor* format =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!format || format->nb_components < 3 || (format->flags & AV_PIX_FMT_FLAG_RGB) ||
        !(format->flags & AV_PIX_FMT_FLAG_PLANAR) || (format->flags & AV_PIX_FMT_FLAG_BE))
        return false;
    for (int c = 0; c < 3; ++c)
        if (format->comp[c].depth != 8 || format->comp[c].step != 1 || format->comp[c].plane != c)
            return false;
    for (int plane = 0; plane < 3; ++plane) {
        const int width =
            plane == 0 ? frame->width : AV_CEIL_RSHIFT(frame->width, format->log2_chroma_w);
        const int height =
            plane == 0 ? frame->height : AV_CEIL_RSHIFT(frame->height, format->log2_chroma_h);
        if (width < kSmallWidth || height < kSmallHeight) return false;
        const std::uint8_t* data = frame->data[plane];
        const int stride = frame->linesize[plane];
        std::uint8_t* out = picture + plane * kPlane;
        // Samples evenly inside each block: a few rows, more along each row, since a row's
        // cache lines are read whole anyway (reading the frame, not adding, is the cost).
        constexpr int kRows = 1, kAlong = 16;
        const int across = std::min(kAlong, width / kSmallWidth);
        const int down = std::min(kRows, height / kSmallHeight);
        std::array<int, kSmallWidth * kAlong> columns{};
        for (int x = 0; x < kSmallWidth; ++x) {
            const int x0 = x * width / kSmallWidth, x1 = (x + 1) * width / kSmallWidth;
            for (int i = 0; i < across; ++i)
                columns[x * across + i] = x0 + (2 * i + 1) * (x1 - x0) / (2 * across);
        }
        const int samples = across * down;
        for (int y = 0; y < kSmallHeight; ++y) {
            const int y0 = y * height / kSmallHeight, y1 = (y + 1) * height / kSmallHeight;
            std::array<int, kSmallWidth> sums{};
            for (int j = 0; j < down; ++j) {
                const std::uint8_t* row =
                    data +
                    static_cast<ptrdiff_t>(y0 + (2 * j + 1) * (y1 - y0) / (2 * down)) * stride;
                for (int x = 0; x < kSmallWidth; ++x)
                    for (int i = 0; i < across; ++i) sums[x] += row[columns[x * across + i]];
            }
            for (int x = 0; x < kSmallWidth; ++x)
                out[y * kSmallWidth + x] =
                    static_cast<std::uint8_t>((sums[x] + samples / 2) / samples);
        }
    }
    return true;
}

float Spread(const std::uint8_t* luma) {
    double sum = 0, squares = 0;
    for (int i = 0; i < kPlane; ++i) {
        sum += luma[i];
        squares += static_cast<double>(luma[i]) * luma[i];
    }
    const double mean = sum / kPlane;
    return static_cast<float>(std::sqrt(std::max(0.0, squares / kPlane - mean * mean)));
}

using Coarse = std::array<float, kCoarse>;

Coarse MakeCoarse(const std::uint8_t* picture) {
    Coarse coarse{};
    int at = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int block = plane == 0 ? kLumaBlock : kChromaBlock;
        const std::uint8_t* p = picture + plane * kPlane;
        for (int by = 0; by < kSmallHeight / block; ++by)
            for (int bx = 0; bx < kSmallWidth / block; ++bx) {
                int sum = 0;
                for (int y = by * block; y < (by + 1) * block; ++y)
                    for (int x = bx * block; x < (bx + 1) * block; ++x)
                        sum += p[y * kSmallWidth + x];
                coarse[at++] = static_cast<float>(sum) / (block * block);
            }
    }
    return coarse;
}

// True when the brightness blocks of `a` and `b` rank alike (a rank correlation, which clipping
// at white does not upset): one picture lit differently, not two pictures. A flat picture (a
// fade's black) has no layout to share.
bool SameLayout(const Coarse& a, const Coarse& b) {
    constexpr int kLuma = (kSmallWidth / kLumaBlock) * (kSmallHeight / kLumaBlock);
    const auto ranks = [](const Coarse& c) {
        std::array<int, kLuma> order{};
        for (int i = 0; i < kLuma; ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](int x, int y) { return c[x] < c[y]; });
        std::array<double, kLuma> rank{};
        // Ties share their mean rank.
        for (int i = 0; i < kLuma;) {
            int j = i;
            while (j + 1 < kLuma && c[order[j + 1]] - c[order[i]] < 0.5f) ++j;
            for (int k = i; k <= j; ++k) rank[order[k]] = (i + j) / 2.0;
            i = j + 1;
        }
        return rank;
    };
    const auto spread = [](const Coarse& c) {
        const auto [low, high] = std::minmax_element(c.begin(), c.begin() + kLuma);
        return *high - *low;
    };
    if (spread(a) < kFlatLayout || spread(b) < kFlatLayout) return false;
    const auto ra = ranks(a), rb = ranks(b);
    const double mean = (kLuma - 1) / 2.0;
    double ab = 0, aa = 0, bb = 0;
    for (int i = 0; i < kLuma; ++i) {
        ab += (ra[i] - mean) * (rb[i] - mean);
        aa += (ra[i] - mean) * (ra[i] - mean);
        bb += (rb[i] - mean) * (rb[i] - mean);
    }
    return aa > 0 && bb > 0 && ab / std::sqrt(aa * bb) > kSameLayout;
}

float CoarseDistance(const Coarse& a, const Coarse& b) {
    float sum = 0;
    for (int i = 0; i < kCoarse; ++i) sum += std::fabs(a[i] - b[i]);
    return sum / kCoarse;
}

// The mean brightness change from `a` to `b` (steps) over their common part under the best
// shift of up to `kMostJitter` small pixels. A film's gate and a worn telecine move the whole
// picture a few pixels between two frames of one shot; no new shot matches the old one better
// for a small shift.
float JitterFreeLumaChange(const std::uint8_t* a, const std::uint8_t* b) {
    const auto meanDifference = [&](int dx, int dy) {
        int sum = 0;
        const int x0 = std::max(0, dx), x1 = kSmallWidth + std::min(0, dx);
        const int y0 = std::max(0, dy), y1 = kSmallHeight + std::min(0, dy);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* ra = a + y * kSmallWidth;
            const std::uint8_t* rb = b + (y - dy) * kSmallWidth;
            for (int x = x0; x < x1; ++x) sum += std::abs(ra[x] - rb[x - dx]);
        }
        return static_cast<float>(sum) / static_cast<float>((x1 - x0) * (y1 - y0));
    };
    float best = meanDifference(0, 0);
    // Below this the frames are alike already (a repeat, grain): no shift is looked for.
    if (best < kJitterLookFrom) return best;
    for (int dy = -kMostJitter; dy <= kMostJitter; ++dy)
        for (int dx = -kMostJitter; dx <= kMostJitter; ++dx)
            if (dx != 0 || dy != 0) best = std::min(best, meanDifference(dx, dy));
    return best;
}

// How much of the change of brightness from `a` to `b` is left under the best shift of the
// picture (0: a shift explains it all; 1: no shift helps).
float ShiftResidual(const std::uint8_t* a, const std::uint8_t* b) {
    const auto meanDifference = [&](int dx, int dy) {
        long sum = 0;
        const int x0 = std::max(0, dx), x1 = kSmallWidth + std::min(0, dx);
        const int y0 = std::max(0, dy), y1 = kSmallHeight + std::min(0, dy);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* ra = a + y * kSmallWidth;
            const std::uint8_t* rb = b + (y - dy) * kSmallWidth;
            for (int x = x0; x < x1; ++x) sum += std::abs(ra[x] - rb[x - dx]);
        }
        return static_cast<float>(sum) / static_cast<float>((x1 - x0) * (y1 - y0));
    };
    const float still = meanDifference(0, 0);
    if (still < 1.0f) return 1.0f;
    float best = still;
    for (int dy = -kMostShiftY; dy <= kMostShiftY; dy += 2)
        for (int dx = -kMostShiftX; dx <= kMostShiftX; ++dx)
            if (dx != 0 || dy != 0) best = std::min(best, meanDifference(dx, dy));
    return best / still;
}

// The frames of the analysis that later measures still need: small pictures and coarse pictures
// of the last few seconds, by frame number.
class Recent {
  public:
    explicit Recent(size_t keep) : keep_(keep) {}
    void Add(const std::vector<std::uint8_t>& picture) {
        pictures_.push_back(picture);
        coarse_.push_back(MakeCoarse(picture.data()));
        ++count_;
        if (pictures_.size() > keep_) {
            pictures_.pop_front();
            coarse_.pop_front();
        }
    }
    size_t Count() const { return count_; }
    bool Has(size_t frame) const { return frame < count_ && frame + pictures_.size() >= count_; }
    const std::uint8_t* Picture(size_t frame) const { return pictures_[Index(frame)].data(); }
    const Coarse& CoarseOf(size_t frame) const { return coarse_[Index(frame)]; }

  private:
    size_t Index(size_t frame) const { return frame + pictures_.size() - count_; }
    size_t keep_;
    size_t count_ = 0;
    std::deque<std::vector<std::uint8_t>> pictures_;
    std::deque<Coarse> coarse_;
};

class Analysis {
  public:
    explicit Analysis(double frameRate) {
        flashFrames_ =
            std::max<size_t>(2, static_cast<size_t>(std::lround(kLongestFlashSeconds * frameRate)));
        for (const double seconds : kHalfWindows) {
            const size_t k =
                std::max<size_t>(2, static_cast<size_t>(std::lround(seconds * frameRate)));
            if (halves_.empty() || k > halves_.back()) halves_.push_back(k);
        }
        // A transition's middle is judged once the frames three windows after it are in.
        delay_ = 3 * halves_.back();
        recent_.emplace(2 * delay_ + 2);
    }

    void Add(const std::vector<std::uint8_t>& picture, FrameEvidence& evidence) {
        const size_t n = recent_->Count();
        evidence.scores.push_back(
            n == 0 ? 0.0f : PictureDifference(recent_->Picture(n - 1), picture.data()));
        recent_->Add(picture);
        steps_.push_back(n == 0 ? 0.0f
                                : CoarseDistance(recent_->CoarseOf(n - 1), recent_->CoarseOf(n)));
        motion_.push_back(-1);
        evidence.returns.push_back(1.0f);
        evidence.gradual.push_back(0.0f);
        evidence.reach.push_back(0);
        evidence.spread.push_back(Spread(picture.data()));
        // Frame n completes the look after frame n - flashFrames_ and the transition window of
        // frame n - delay_.
        if (n >= flashFrames_) Returns(n - flashFrames_, evidence);
        if (n >= delay_) Gradual(n - delay_, evidence);
    }

    // The frames whose measures still waited for later frames, with what there is.
    void Finish(FrameEvidence& evidence) {
        const size_t n = recent_->Count();
        for (size_t i = n > flashFrames_ ? n - flashFrames_ : 0; i < n; ++i) Returns(i, evidence);
        for (size_t c = n > delay_ ? n - delay_ : 0; c < n; ++c) Gradual(c, evidence);
    }

  private:
    // Frame i starts a flash when the picture before it is back within a few frames; it ends one
    // when its picture was there a few frames before.
    void Returns(size_t i, FrameEvidence& evidence) const {
        if (i == 0 || evidence.scores[i] < kFlashLookFrom) return;
        const size_t n = recent_->Count();
        float least = 1.0f;
        for (size_t j = 1; j <= flashFrames_; ++j) {
            if (i + j < n && recent_->Has(i - 1))
                least = std::min(
                    least, PictureDifference(recent_->Picture(i - 1), recent_->Picture(i + j)));
            if (i >= j + 1 && recent_->Has(i - 1 - j))
                least = std::min(
                    least, PictureDifference(recent_->Picture(i - 1 - j), recent_->Picture(i)));
        }
        evidence.returns[i] = least;
    }

    float MeanStep(size_t from, size_t to) const {  // steps (from, to], clipped to the source
        from = std::max<size_t>(from + 1, 1);
        to = std::min(to, steps_.size() - 1);
        if (to < from) return 0;
        float sum = 0;
        for (size_t j = from; j <= to; ++j) sum += steps_[j];
        return sum / static_cast<float>(to - from + 1);
    }

    // The share of the steps (c - k, c + k] that a shift of the picture explains.
    float MovingShare(size_t c, size_t k) {
        int moving = 0, counted = 0;
        for (size_t j = c - k + 1; j <= c + k; ++j) {
            if (motion_[j] < 0)
                motion_[j] = ShiftResidual(recent_->Picture(j - 1), recent_->Picture(j));
            ++counted;
            if (motion_[j] < kShiftExplains) ++moving;
        }
        return counted ? static_cast<float>(moving) / counted : 0.0f;
    }

    void Gradual(size_t c, FrameEvidence& evidence) {
        const size_t n = recent_->Count();
        float best = 0;
        size_t reach = 0;
        for (const size_t k : halves_) {
            if (c < k || c + k >= n || !recent_->Has(c - k)) break;
            const Coarse& before = recent_->CoarseOf(c - k);
            const Coarse& middle = recent_->CoarseOf(c);
            const Coarse& after = recent_->CoarseOf(c + k);
            const float change = CoarseDistance(before, after);
            if (change < kLeastTransitionChange || change <= best) continue;
            if (SameLayout(before, after)) continue;
            float blendError = 0;
            for (int i = 0; i < kCoarse; ++i)
                blendError += std::fabs(middle[i] - (before[i] + after[i]) / 2);
            blendError /= kCoarse;
            if (blendError > kMostBlendError * change) continue;
            float path = 0, largest = 0;
            for (size_t j = c - k + 1; j <= c + k; ++j) {
                path += steps_[j];
                largest = std::max(largest, steps_[j]);
            }
            if (largest > kMostSingleStep * change || path > kMostPath * change) continue;
            const float inside = path / static_cast<float>(2 * k);
            const float outside =
                (MeanStep(c > 2 * k ? c - 2 * k : 0, c - k) + MeanStep(c + k, c + 2 * k)) / 2;
            if (inside < kLeastContrast * std::max(outside, 0.5f)) continue;
            if (change < kStrongChange) {
                const size_t early = c >= 3 * k ? c - 3 * k : 0, late = std::min(n - 1, c + 3 * k);
                const float around = std::max(
                    recent_->Has(early) ? CoarseDistance(recent_->CoarseOf(early), before) : 0.0f,
                    CoarseDistance(after, recent_->CoarseOf(late)));
                if (change < kLeastRise * std::max(around, 1.0f)) continue;
            }
            if (MovingShare(c, k) > kMostMovingShare) continue;
            best = change;
            reach = k;
        }
        // 128 block steps (half the range) count as a full change, as the cut scores have it.
        evidence.gradual[c] = std::min(1.0f, best / 128.0f);
        evidence.reach[c] = static_cast<int>(reach);
    }

    size_t flashFrames_ = 2;
    std::vector<size_t> halves_;
    size_t delay_ = 0;
    std::optional<Recent> recent_;
    std::vector<float> steps_;   // coarse distance of each frame from the one before
    std::vector<float> motion_;  // ShiftResidual of each step, -1 until needed
};

}  // namespace

float PictureDifference(const std::uint8_t* a, const std::uint8_t* b) {
    const float luma = std::min(1.0f, JitterFreeLumaChange(a, b) / kFullLumaChange);
    const float histograms =
        (HistogramChange<kLumaBins>(a, b) + HistogramChange<kChromaBins>(a + kPlane, b + kPlane) +
         HistogramChange<kChromaBins>(a + 2 * kPlane, b + 2 * kPlane)) /
        3.0f;
    return (luma + histograms) / 2.0f;
}

FrameScores AnalyseShots(SourceInput& source, const std::function<void(double seconds)>& progress,
                         const std::atomic<bool>* stop) {
    FrameScores result;
    const double frameRate = source.FrameRate();
    const double frameSeconds = 1.0 / frameRate;
    const std::string path = source.Path();

    // The analysis runs beside the decoding: the pump hands each frame over and reads on at once,
    // so that the decoder's threads are fed while the last frame is measured.
    struct Handed {
        media::FrameHandle frame;
        double time;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Handed> queue;
    bool closed = false;
    std::exception_ptr failure;

    std::thread analyst([&] {
        media::ScalerHandle scaler;
        std::vector<std::uint8_t> current(kPicture);
        Analysis analysis(frameRate);
        try {
            for (;;) {
                Handed handed;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return closed || !queue.empty(); });
                    if (queue.empty()) break;
                    handed = std::move(queue.front());
                    queue.pop_front();
                }
                changed.notify_all();
                const AVFrame* frame = handed.frame.get();
                if (!Shrink(frame, current.data())) {
                    scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                                      static_cast<AVPixelFormat>(frame->format),
                                                      kSmallWidth, kSmallHeight, AV_PIX_FMT_YUV444P,
                                                      SWS_AREA, nullptr, nullptr, nullptr));
                    if (!scaler) throw SourceError("\"" + path + "\": cannot scale its pictures");
                    std::uint8_t* planes[4] = {current.data(), current.data() + kPlane,
                                               current.data() + 2 * kPlane, nullptr};
                    const int strides[4] = {kSmallWidth, kSmallWidth, kSmallWidth, 0};
                    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes,
                              strides);
                }
                handed.frame.reset();
                analysis.Add(current, result.evidence);
                result.times.push_back(handed.time);
            }
            analysis.Finish(result.evidence);
        } catch (...) {
            std::lock_guard lock(mutex);
            failure = std::current_exception();
            closed = true;
            queue.clear();
        }
        changed.notify_all();
    });

    double last = -1, lastReport = -1e9;
    auto onVideo = [&](AVFrame* frame) {
        double t = source.VideoTime(frame);
        // A frame without a time, or one out of order, follows the one before it.
        if (t < 0 || (last >= 0 && t <= last)) t = last < 0 ? 0.0 : last + frameSeconds;
        last = t;
        media::FrameHandle copy(av_frame_clone(frame));
        if (!copy) throw SourceError("out of memory");
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return closed || queue.size() < kHandedFrames; });
            if (closed) return false;
            queue.push_back({std::move(copy), t});
        }
        changed.notify_all();
        if (progress && t - lastReport >= 1.0) {
            lastReport = t;
            progress(t);
        }
        return true;
    };
    const auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        changed.notify_all();
        analyst.join();
    };
    try {
        source.Pump(
            onVideo, [](AVFrame*) { return true; }, stop);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (failure) std::rethrow_exception(failure);
    if (result.times.empty() && !(stop && *stop))
        throw SourceError("\"" + path + "\": no picture can be decoded");
    return result;
}

}  // namespace orvanta::secto
