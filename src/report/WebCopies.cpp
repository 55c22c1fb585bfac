#include "report/WebCopies.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "media/FfmpegHandles.h"
#include "media/FfmpegVideo.h"
#include "media/FrameReader.h"
#include "platform/AtomicFile.h"
#include "report/BackgroundPriority.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

namespace orvanta {

namespace {

// The output and the sound buffer are this file's own; the rest are the shared handles.
struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct FifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using Input = media::FormatHandle;
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;
using Codec = media::CodecHandle;
using Frame = media::FrameHandle;
using Packet = media::PacketHandle;
using Scale = media::ScalerHandle;
using Fifo = std::unique_ptr<AVAudioFifo, FifoFree>;

// Throws FFmpeg's words for a negative result.
int Check(int result, const char* what) {
    if (result < 0) throw WebCopyError(std::string(what) + ": " + media::AvErrorText(result));
    return result;
}

Frame NewFrame() {
    Frame frame(av_frame_alloc());
    if (!frame) throw WebCopyError("out of memory");
    return frame;
}

// This file's own words for a step of the media layer that failed, with FFmpeg's after them.
[[noreturn]] void Reword(const media::VideoError& e) {
    const char* what = "decoding the clip";
    switch (e.step()) {
        case media::Step::Open:
            what = "opening the clip";
            break;
        case media::Step::Probe:
            what = "reading the clip's streams";
            break;
        case media::Step::NoStream:
            what = "finding the clip's video";
            break;
        case media::Step::NoDecoder:
            throw WebCopyError("no decoder for the clip's stream");
        case media::Step::SetUp:
            what = "decoder parameters";
            break;
        case media::Step::OpenCodec:
            what = "opening the decoder";
            break;
        case media::Step::Read:
            what = "reading the clip";
            break;
        case media::Step::Memory:
            throw WebCopyError("out of memory");
        case media::Step::Decode:
        case media::Step::Seek:
        case media::Step::Convert:
            break;
    }
    throw WebCopyError(std::string(what) + ": " + media::AvErrorText(e.code()));
}

Codec OpenDecoder(AVStream* stream) {
    media::DecoderSettings settings;
    settings.threads = 1;        // one clip per core already
    settings.exactCrop = false;  // the copy is made of the pictures as the library crops them
    return media::OpenDecoder(stream, settings);
}

Codec NewEncoder(const char* name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) throw WebCopyError(std::string("FFmpeg has no ") + name + " encoder");
    return Codec(avcodec_alloc_context3(codec));
}

class Transcoder {
  public:
    Transcoder(const WebCopyJob& job, const std::atomic<bool>& cancel)
        : job_(job), cancel_(cancel) {}

    // False when cancelled.
    bool Run() {
        OpenInput();
        // FFmpeg writes (and seeks in) the temporary file by its name; the atomic file owns it,
        // so a copy that fails or is cancelled leaves nothing half-written behind.
        AtomicFile webm(QFile::encodeName(job_.webm).toStdString(),
                        AtomicFile::Durability::Durable);
        OpenOutput(QFile::decodeName(QByteArray::fromStdString(webm.TemporaryName())));
        // Every packet counts: one the decoder refuses, or one that cannot be read, fails the copy.
        media::FrameReader reader;
        reader.Attach(input_.get(), {0, true, false});
        reader.AddStream(videoIndex_, videoDecoder_.get());
        if (audioDecoder_) reader.AddStream(audioIndex_, audioDecoder_.get());
        Frame frame = NewFrame();
        while (!cancel_) {
            int stream = -1;
            try {
                stream = reader.Next(frame.get());
            } catch (const media::VideoError& e) {
                Reword(e);
            }
            if (stream < 0) break;  // the end, with the decoders drained
            if (stream == videoIndex_)
                TakeVideoFrame(frame.get());
            else
                TakeAudioFrame(frame.get());
            av_frame_unref(frame.get());
        }
        if (cancel_) return false;
        if (audioDecoder_) {
            DrainFifo(true);
            Encode(audioEncoder_.get(), audioStream_, nullptr);
        }
        Encode(videoEncoder_.get(), videoStream_, nullptr);
        Check(av_write_trailer(output_.get()), "finishing the WebM copy");
        Check(avio_closep(&output_->pb), "closing the WebM copy");
        webm.Commit();
        WritePoster();
        return true;
    }

  private:
    void OpenInput() {
        try {
            input_ =
                media::OpenClip(QFile::encodeName(job_.clip).toStdString(), media::Probe::Always);
            videoIndex_ = media::FindBestStream(input_.get(), AVMEDIA_TYPE_VIDEO);
            if (videoIndex_ < 0)
                throw media::VideoError(media::Step::NoStream, "no video", videoIndex_);
            videoDecoder_ = OpenDecoder(input_->streams[videoIndex_]);
            audioIndex_ = media::FindBestStream(input_.get(), AVMEDIA_TYPE_AUDIO);
            if (audioIndex_ >= 0) audioDecoder_ = OpenDecoder(input_->streams[audioIndex_]);
        } catch (const media::VideoError& e) {
            Reword(e);
        }
        const AVStream* video = input_->streams[videoIndex_];
        // The poster is the frame in the middle of the clip.
        const double seconds = input_->duration > 0 ? input_->duration / double(AV_TIME_BASE) : 0;
        middle_ = seconds / 2;
        videoTimeBase_ = video->time_base;
    }

    void OpenOutput(const QString& path) {
        AVFormatContext* raw = nullptr;
        const QByteArray name = QFile::encodeName(path);
        Check(avformat_alloc_output_context2(&raw, nullptr, "webm", name.constData()),
              "making the WebM copy");
        output_.reset(raw);

        const AVStream* in = input_->streams[videoIndex_];
        videoEncoder_ = NewEncoder("libvpx");
        AVCodecContext* v = videoEncoder_.get();
        v->width = videoDecoder_->width;
        v->height = videoDecoder_->height;
        v->pix_fmt = AV_PIX_FMT_YUV420P;
        v->sample_aspect_ratio = videoDecoder_->sample_aspect_ratio;
        v->time_base = in->time_base;
        v->framerate = av_guess_frame_rate(input_.get(), const_cast<AVStream*>(in), nullptr);
        v->bit_rate = 1500000;
        v->thread_count = 1;
        if (output_->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(v->priv_data, "deadline", "good", 0);
        av_opt_set_int(v->priv_data, "cpu-used", 5, 0);
        Check(avcodec_open2(v, v->codec, nullptr), "opening the VP8 encoder");
        videoStream_ = avformat_new_stream(output_.get(), nullptr);
        Check(avcodec_parameters_from_context(videoStream_->codecpar, v), "VP8 parameters");
        videoStream_->time_base = v->time_base;

        if (audioDecoder_) {
            if (audioDecoder_->sample_fmt != AV_SAMPLE_FMT_FLTP)
                throw WebCopyError("the clip's sound is not in planar floating point samples");
            audioEncoder_ = NewEncoder("libvorbis");
            AVCodecContext* a = audioEncoder_.get();
            a->sample_fmt = AV_SAMPLE_FMT_FLTP;
            a->sample_rate = audioDecoder_->sample_rate;
            Check(av_channel_layout_copy(&a->ch_layout, &audioDecoder_->ch_layout),
                  "channel layout");
            a->time_base = AVRational{1, a->sample_rate};
            // Quality, not a bit rate: a fixed rate fits only some rates and channel counts.
            a->flags |= AV_CODEC_FLAG_QSCALE;
            a->global_quality = 4 * FF_QP2LAMBDA;
            if (output_->oformat->flags & AVFMT_GLOBALHEADER)
                a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            Check(avcodec_open2(a, a->codec, nullptr), "opening the Vorbis encoder");
            audioStream_ = avformat_new_stream(output_.get(), nullptr);
            Check(avcodec_parameters_from_context(audioStream_->codecpar, a), "Vorbis parameters");
            audioStream_->time_base = a->time_base;
            fifo_.reset(av_audio_fifo_alloc(a->sample_fmt, a->ch_layout.nb_channels, 4096));
            if (!fifo_) throw WebCopyError("out of memory");
        }
        Check(avio_open(&output_->pb, name.constData(), AVIO_FLAG_WRITE), "creating the WebM copy");
        Check(avformat_write_header(output_.get(), nullptr), "writing the WebM header");
    }

    void TakeVideoFrame(AVFrame* frame) {
        frame->pts = frame->best_effort_timestamp;
        const double at = frame->pts == AV_NOPTS_VALUE ? 0 : frame->pts * av_q2d(videoTimeBase_);
        // The latest frame not after the middle; the first one when the length is unknown.
        if (!poster_ || at <= middle_) {
            poster_ = NewFrame();
            Check(av_frame_ref(poster_.get(), frame), "keeping the poster frame");
        }
        AVFrame* out = frame;
        Frame converted;
        if (frame->format != AV_PIX_FMT_YUV420P) {
            converted = Convert(frame, frame->width, frame->height, AV_PIX_FMT_YUV420P);
            converted->pts = frame->pts;
            out = converted.get();
        }
        out->pict_type = AV_PICTURE_TYPE_NONE;
        Encode(videoEncoder_.get(), videoStream_, out);
    }

    void TakeAudioFrame(AVFrame* frame) {
        Check(av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(frame->extended_data),
                                  frame->nb_samples),
              "buffering the sound");
        DrainFifo(false);
    }

    // The Vorbis encoder takes frames of its own size; the rest waits for more sound.
    void DrainFifo(bool all) {
        const int size = audioEncoder_->frame_size > 0 ? audioEncoder_->frame_size : 1024;
        while (av_audio_fifo_size(fifo_.get()) >= (all ? 1 : size)) {
            Frame frame = NewFrame();
            frame->nb_samples = std::min(size, av_audio_fifo_size(fifo_.get()));
            frame->format = audioEncoder_->sample_fmt;
            frame->sample_rate = audioEncoder_->sample_rate;
            Check(av_channel_layout_copy(&frame->ch_layout, &audioEncoder_->ch_layout),
                  "channel layout");
            Check(av_frame_get_buffer(frame.get(), 0), "sound buffer");
            Check(av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data),
                                     frame->nb_samples),
                  "reading buffered sound");
            frame->pts = samples_;
            samples_ += frame->nb_samples;
            Encode(audioEncoder_.get(), audioStream_, frame.get());
        }
    }

    void Encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame) {
        int rc = avcodec_send_frame(encoder, frame);
        if (rc == AVERROR_EOF) return;
        Check(rc, "encoding the WebM copy");
        Packet packet(av_packet_alloc());
        while ((rc = avcodec_receive_packet(encoder, packet.get())) >= 0) {
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            Check(av_interleaved_write_frame(output_.get(), packet.get()), "writing the WebM copy");
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) Check(rc, "encoding the WebM copy");
    }

    Frame Convert(const AVFrame* frame, int width, int height, AVPixelFormat format) {
        Scale scale(sws_getContext(frame->width, frame->height,
                                   static_cast<AVPixelFormat>(frame->format), width, height, format,
                                   SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scale) throw WebCopyError("cannot convert the clip's pictures");
        Frame out = NewFrame();
        out->format = format;
        out->width = width;
        out->height = height;
        Check(av_frame_get_buffer(out.get(), 0), "picture buffer");
        sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, out->data,
                  out->linesize);
        return out;
    }

    void WritePoster() {
        if (!poster_) throw WebCopyError("the clip has no pictures");
        const int width = std::min(kPosterWidth, poster_->width) & ~1;
        const int height = std::max(2, int(double(poster_->height) * width / poster_->width) & ~1);
        Frame picture = Convert(poster_.get(), width, height, AV_PIX_FMT_YUVJ420P);
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        if (!codec) throw WebCopyError("FFmpeg has no JPEG encoder");
        Codec jpeg(avcodec_alloc_context3(codec));
        jpeg->width = width;
        jpeg->height = height;
        jpeg->pix_fmt = AV_PIX_FMT_YUVJ420P;
        jpeg->time_base = AVRational{1, 25};
        jpeg->flags |= AV_CODEC_FLAG_QSCALE;
        Check(avcodec_open2(jpeg.get(), codec, nullptr), "opening the JPEG encoder");
        picture->quality = FF_QP2LAMBDA * 4;
        picture->pts = 0;
        Check(avcodec_send_frame(jpeg.get(), picture.get()), "encoding the poster");
        Packet packet(av_packet_alloc());
        Check(avcodec_receive_packet(jpeg.get(), packet.get()), "encoding the poster");
        WriteFileAtomically(QFile::encodeName(job_.poster).toStdString(),
                            std::string_view(reinterpret_cast<const char*>(packet->data),
                                             static_cast<size_t>(packet->size)),
                            AtomicFile::Durability::Durable);
    }

    const WebCopyJob& job_;
    const std::atomic<bool>& cancel_;
    Input input_;
    Output output_;
    Codec videoDecoder_, audioDecoder_, videoEncoder_, audioEncoder_;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    int videoIndex_ = -1, audioIndex_ = -1;
    AVRational videoTimeBase_{1, 1};
    double middle_ = 0;
    Frame poster_;
    Fifo fifo_;
    int64_t samples_ = 0;
};

}  // namespace

bool MakeWebCopy(const WebCopyJob& job, const std::atomic<bool>& cancel) {
    try {
        return Transcoder(job, cancel).Run();
    } catch (const WebCopyError& e) {
        throw WebCopyError(job.clip.toStdString() + ": " + e.what());
    } catch (const AtomicFileError& e) {
        throw WebCopyError(job.clip.toStdString() + ": " + e.what());
    }
}

WebCopiesOutcome MakeWebCopies(const std::vector<WebCopyJob>& jobs,
                               const std::function<bool(int done)>& progress) {
    WebCopiesOutcome outcome;
    std::atomic<bool> cancel = false;
    std::atomic<size_t> next = 0;
    std::mutex mutex;
    std::condition_variable ended;
    int done = 0, made = 0;
    QStringList failures;
    const auto work = [&] {
        LowerThisThreadsPriority();
        for (size_t i; !cancel && (i = next++) < jobs.size();) {
            QString failure;
            bool complete = false;
            try {
                complete = MakeWebCopy(jobs[i], cancel);
            } catch (const std::exception& e) {
                failure = QString::fromStdString(e.what());
            }
            std::lock_guard lock(mutex);
            if (!failure.isEmpty()) failures << failure;
            made += complete ? 1 : 0;
            ++done;
            ended.notify_one();
        }
    };
    const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1,
                                              std::max<size_t>(1, jobs.size()));
    std::vector<std::jthread> threads;
    for (size_t w = 0; w < workers; ++w) threads.emplace_back(work);
    // The calling thread only keeps the progress (and its Cancel button) alive.
    for (;;) {
        int seen;
        {
            std::unique_lock lock(mutex);
            ended.wait_for(lock, std::chrono::milliseconds(200));
            seen = done;
        }
        if (progress && !progress(seen)) cancel = true;
        if (cancel || seen == static_cast<int>(jobs.size())) break;
    }
    threads.clear();  // joins: a cancelled job stops at its next packet
    outcome.cancelled = cancel;
    outcome.failures = failures;
    outcome.made = made;
    return outcome;
}

}  // namespace orvanta
