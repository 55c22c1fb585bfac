#pragma once
// Turns decoded frames into packed BGR rows at the clip's size for the frame memory, with the
// rows shared out among swscale's slice threads (the same pixels as one thread gives). Rows are
// written straight into the caller's memory when the width lets swscale write whole pixel blocks
// there; otherwise into padded rows that are then packed, as the platform's converter does.
#include <cstdint>
#include <vector>

#include "media/FfmpegHandles.h"

namespace pellux {

class BgrConverter {
  public:
    explicit BgrConverter(int threads) : threads_(threads) {}
    // Converts the cropped picture of `frame` into `height` packed rows of `width` pixels at
    // `out`. Throws orvanta::media::VideoError when it cannot.
    void Convert(const AVFrame* frame, int width, int height, std::uint8_t* out);

  private:
    void Prepare(const AVFrame* picture, int width, int height);
    void Scale(std::uint8_t* rows, int stride, int height);

    int threads_;
    orvanta::media::ScalerHandle scaler_;
    orvanta::media::FrameHandle picture_;
    orvanta::media::FrameHandle target_;
    int sourceWidth_ = 0, sourceHeight_ = 0, sourceFormat_ = -1, width_ = 0, height_ = 0;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace pellux
