#include "ClipDecoder.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>

namespace pellux {
namespace {

std::int64_t PacketTs(const AVPacket* p) { return p->pts != AV_NOPTS_VALUE ? p->pts : p->dts; }

}  // namespace

void ClipDecoder::Close() {
    format_.reset();
    codec_.reset();
    packet_.reset();
    frame_.reset();
    lastFrame_.reset();
    stream_ = -1;
    width_ = height_ = 0;
    frameCount_ = 0;
    frameRate_ = 0;
    frameTs_.clear();
    startTs_.clear();
    positioned_ = drained_ = waitingForKey_ = false;
    lastIndex_ = -1;
    nextOrdinal_ = 0;
}

void ClipDecoder::OpenDemuxer() {
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, path_.c_str(), nullptr, nullptr);
    if (rc < 0) throw DecodeError("Can't open clip: " + AvErrorText(rc));
    format_.reset(raw);
    rc = avformat_find_stream_info(format_.get(), nullptr);
    if (rc < 0) throw DecodeError("Can't read clip: " + AvErrorText(rc));
}

void ClipDecoder::Open(const std::string& path) {
    Close();
    path_ = path;
    try {
        OpenDemuxer();
        VideoDecoder video;
        try {
            // Frame threads would hold frames back; one thread keeps "next frame" at one decode.
            video = OpenBestVideo(format_.get(), 1);
        } catch (const VideoError& e) {
            throw DecodeError(std::string("Can't decode clip: ") + e.what());
        }
        stream_ = video.stream;
        codec_ = std::move(video.codec);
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

void ClipDecoder::BuildIndex() {
    std::vector<PacketEntry> packets;
    for (;;) {
        const int rc = av_read_frame(format_.get(), packet_.get());
        // A damaged tail ends the count where the readable packets end.
        if (rc < 0) break;
        if (packet_->stream_index == stream_)
            packets.push_back({PacketTs(packet_.get()), (packet_->flags & AV_PKT_FLAG_KEY) != 0});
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
    // The keyframe to start from for each frame: the last keyframe before its packet in decode
    // order (the first packet when the clip does not begin with one).
    startTs_.assign(packets.size(), packets.empty() ? 0 : packets.front().ts);
    std::int64_t key = packets.empty() ? 0 : packets.front().ts;
    for (const PacketEntry& p : packets) {
        if (p.key) key = p.ts;
        const auto at = std::lower_bound(frameTs_.begin(), frameTs_.end(), p.ts) - frameTs_.begin();
        startTs_[static_cast<std::size_t>(at)] = key;
    }
}

void ClipDecoder::SeekToStart() {
    avcodec_flush_buffers(codec_.get());
    if (byTimestamp_) {
        const int rc =
            av_seek_frame(format_.get(), stream_, frameTs_.front(), AVSEEK_FLAG_BACKWARD);
        if (rc < 0) throw DecodeError("Can't seek in clip: " + AvErrorText(rc));
    } else {
        // Without timestamps the only sure start is a fresh demuxer.
        format_.reset();
        OpenDemuxer();
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            if (static_cast<int>(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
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
    const std::int64_t keyTs = startTs_[static_cast<std::size_t>(index)];
    avcodec_flush_buffers(codec_.get());
    const int rc = av_seek_frame(format_.get(), stream_, keyTs, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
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
        converter_.Convert(frame, width_, height_, out, width_ * 3);
    } catch (const VideoError& e) {
        throw DecodeError(std::string("Can't convert frame: ") + e.what());
    }
}

void ClipDecoder::DecodeUntil(std::int64_t index, std::uint8_t* out) {
    const std::string lost = "Frame " + std::to_string(index) + " can't be decoded";
    bool retriedFromStart = false;
    for (;;) {
        int rc = avcodec_receive_frame(codec_.get(), frame_.get());
        if (rc == 0) {
            const std::int64_t got = IndexOfFrame(frame_.get());
            if (got < 0) {
                av_frame_unref(frame_.get());
                continue;
            }
            av_frame_unref(lastFrame_.get());
            av_frame_move_ref(lastFrame_.get(), frame_.get());
            lastIndex_ = got;
            if (got == index) {
                Convert(lastFrame_.get(), out);
                return;
            }
            if (got > index) throw DecodeError(lost);
            continue;
        }
        if (rc == AVERROR_EOF) {
            positioned_ = false;
            throw DecodeError(lost);
        }
        if (rc != AVERROR(EAGAIN)) {
            positioned_ = false;
            throw DecodeError("Decoding failed: " + AvErrorText(rc));
        }

        rc = av_read_frame(format_.get(), packet_.get());
        if (rc < 0) {
            // The end of the clip (or of its readable part): let the decoder give what it holds.
            drained_ = true;
            if (avcodec_send_packet(codec_.get(), nullptr) < 0) {
                positioned_ = false;
                throw DecodeError(lost);
            }
            continue;
        }
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_.get());
            continue;
        }
        if (waitingForKey_) {
            const std::int64_t ts = PacketTs(packet_.get());
            const bool usable =
                (packet_->flags & AV_PKT_FLAG_KEY) && ts != AV_NOPTS_VALUE && ts <= seekTargetTs_;
            if (!usable) {
                const bool overshot = ts != AV_NOPTS_VALUE && ts > seekTargetTs_;
                av_packet_unref(packet_.get());
                if (overshot) {
                    // The seek landed past the keyframe; decode from the very start instead.
                    if (retriedFromStart)
                        throw DecodeError("Can't seek to frame " + std::to_string(index));
                    retriedFromStart = true;
                    SeekToStart();
                }
                continue;
            }
            waitingForKey_ = false;
        }
        rc = avcodec_send_packet(codec_.get(), packet_.get());
        av_packet_unref(packet_.get());
        ++packetsSent_;
        // A damaged packet gives no frame; the frames after it may still come.
        (void)rc;
    }
}

void ClipDecoder::ReadFrame(std::int64_t index, std::uint8_t* out, std::size_t outSize) {
    packetsSent_ = 0;
    if (!IsOpen()) throw DecodeError("No clip is open");
    if (index < 0 || index >= frameCount_)
        throw DecodeError("Frame " + std::to_string(index) + " is out of range (" +
                          std::to_string(frameCount_) + " frames)");
    if (outSize < FrameBytes()) throw DecodeError("Frame memory too small");
    if (lastIndex_ == index) {
        Convert(lastFrame_.get(), out);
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
