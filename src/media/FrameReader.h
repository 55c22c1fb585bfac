#pragma once
// Decodes the frames of a clip in order: reads its packets, hands those of each chosen stream to
// that stream's decoder, and at the end of the input drains every decoder of what it still holds.
// A decoder that has nothing to give until it gets another packet, or nothing ever again, is not
// a failure. The reader owns neither the clip nor the decoders; one thread uses it.
#include <cstdint>
#include <vector>

#include "media/FfmpegHandles.h"
#include "media/FfmpegVideo.h"

namespace orvanta::media {

class FrameReader {
  public:
    // What the user makes of damaged input.
    struct Policy {
        // Packets the decoder refuses in a row before the reading fails; 0 fails at the first.
        int mostBadPacketsInARow = 0;
        // Whether a frame the decoder fails to give fails the reading; otherwise it counts as a
        // refused packet.
        bool badFramesFail = true;
        // Whether a read error (other than the end of the input) ends the input, as a damaged
        // tail would; otherwise it counts as a refused packet.
        bool readErrorsEnd = true;
    };

    FrameReader() = default;
    // Reads `format` with `policy`; forgets the streams added before.
    void Attach(AVFormatContext* format, const Policy& policy);
    // Hands the packets of `stream` to `codec` (both outlive the reader's use of them).
    void AddStream(int stream, AVCodecContext* codec);

    // The next frame of any added stream, in the order the decoders give them: the frame's stream
    // index, or -1 once the input has ended and every decoder is drained. Throws VideoError (Read,
    // Decode) as the policy says.
    int Next(AVFrame* frame);

    // Moves to the keyframe of `stream` at or before `ts` (in its time base) and flushes the
    // decoders. False, with nothing changed, when the clip cannot seek there.
    bool SeekBefore(int stream, std::int64_t ts);
    // Moves to the first byte of the file and flushes the decoders; false when the clip cannot.
    bool SeekToFirstByte();
    // Flushes the decoders and starts reading afresh where the demuxer stands (after the caller
    // moved or replaced it).
    void Restart();

    bool Ended() const { return ended_; }

  private:
    struct Decoding {
        int stream;
        AVCodecContext* codec;
    };
    const Decoding* DecoderOf(int stream) const;
    void Refused(Step step, const char* what, int code);
    void StartDraining();

    AVFormatContext* format_ = nullptr;
    Policy policy_;
    std::vector<Decoding> decoders_;
    PacketHandle packet_;
    int receiving_ = -1;  // the decoder that may have frames to give (index in decoders_)
    bool draining_ = false, ended_ = false;
    int badInARow_ = 0;
};

}  // namespace orvanta::media
