#pragma once
// The two steps every FFmpeg user here shares: opening the best video stream of a clip with its
// decoder, and turning a decoded frame into packed 3-byte pixel rows. The frame's crop (a picture
// that sits inside a larger coded frame) is honoured by the conversion, to the exact pixel.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/FfmpegHandles.h"

namespace orvanta::ffmpeg {

// A failure of FFmpeg, worded as a short clause with the library's own words after a colon.
class VideoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Opens the clip at `path`. The streams are probed further (which decodes frames) only when the
// container's header leaves a video's codec or picture size unknown: Ogg's headers carry both, and
// a reader opened per core would probe the same clip again. Throws VideoError.
FormatHandle OpenClip(const std::string& path);

struct VideoDecoder {
    int stream = -1;  // index of the stream in the format context
    CodecHandle codec;
};

// Finds the best video stream of `format`, leaves every other stream discarded and opens a
// decoder for it with `threads` threads (1 keeps "the next frame" at one decode). The decoder
// hands frames out uncropped; Convert applies the crop. Throws VideoError.
VideoDecoder OpenBestVideo(AVFormatContext* format, int threads);

// The picture size of a frame once its crop is applied.
int PictureWidth(const AVFrame* frame);
int PictureHeight(const AVFrame* frame);

enum class PixelOrder { Bgr, Rgb };

// Scales the cropped picture of decoded frames into `height` rows of `width` pixels, 3 bytes a
// pixel in `order`, rows `stride` bytes apart, top row first. Keeps its scaler between frames.
class FrameConverter {
  public:
    FrameConverter(PixelOrder order, int scaleFlags) : order_(order), flags_(scaleFlags) {}
    // Throws VideoError when the frame cannot be converted.
    void Convert(const AVFrame* frame, int width, int height, std::uint8_t* out, int stride);

  private:
    PixelOrder order_;
    int flags_;
    ScalerHandle scaler_;
    FrameHandle picture_;
    std::vector<std::uint8_t> scratch_;  // padded, aligned rows for the scaler to write
};

}  // namespace orvanta::ffmpeg
