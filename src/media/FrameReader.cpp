#include "media/FrameReader.h"

namespace orvanta::media {

void FrameReader::Attach(AVFormatContext* format, const Policy& policy) {
    format_ = format;
    policy_ = policy;
    decoders_.clear();
    if (!packet_) packet_.reset(av_packet_alloc());
    if (!packet_) throw VideoError(Step::Memory, "out of memory", AVERROR(ENOMEM));
    receiving_ = -1;
    draining_ = ended_ = false;
    badInARow_ = 0;
}

void FrameReader::AddStream(int stream, AVCodecContext* codec) {
    decoders_.push_back({stream, codec});
}

const FrameReader::Decoding* FrameReader::DecoderOf(int stream) const {
    for (const Decoding& d : decoders_)
        if (d.stream == stream) return &d;
    return nullptr;
}

void FrameReader::Refused(Step step, const char* what, int code) {
    if (++badInARow_ > policy_.mostBadPacketsInARow)
        throw VideoError(step, std::string(what) + ": " + AvErrorText(code), code);
}

void FrameReader::StartDraining() {
    draining_ = true;
    receiving_ = 0;
    if (!decoders_.empty()) avcodec_send_packet(decoders_.front().codec, nullptr);
}

int FrameReader::Next(AVFrame* frame) {
    for (;;) {
        if (ended_) return -1;
        if (receiving_ >= 0 && receiving_ < static_cast<int>(decoders_.size())) {
            const Decoding& d = decoders_[static_cast<std::size_t>(receiving_)];
            int code = 0;
            const Output out = ReceiveFrame(d.codec, frame, &code);
            if (out == Output::Frame) return d.stream;
            if (out == Output::Failed) {
                if (policy_.badFramesFail)
                    throw VideoError(Step::Decode, "cannot decode: " + AvErrorText(code), code);
                Refused(Step::Decode, "cannot decode", code);
                continue;  // a damaged frame: the decoder may still hold others
            }
            if (!draining_) {
                receiving_ = -1;
            } else {
                // This decoder is empty for good: drain the next one.
                if (++receiving_ < static_cast<int>(decoders_.size()))
                    avcodec_send_packet(decoders_[static_cast<std::size_t>(receiving_)].codec,
                                        nullptr);
                continue;
            }
        }
        if (draining_) {
            ended_ = true;
            return -1;
        }
        const int read = av_read_frame(format_, packet_.get());
        if (read < 0) {
            if (IsEndOfInput(format_, read) || policy_.readErrorsEnd)
                StartDraining();
            else
                Refused(Step::Read, "cannot read on", read);
            continue;
        }
        const Decoding* d = DecoderOf(packet_->stream_index);
        if (d) {
            const int sent = avcodec_send_packet(d->codec, packet_.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                Refused(Step::Decode, "cannot decode", sent);
            else
                badInARow_ = 0;
            receiving_ = static_cast<int>(d - decoders_.data());
        }
        av_packet_unref(packet_.get());
    }
}

void FrameReader::Restart() {
    for (const Decoding& d : decoders_) avcodec_flush_buffers(d.codec);
    receiving_ = -1;
    draining_ = ended_ = false;
    badInARow_ = 0;
}

bool FrameReader::SeekBefore(int stream, std::int64_t ts) {
    if (SeekToKeyframe(format_, stream, ts) < 0) return false;
    Restart();
    return true;
}

bool FrameReader::SeekToFirstByte() {
    if (media::SeekToFirstByte(format_) < 0) return false;
    Restart();
    return true;
}

}  // namespace orvanta::media
