#pragma once
// Frame-exact access to the video of one clip by frame index (0 = first frame in presentation
// order). The frames are counted exactly at open by demuxing every packet once, and the packets
// read then are kept in memory (up to a cap): a read starts the decoder at the keyframe at or
// before the wanted frame and hands it the packets from there, with no seek in the file (a clip
// over the cap is read from the file, seeking). A read of a frame shortly after the last one read
// decodes onward from there (the next frame costs one packet). The decoder runs frame threads:
// it is handed packets past the wanted frame until that frame comes out, so they are decoded
// side by side and nothing is held back for the next read.
// The frames decoded most recently are kept, decoded, up to a memory cap: a step backwards, or
// any frame read again, is a conversion of a kept frame instead of a decode from the keyframe.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "BgrConverter.h"
#include "FrameBuffers.h"
#include "media/FfmpegHandles.h"
#include "media/FfmpegVideo.h"

namespace pellux {

using namespace orvanta::media;

// A failure with a text fit to go back to the client as it is.
class DecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ClipDecoder {
  public:
    ClipDecoder();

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
    // How many packets past a frame the decoder takes before it gives that frame out (its frame
    // threads less one); a read hands it that many beyond the wanted frame's own.
    int PacketsAhead() const { return packetsAhead_; }
    // Whether the last ReadFrame took its frame from the kept frames.
    bool LastReadWasKept() const { return lastReadKept_; }

    // The memory the kept frames may take (256 MiB unless set); applies from the next frame kept.
    void SetKeptFramesLimit(std::size_t bytes) { keptLimit_ = bytes; }
    std::size_t KeptFramesBytes() const { return keptBytes_; }

    // The memory the clip's packets may take to be kept from the indexing pass (256 MiB unless
    // set); applies from the next Open. Whether the open clip's packets are in memory.
    void SetKeptPacketsLimit(std::size_t bytes) { packetLimit_ = bytes; }
    // Threads for decoding and for converting (two on a machine with two cores or more, unless
    // set); applies from the next Open. One thread decodes a frame at a time, holding nothing
    // back.
    void SetThreads(int threads) { threads_ = threads; }
    bool PacketsInMemory() const { return !packets_.empty(); }

  private:
    struct PacketEntry {
        std::int64_t ts;
        bool key;
    };

    void OpenDemuxer();
    void OpenDecoder();
    void BuildIndex();
    void KeepPacket(AVPacket* packet);
    void FindStartPackets(const std::vector<PacketEntry>& packets);
    void SeekFor(std::int64_t index);
    void SeekToStart();
    void Restart(std::size_t packet);
    bool CanDecodeOnwardTo(std::int64_t index) const;
    std::int64_t IndexOfFrame(const AVFrame* frame);
    void Convert(const AVFrame* frame, std::uint8_t* out);
    void DecodeUntil(std::int64_t index, std::uint8_t* out);
    bool TakeDecodedFrame(std::int64_t index, std::uint8_t* out);
    void FeedDecoder(std::int64_t index);
    const AVPacket* NextPacket(std::int64_t index);
    bool UsableAfterSeek(std::int64_t index);
    void Keep(std::int64_t index, const AVFrame* frame);
    void DropKeptFrames();

    std::string path_;
    FormatHandle format_;
    FrameBuffers buffers_;  // outlives the decoder that takes its pictures from it
    CodecHandle codec_;
    BgrConverter converter_;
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
    int packetsAhead_ = 0;
    bool lastReadKept_ = false;
    bool retriedFromStart_ = false;  // the read at hand gave up a seek and decodes from the start

    // The clip's video packets in decode order, kept from the indexing pass when they fit
    // packetLimit_ (empty otherwise), with the position of each frame's keyframe among them and
    // the position of the next packet to hand the decoder.
    std::vector<PacketHandle> packets_;
    std::vector<std::size_t> startPacket_;
    std::size_t nextPacket_ = 0;
    std::size_t packetBytes_ = 0;
    bool packetsOverLimit_ = false;
    std::size_t packetLimit_ = std::size_t{256} << 20;
    int threads_;

    // Decoded frames by index (references to the decoder's pictures, not copies), and the order
    // they were kept in: the oldest goes first when the cap is passed.
    std::map<std::int64_t, FrameHandle> kept_;
    std::deque<std::int64_t> keptOrder_;
    std::size_t keptBytes_ = 0;
    std::size_t keptLimit_ = std::size_t{256} << 20;
};

}  // namespace pellux
