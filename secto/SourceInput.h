#pragma once
// One opened source video: its container, its best video stream and decoder, and optionally its
// sound. Times are seconds on the source's clock: 0 is the container's start.
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "SceneCuts.h"
#include "SourceTags.h"
#include "media/FfmpegHandles.h"
#include "media/FrameReader.h"

namespace orvanta::secto {

// A source that cannot be opened or decoded; the text names the file and the library's reason.
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the scene rows take from a source without decoding it.
struct SourceFacts {
    double duration = 0;  // seconds; 0 when the container does not say
    // Where the video stream says its pictures end, in seconds on the source's clock; 0 when it
    // does not say, or only guesses from the bit rate.
    double statedEnd = 0;
    double frameRate = 0;                  // frames per second of the video stream
    std::vector<FrameRate> declaredRates;  // the stream's own rate, then its average
    int width = 0, height = 0;
    double displayAspect = 0;  // width / height as stored (pixel aspect applied), before turning
    bool hasSound = false;
    int quarterTurns = 0;  // clockwise turns of the stored picture that show it upright (0..3)
    std::optional<TaggedTime> recorded;
    std::optional<GeoPoint> place;
};

class SourceInput {
  public:
    enum class Sound { Ignore, Decode };
    // `videoThreads` 0 lets FFmpeg choose (one per core); `fast` trades picture quality for speed
    // where the codec allows it (analysis at a small size does not see the difference).
    SourceInput(const std::string& path, int videoThreads, Sound sound, bool fast = false);

    const std::string& Path() const { return path_; }
    SourceFacts Facts() const;
    AVCodecContext* VideoCodec() const { return video_.get(); }
    AVCodecContext* SoundCodec() const { return sound_.get(); }
    AVStream* VideoStream() const { return format_->streams[videoIndex_]; }
    AVStream* SoundStream() const {
        return soundIndex_ >= 0 ? format_->streams[soundIndex_] : nullptr;
    }
    double FrameRate() const;

    // Seconds on the source's clock of a decoded frame of the video or the sound stream.
    double VideoTime(const AVFrame* frame) const;
    double SoundTime(const AVFrame* frame) const;

    // Moves to the video keyframe at or before `seconds` (or to the very start).
    void SeekBefore(double seconds);

    // Decodes on, handing every frame to its callback; a callback returning false stops the
    // pump. Returns true when stopped by a callback, false at the end of the source (after the
    // decoders are drained). Throws SourceError when the source stops decoding altogether.
    using FrameSink = std::function<bool(AVFrame* frame)>;
    bool Pump(const FrameSink& onVideo, const FrameSink& onSound, const std::atomic<bool>* stop);

    // The presentation times of every video packet, sorted: the frame times without decoding.
    std::vector<double> PacketTimes(const std::atomic<bool>* stop);

  private:
    void Open();

    std::string path_;
    int videoThreads_;
    Sound soundMode_;
    bool fast_;
    media::FormatHandle format_;
    media::CodecHandle video_;
    media::CodecHandle sound_;
    media::PacketHandle packet_;
    media::FrameHandle frame_;
    media::FrameReader reader_;
    int videoIndex_ = -1;
    int soundIndex_ = -1;
    double origin_ = 0;
};

}  // namespace orvanta::secto
