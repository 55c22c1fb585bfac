#pragma once
// The steps every FFmpeg user here shares: opening a clip, finding its streams and opening their
// decoders, one turn of the decoder's send/receive loop, seeking, and turning a decoded frame into
// packed 3-byte pixel rows. The frame's crop (a picture that sits inside a larger coded frame) is
// honoured by the conversion, to the exact pixel.
// Each user keeps its own policy (threads, what a damaged packet means, its own words for a
// failure): a failure carries the step that failed and the library's code, so a user can word it.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/FfmpegHandles.h"

namespace orvanta::media {

// The step of the layer that failed.
enum class Step {
    Open,       // the file cannot be opened as a clip
    Probe,      // its streams cannot be read
    NoStream,   // it holds no stream of the kind asked for
    NoDecoder,  // the library has no decoder for the stream
    SetUp,      // the decoder does not take the stream's parameters
    OpenCodec,  // the decoder cannot be opened
    Read,       // a packet cannot be read
    Decode,     // the decoder fails
    Seek,       // the clip cannot be moved to the time asked for
    Convert,    // a frame cannot be converted
    Memory,     // out of memory
};

// A failure of FFmpeg, worded as a short clause with the library's own words after a colon;
// `code` is the library's error code (0 where the failure is not one of the library's calls).
class VideoError : public std::runtime_error {
  public:
    VideoError(Step step, const std::string& what, int code = 0)
        : std::runtime_error(what), step_(step), code_(code) {}
    Step step() const { return step_; }
    int code() const { return code_; }

  private:
    Step step_;
    int code_;
};

enum class Probe {
    // The streams are probed further (which decodes frames) only when the container's header
    // leaves a video's codec or picture size unknown: Ogg's headers carry both, and a reader
    // opened per core would probe the same clip again.
    WhenIncomplete,
    // Always probed: the stream's frame rates and durations come from the probe.
    Always,
};

// Opens the clip at `path`. Throws VideoError (Open, Probe).
FormatHandle OpenClip(const std::string& path, Probe probe = Probe::WhenIncomplete);

// The best stream of `type` that the library can decode (beside `related`, when given): its
// index, or the library's negative code when there is none.
int FindBestStream(AVFormatContext* format, AVMediaType type, int related = -1);

// Makes the demuxer skip every stream but those in `kept`.
void DiscardAllBut(AVFormatContext* format, std::initializer_list<int> kept);

struct DecoderSettings {
    int threads = 1;      // 0 lets the library choose (one per core)
    int threadTypes = 0;  // FF_THREAD_FRAME and/or FF_THREAD_SLICE; 0 keeps the library's own
    // Trades picture quality for speed where the codec allows it.
    bool fast = false;
    // True: frames come out uncropped and the converter applies the crop exactly. False: the
    // library crops them itself (keeping the data aligned, so part of a left margin may stay).
    bool exactCrop = true;
};

// Opens a decoder for `stream`. Throws VideoError (NoDecoder, SetUp, OpenCodec, Memory).
CodecHandle OpenDecoder(AVStream* stream, const DecoderSettings& settings);

struct VideoDecoder {
    int stream = -1;  // index of the stream in the format context
    CodecHandle codec;
};

enum class OtherStreams { Discard, Keep };

// Finds the best video stream of `format` and opens a decoder for it (1 thread keeps "the next
// frame" at one decode); the other streams are discarded unless kept. Throws VideoError
// (NoStream and those of OpenDecoder).
VideoDecoder OpenBestVideo(AVFormatContext* format, const DecoderSettings& settings,
                           OtherStreams others = OtherStreams::Discard);
inline VideoDecoder OpenBestVideo(AVFormatContext* format, int threads) {
    DecoderSettings settings;
    settings.threads = threads;
    return OpenBestVideo(format, settings);
}

// What one call for the decoder's next frame gave.
enum class Output {
    Frame,        // a frame, in `frame`
    NeedsPacket,  // nothing until the decoder is handed another packet
    Drained,      // nothing ever again: the end was handed in and everything is out
    Failed,       // the decoder failed (the code in `*error`)
};
Output ReceiveFrame(AVCodecContext* codec, AVFrame* frame, int* error = nullptr);

// The demuxer's timestamp of a packet (its presentation time, else its decoding time).
inline std::int64_t PacketTime(const AVPacket* packet) {
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

// The timestamp of a decoded frame in its stream's time base (the decoder's best guess, else its
// own), or AV_NOPTS_VALUE.
inline std::int64_t FrameTime(const AVFrame* frame) {
    return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                          : frame->pts;
}

// Whether a read result means the input has ended (the end of the file, or a read past it that
// some demuxers report as an I/O error).
bool IsEndOfInput(AVFormatContext* format, int readResult);

// Moves the demuxer to the keyframe of `stream` at or before `ts` (in the stream's time base).
// The decoders must be flushed after. Returns the library's code (negative when it cannot).
int SeekToKeyframe(AVFormatContext* format, int stream, std::int64_t ts);
// Moves the demuxer to the first byte of the file, for containers that cannot seek by time.
int SeekToFirstByte(AVFormatContext* format);

// The picture size of a frame once its crop is applied.
int PictureWidth(const AVFrame* frame);
int PictureHeight(const AVFrame* frame);

enum class PixelOrder { Bgr, Rgb };

// Scales the cropped picture of decoded frames into `height` rows of `width` pixels, 3 bytes a
// pixel in `order`, rows `stride` bytes apart, top row first. Keeps its scaler between frames.
class FrameConverter {
  public:
    FrameConverter(PixelOrder order, int scaleFlags) : order_(order), flags_(scaleFlags) {}
    // Throws VideoError (Convert, Memory) when the frame cannot be converted.
    void Convert(const AVFrame* frame, int width, int height, std::uint8_t* out, int stride);

  private:
    PixelOrder order_;
    int flags_;
    ScalerHandle scaler_;
    FrameHandle picture_;
    std::vector<std::uint8_t> scratch_;  // padded, aligned rows for the scaler to write
};

}  // namespace orvanta::media
