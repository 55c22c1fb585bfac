#include "SourceInput.h"

#include <algorithm>
#include <cmath>

#include "media/Rotation.h"

namespace orvanta::secto {
namespace {

// A run of undecodable packets this long means the source is damaged beyond use.
constexpr int kMostBadPacketsInARow = 300;

const char* Tag(const AVDictionary* tags, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
    return entry && entry->value && *entry->value ? entry->value : nullptr;
}

media::CodecHandle OpenDecoder(const std::string& path, AVStream* stream, int threads, bool fast) {
    media::DecoderSettings settings;
    settings.threads = threads;
    settings.threadTypes = FF_THREAD_FRAME | FF_THREAD_SLICE;
    settings.fast = fast;
    // The library crops the pictures: the clips are scaled from what it gives.
    settings.exactCrop = false;
    try {
        return media::OpenDecoder(stream, settings);
    } catch (const media::VideoError& e) {
        if (e.step() == media::Step::Memory) throw SourceError(e.what());
        throw SourceError("\"" + path + "\": " + e.what());
    }
}

}  // namespace

SourceInput::SourceInput(const std::string& path, int videoThreads, Sound sound, bool fast)
    : path_(path), videoThreads_(videoThreads), soundMode_(sound), fast_(fast) {
    Open();
}

void SourceInput::Open() {
    format_.reset();
    try {
        // Probed always: the frame rates and the durations come from the probe.
        format_ = media::OpenClip(path_, media::Probe::Always);
    } catch (const media::VideoError& e) {
        throw SourceError("\"" + path_ + "\": " + e.what());
    }
    videoIndex_ = media::FindBestStream(format_.get(), AVMEDIA_TYPE_VIDEO);
    if (videoIndex_ < 0) throw SourceError("\"" + path_ + "\": holds no video");
    AVStream* stream = format_->streams[videoIndex_];
    if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0)
        throw SourceError("\"" + path_ + "\": the video has no picture size");
    soundIndex_ = media::FindBestStream(format_.get(), AVMEDIA_TYPE_AUDIO, videoIndex_);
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
        media::DiscardAllBut(format_.get(), {videoIndex_});
    }
    if (!packet_) packet_.reset(av_packet_alloc());
    if (!frame_) frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_) throw SourceError("out of memory");
    // Damaged stretches are passed over, frames that fail included, unless they go on and on.
    reader_.Attach(format_.get(), {kMostBadPacketsInARow, false, false});
    reader_.AddStream(videoIndex_, video_.get());
    if (sound_ && soundIndex_ >= 0) reader_.AddStream(soundIndex_, sound_.get());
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
    facts.quarterTurns = media::QuarterTurns(stream);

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
    const int64_t ts = media::FrameTime(frame);
    if (ts == AV_NOPTS_VALUE) return -1;
    return static_cast<double>(ts) * av_q2d(VideoStream()->time_base) - origin_;
}

double SourceInput::SoundTime(const AVFrame* frame) const {
    const int64_t ts = media::FrameTime(frame);
    if (ts == AV_NOPTS_VALUE || !SoundStream()) return -1;
    return static_cast<double>(ts) * av_q2d(SoundStream()->time_base) - origin_;
}

void SourceInput::SeekBefore(double seconds) {
    const AVStream* stream = VideoStream();
    const double target = std::max(0.0, seconds) + origin_;
    const auto ts = static_cast<int64_t>(std::floor(target / av_q2d(stream->time_base)));
    if (seconds <= 0 || !reader_.SeekBefore(videoIndex_, ts)) {
        // Some containers cannot seek by time; reading again from the start always works.
        Open();
        reader_.Restart();
    }
}

bool SourceInput::Pump(const FrameSink& onVideo, const FrameSink& onSound,
                       const std::atomic<bool>* stop) {
    for (;;) {
        if (stop && *stop) return true;
        int stream = -1;
        try {
            stream = reader_.Next(frame_.get());
        } catch (const media::VideoError& e) {
            throw SourceError("\"" + path_ + "\": " + e.what());
        }
        if (stream < 0) return false;  // the end, after the decoders are drained
        const bool more = stream == videoIndex_ ? onVideo(frame_.get()) : onSound(frame_.get());
        av_frame_unref(frame_.get());
        if (!more) return true;
    }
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
