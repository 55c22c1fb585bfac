#include "ClipDecoder.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <thread>

namespace pellux {
namespace {

// Two threads: on the two cores the server is meant for, a frame is decoded beside the one it
// refers to (row by row behind it), so the decoder holds back only one packet; and a frame's
// rows are converted in two halves side by side.
int DecoderThreads() { return std::thread::hardware_concurrency() >= 2 ? 2 : 1; }

std::string LostText(std::int64_t index) {
    return "Frame " + std::to_string(index) + " can't be decoded";
}

std::size_t FrameMemory(const AVFrame* frame) {
    std::size_t bytes = 0;
    for (const AVBufferRef* buffer : frame->buf)
        if (buffer) bytes += buffer->size;
    return bytes;
}

}  // namespace

ClipDecoder::ClipDecoder() : converter_(DecoderThreads()), threads_(DecoderThreads()) {}

void ClipDecoder::DropKeptFrames() {
    kept_.clear();
    keptOrder_.clear();
    keptBytes_ = 0;
}

void ClipDecoder::Keep(std::int64_t index, const AVFrame* frame) {
    if (kept_.count(index) != 0) return;
    const std::size_t bytes = FrameMemory(frame);
    if (bytes == 0 || bytes > keptLimit_) return;  // a picture the decoder owns cannot be kept
    FrameHandle copy(av_frame_alloc());
    if (!copy || av_frame_ref(copy.get(), frame) < 0) return;
    while (keptBytes_ + bytes > keptLimit_ && !keptOrder_.empty()) {
        const auto oldest = kept_.find(keptOrder_.front());
        keptOrder_.pop_front();
        if (oldest == kept_.end()) continue;
        keptBytes_ -= FrameMemory(oldest->second.get());
        kept_.erase(oldest);
    }
    kept_.emplace(index, std::move(copy));
    keptOrder_.push_back(index);
    keptBytes_ += bytes;
}

void ClipDecoder::Close() {
    DropKeptFrames();
    format_.reset();
    codec_.reset();
    packet_.reset();
    frame_.reset();
    lastFrame_.reset();
    buffers_.Release();
    stream_ = -1;
    width_ = height_ = 0;
    frameCount_ = 0;
    frameRate_ = 0;
    frameTs_.clear();
    startTs_.clear();
    packets_.clear();
    startPacket_.clear();
    nextPacket_ = 0;
    packetBytes_ = 0;
    packetsOverLimit_ = false;
    positioned_ = drained_ = waitingForKey_ = false;
    lastIndex_ = -1;
    nextOrdinal_ = 0;
    packetsAhead_ = 0;
}

void ClipDecoder::OpenDemuxer() {
    try {
        // Probed always: the frame rate given to the client comes from the probe.
        format_ = OpenClip(path_, Probe::Always);
    } catch (const VideoError& e) {
        throw DecodeError((e.step() == Step::Open ? "Can't open clip: " : "Can't read clip: ") +
                          AvErrorText(e.code()));
    }
}

void ClipDecoder::Open(const std::string& path) {
    Close();
    path_ = path;
    try {
        OpenDemuxer();
        OpenDecoder();
        AVStream* stream = format_->streams[stream_];
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        lastFrame_.reset(av_frame_alloc());
        if (!packet_ || !frame_ || !lastFrame_) throw DecodeError("Out of memory");

        width_ = stream->codecpar->width;
        height_ = stream->codecpar->height;
        if (width_ <= 0 || height_ <= 0 || av_image_check_size(width_, height_, 0, nullptr) < 0)
            throw DecodeError("Bad frame size " + std::to_string(width_) + "x" +
                              std::to_string(height_));
        const AVRational rate = av_guess_frame_rate(format_.get(), stream, nullptr);
        frameRate_ = rate.den > 0 ? av_q2d(rate) : 0.0;

        BuildIndex();
    } catch (...) {
        Close();
        throw;
    }
}

void ClipDecoder::OpenDecoder() {
    VideoDecoder video;
    try {
        video = OpenBestVideo(format_.get(), threads_);
    } catch (const VideoError& e) {
        throw DecodeError(std::string("Can't decode clip: ") + e.what());
    }
    stream_ = video.stream;
    codec_ = std::move(video.codec);
    buffers_.Serve(codec_.get());
    converter_ = BgrConverter(threads_);
    packetsAhead_ =
        (codec_->active_thread_type & FF_THREAD_FRAME) != 0 ? codec_->thread_count - 1 : 0;
}

void ClipDecoder::KeepPacket(AVPacket* packet) {
    if (packetsOverLimit_) return;
    packetBytes_ += static_cast<std::size_t>(packet->size) + AV_INPUT_BUFFER_PADDING_SIZE;
    PacketHandle kept(av_packet_alloc());
    if (packetBytes_ > packetLimit_ || !kept || av_packet_ref(kept.get(), packet) < 0) {
        // Too large a clip to hold: it is read from the file instead.
        packetsOverLimit_ = true;
        packets_.clear();
        packets_.shrink_to_fit();
        return;
    }
    packets_.push_back(std::move(kept));
}

void ClipDecoder::BuildIndex() {
    std::vector<PacketEntry> packets;
    for (;;) {
        const int rc = av_read_frame(format_.get(), packet_.get());
        // A damaged tail ends the count where the readable packets end.
        if (rc < 0) break;
        if (packet_->stream_index == stream_) {
            packets.push_back({PacketTime(packet_.get()), (packet_->flags & AV_PKT_FLAG_KEY) != 0});
            KeepPacket(packet_.get());
        }
        av_packet_unref(packet_.get());
    }
    frameCount_ = static_cast<std::int64_t>(packets.size());

    byTimestamp_ = std::none_of(packets.begin(), packets.end(),
                                [](const PacketEntry& p) { return p.ts == AV_NOPTS_VALUE; });
    if (byTimestamp_) {
        frameTs_.resize(packets.size());
        std::transform(packets.begin(), packets.end(), frameTs_.begin(),
                       [](const PacketEntry& p) { return p.ts; });
        std::sort(frameTs_.begin(), frameTs_.end());
        byTimestamp_ = std::adjacent_find(frameTs_.begin(), frameTs_.end()) == frameTs_.end();
    }
    if (!byTimestamp_) {
        frameTs_.clear();
        return;
    }
    FindStartPackets(packets);
}

void ClipDecoder::FindStartPackets(const std::vector<PacketEntry>& packets) {
    // The keyframe to start from for each frame: the last keyframe before its packet in decode
    // order (the first packet when the clip does not begin with one).
    startTs_.assign(packets.size(), packets.empty() ? 0 : packets.front().ts);
    startPacket_.assign(packets.size(), 0);
    std::int64_t key = packets.empty() ? 0 : packets.front().ts;
    std::size_t keyAt = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].key) {
            key = packets[i].ts;
            keyAt = i;
        }
        const auto at = static_cast<std::size_t>(
            std::lower_bound(frameTs_.begin(), frameTs_.end(), packets[i].ts) - frameTs_.begin());
        startTs_[at] = key;
        startPacket_[at] = keyAt;
    }
}

void ClipDecoder::Restart(std::size_t packet) {
    avcodec_flush_buffers(codec_.get());
    nextPacket_ = packet;
    positioned_ = true;
    drained_ = false;
    waitingForKey_ = false;
    lastIndex_ = -1;
    nextOrdinal_ = 0;
}

void ClipDecoder::SeekToStart() {
    if (!packets_.empty()) {
        Restart(0);
        return;
    }
    avcodec_flush_buffers(codec_.get());
    if (byTimestamp_) {
        const int rc = SeekToKeyframe(format_.get(), stream_, frameTs_.front());
        if (rc < 0) throw DecodeError("Can't seek in clip: " + AvErrorText(rc));
    } else {
        // Without timestamps the only sure start is a fresh demuxer.
        format_.reset();
        OpenDemuxer();
        DiscardAllBut(format_.get(), {stream_});
    }
    positioned_ = true;
    drained_ = false;
    waitingForKey_ = false;
    lastIndex_ = -1;
    nextOrdinal_ = 0;
}

void ClipDecoder::SeekFor(std::int64_t index) {
    if (!byTimestamp_) {
        SeekToStart();
        return;
    }
    if (!packets_.empty()) {
        Restart(startPacket_[static_cast<std::size_t>(index)]);
        return;
    }
    const std::int64_t keyTs = startTs_[static_cast<std::size_t>(index)];
    avcodec_flush_buffers(codec_.get());
    if (SeekToKeyframe(format_.get(), stream_, keyTs) < 0) {
        SeekToStart();
        return;
    }
    positioned_ = true;
    drained_ = false;
    waitingForKey_ = true;
    seekTargetTs_ = frameTs_[static_cast<std::size_t>(index)];
    lastIndex_ = -1;
}

bool ClipDecoder::CanDecodeOnwardTo(std::int64_t index) const {
    if (!positioned_ || drained_ || lastIndex_ < 0 || index <= lastIndex_) return false;
    if (!byTimestamp_) return true;
    // Onward decoding passes no keyframe the seek would start from, so it is never slower.
    return startTs_[static_cast<std::size_t>(index)] <=
           frameTs_[static_cast<std::size_t>(lastIndex_)];
}

std::int64_t ClipDecoder::IndexOfFrame(const AVFrame* frame) {
    if (!byTimestamp_) return nextOrdinal_++;
    const std::int64_t ts = frame->best_effort_timestamp;
    const auto it = std::lower_bound(frameTs_.begin(), frameTs_.end(), ts);
    if (ts == AV_NOPTS_VALUE || it == frameTs_.end() || *it != ts) return -1;
    return it - frameTs_.begin();
}

void ClipDecoder::Convert(const AVFrame* frame, std::uint8_t* out) {
    // A damaged clip may change its frame size midway; every frame is still delivered at the
    // size announced at open.
    try {
        converter_.Convert(frame, width_, height_, out);
    } catch (const VideoError& e) {
        throw DecodeError(std::string("Can't convert frame: ") + e.what());
    }
}

void ClipDecoder::DecodeUntil(std::int64_t index, std::uint8_t* out) {
    for (;;) {
        int rc = 0;
        switch (ReceiveFrame(codec_.get(), frame_.get(), &rc)) {
            case Output::Frame:
                if (TakeDecodedFrame(index, out)) return;
                break;
            case Output::NeedsPacket:
                FeedDecoder(index);
                break;
            case Output::Drained:
                throw DecodeError(LostText(index));
            case Output::Failed:
                throw DecodeError("Decoding failed: " + AvErrorText(rc));
        }
    }
}

// Makes the frame the decoder gave the last one decoded (and keeps it); true when it is the
// wanted one, which is then converted into `out`.
bool ClipDecoder::TakeDecodedFrame(std::int64_t index, std::uint8_t* out) {
    const std::int64_t got = IndexOfFrame(frame_.get());
    if (got < 0) {
        av_frame_unref(frame_.get());
        return false;
    }
    av_frame_unref(lastFrame_.get());
    av_frame_move_ref(lastFrame_.get(), frame_.get());
    lastIndex_ = got;
    Keep(got, lastFrame_.get());
    if (got > index) throw DecodeError(LostText(index));
    if (got < index) return false;
    Convert(lastFrame_.get(), out);
    return true;
}

// Hands the decoder its next packet, or the end of the clip when none is left, so that it gives
// what it still holds.
void ClipDecoder::FeedDecoder(std::int64_t index) {
    const AVPacket* packet = NextPacket(index);
    if (packet == nullptr) {
        drained_ = true;
        if (avcodec_send_packet(codec_.get(), nullptr) < 0) throw DecodeError(LostText(index));
        return;
    }
    // A damaged packet gives no frame; the frames after it may still come.
    (void)avcodec_send_packet(codec_.get(), packet);
    av_packet_unref(packet_.get());
    ++packetsSent_;
}

// The next video packet to decode: from memory, or from the file, where packets before a usable
// keyframe are passed over after a seek. Null at the end of the clip (or of its readable part).
const AVPacket* ClipDecoder::NextPacket(std::int64_t index) {
    if (!packets_.empty())
        return nextPacket_ < packets_.size() ? packets_[nextPacket_++].get() : nullptr;
    for (;;) {
        if (av_read_frame(format_.get(), packet_.get()) < 0) return nullptr;
        if (packet_->stream_index == stream_ && (!waitingForKey_ || UsableAfterSeek(index))) {
            waitingForKey_ = false;
            return packet_.get();
        }
        av_packet_unref(packet_.get());
    }
}

// After a seek in the file: whether packet_ is the keyframe to decode from (at or before the
// wanted frame). A seek that landed past it starts over from the very start of the clip, once.
bool ClipDecoder::UsableAfterSeek(std::int64_t index) {
    const std::int64_t ts = PacketTime(packet_.get());
    if ((packet_->flags & AV_PKT_FLAG_KEY) && ts != AV_NOPTS_VALUE && ts <= seekTargetTs_)
        return true;
    if (ts != AV_NOPTS_VALUE && ts > seekTargetTs_) {
        if (retriedFromStart_) throw DecodeError("Can't seek to frame " + std::to_string(index));
        retriedFromStart_ = true;
        av_packet_unref(packet_.get());
        SeekToStart();
    }
    return false;
}

void ClipDecoder::ReadFrame(std::int64_t index, std::uint8_t* out, std::size_t outSize) {
    packetsSent_ = 0;
    lastReadKept_ = false;
    retriedFromStart_ = false;
    if (!IsOpen()) throw DecodeError("No clip is open");
    if (index < 0 || index >= frameCount_)
        throw DecodeError("Frame " + std::to_string(index) + " is out of range (" +
                          std::to_string(frameCount_) + " frames)");
    if (outSize < FrameBytes()) throw DecodeError("Frame memory too small");
    if (lastIndex_ == index) {
        Convert(lastFrame_.get(), out);
        return;
    }
    // A kept frame leaves the decoder where it stands, so the frame after the last one decoded
    // is still one decode away.
    if (const auto it = kept_.find(index); it != kept_.end()) {
        Convert(it->second.get(), out);
        lastReadKept_ = true;
        return;
    }
    if (!CanDecodeOnwardTo(index)) SeekFor(index);
    try {
        DecodeUntil(index, out);
    } catch (const DecodeError&) {
        // The decoder's position is unknown after a failure; the next read seeks.
        positioned_ = false;
        throw;
    }
}

}  // namespace pellux
