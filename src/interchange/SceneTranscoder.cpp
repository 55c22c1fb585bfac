#include "interchange/SceneTranscoder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "interchange/VideoProbe.h"
#include "media/FfmpegHandles.h"
#include "media/FfmpegVideo.h"
#include "media/FrameReader.h"
#include "media/Rotation.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace orvanta::interchange {

namespace {

struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct FifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
struct ResamplerFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct DictionaryFree {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoFree>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFree>;

struct Codecs {
    const char* container;
    const char* video;
    const char* audio;
};

Codecs CodecsOf(VideoFormat format) {
    switch (format) {
        case VideoFormat::WebmVp9:
            return {"webm", "libvpx-vp9", "libopus"};
        case VideoFormat::WebmVp8:
            return {"webm", "libvpx", "libvorbis"};
        case VideoFormat::Mp4:
            break;
    }
    return {"mp4", "libx264", "aac"};
}

class Transcoder {
  public:
    Transcoder(const TranscodeJob& job, const std::function<bool(double)>& progress)
        : job_(job), options_(*job.options), progress_(progress) {}

    TranscodeResult Run() {
        OpenInput();
        OpenOutput();
        media::FrameReader reader;
        // A damaged packet or frame fails the scene: a file that claims every frame must have it.
        reader.Attach(input_.get(), {0, true, false});
        reader.AddStream(videoIndex_, videoDecoder_.get());
        if (audioDecoder_) reader.AddStream(audioIndex_, audioDecoder_.get());
        if (job_.range && firstFrame_ > 0) {
            // The keyframe before the first frame; the frames before it are decoded and dropped.
            const double at = (firstFrame_ - 0.5) / RateValue() + zero_;
            const AVRational base = input_->streams[videoIndex_]->time_base;
            reader.SeekBefore(videoIndex_, std::llround(at / av_q2d(base)));
        }
        media::FrameHandle frame(av_frame_alloc());
        if (!frame) Fail("out of memory", AVERROR(ENOMEM));
        while (!(videoDone_ && audioDone_)) {
            int stream = -1;
            try {
                stream = reader.Next(frame.get());
            } catch (const media::VideoError& e) {
                throw VideoFileError(InputName() + ": " + e.what());
            }
            if (stream < 0) break;
            const bool more = stream == videoIndex_ ? TakeVideo(frame.get()) : true;
            if (stream == audioIndex_) TakeAudio(frame.get());
            av_frame_unref(frame.get());
            if (!more) return {false, written_};
        }
        if (written_ == 0) Fail("no picture in the scene's range", 0);
        if (audioEncoder_) {
            FlushResampler();
            DrainFifo(true);
            Encode(audioEncoder_.get(), audioStream_, nullptr);
        }
        Encode(videoEncoder_.get(), videoStream_, nullptr);
        Check(av_write_trailer(output_.get()), "finishing the file");
        Check(avio_closep(&output_->pb), "closing the file");
        return {true, written_};
    }

  private:
    [[noreturn]] void Fail(const std::string& what, int code) {
        std::string message = Named() + ": " + what;
        if (code < 0) message += ": " + media::AvErrorText(code);
        throw VideoFileError(message);
    }
    int Check(int result, const char* what) {
        if (result < 0) Fail(what, result);
        return result;
    }
    double RateValue() const { return av_q2d(rate_); }
    const std::string& InputName() const {
        return job_.inputName.empty() ? job_.input : job_.inputName;
    }
    const std::string& Named() const { return job_.name.empty() ? job_.output : job_.name; }

    void OpenInput() {
        try {
            input_ = media::OpenClip(job_.input, media::Probe::Always);
            videoIndex_ = media::FindBestStream(input_.get(), AVMEDIA_TYPE_VIDEO);
            if (videoIndex_ < 0)
                throw media::VideoError(media::Step::NoStream, "no video stream", videoIndex_);
            media::DecoderSettings settings;
            settings.threads = options_.threads;
            settings.exactCrop = false;
            AVStream* video = input_->streams[videoIndex_];
            videoDecoder_ = media::OpenDecoder(video, settings);
            audioIndex_ = media::FindBestStream(input_.get(), AVMEDIA_TYPE_AUDIO, videoIndex_);
            if (audioIndex_ >= 0) {
                settings.threads = 1;
                audioDecoder_ = media::OpenDecoder(input_->streams[audioIndex_], settings);
            }
            media::DiscardAllBut(input_.get(), {videoIndex_, audioIndex_});
            rate_ = av_guess_frame_rate(input_.get(), video, nullptr);
            if (rate_.num <= 0 || rate_.den <= 0) rate_ = AVRational{25, 1};
            turns_ = media::QuarterTurns(video);
        } catch (const media::VideoError& e) {
            throw VideoFileError(InputName() + ": " + e.what());
        }
        // Scene times count from the start of the file, as the players show them.
        zero_ =
            input_->start_time != AV_NOPTS_VALUE ? input_->start_time / double(AV_TIME_BASE) : 0;
        audioDone_ = !audioDecoder_;
        const AVStream* video = input_->streams[videoIndex_];
        if (job_.range) {
            firstFrame_ = std::llround(std::max(0.0, job_.range->first) * RateValue());
            endFrame_ = std::llround(std::max(0.0, job_.range->second) * RateValue());
            expected_ = std::max<long long>(1, endFrame_ - firstFrame_);
        } else if (video->nb_frames > 0) {
            expected_ = video->nb_frames;
        } else if (input_->duration > 0) {
            expected_ = std::max<long long>(
                1, std::llround(input_->duration / double(AV_TIME_BASE) * RateValue()));
        }
    }

    static AVCodecContext* NewEncoder(media::CodecHandle& handle, const char* name,
                                      const std::string& output) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec) throw VideoFileError(output + ": FFmpeg has no " + name + " encoder");
        handle.reset(avcodec_alloc_context3(codec));
        if (!handle) throw VideoFileError(output + ": out of memory");
        return handle.get();
    }

    void OpenOutput() {
        const Codecs codecs = CodecsOf(job_.format);
        AVFormatContext* raw = nullptr;
        Check(avformat_alloc_output_context2(&raw, nullptr, codecs.container, job_.output.c_str()),
              "making the file");
        output_.reset(raw);
        for (const auto& [key, value] : job_.metadata)
            if (!value.empty()) av_dict_set(&output_->metadata, key.c_str(), value.c_str(), 0);
        if (audioDecoder_) OpenAudioEncoder(codecs.audio);
        // The video encoder waits for the first picture, which gives the size.
    }

    void OpenAudioEncoder(const char* name) {
        AVCodecContext* a = NewEncoder(audioEncoder_, name, Named());
        const AVCodec* codec = a->codec;
        const int inRate = audioDecoder_->sample_rate;
        int rate = inRate;
        if (codec->supported_samplerates) {
            rate = 0;
            for (const int* r = codec->supported_samplerates; *r; ++r)
                if (*r == inRate) rate = inRate;
            if (!rate) rate = 48000;
        }
        a->sample_rate = rate;
        a->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        // Mono stays mono; anything more becomes stereo, which every player takes.
        av_channel_layout_default(&a->ch_layout, audioDecoder_->ch_layout.nb_channels == 1 ? 1 : 2);
        a->time_base = AVRational{1, rate};
        if (job_.format == VideoFormat::WebmVp8) {
            // Vorbis by quality: a fixed bit rate fits only some rates and channel counts.
            a->flags |= AV_CODEC_FLAG_QSCALE;
            a->global_quality = 4 * FF_QP2LAMBDA;
        } else {
            a->bit_rate = options_.audioBitRate;
        }
        if (output_->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Check(avcodec_open2(a, codec, nullptr), "opening the sound encoder");
        audioStream_ = avformat_new_stream(output_.get(), nullptr);
        if (!audioStream_) Fail("out of memory", AVERROR(ENOMEM));
        Check(avcodec_parameters_from_context(audioStream_->codecpar, a), "sound parameters");
        audioStream_->time_base = a->time_base;

        SwrContext* swr = nullptr;
        Check(swr_alloc_set_opts2(&swr, &a->ch_layout, a->sample_fmt, a->sample_rate,
                                  &audioDecoder_->ch_layout, audioDecoder_->sample_fmt, inRate, 0,
                                  nullptr),
              "converting the sound");
        resampler_.reset(swr);
        Check(swr_init(swr), "converting the sound");
        fifo_.reset(av_audio_fifo_alloc(a->sample_fmt, a->ch_layout.nb_channels, 4096));
        if (!fifo_) Fail("out of memory", AVERROR(ENOMEM));
        const double seconds = job_.range ? double(firstFrame_) / RateValue() : 0;
        const double end = job_.range ? double(endFrame_) / RateValue() : 0;
        firstSample_ = std::llround(seconds * inRate);
        endSample_ = std::llround(end * inRate);
    }

    void OpenVideoEncoder(int width, int height) {
        const Codecs codecs = CodecsOf(job_.format);
        AVCodecContext* v = NewEncoder(videoEncoder_, codecs.video, Named());
        v->width = width;
        v->height = height;
        v->pix_fmt = AV_PIX_FMT_YUV420P;
        AVRational aspect = videoDecoder_->sample_aspect_ratio;
        if (turns_ % 2 == 1) std::swap(aspect.num, aspect.den);
        v->sample_aspect_ratio = aspect.num > 0 ? aspect : AVRational{1, 1};
        v->framerate = rate_;
        v->time_base = av_inv_q(rate_);
        v->thread_count = options_.threads;
        v->color_range = videoDecoder_->color_range;
        v->colorspace = videoDecoder_->colorspace;
        v->color_primaries = videoDecoder_->color_primaries;
        v->color_trc = videoDecoder_->color_trc;
        if (output_->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const std::string quality = std::to_string(options_.quality);
        if (job_.format == VideoFormat::Mp4) {
            av_opt_set(v->priv_data, "preset", options_.preset.c_str(), 0);
            av_opt_set(v->priv_data, "crf", quality.c_str(), 0);
        } else {
            // Constant quality; VP8 needs a ceiling besides.
            av_opt_set(v->priv_data, "crf", quality.c_str(), 0);
            v->bit_rate = job_.format == VideoFormat::WebmVp8 ? 4000000 : 0;
            av_opt_set(v->priv_data, "deadline", "good", 0);
            av_opt_set_int(v->priv_data, "cpu-used", 4, 0);
            if (job_.format == VideoFormat::WebmVp9) av_opt_set_int(v->priv_data, "row-mt", 1, 0);
        }
        Check(avcodec_open2(v, v->codec, nullptr), "opening the video encoder");
        videoStream_ = avformat_new_stream(output_.get(), nullptr);
        if (!videoStream_) Fail("out of memory", AVERROR(ENOMEM));
        Check(avcodec_parameters_from_context(videoStream_->codecpar, v), "video parameters");
        videoStream_->time_base = v->time_base;
        videoStream_->avg_frame_rate = rate_;

        Check(avio_open(&output_->pb, job_.output.c_str(), AVIO_FLAG_WRITE), "creating the file");
        AVDictionary* raw = nullptr;
        // The index first, so that a browser can start playing before the whole file is in.
        if (job_.format == VideoFormat::Mp4) av_dict_set(&raw, "movflags", "+faststart", 0);
        std::unique_ptr<AVDictionary, DictionaryFree> settings(raw);
        AVDictionary* header = settings.release();
        const int rc = avformat_write_header(output_.get(), &header);
        settings.reset(header);
        Check(rc, "writing the file's header");
        headerWritten_ = true;
        DrainFifo(false);  // sound that came before the first picture
    }

    // False when the caller cancelled.
    bool TakeVideo(AVFrame* frame) {
        if (job_.range) {
            const std::int64_t t = media::FrameTime(frame);
            const double at = t == AV_NOPTS_VALUE
                                  ? double(firstFrame_ + written_) / RateValue()
                                  : t * av_q2d(input_->streams[videoIndex_]->time_base) - zero_;
            const long long index = std::llround(at * RateValue());
            if (index < firstFrame_) return true;
            if (index >= endFrame_) {
                videoDone_ = true;
                return true;
            }
        }
        const int width = frame->width & ~1, height = frame->height & ~1;
        if (width < 2 || height < 2) Fail("a picture too small to encode", 0);
        const int outWidth = turns_ % 2 ? height : width, outHeight = turns_ % 2 ? width : height;
        if (!videoEncoder_) OpenVideoEncoder(outWidth, outHeight);
        AVFrame* out = frame;
        if (frame->format != AV_PIX_FMT_YUV420P || frame->width != width ||
            frame->height != height) {
            scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                               static_cast<AVPixelFormat>(frame->format), width,
                                               height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                               nullptr, nullptr));
            if (!scaler_) Fail("cannot convert the pictures", 0);
            converted_ = NewPicture(width, height);
            sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height,
                      converted_->data, converted_->linesize);
            out = converted_.get();
        }
        if (turns_ != 0) {
            turned_ = NewPicture(outWidth, outHeight);
            for (int plane = 0; plane < 3; ++plane) {
                const int shift = plane == 0 ? 0 : 1;
                media::TurnPlane(out->data[plane], out->linesize[plane], width >> shift,
                                 height >> shift, turns_, turned_->data[plane],
                                 turned_->linesize[plane]);
            }
            out = turned_.get();
        }
        if (out != frame) {
            out->color_range = frame->color_range;
            out->colorspace = frame->colorspace;
            out->color_primaries = frame->color_primaries;
            out->color_trc = frame->color_trc;
        }
        out->pts = written_++;
        out->pict_type = AV_PICTURE_TYPE_NONE;
        Encode(videoEncoder_.get(), videoStream_, out);
        if (job_.range && firstFrame_ + written_ >= endFrame_) videoDone_ = true;
        if (progress_) return progress_(std::min(0.999, double(written_) / double(expected_)));
        return true;
    }

    media::FrameHandle NewPicture(int width, int height) {
        media::FrameHandle picture(av_frame_alloc());
        if (!picture) Fail("out of memory", AVERROR(ENOMEM));
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = width;
        picture->height = height;
        Check(av_frame_get_buffer(picture.get(), 0), "a picture buffer");
        return picture;
    }

    void TakeAudio(AVFrame* frame) {
        if (!audioEncoder_) return;
        int offset = 0, count = frame->nb_samples;
        const std::int64_t t = media::FrameTime(frame);
        const int inRate = audioDecoder_->sample_rate;
        const long long first =
            t == AV_NOPTS_VALUE
                ? nextSample_
                : std::llround((t * av_q2d(input_->streams[audioIndex_]->time_base) - zero_) *
                               inRate);
        nextSample_ = first + count;
        if (job_.range) {
            const long long from = std::max<long long>(first, firstSample_);
            const long long to = std::min<long long>(first + count, endSample_);
            if (first + count >= endSample_) audioDone_ = true;
            if (to <= from) return;
            offset = static_cast<int>(from - first);
            count = static_cast<int>(to - from);
        }
        const AVSampleFormat format = static_cast<AVSampleFormat>(frame->format);
        const int bytes = av_get_bytes_per_sample(format);
        const int channels = frame->ch_layout.nb_channels;
        const bool planar = av_sample_fmt_is_planar(format);
        std::vector<const std::uint8_t*> in(planar ? channels : 1);
        for (size_t c = 0; c < in.size(); ++c)
            in[c] =
                frame->extended_data[c] + std::ptrdiff_t(offset) * bytes * (planar ? 1 : channels);
        Resample(in.data(), count);
    }

    void Resample(const std::uint8_t** in, int count) {
        const int room = swr_get_out_samples(resampler_.get(), count);
        if (room <= 0) return;
        media::FrameHandle out(av_frame_alloc());
        if (!out) Fail("out of memory", AVERROR(ENOMEM));
        out->nb_samples = room;
        out->format = audioEncoder_->sample_fmt;
        out->sample_rate = audioEncoder_->sample_rate;
        Check(av_channel_layout_copy(&out->ch_layout, &audioEncoder_->ch_layout), "channels");
        Check(av_frame_get_buffer(out.get(), 0), "a sound buffer");
        const int got = Check(swr_convert(resampler_.get(), out->data, room, in, count),
                              "converting the sound");
        Check(av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(out->data), got),
              "buffering the sound");
        if (headerWritten_) DrainFifo(false);
    }

    void FlushResampler() { Resample(nullptr, 0); }

    // The sound encoders take frames of their own size; the rest waits for more sound (the
    // library pads a short last frame itself).
    void DrainFifo(bool all) {
        if (!headerWritten_ || !audioEncoder_) return;
        const int size = audioEncoder_->frame_size > 0 ? audioEncoder_->frame_size : 1024;
        while (av_audio_fifo_size(fifo_.get()) >= (all ? 1 : size)) {
            media::FrameHandle frame(av_frame_alloc());
            if (!frame) Fail("out of memory", AVERROR(ENOMEM));
            frame->nb_samples = std::min(size, av_audio_fifo_size(fifo_.get()));
            frame->format = audioEncoder_->sample_fmt;
            frame->sample_rate = audioEncoder_->sample_rate;
            Check(av_channel_layout_copy(&frame->ch_layout, &audioEncoder_->ch_layout), "channels");
            Check(av_frame_get_buffer(frame.get(), 0), "a sound buffer");
            Check(av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data),
                                     frame->nb_samples),
                  "reading the buffered sound");
            frame->pts = samples_;
            samples_ += frame->nb_samples;
            Encode(audioEncoder_.get(), audioStream_, frame.get());
        }
    }

    void Encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame) {
        int rc = avcodec_send_frame(encoder, frame);
        if (rc == AVERROR_EOF) return;
        Check(rc, "encoding");
        media::PacketHandle packet(av_packet_alloc());
        if (!packet) Fail("out of memory", AVERROR(ENOMEM));
        while ((rc = avcodec_receive_packet(encoder, packet.get())) >= 0) {
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            Check(av_interleaved_write_frame(output_.get(), packet.get()), "writing the file");
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) Check(rc, "encoding");
    }

    const TranscodeJob& job_;
    const VideoExportOptions& options_;
    const std::function<bool(double)>& progress_;
    media::FormatHandle input_;
    Output output_;
    media::CodecHandle videoDecoder_, audioDecoder_, videoEncoder_, audioEncoder_;
    media::ScalerHandle scaler_;
    media::FrameHandle converted_, turned_;
    Resampler resampler_;
    Fifo fifo_;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    int videoIndex_ = -1, audioIndex_ = -1, turns_ = 0;
    AVRational rate_{25, 1};
    double zero_ = 0;
    long long firstFrame_ = 0, endFrame_ = 0, expected_ = 1, written_ = 0;
    long long firstSample_ = 0, endSample_ = 0, nextSample_ = 0, samples_ = 0;
    bool videoDone_ = false, audioDone_ = true, headerWritten_ = false;
};

}  // namespace

TranscodeResult TranscodeScene(const TranscodeJob& job,
                               const std::function<bool(double done)>& progress) {
    return Transcoder(job, progress).Run();
}

}  // namespace orvanta::interchange
