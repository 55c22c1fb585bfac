#include "SourceInput.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace orvanta::secto {
namespace {

using ffmpeg::AvErrorText;

// A run of undecodable packets this long means the source is damaged beyond use.
constexpr int kMostBadPacketsInARow = 300;

const char* Tag(const AVDictionary* tags, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
    return entry && entry->value && *entry->value ? entry->value : nullptr;
}

ffmpeg::CodecHandle OpenDecoder(const std::string& path, AVStream* stream, int threads, bool fast) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        throw SourceError("\"" + path + "\": no decoder for " +
                          avcodec_get_name(stream->codecpar->codec_id));
    ffmpeg::CodecHandle codec(avcodec_alloc_context3(decoder));
    if (!codec) throw SourceError("out of memory");
    if (const int rc = avcodec_parameters_to_context(codec.get(), stream->codecpar); rc < 0)
        throw SourceError("\"" + path + "\": cannot set up the decoder: " + AvErrorText(rc));
    codec->thread_count = threads;
    codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    codec->pkt_timebase = stream->time_base;
    if (fast) {
        codec->skip_loop_filter = AVDISCARD_ALL;
        codec->flags2 |= AV_CODEC_FLAG2_FAST;
    }
    if (const int rc = avcodec_open2(codec.get(), decoder, nullptr); rc < 0)
        throw SourceError("\"" + path + "\": cannot open the " + decoder->name +
                          " decoder: " + AvErrorText(rc));
    return codec;
}

}  // namespace

SourceInput::SourceInput(const std::string& path, int videoThreads, Sound sound, bool fast)
    : path_(path), videoThreads_(videoThreads), soundMode_(sound), fast_(fast) {
    Open();
}

void SourceInput::Open() {
    format_.reset();
    AVFormatContext* raw = nullptr;
    if (const int rc = avformat_open_input(&raw, path_.c_str(), nullptr, nullptr); rc < 0)
        throw SourceError("\"" + path_ + "\": cannot open: " + AvErrorText(rc));
    format_.reset(raw);
    if (const int rc = avformat_find_stream_info(format_.get(), nullptr); rc < 0)
        throw SourceError("\"" + path_ + "\": cannot read the streams: " + AvErrorText(rc));
    videoIndex_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex_ < 0) throw SourceError("\"" + path_ + "\": holds no video");
    AVStream* stream = format_->streams[videoIndex_];
    if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0)
        throw SourceError("\"" + path_ + "\": the video has no picture size");
    soundIndex_ =
        av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
    origin_ = format_->start_time != AV_NOPTS_VALUE
                  ? static_cast<double>(format_->start_time) / AV_TIME_BASE
                  : 0.0;
    if (!video_) video_ = OpenDecoder(path_, stream, videoThreads_, fast_);
    if (soundIndex_ >= 0 && soundMode_ == Sound::Decode && !sound_) {
        try {
            sound_ = OpenDecoder(path_, format_->streams[soundIndex_], 1, false);
        } catch (const SourceError&) {
            soundIndex_ = -1;  // a sound track we cannot decode leaves the clips silent
        }
    }
    if (soundMode_ == Sound::Ignore || !sound_) {
        // Only the video's packets are of use; the demuxer may skip the rest.
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            if (static_cast<int>(i) != videoIndex_) format_->streams[i]->discard = AVDISCARD_ALL;
    }
    if (!packet_) packet_.reset(av_packet_alloc());
    if (!frame_) frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_) throw SourceError("out of memory");
    atEnd_ = false;
}

double SourceInput::FrameRate() const {
    const AVStream* stream = VideoStream();
    for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate})
        if (rate.num > 0 && rate.den > 0 && av_q2d(rate) < 1000) return av_q2d(rate);
    return 25.0;
}

SourceFacts SourceInput::Facts() const {
    SourceFacts facts;
    const AVStream* stream = VideoStream();
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        facts.duration = static_cast<double>(format_->duration) / AV_TIME_BASE;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        facts.duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    if (format_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        const double unit = av_q2d(stream->time_base);
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            const double start = stream->start_time != AV_NOPTS_VALUE
                                     ? static_cast<double>(stream->start_time) * unit - origin_
                                     : 0.0;
            facts.statedEnd = start + static_cast<double>(stream->duration) * unit;
        } else {
            facts.statedEnd = facts.duration;
        }
    }
    facts.frameRate = FrameRate();
    for (const AVRational rate : {stream->r_frame_rate, stream->avg_frame_rate})
        if (rate.num > 0 && rate.den > 0) facts.declaredRates.push_back({rate.num, rate.den});
    facts.width = stream->codecpar->width;
    facts.height = stream->codecpar->height;
    const AVRational sar =
        av_guess_sample_aspect_ratio(format_.get(), const_cast<AVStream*>(stream), nullptr);
    const double pixel = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    facts.displayAspect = facts.width * pixel / facts.height;
    facts.hasSound = soundIndex_ >= 0;
    // Phones store the picture as the sensor saw it and say in a display matrix how to turn it.
    if (const auto* matrix = reinterpret_cast<const int32_t*>(av_stream_get_side_data(
            const_cast<AVStream*>(stream), AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
        const double counterclockwise = av_display_rotation_get(matrix);
        if (std::isfinite(counterclockwise))
            facts.quarterTurns =
                ((static_cast<int>(std::lround(-counterclockwise / 90)) % 4) + 4) % 4;
    }

    // A phone's own creation date carries the offset of its local clock; the container's
    // creation time is UTC. The one with an offset wins.
    for (const AVDictionary* tags : {format_->metadata, stream->metadata}) {
        for (const char* key : {"com.apple.quicktime.creationdate", "creation_time", "date"}) {
            const char* value = Tag(tags, key);
            const auto parsed = value ? ParseCreationTime(value) : std::nullopt;
            if (parsed &&
                (!facts.recorded || (parsed->offsetSeconds && !facts.recorded->offsetSeconds)))
                facts.recorded = parsed;
        }
        for (const char* key :
             {"location", "com.apple.quicktime.location.ISO6709", "location-eng"}) {
            if (const char* value = Tag(tags, key); value && !facts.place)
                facts.place = ParseIso6709(value);
        }
    }
    return facts;
}

double SourceInput::VideoTime(const AVFrame* frame) const {
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    if (ts == AV_NOPTS_VALUE) return -1;
    return static_cast<double>(ts) * av_q2d(VideoStream()->time_base) - origin_;
}

double SourceInput::SoundTime(const AVFrame* frame) const {
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    if (ts == AV_NOPTS_VALUE || !SoundStream()) return -1;
    return static_cast<double>(ts) * av_q2d(SoundStream()->time_base) - origin_;
}

void SourceInput::SeekBefore(double seconds) {
    const AVStream* stream = VideoStream();
    const double target = std::max(0.0, seconds) + origin_;
    const auto ts = static_cast<int64_t>(std::floor(target / av_q2d(stream->time_base)));
    if (seconds <= 0 || av_seek_frame(format_.get(), videoIndex_, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        // Some containers cannot seek by time; reading again from the start always works.
        Open();
    }
    avcodec_flush_buffers(video_.get());
    if (sound_) avcodec_flush_buffers(sound_.get());
    atEnd_ = false;
}

bool SourceInput::Drain(AVCodecContext* codec, AVFrame* frame, const FrameSink& sink) {
    for (;;) {
        const int rc = avcodec_receive_frame(codec, frame);
        if (rc < 0) return true;  // EAGAIN, EOF, or a damaged frame: nothing to hand on
        const bool more = sink(frame);
        av_frame_unref(frame);
        if (!more) return false;
    }
}

bool SourceInput::Pump(const FrameSink& onVideo, const FrameSink& onSound,
                       const std::atomic<bool>* stop) {
    int badPackets = 0;
    while (!atEnd_) {
        if (stop && *stop) return true;
        const int read = av_read_frame(format_.get(), packet_.get());
        if (read == AVERROR_EOF || read == AVERROR(EIO) || (read < 0 && avio_feof(format_->pb))) {
            atEnd_ = true;
            break;
        }
        if (read < 0) {
            if (++badPackets > kMostBadPacketsInARow)
                throw SourceError("\"" + path_ + "\": cannot read on: " + AvErrorText(read));
            continue;
        }
        AVCodecContext* codec = nullptr;
        const FrameSink* sink = nullptr;
        if (packet_->stream_index == videoIndex_) {
            codec = video_.get();
            sink = &onVideo;
        } else if (sound_ && packet_->stream_index == soundIndex_) {
            codec = sound_.get();
            sink = &onSound;
        }
        if (codec) {
            const int sent = avcodec_send_packet(codec, packet_.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                if (++badPackets > kMostBadPacketsInARow)
                    throw SourceError("\"" + path_ + "\": cannot decode: " + AvErrorText(sent));
            } else {
                badPackets = 0;
            }
        }
        av_packet_unref(packet_.get());
        if (codec && !Drain(codec, frame_.get(), *sink)) return true;
    }
    // The end: the decoders still hold their last frames.
    avcodec_send_packet(video_.get(), nullptr);
    if (!Drain(video_.get(), frame_.get(), onVideo)) return true;
    if (sound_) {
        avcodec_send_packet(sound_.get(), nullptr);
        if (!Drain(sound_.get(), frame_.get(), onSound)) return true;
    }
    return false;
}

std::vector<double> SourceInput::PacketTimes(const std::atomic<bool>* stop) {
    std::vector<double> times;
    const AVStream* stream = VideoStream();
    const double unit = av_q2d(stream->time_base);
    while (!(stop && *stop)) {
        const int read = av_read_frame(format_.get(), packet_.get());
        if (read < 0) break;
        if (packet_->stream_index == videoIndex_) {
            const int64_t ts = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
            if (ts != AV_NOPTS_VALUE) times.push_back(static_cast<double>(ts) * unit - origin_);
        }
        av_packet_unref(packet_.get());
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    SeekBefore(0);
    return times;
}

}  // namespace orvanta::secto
