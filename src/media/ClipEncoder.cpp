#include "media/ClipEncoder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "media/Rotation.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace orvanta::media {
namespace {

constexpr int kTheoraQuality = 6;  // 0..10, as the sample clips
constexpr int kVorbisQuality = 4;  // 0..10
constexpr int kMostSoundRate = 48000;

struct OutputCloser {
    void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};
struct ResamplerFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoFreer {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
// A memory output; the bytes are handed over once, or freed with the handle.
struct MemoryOutputCloser {
    void operator()(AVIOContext* io) const {
        std::uint8_t* data = nullptr;
        avio_close_dyn_buf(io, &data);
        av_free(data);
    }
};

using OutputHandle = std::unique_ptr<AVFormatContext, OutputCloser>;
using ResamplerHandle = std::unique_ptr<SwrContext, ResamplerFreer>;
using FifoHandle = std::unique_ptr<AVAudioFifo, FifoFreer>;
using MemoryOutput = std::unique_ptr<AVIOContext, MemoryOutputCloser>;

FrameHandle NewPicture(int width, int height) {
    FrameHandle picture(av_frame_alloc());
    if (!picture) throw ClipError("out of memory");
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture.get(), 0) < 0) throw ClipError("out of memory");
    return picture;
}

}  // namespace

ClipPicture ClipPictureFor(int width, int height, double displayAspect, int quarterTurns,
                           int maxHeight) {
    const bool sideways = quarterTurns % 2 != 0;
    const int uprightWidth = std::max(1, sideways ? height : width);
    const int uprightHeight = std::max(1, sideways ? width : height);
    double aspect = displayAspect > 0 ? displayAspect : static_cast<double>(width) / height;
    if (sideways) aspect = 1 / aspect;
    ClipPicture clip;
    const bool squarePixels = std::lround(uprightHeight * aspect) == uprightWidth;
    if (squarePixels && uprightHeight <= maxHeight) {
        clip.width = uprightWidth;
        clip.height = uprightHeight;
    } else {
        clip.height = std::clamp(uprightHeight, 1, std::max(1, maxHeight));
        clip.width = std::max(1, static_cast<int>(std::lround(clip.height * aspect)));
    }
    const int least = std::min(clip.width, clip.height);
    if (least < kLeastClipSide) {
        clip.scale = (kLeastClipSide + least - 1) / least;
        clip.width *= clip.scale;
        clip.height *= clip.scale;
    }
    return clip;
}

class ClipEncoder::Impl {
  public:
    Impl(const ClipFormat& format, double seconds)
        : format_(format),
          length_(seconds),
          frameSeconds_(av_q2d(av_inv_q(format.rate))),
          width_(format.picture.width),
          height_(format.picture.height) {
        if (format.rate.num <= 0 || format.rate.den <= 0 || width_ <= 0 || height_ <= 0)
            throw ClipError("no clip of that size and rate");
        SetUpVideo();
        if (format.soundRate > 0 && format.soundChannels > 0) SetUpSound();
        OpenOutput();
    }

    void AddPicture(const AVFrame* frame, std::optional<double> seconds) {
        FrameHandle picture = Picture(frame);
        // The slot this picture is shown at: the nearest to its time, and never one already
        // taken, so that no picture is lost to a jittery timestamp.
        int64_t slot = nextSlot_;
        if (seconds) slot = std::max<int64_t>(slot, std::llround(*seconds / frameSeconds_));
        // The held picture is shown until this one: a gap repeats it. The first picture starts
        // the clip.
        if (held_)
            EmitHeld(slot, false);
        else
            slot = 0;
        held_ = std::move(picture);
        heldSlot_ = slot;
        nextSlot_ = slot + 1;
        ++pictures_;
    }

    void AddSound(const AVFrame* frame, double seconds) {
        if (!soundEncoder_ || soundDone_) return;
        if (!resampler_) {
            SwrContext* raw = nullptr;
            if (swr_alloc_set_opts2(&raw, &soundEncoder_->ch_layout, AV_SAMPLE_FMT_FLTP, soundRate_,
                                    const_cast<AVChannelLayout*>(&frame->ch_layout),
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate,
                                    0, nullptr) < 0 ||
                swr_init(raw) < 0) {
                swr_free(&raw);
                throw ClipError("cannot convert the sound");
            }
            resampler_.reset(raw);
        }
        // Times of the converted samples follow on from the first piece's time, so that a gap of a
        // few samples in the stamps does not shift the sound.
        if (soundClock_ < -1e8) soundClock_ = seconds;
        const int room = swr_get_out_samples(resampler_.get(), frame->nb_samples);
        std::vector<float> left(static_cast<size_t>(std::max(room, 1))), right(left.size());
        std::uint8_t* planes[2] = {reinterpret_cast<std::uint8_t*>(left.data()),
                                   reinterpret_cast<std::uint8_t*>(right.data())};
        const int got =
            swr_convert(resampler_.get(), planes, room,
                        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        if (got < 0) throw ClipError("cannot convert the sound");
        const double first = soundClock_;
        soundClock_ += static_cast<double>(got) / soundRate_;
        // Samples [skip, keep) of this piece lie in the clip.
        const auto index = [&](double at) {
            return static_cast<int>(std::clamp(std::llround((at - first) * soundRate_), 0LL,
                                               static_cast<long long>(got)));
        };
        const int skip = index(0);
        const int keep = index(length_);
        if (keep > skip && soundSamples_ == 0 && av_audio_fifo_size(fifo_.get()) == 0) {
            // The sound starts after the clip does (its packets began after the seek point):
            // silence keeps it in step with the pictures.
            const double late = first + static_cast<double>(skip) / soundRate_;
            const int gap = static_cast<int>(std::min(1.0, std::max(0.0, late)) * soundRate_);
            if (gap > 1) {
                std::vector<float> silence(static_cast<size_t>(gap), 0.0f);
                void* quiet[2] = {silence.data(), silence.data()};
                av_audio_fifo_write(fifo_.get(), quiet, gap);
            }
        }
        if (keep > skip) {
            void* part[2] = {left.data() + skip, right.data() + skip};
            av_audio_fifo_write(fifo_.get(), part, keep - skip);
            SendSound(false);
        }
        if (soundClock_ >= length_) soundDone_ = true;
    }

    bool SoundDone() const { return !soundEncoder_ || soundDone_; }
    int Pictures() const { return pictures_; }

    EncodedClip Finish() {
        if (!held_) throw ClipError("no picture");
        // The clip lasts its length: the last picture is shown until its end.
        EmitHeld(std::llround(length_ / frameSeconds_), true);
        Encode(videoEncoder_.get(), nullptr, videoOut_);
        if (soundEncoder_) {
            SendSound(true);
            Encode(soundEncoder_.get(), nullptr, soundOut_);
        }
        if (const int rc = av_write_trailer(output_.get()); rc < 0)
            throw ClipError("cannot finish the clip: " + AvErrorText(rc));
        EncodedClip clip;
        clip.frames = static_cast<int>(nextSlot_);
        clip.hasSound = soundEncoder_ != nullptr;
        std::uint8_t* data = nullptr;
        const int size = avio_close_dyn_buf(memory_.release(), &data);
        output_->pb = nullptr;
        clip.bytes.assign(data, data + std::max(size, 0));
        av_free(data);
        return clip;
    }

  private:
    void SetUpVideo() {
        const AVCodec* theora = avcodec_find_encoder_by_name("libtheora");
        if (!theora) throw ClipError("this FFmpeg has no Theora encoder (libtheora)");
        videoEncoder_.reset(avcodec_alloc_context3(theora));
        if (!videoEncoder_) throw ClipError("out of memory");
        videoEncoder_->width = width_;
        videoEncoder_->height = height_;
        videoEncoder_->pix_fmt = AV_PIX_FMT_YUV420P;
        videoEncoder_->time_base = av_inv_q(format_.rate);
        videoEncoder_->framerate = format_.rate;
        videoEncoder_->sample_aspect_ratio = AVRational{1, 1};
        videoEncoder_->gop_size = kClipKeyframeInterval;
        videoEncoder_->flags |= AV_CODEC_FLAG_QSCALE;
        videoEncoder_->global_quality = kTheoraQuality * FF_QP2LAMBDA;
        videoEncoder_->thread_count = 1;
        if (const int rc = avcodec_open2(videoEncoder_.get(), theora, nullptr); rc < 0)
            throw ClipError("cannot open the Theora encoder: " + AvErrorText(rc));
    }

    void SetUpSound() {
        const AVCodec* vorbis = avcodec_find_encoder_by_name("libvorbis");
        if (!vorbis) throw ClipError("this FFmpeg has no Vorbis encoder (libvorbis)");
        soundEncoder_.reset(avcodec_alloc_context3(vorbis));
        if (!soundEncoder_) throw ClipError("out of memory");
        soundRate_ = std::min(format_.soundRate, kMostSoundRate);
        const int channels = std::clamp(format_.soundChannels, 1, 2);
        av_channel_layout_default(&soundEncoder_->ch_layout, channels);
        soundEncoder_->sample_rate = soundRate_;
        soundEncoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        soundEncoder_->time_base = AVRational{1, soundRate_};
        soundEncoder_->flags |= AV_CODEC_FLAG_QSCALE;
        soundEncoder_->global_quality = kVorbisQuality * FF_QP2LAMBDA;
        if (const int rc = avcodec_open2(soundEncoder_.get(), vorbis, nullptr); rc < 0)
            throw ClipError("cannot open the Vorbis encoder: " + AvErrorText(rc));
        fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 4096));
        soundFrame_.reset(av_frame_alloc());
        if (!fifo_ || !soundFrame_) throw ClipError("out of memory");
    }

    void OpenOutput() {
        AVFormatContext* raw = nullptr;
        if (const int rc = avformat_alloc_output_context2(&raw, nullptr, "ogg", nullptr); rc < 0)
            throw ClipError("cannot make an Ogg file: " + AvErrorText(rc));
        output_.reset(raw);
        // The same scene gives the same bytes (no random stream serials): a resumed run ends with
        // the database an uninterrupted one would have written.
        output_->flags |= AVFMT_FLAG_BITEXACT;
        AVIOContext* io = nullptr;
        if (avio_open_dyn_buf(&io) < 0) throw ClipError("out of memory");
        memory_.reset(io);
        output_->pb = io;
        videoOut_ = AddStream(videoEncoder_.get());
        if (soundEncoder_) soundOut_ = AddStream(soundEncoder_.get());
        if (const int rc = avformat_write_header(output_.get(), nullptr); rc < 0)
            throw ClipError("cannot write the Ogg headers: " + AvErrorText(rc));
        outPacket_.reset(av_packet_alloc());
        if (!outPacket_) throw ClipError("out of memory");
    }

    AVStream* AddStream(AVCodecContext* encoder) {
        AVStream* stream = avformat_new_stream(output_.get(), nullptr);
        if (!stream) throw ClipError("out of memory");
        stream->time_base = encoder->time_base;
        if (const int rc = avcodec_parameters_from_context(stream->codecpar, encoder); rc < 0)
            throw ClipError("cannot describe the clip's streams: " + AvErrorText(rc));
        return stream;
    }

    // The picture scaled to the clip's size and turned upright. An enlarged tiny picture is
    // scaled by repeating pixels, so that each stays as it was.
    FrameHandle Picture(const AVFrame* frame) {
        const int turns = format_.quarterTurns;
        const bool sideways = turns % 2 != 0;
        const int scaledWidth = sideways ? height_ : width_;
        const int scaledHeight = sideways ? width_ : height_;
        const int flags = format_.picture.scale > 1 ? SWS_POINT : SWS_BICUBIC;
        scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                           static_cast<AVPixelFormat>(frame->format), scaledWidth,
                                           scaledHeight, AV_PIX_FMT_YUV420P, flags, nullptr,
                                           nullptr, nullptr));
        if (!scaler_) throw ClipError("cannot scale the pictures");
        FrameHandle scaled = NewPicture(scaledWidth, scaledHeight);
        sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, scaled->data,
                  scaled->linesize);
        if (turns == 0) return scaled;
        FrameHandle upright = NewPicture(width_, height_);
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            TurnPlane(scaled->data[plane], scaled->linesize[plane],
                      AV_CEIL_RSHIFT(scaledWidth, shift), AV_CEIL_RSHIFT(scaledHeight, shift),
                      turns, upright->data[plane], upright->linesize[plane]);
        }
        return upright;
    }

    // The held picture shown on slots [heldSlot_, until); with `last`, these are the clip's
    // last slots.
    void EmitHeld(int64_t until, bool last) {
        until = std::max(until, heldSlot_ + 1);
        for (int64_t slot = heldSlot_; slot < until; ++slot)
            EncodeAt(held_.get(), slot, last && slot + 1 == until);
        nextSlot_ = std::max(nextSlot_, until);
    }

    // Theora codes a picture equal to the one before (or too close to it to code a block) as an
    // empty packet, which libavcodec drops: it goes into the file as the format has it, a repeat
    // of the frame before. The Ogg muxer drops one at the very end of a file, so the clip's last
    // slot gets the picture again with a slightly brighter corner block, which has bytes.
    void EncodeAt(AVFrame* picture, int64_t slot, bool lastSlot) {
        picture->pts = slot;
        // libavcodec gives a repeat as an empty packet or as none at all.
        const int before = written_;
        int packets = Encode(videoEncoder_.get(), picture, videoOut_, !lastSlot);
        if (packets == 0 && lastSlot) {
            FrameHandle marked(av_frame_clone(picture));
            if (!marked) throw ClipError("out of memory");
            MarkCorner(marked.get());
            marked->pts = slot;
            packets = Encode(videoEncoder_.get(), marked.get(), videoOut_);
        }
        if (written_ == before) WriteRepeatedFrame(slot);
    }

    void MarkCorner(AVFrame* picture) const {
        if (av_frame_make_writable(picture) < 0) return;
        for (int y = std::max(0, height_ - 8); y < height_; ++y)
            for (int x = std::max(0, width_ - 8); x < width_; ++x) {
                std::uint8_t& v = picture->data[0][y * picture->linesize[0] + x];
                v = v < 200 ? v + 12 : v - 12;
            }
    }

    void SendSound(bool all) {
        const int size = soundEncoder_->frame_size > 0 ? soundEncoder_->frame_size : 1024;
        while (av_audio_fifo_size(fifo_.get()) >= size ||
               (all && av_audio_fifo_size(fifo_.get()) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo_.get()));
            av_frame_unref(soundFrame_.get());
            soundFrame_->nb_samples = n;
            soundFrame_->format = AV_SAMPLE_FMT_FLTP;
            soundFrame_->sample_rate = soundRate_;
            av_channel_layout_copy(&soundFrame_->ch_layout, &soundEncoder_->ch_layout);
            if (av_frame_get_buffer(soundFrame_.get(), 0) < 0) throw ClipError("out of memory");
            av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(soundFrame_->data), n);
            soundFrame_->pts = soundSamples_;
            soundSamples_ += n;
            Encode(soundEncoder_.get(), soundFrame_.get(), soundOut_);
        }
    }

    void WriteRepeatedFrame(int64_t pts) {
        av_packet_unref(outPacket_.get());
        outPacket_->pts = outPacket_->dts = pts;
        outPacket_->duration = 1;
        av_packet_rescale_ts(outPacket_.get(), videoEncoder_->time_base, videoOut_->time_base);
        outPacket_->stream_index = videoOut_->index;
        if (const int w = av_interleaved_write_frame(output_.get(), outPacket_.get()); w < 0)
            throw ClipError("cannot write the clip: " + AvErrorText(w));
    }

    // Returns the number of packets with bytes the encoder gave. An empty one (a repeat) is
    // written unless `keepEmpty` is false.
    int Encode(AVCodecContext* encoder, const AVFrame* frame, AVStream* stream,
               bool keepEmpty = true) {
        if (const int rc = avcodec_send_frame(encoder, frame); rc < 0 && rc != AVERROR_EOF)
            throw ClipError("cannot encode the clip: " + AvErrorText(rc));
        for (int packets = 0;;) {
            const int rc = avcodec_receive_packet(encoder, outPacket_.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return packets;
            if (rc < 0) throw ClipError("cannot encode the clip: " + AvErrorText(rc));
            if (outPacket_->size > 0)
                ++packets;
            else if (!keepEmpty)
                continue;
            av_packet_rescale_ts(outPacket_.get(), encoder->time_base, stream->time_base);
            outPacket_->stream_index = stream->index;
            if (stream == videoOut_) ++written_;
            if (const int w = av_interleaved_write_frame(output_.get(), outPacket_.get()); w < 0)
                throw ClipError("cannot write the clip: " + AvErrorText(w));
        }
    }

    ClipFormat format_;
    double length_;
    double frameSeconds_;
    int width_, height_;
    int pictures_ = 0;
    int written_ = 0;  // video packets written, empty ones included
    int64_t heldSlot_ = 0, nextSlot_ = 0;
    bool soundDone_ = false;
    int soundRate_ = 0;
    double soundClock_ = -1e9;  // seconds of the next converted sample; unset until the first
    int64_t soundSamples_ = 0;
    CodecHandle videoEncoder_, soundEncoder_;
    FrameHandle held_, soundFrame_;
    PacketHandle outPacket_;
    ScalerHandle scaler_;
    ResamplerHandle resampler_;
    FifoHandle fifo_;
    OutputHandle output_;
    MemoryOutput memory_;
    AVStream* videoOut_ = nullptr;
    AVStream* soundOut_ = nullptr;
};

ClipEncoder::ClipEncoder(const ClipFormat& format, double seconds)
    : impl_(std::make_unique<Impl>(format, seconds)) {}
ClipEncoder::~ClipEncoder() = default;
void ClipEncoder::AddPicture(const AVFrame* picture, std::optional<double> seconds) {
    impl_->AddPicture(picture, seconds);
}
void ClipEncoder::AddSound(const AVFrame* sound, double seconds) {
    impl_->AddSound(sound, seconds);
}
bool ClipEncoder::SoundDone() const { return impl_->SoundDone(); }
int ClipEncoder::Pictures() const { return impl_->Pictures(); }
EncodedClip ClipEncoder::Finish() { return impl_->Finish(); }

}  // namespace orvanta::media
