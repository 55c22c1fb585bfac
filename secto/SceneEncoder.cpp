#include "SceneEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SourceInput.h"
#include "media/Rotation.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace orvanta::secto {
namespace {

using media::AvErrorText;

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

class ClipMaker {
  public:
    ClipMaker(const ClipRequest& request, const std::atomic<bool>& stop)
        : request_(request),
          stop_(stop),
          input_(request.source, 1, SourceInput::Sound::Decode),
          where_("\"" + request.source + "\": ") {}

    Clip Make() {
        SetUpVideo();
        if (input_.SoundCodec()) SetUpSound();
        OpenOutput();
        frameSeconds_ = request_.rate.FrameSeconds();
        slack_ = frameSeconds_ / 2;

        // A coarse index can land after the start; then go back further until the first frame
        // decoded is at or before it.
        for (double back = 0;; back = back == 0 ? 1.0 : back * 4) {
            lastBack_ = back;
            input_.SeekBefore(request_.start - back);
            firstTime_ = -1;
            input_.Pump([&](AVFrame* f) { return FirstFrameOnly(f); },
                        [](AVFrame*) { return true; }, &stop_);
            if (firstTime_ < 0 || firstTime_ <= request_.start + slack_ ||
                request_.start - back <= 0)
                break;
        }
        if (stop_) return {};
        input_.SeekBefore(request_.start - lastBack_);
        input_.Pump([&](AVFrame* f) { return OnVideo(f); }, [&](AVFrame* f) { return OnSound(f); },
                    &stop_);
        if (stop_) return {};
        if (frames_ == 0)
            throw SourceError(where_ + "no picture between " + std::to_string(request_.start) +
                              " s and " + std::to_string(request_.end) + " s");
        Finish();
        Clip clip;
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
    bool FirstFrameOnly(AVFrame* frame) {
        firstTime_ = input_.VideoTime(frame);
        return false;
    }

    void SetUpVideo() {
        const SourceFacts facts = input_.Facts();
        turns_ = facts.quarterTurns;
        const bool sideways = turns_ % 2 == 1;
        const int uprightHeight = sideways ? facts.width : facts.height;
        const double uprightAspect = sideways ? 1 / facts.displayAspect : facts.displayAspect;
        height_ = std::min(request_.maxHeight, uprightHeight) & ~1;
        width_ = std::max(2, static_cast<int>(std::lround(height_ * uprightAspect / 2)) * 2);
        height_ = std::max(height_, 2);
        const AVCodec* theora = avcodec_find_encoder_by_name("libtheora");
        if (!theora) throw SourceError("this FFmpeg has no Theora encoder (libtheora)");
        videoEncoder_.reset(avcodec_alloc_context3(theora));
        if (!videoEncoder_) throw SourceError("out of memory");
        const AVRational rate{request_.rate.num, request_.rate.den};
        videoEncoder_->width = width_;
        videoEncoder_->height = height_;
        videoEncoder_->pix_fmt = AV_PIX_FMT_YUV420P;
        videoEncoder_->time_base = av_inv_q(rate);
        videoEncoder_->framerate = rate;
        videoEncoder_->sample_aspect_ratio = AVRational{1, 1};
        videoEncoder_->gop_size = kClipKeyframeInterval;
        videoEncoder_->flags |= AV_CODEC_FLAG_QSCALE;
        videoEncoder_->global_quality = kTheoraQuality * FF_QP2LAMBDA;
        videoEncoder_->thread_count = 1;
        if (const int rc = avcodec_open2(videoEncoder_.get(), theora, nullptr); rc < 0)
            throw SourceError("cannot open the Theora encoder: " + AvErrorText(rc));
    }

    void SetUpSound() {
        const AVCodec* vorbis = avcodec_find_encoder_by_name("libvorbis");
        if (!vorbis) throw SourceError("this FFmpeg has no Vorbis encoder (libvorbis)");
        AVCodecContext* in = input_.SoundCodec();
        soundEncoder_.reset(avcodec_alloc_context3(vorbis));
        if (!soundEncoder_) throw SourceError("out of memory");
        soundRate_ =
            in->sample_rate > 0 ? std::min(in->sample_rate, kMostSoundRate) : kMostSoundRate;
        const int channels = std::clamp(in->ch_layout.nb_channels, 1, 2);
        av_channel_layout_default(&soundEncoder_->ch_layout, channels);
        soundEncoder_->sample_rate = soundRate_;
        soundEncoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        soundEncoder_->time_base = AVRational{1, soundRate_};
        soundEncoder_->flags |= AV_CODEC_FLAG_QSCALE;
        soundEncoder_->global_quality = kVorbisQuality * FF_QP2LAMBDA;
        if (const int rc = avcodec_open2(soundEncoder_.get(), vorbis, nullptr); rc < 0)
            throw SourceError("cannot open the Vorbis encoder: " + AvErrorText(rc));
        fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 4096));
        soundFrame_.reset(av_frame_alloc());
        if (!fifo_ || !soundFrame_) throw SourceError("out of memory");
    }

    void OpenOutput() {
        AVFormatContext* raw = nullptr;
        if (const int rc = avformat_alloc_output_context2(&raw, nullptr, "ogg", nullptr); rc < 0)
            throw SourceError("cannot make an Ogg file: " + AvErrorText(rc));
        output_.reset(raw);
        // The same scene gives the same bytes (no random stream serials): a resumed run ends with
        // the database an uninterrupted one would have written.
        output_->flags |= AVFMT_FLAG_BITEXACT;
        AVIOContext* io = nullptr;
        if (const int rc = avio_open_dyn_buf(&io); rc < 0) throw SourceError("out of memory");
        memory_.reset(io);
        output_->pb = io;
        videoOut_ = AddStream(videoEncoder_.get());
        if (soundEncoder_) soundOut_ = AddStream(soundEncoder_.get());
        if (const int rc = avformat_write_header(output_.get(), nullptr); rc < 0)
            throw SourceError("cannot write the Ogg headers: " + AvErrorText(rc));
        outPacket_.reset(av_packet_alloc());
        if (!outPacket_) throw SourceError("out of memory");
    }

    AVStream* AddStream(AVCodecContext* encoder) {
        AVStream* stream = avformat_new_stream(output_.get(), nullptr);
        if (!stream) throw SourceError("out of memory");
        stream->time_base = encoder->time_base;
        if (const int rc = avcodec_parameters_from_context(stream->codecpar, encoder); rc < 0)
            throw SourceError("cannot describe the clip's streams: " + AvErrorText(rc));
        return stream;
    }

    bool OnVideo(AVFrame* frame) {
        double t = input_.VideoTime(frame);
        if (t >= 0 && t < request_.start - slack_) return true;
        if (t >= request_.end - slack_) {
            videoDone_ = true;
            return SoundStillNeeded();
        }
        if (t < 0 && frames_ == 0) return true;  // no time and nothing taken yet: before the scene
        media::FrameHandle picture = Picture(frame);
        // The slot this frame is shown at on the clip's even clock: the nearest to its time, and
        // never one already taken, so that no frame is lost to a jittery timestamp.
        int64_t slot = nextSlot_;
        if (t >= 0)
            slot = std::max<int64_t>(slot, std::llround((t - request_.start) / frameSeconds_));
        // The held picture is shown until this one: a gap repeats it. The first picture starts
        // the clip.
        if (held_)
            EmitHeld(slot, false);
        else
            slot = 0;
        held_ = std::move(picture);
        heldSlot_ = slot;
        nextSlot_ = slot + 1;
        ++frames_;
        return true;
    }

    // The frame scaled to the clip's size, turned upright.
    media::FrameHandle Picture(const AVFrame* frame) {
        const bool sideways = turns_ % 2 == 1;
        const int scaledWidth = sideways ? height_ : width_;
        const int scaledHeight = sideways ? width_ : height_;
        scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                           static_cast<AVPixelFormat>(frame->format), scaledWidth,
                                           scaledHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                           nullptr, nullptr));
        if (!scaler_) throw SourceError(where_ + "cannot scale its pictures");
        media::FrameHandle scaled = NewPicture(scaledWidth, scaledHeight);
        sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, scaled->data,
                  scaled->linesize);
        if (turns_ == 0) return scaled;
        media::FrameHandle upright = NewPicture(width_, height_);
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            media::TurnPlane(scaled->data[plane], scaled->linesize[plane], scaledWidth >> shift,
                             scaledHeight >> shift, turns_, upright->data[plane],
                             upright->linesize[plane]);
        }
        return upright;
    }

    static media::FrameHandle NewPicture(int width, int height) {
        media::FrameHandle picture(av_frame_alloc());
        if (!picture) throw SourceError("out of memory");
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = width;
        picture->height = height;
        if (const int rc = av_frame_get_buffer(picture.get(), 0); rc < 0)
            throw SourceError("out of memory");
        return picture;
    }

    // The held picture shown on slots [heldSlot_, until). Theora codes a picture equal to the one
    // before as an empty packet, which libavcodec drops and the Ogg muxer does not flush at the
    // end of the file: a still or repeated last picture would end the clip early. The empty
    // packets go into the file as the format has them (repeats of the frame before); a last
    // picture that would be one gets a small brighter corner block, so that its packet has bytes
    // and the clip its full length.
    void EmitHeld(int64_t until, bool last) {
        until = std::max(until, heldSlot_ + 1);
        for (int64_t slot = heldSlot_; slot < until; ++slot) {
            if (last && slot + 1 == until &&
                (slot > heldSlot_ || (previous_ && SamePicture(held_.get(), previous_.get())))) {
                media::FrameHandle marked(av_frame_clone(held_.get()));
                if (!marked) throw SourceError("out of memory");
                MarkCorner(marked.get());
                EncodeAt(marked.get(), slot);
            } else {
                EncodeAt(held_.get(), slot);
            }
        }
        nextSlot_ = std::max(nextSlot_, until);
        previous_ = std::move(held_);
    }

    void EncodeAt(AVFrame* picture, int64_t slot) {
        picture->pts = slot;
        if (Encode(videoEncoder_.get(), picture, videoOut_) == 0) WriteRepeatedFrame(slot);
    }

    bool SamePicture(const AVFrame* a, const AVFrame* b) const {
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? height_ : (height_ + 1) / 2;
            const int bytes = plane == 0 ? width_ : (width_ + 1) / 2;
            for (int y = 0; y < rows; ++y)
                if (std::memcmp(a->data[plane] + y * a->linesize[plane],
                                b->data[plane] + y * b->linesize[plane],
                                static_cast<size_t>(bytes)) != 0)
                    return false;
        }
        return true;
    }

    void MarkCorner(AVFrame* picture) const {
        if (av_frame_make_writable(picture) < 0) return;
        for (int y = std::max(0, height_ - 8); y < height_; ++y)
            for (int x = std::max(0, width_ - 8); x < width_; ++x) {
                std::uint8_t& v = picture->data[0][y * picture->linesize[0] + x];
                v = v < 200 ? v + 12 : v - 12;
            }
    }

    // The sound runs a little behind the pictures in most files; read on until it reaches the end.
    bool SoundStillNeeded() const { return soundEncoder_ && !soundDone_; }

    bool OnSound(AVFrame* frame) {
        if (soundDone_) return !videoDone_;
        const double t = input_.SoundTime(frame);
        if (!resampler_) {
            SwrContext* raw = nullptr;
            if (swr_alloc_set_opts2(&raw, &soundEncoder_->ch_layout, AV_SAMPLE_FMT_FLTP, soundRate_,
                                    &frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                                    frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(raw) < 0) {
                swr_free(&raw);
                throw SourceError(where_ + "cannot convert its sound");
            }
            resampler_.reset(raw);
        }
        // Times of the converted samples follow on from the first frame's time, so that a gap of
        // a few samples in the stamps does not shift the sound.
        if (soundClock_ < 0) soundClock_ = t >= 0 ? t : request_.start;
        const int room = swr_get_out_samples(resampler_.get(), frame->nb_samples);
        std::vector<std::uint8_t*> planes(2, nullptr);
        std::vector<float> left(static_cast<size_t>(std::max(room, 1))), right(left.size());
        planes[0] = reinterpret_cast<std::uint8_t*>(left.data());
        planes[1] = reinterpret_cast<std::uint8_t*>(right.data());
        const int got =
            swr_convert(resampler_.get(), planes.data(), room,
                        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        if (got < 0) throw SourceError(where_ + "cannot convert its sound");
        const double first = soundClock_;
        soundClock_ += static_cast<double>(got) / soundRate_;
        // Samples [skip, keep) of this piece lie in the scene.
        const auto index = [&](double seconds) {
            return static_cast<int>(std::clamp(std::llround((seconds - first) * soundRate_), 0LL,
                                               static_cast<long long>(got)));
        };
        const int skip = index(request_.start);
        const int keep = index(request_.end);
        if (keep > skip && soundSamples_ == 0 && av_audio_fifo_size(fifo_.get()) == 0) {
            // The sound starts after the scene does (its packets began after the seek point):
            // silence keeps it in step with the pictures.
            const double late = first + static_cast<double>(skip) / soundRate_ - request_.start;
            const int gap = static_cast<int>(std::min(1.0, std::max(0.0, late)) * soundRate_);
            if (gap > 1) {
                std::vector<float> silence(static_cast<size_t>(gap), 0.0f);
                void* quiet[2] = {silence.data(), silence.data()};
                av_audio_fifo_write(fifo_.get(), quiet, gap);
            }
        }
        if (keep > skip) {
            std::uint8_t* part[2] = {reinterpret_cast<std::uint8_t*>(left.data() + skip),
                                     reinterpret_cast<std::uint8_t*>(right.data() + skip)};
            av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(part), keep - skip);
            SendSound(false);
        }
        if (soundClock_ >= request_.end) soundDone_ = true;
        return !(videoDone_ && soundDone_);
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
            if (av_frame_get_buffer(soundFrame_.get(), 0) < 0) throw SourceError("out of memory");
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
            throw SourceError("cannot write the clip: " + AvErrorText(w));
    }

    // Returns the number of packets the encoder gave.
    int Encode(AVCodecContext* encoder, const AVFrame* frame, AVStream* stream) {
        if (const int rc = avcodec_send_frame(encoder, frame); rc < 0 && rc != AVERROR_EOF)
            throw SourceError(where_ + "cannot encode the clip: " + AvErrorText(rc));
        for (int packets = 0;; ++packets) {
            const int rc = avcodec_receive_packet(encoder, outPacket_.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return packets;
            if (rc < 0) throw SourceError(where_ + "cannot encode the clip: " + AvErrorText(rc));
            av_packet_rescale_ts(outPacket_.get(), encoder->time_base, stream->time_base);
            outPacket_->stream_index = stream->index;
            if (const int w = av_interleaved_write_frame(output_.get(), outPacket_.get()); w < 0)
                throw SourceError("cannot write the clip: " + AvErrorText(w));
        }
    }

    void Finish() {
        // The clip lasts the scene: the last picture is shown until its end.
        if (held_) EmitHeld(std::llround((request_.end - request_.start) / frameSeconds_), true);
        Encode(videoEncoder_.get(), nullptr, videoOut_);
        if (soundEncoder_) {
            SendSound(true);
            Encode(soundEncoder_.get(), nullptr, soundOut_);
        }
        if (const int rc = av_write_trailer(output_.get()); rc < 0)
            throw SourceError("cannot finish the clip: " + AvErrorText(rc));
    }

    const ClipRequest& request_;
    const std::atomic<bool>& stop_;
    SourceInput input_;
    std::string where_;
    double frameSeconds_ = 0.04;
    double slack_ = 0;
    double firstTime_ = -1;
    double lastBack_ = 0;
    int width_ = 0, height_ = 0;
    int turns_ = 0;
    int frames_ = 0;  // frames of the source taken
    int64_t heldSlot_ = 0, nextSlot_ = 0;
    bool videoDone_ = false;
    bool soundDone_ = false;
    int soundRate_ = 0;
    double soundClock_ = -1;
    int64_t soundSamples_ = 0;
    media::CodecHandle videoEncoder_, soundEncoder_;
    media::FrameHandle held_, previous_, soundFrame_;
    media::PacketHandle outPacket_;
    media::ScalerHandle scaler_;
    ResamplerHandle resampler_;
    FifoHandle fifo_;
    OutputHandle output_;
    MemoryOutput memory_;
    AVStream* videoOut_ = nullptr;
    AVStream* soundOut_ = nullptr;
};

}  // namespace

Clip EncodeClip(const ClipRequest& request, const std::atomic<bool>& stop) {
    return ClipMaker(request, stop).Make();
}

}  // namespace orvanta::secto
