#pragma once
// Reads single frames of a clip by time, for thumbnails: seeks to the keyframe before each wanted
// time and decodes forward from there, or simply decodes on when the wanted time is close ahead
// and no keyframe (as far apart as the ones seen so far) lies well before it.
// One reader is used by one thread; two threads use two readers.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/FfmpegHandles.h"
#include "media/FfmpegVideo.h"
#include "media/FrameReader.h"

namespace orvanta::tessello {

using namespace orvanta::media;

// Thrown for anything that keeps a clip from being read; the message carries FFmpeg's own words.
class ClipError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ClipReader {
  public:
    // Decoding on is cheaper than a seek (which restarts at a keyframe) when the wanted frame is
    // this close ahead.
    static constexpr double kDecodeOnSeconds = 1.0;

    // Opens the clip and its first video stream. Throws ClipError.
    explicit ClipReader(const std::string& path);

    double duration() const { return duration_; }  // seconds from the first frame to the end
    double aspect() const { return aspect_; }      // display width over height

    // Decodes the frame nearest to `seconds` (counted from the first frame) and scales it to
    // width x height into `rgb` (packed RGB, `stride` bytes a row). Returns the frame's own time,
    // counted from the first frame. Throws ClipError when no frame can be decoded at all.
    double ReadFrameNear(double seconds, std::uint8_t* rgb, int stride, int width, int height);

  private:
    void OpenInput();
    void AttachReader();
    void StartOver();   // a fresh demuxer at the very beginning, where no seek may reach
    bool DecodeNext();  // into next_; false at the end of the clip
    void SeekBefore(double seconds);
    // Whether a keyframe lies between the current frame and `seconds`, far enough ahead that
    // seeking to it beats decoding on.
    bool KeyframeWorthSeeking(double seconds) const;
    double FrameTime(const AVFrame* frame) const;
    double FindEndByReading();
    void Scale(const AVFrame* frame, std::uint8_t* rgb, int stride, int width, int height);

    std::string path_;
    FormatHandle format_;
    CodecHandle codec_;
    PacketHandle packet_;
    FrameReader reader_;
    FrameHandle current_, next_;
    FrameConverter converter_{PixelOrder::Rgb, SWS_AREA};
    int stream_ = -1;
    AVRational timeBase_{1, 1};
    double start_ = 0, duration_ = 0, aspect_ = 4.0 / 3.0, frameDuration_ = 0.04;
    double tick_ = 0;          // the time base: no two frames are closer than this
    double lastKeyTime_ = -1;  // of the last keyframe decoded since the last seek
    double keyInterval_ = 0;   // the longest distance between two keyframes seen, 0 before
    bool hasCurrent_ = false;
    double currentTime_ = 0, nextTime_ = 0;
};

}  // namespace orvanta::tessello
