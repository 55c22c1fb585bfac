#include "ClipReader.h"

#include <algorithm>

namespace orvanta::tessello {
namespace {

// A run of undecodable packets this long means the clip is damaged beyond use.
constexpr int kMostBadPacketsInARow = 200;

}  // namespace

void ClipReader::OpenInput() {
    format_.reset();
    try {
        format_ = OpenClip(path_);
    } catch (const VideoError& e) {
        throw ClipError("\"" + path_ + "\": " + e.what());
    }
}

void ClipReader::AttachReader() {
    // A damaged packet gives no frame; a long run of them means the clip is beyond use. A read
    // error ends the clip where its readable part ends.
    reader_.Attach(format_.get(), {kMostBadPacketsInARow, true, true});
    reader_.AddStream(stream_, codec_.get());
}

void ClipReader::StartOver() {
    OpenInput();
    if (stream_ >= static_cast<int>(format_->nb_streams))
        throw ClipError("\"" + path_ + "\" changed while being read");
    DiscardAllBut(format_.get(), {stream_});
    AttachReader();
    reader_.Restart();
    hasCurrent_ = false;
    lastKeyTime_ = -1;
}

ClipReader::ClipReader(const std::string& path) : path_(path) {
    OpenInput();
    try {
        // The table maker runs one reader per core instead of threads in the decoder.
        VideoDecoder video = OpenBestVideo(format_.get(), 1);
        stream_ = video.stream;
        codec_ = std::move(video.codec);
    } catch (const VideoError& e) {
        throw ClipError("\"" + path + "\": " + e.what());
    }
    AVStream* stream = format_->streams[stream_];
    timeBase_ = stream->time_base;
    tick_ = av_q2d(timeBase_);
    if (codec_->width <= 0 || codec_->height <= 0)
        throw ClipError("\"" + path + "\" has no picture size");

    AttachReader();
    packet_.reset(av_packet_alloc());
    current_.reset(av_frame_alloc());
    next_.reset(av_frame_alloc());
    if (!packet_ || !current_ || !next_) throw ClipError("out of memory");

    const AVRational sar = av_guess_sample_aspect_ratio(format_.get(), stream, nullptr);
    const double pixelAspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    aspect_ = codec_->width * pixelAspect / codec_->height;
    // Ogg leaves the average rate unset, and unprobed the stream's real rate too; the decoder
    // has the one in Theora's header.
    AVRational rate = av_guess_frame_rate(format_.get(), stream, nullptr);
    if (rate.num <= 0 || rate.den <= 0) rate = codec_->framerate;
    if (rate.num > 0 && rate.den > 0) frameDuration_ = 1.0 / av_q2d(rate);

    start_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * av_q2d(timeBase_) : 0.0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        duration_ = stream->duration * av_q2d(timeBase_);
    else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        duration_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
    else
        duration_ = std::max(FindEndByReading() - start_, 0.0);
}

double ClipReader::FindEndByReading() {
    double end = start_;
    while (av_read_frame(format_.get(), packet_.get()) >= 0) {
        if (packet_->stream_index == stream_ && packet_->pts != AV_NOPTS_VALUE)
            end = std::max(
                end, (packet_->pts + std::max<int64_t>(packet_->duration, 0)) * av_q2d(timeBase_));
        av_packet_unref(packet_.get());
    }
    SeekBefore(0);
    return end;
}

double ClipReader::FrameTime(const AVFrame* frame) const {
    const int64_t ts = media::FrameTime(frame);
    if (ts == AV_NOPTS_VALUE) return hasCurrent_ ? currentTime_ + frameDuration_ : 0.0;
    return ts * av_q2d(timeBase_) - start_;
}

void ClipReader::SeekBefore(double seconds) {
    const auto ts = static_cast<int64_t>((start_ + std::max(seconds, 0.0)) / av_q2d(timeBase_));
    if (!reader_.SeekBefore(stream_, ts)) {
        // Some clips cannot seek by time; starting over at the beginning always works.
        if (const int rc = SeekToFirstByte(format_.get()); rc < 0)
            throw ClipError("cannot seek in \"" + path_ + "\": " + AvErrorText(rc));
        reader_.Restart();
    }
    hasCurrent_ = false;
    lastKeyTime_ = -1;
}

bool ClipReader::KeyframeWorthSeeking(double seconds) const {
    if (keyInterval_ <= 0 || lastKeyTime_ < 0) return false;
    // The next regular keyframe lies before the wanted time, and a seek to it skips more frames
    // than the seek itself costs (a few frames' decoding: Ogg bisects the file).
    const double nextKey = lastKeyTime_ + keyInterval_;
    return nextKey <= seconds + frameDuration_ / 2 && nextKey - currentTime_ > 4 * frameDuration_;
}

bool ClipReader::DecodeNext() {
    try {
        if (reader_.Next(next_.get()) < 0) return false;
    } catch (const VideoError& e) {
        throw ClipError("cannot decode \"" + path_ + "\": " + AvErrorText(e.code()));
    }
    nextTime_ = FrameTime(next_.get());
    if (next_->pict_type == AV_PICTURE_TYPE_I) {
        // The longest distance between keyframes seen: encoders put the regular ones that far
        // apart and add others at cuts.
        if (lastKeyTime_ >= 0 && nextTime_ > lastKeyTime_)
            keyInterval_ = std::max(keyInterval_, nextTime_ - lastKeyTime_);
        lastKeyTime_ = nextTime_;
    }
    return true;
}

double ClipReader::ReadFrameNear(double seconds, std::uint8_t* rgb, int stride, int width,
                                 int height) {
    const double half = frameDuration_ / 2;
    const bool useCurrent =
        hasCurrent_ && seconds >= currentTime_ - half && seconds <= currentTime_ + half;
    if (!useCurrent) {
        const bool decodeOn = hasCurrent_ && seconds > currentTime_ &&
                              seconds <= currentTime_ + kDecodeOnSeconds &&
                              !KeyframeWorthSeeking(seconds);
        double seekTo = seconds;
        if (!decodeOn) SeekBefore(seekTo);
        bool firstAfterSeek = !decodeOn;
        bool startedOver = false;
        for (;;) {
            if (!DecodeNext()) {
                if (hasCurrent_)
                    break;           // the wanted time lies past the last frame: use the last one
                if (!startedOver) {  // a seek into a damaged stretch: read on from the very
                                     // beginning
                    startedOver = true;
                    seekTo = 0;
                    StartOver();
                    firstAfterSeek = false;
                    continue;
                }
                throw ClipError("no picture of \"" + path_ + "\" can be decoded");
            }
            if (firstAfterSeek && nextTime_ > seconds + half && seekTo > 0) {
                // The seek landed after the wanted time (a coarse index): go back further.
                seekTo = std::max(0.0, seekTo - std::max(2 * (nextTime_ - seconds), 1.0));
                SeekBefore(seekTo);
                continue;
            }
            firstAfterSeek = false;
            if (nextTime_ < seconds && seconds - nextTime_ < tick_ / 2) {
                // Timestamps counted in frames (Theora's are): the next frame comes a tick or more
                // later, farther from the wanted time than this one, so it need not be decoded.
                av_frame_unref(current_.get());
                av_frame_move_ref(current_.get(), next_.get());
                currentTime_ = nextTime_;
                hasCurrent_ = true;
                break;
            }
            if (nextTime_ >= seconds) {
                const bool previousIsNearer =
                    hasCurrent_ && seconds - currentTime_ < nextTime_ - seconds;
                if (previousIsNearer) Scale(current_.get(), rgb, stride, width, height);
                const double previousTime = currentTime_;
                av_frame_unref(current_.get());
                av_frame_move_ref(current_.get(), next_.get());
                currentTime_ = nextTime_;
                hasCurrent_ = true;
                if (previousIsNearer) return previousTime;
                break;
            }
            av_frame_unref(current_.get());
            av_frame_move_ref(current_.get(), next_.get());
            currentTime_ = nextTime_;
            hasCurrent_ = true;
        }
    }
    Scale(current_.get(), rgb, stride, width, height);
    return currentTime_;
}

void ClipReader::Scale(const AVFrame* frame, std::uint8_t* rgb, int stride, int width, int height) {
    try {
        converter_.Convert(frame, width, height, rgb, stride);
    } catch (const VideoError& e) {
        throw ClipError("cannot scale the pictures of \"" + path_ + "\": " + e.what());
    }
}

}  // namespace orvanta::tessello
