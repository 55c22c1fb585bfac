#include "media/FfmpegVideo.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstring>

namespace orvanta::media {

FormatHandle OpenClip(const std::string& path, Probe probe) {
    ForgetLibraryMessage();
    AVFormatContext* raw = nullptr;
    if (const int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); rc < 0)
        throw VideoError(Step::Open, "cannot open: " + AvErrorText(rc), rc);
    FormatHandle format(raw);
    bool known = false, unknown = (format->ctx_flags & AVFMTCTX_NOHEADER) != 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* stream = format->streams[i]->codecpar;
        if (stream->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        const bool complete =
            stream->codec_id != AV_CODEC_ID_NONE && stream->width > 0 && stream->height > 0;
        (complete ? known : unknown) = true;
    }
    if (probe == Probe::Always || !known || unknown) {
        if (const int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0)
            throw VideoError(Step::Probe, "cannot read the streams: " + AvErrorText(rc), rc);
    }
    return format;
}

int FindBestStream(AVFormatContext* format, AVMediaType type, int related) {
    const AVCodec* decoder = nullptr;
    return av_find_best_stream(format, type, -1, related, &decoder, 0);
}

void DiscardAllBut(AVFormatContext* format, std::initializer_list<int> kept) {
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard =
            std::find(kept.begin(), kept.end(), static_cast<int>(i)) != kept.end()
                ? AVDISCARD_DEFAULT
                : AVDISCARD_ALL;
}

CodecHandle OpenDecoder(AVStream* stream, const DecoderSettings& settings) {
    ForgetLibraryMessage();
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        throw VideoError(
            Step::NoDecoder,
            std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id),
            AVERROR_DECODER_NOT_FOUND);
    CodecHandle codec(avcodec_alloc_context3(decoder));
    if (!codec) throw VideoError(Step::Memory, "out of memory", AVERROR(ENOMEM));
    if (const int rc = avcodec_parameters_to_context(codec.get(), stream->codecpar); rc < 0)
        throw VideoError(Step::SetUp, "cannot set up the decoder: " + AvErrorText(rc), rc);
    codec->thread_count = settings.threads;
    if (settings.threadTypes != 0) codec->thread_type = settings.threadTypes;
    codec->pkt_timebase = stream->time_base;
    if (settings.fast) {
        codec->skip_loop_filter = AVDISCARD_ALL;
        codec->flags2 |= AV_CODEC_FLAG2_FAST;
    }
    // The library's own cropping keeps the data aligned and so may leave part of the margin on
    // the left; an exact crop goes to the converter instead.
    if (settings.exactCrop) codec->apply_cropping = 0;
    if (const int rc = avcodec_open2(codec.get(), decoder, nullptr); rc < 0)
        throw VideoError(
            Step::OpenCodec,
            "cannot open the " + std::string(decoder->name) + " decoder: " + AvErrorText(rc), rc);
    return codec;
}

VideoDecoder OpenBestVideo(AVFormatContext* format, const DecoderSettings& settings,
                           OtherStreams others) {
    VideoDecoder video;
    video.stream = FindBestStream(format, AVMEDIA_TYPE_VIDEO);
    if (video.stream < 0)
        throw VideoError(Step::NoStream,
                         "no video that can be decoded: " + AvErrorText(video.stream),
                         video.stream);
    if (others == OtherStreams::Discard) DiscardAllBut(format, {video.stream});
    video.codec = OpenDecoder(format->streams[video.stream], settings);
    return video;
}

Output ReceiveFrame(AVCodecContext* codec, AVFrame* frame, int* error) {
    const int rc = avcodec_receive_frame(codec, frame);
    if (error) *error = rc;
    if (rc == 0) return Output::Frame;
    if (rc == AVERROR(EAGAIN)) return Output::NeedsPacket;
    if (rc == AVERROR_EOF) return Output::Drained;
    return Output::Failed;
}

bool IsEndOfInput(AVFormatContext* format, int readResult) {
    return readResult == AVERROR_EOF || readResult == AVERROR(EIO) ||
           (readResult < 0 && format->pb && avio_feof(format->pb));
}

int SeekToKeyframe(AVFormatContext* format, int stream, std::int64_t ts) {
    return av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD);
}

int SeekToFirstByte(AVFormatContext* format) {
    return avformat_seek_file(format, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
}

int PictureWidth(const AVFrame* frame) {
    return frame->width - static_cast<int>(frame->crop_left + frame->crop_right);
}

int PictureHeight(const AVFrame* frame) {
    return frame->height - static_cast<int>(frame->crop_top + frame->crop_bottom);
}

void FrameConverter::Convert(const AVFrame* frame, int width, int height, std::uint8_t* out,
                             int stride) {
    if (!picture_) picture_.reset(av_frame_alloc());
    if (!picture_) throw VideoError(Step::Memory, "out of memory", AVERROR(ENOMEM));
    // A second reference to the same data, cropped: the caller's frame stays as it was.
    av_frame_unref(picture_.get());
    if (const int rc = av_frame_ref(picture_.get(), frame); rc < 0)
        throw VideoError(Step::Convert, "cannot convert a frame: " + AvErrorText(rc), rc);
    if (const int rc = av_frame_apply_cropping(picture_.get(), AV_FRAME_CROP_UNALIGNED); rc < 0)
        throw VideoError(Step::Convert, "cannot crop a frame: " + AvErrorText(rc), rc);
    const AVFrame* p = picture_.get();

    scaler_.reset(sws_getCachedContext(
        scaler_.release(), p->width, p->height, static_cast<AVPixelFormat>(p->format), width,
        height, order_ == PixelOrder::Bgr ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24, flags_, nullptr,
        nullptr, nullptr));
    if (!scaler_) throw VideoError(Step::Convert, "cannot convert a frame of this format");
    // swscale's vector code writes whole blocks of pixels: into packed rows of an odd width it
    // would leave the last pixels of each row unwritten and run past the end of the last row.
    // It converts into padded, aligned rows here, which are then packed into `out`.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const std::size_t padded = (rowBytes + 64 + 63) / 64 * 64;
    scratch_.resize(padded * (static_cast<std::size_t>(height) + 1) + 64);
    auto* aligned = reinterpret_cast<std::uint8_t*>(
        (reinterpret_cast<std::uintptr_t>(scratch_.data()) + 63) / 64 * 64);
    std::uint8_t* planes[4] = {aligned, nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(padded), 0, 0, 0};
    const int rows = sws_scale(scaler_.get(), p->data, p->linesize, 0, p->height, planes, strides);
    av_frame_unref(picture_.get());
    if (rows != height) throw VideoError(Step::Convert, "cannot convert a frame");
    for (int r = 0; r < height; ++r)
        std::memcpy(out + static_cast<std::size_t>(r) * stride,
                    aligned + static_cast<std::size_t>(r) * padded, rowBytes);
}

}  // namespace orvanta::media
