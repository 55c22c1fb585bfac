#include "ShotAnalysis.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orvanta::secto {
namespace {

constexpr int kPlane = kSmallWidth * kSmallHeight;
constexpr int kLumaBins = 32;
constexpr int kChromaBins = 16;
// A uniform change of this many brightness steps counts as a full change of the picture.
constexpr float kFullLumaChange = 64.0f;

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

}  // namespace

float PictureDifference(const std::uint8_t* a, const std::uint8_t* b) {
    int sum = 0;
    for (int i = 0; i < kPlane; ++i) sum += std::abs(a[i] - b[i]);
    const float luma = std::min(1.0f, static_cast<float>(sum) / kPlane / kFullLumaChange);
    const float histograms =
        (HistogramChange<kLumaBins>(a, b) + HistogramChange<kChromaBins>(a + kPlane, b + kPlane) +
         HistogramChange<kChromaBins>(a + 2 * kPlane, b + 2 * kPlane)) /
        3.0f;
    return (luma + histograms) / 2.0f;
}

FrameScores AnalyseShots(SourceInput& source, const std::function<void(double seconds)>& progress,
                         const std::atomic<bool>* stop) {
    FrameScores result;
    ffmpeg::ScalerHandle scaler;
    std::vector<std::uint8_t> previous(3 * kPlane), current(3 * kPlane);
    const double frameSeconds = 1.0 / source.FrameRate();
    double lastReport = -1e9;

    auto onVideo = [&](AVFrame* frame) {
        scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), kSmallWidth,
                                          kSmallHeight, AV_PIX_FMT_YUV444P, SWS_AREA, nullptr,
                                          nullptr, nullptr));
        if (!scaler) throw SourceError("\"" + source.Path() + "\": cannot scale its pictures");
        std::uint8_t* planes[4] = {current.data(), current.data() + kPlane,
                                   current.data() + 2 * kPlane, nullptr};
        const int strides[4] = {kSmallWidth, kSmallWidth, kSmallWidth, 0};
        sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);

        double t = source.VideoTime(frame);
        // A frame without a time, or one out of order, follows the one before it.
        if (t < 0 || (!result.times.empty() && t <= result.times.back()))
            t = result.times.empty() ? 0.0 : result.times.back() + frameSeconds;
        result.scores.push_back(
            result.times.empty() ? 0.0f : PictureDifference(previous.data(), current.data()));
        result.times.push_back(t);
        previous.swap(current);
        if (progress && t - lastReport >= 1.0) {
            lastReport = t;
            progress(t);
        }
        return true;
    };
    source.Pump(
        onVideo, [](AVFrame*) { return true; }, stop);
    if (result.times.empty() && !(stop && *stop))
        throw SourceError("\"" + source.Path() + "\": no picture can be decoded");
    return result;
}

}  // namespace orvanta::secto
