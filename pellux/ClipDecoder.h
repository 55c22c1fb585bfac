#pragma once
// Frame-exact access to the video of one clip by frame index (0 = first frame in presentation
// order). The frames are counted exactly at open by demuxing every packet once; a read seeks to
// the keyframe at or before the wanted frame and decodes forward, and a read of a frame shortly
// after the last one read decodes onward from there without seeking (the next frame costs one).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/FfmpegHandles.h"
#include "platform/FfmpegVideo.h"

namespace pellux {

using namespace orvanta::ffmpeg;

// A failure with a text fit to go back to the client as it is.
class DecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ClipDecoder {
  public:
    // Opens and indexes the clip; throws DecodeError (and stays closed) when it cannot.
    void Open(const std::string& path);
    void Close();
    bool IsOpen() const { return format_ != nullptr; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::int64_t FrameCount() const { return frameCount_; }
    double FrameRate() const { return frameRate_; }
    // Bytes of one frame as ReadFrame writes it: Width() * Height() * 3.
    std::size_t FrameBytes() const { return static_cast<std::size_t>(width_) * height_ * 3; }

    // Decodes frame `index` into `out` as Height() rows of Width() pixels (blue, green, red),
    // top row first, rows packed. Throws DecodeError for an index out of range or a frame that
    // cannot be decoded; `out` may then hold a partial picture.
    void ReadFrame(std::int64_t index, std::uint8_t* out, std::size_t outSize);

    // Video packets handed to the decoder by the last ReadFrame (for tests and benchmarks).
    int PacketsSentByLastRead() const { return packetsSent_; }

  private:
    struct PacketEntry {
        std::int64_t ts;
        bool key;
    };

    void OpenDemuxer();
    void BuildIndex();
    void SeekFor(std::int64_t index);
    void SeekToStart();
    bool CanDecodeOnwardTo(std::int64_t index) const;
    std::int64_t IndexOfFrame(const AVFrame* frame);
    void Convert(const AVFrame* frame, std::uint8_t* out);
    void DecodeUntil(std::int64_t index, std::uint8_t* out);

    std::string path_;
    FormatHandle format_;
    CodecHandle codec_;
    FrameConverter converter_{PixelOrder::Bgr, SWS_BICUBIC};
    PacketHandle packet_;
    FrameHandle frame_;
    FrameHandle lastFrame_;
    int stream_ = -1;
    int width_ = 0;
    int height_ = 0;
    std::int64_t frameCount_ = 0;
    double frameRate_ = 0;

    // Timestamps identify frames when every packet has its own; otherwise frames are counted
    // from the start of the clip.
    bool byTimestamp_ = true;
    std::vector<std::int64_t> frameTs_;  // presentation order
    std::vector<std::int64_t> startTs_;  // per frame: the keyframe to decode from

    bool positioned_ = false;         // the decoder may go on from the last frame it gave
    bool drained_ = false;            // the end of the clip was handed to the decoder
    std::int64_t seekTargetTs_ = -1;  // the wanted frame; after a seek, packets up to a keyframe
                                      // at or before it are dropped
    bool waitingForKey_ = false;
    std::int64_t lastIndex_ = -1;  // index of lastFrame_, -1 when none
    std::int64_t nextOrdinal_ = 0;
    int packetsSent_ = 0;
};

}  // namespace pellux
