#include "platform/FfmpegVideo.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cstring>

namespace orvanta::ffmpeg {

FormatHandle OpenClip(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (const int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); rc < 0)
        throw VideoError("cannot open: " + AvErrorText(rc));
    FormatHandle format(raw);
    bool known = false, unknown = (format->ctx_flags & AVFMTCTX_NOHEADER) != 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* stream = format->streams[i]->codecpar;
        if (stream->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        const bool complete =
            stream->codec_id != AV_CODEC_ID_NONE && stream->width > 0 && stream->height > 0;
        (complete ? known : unknown) = true;
    }
    if (!known || unknown) {
        if (const int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0)
            throw VideoError("cannot read the streams: " + AvErrorText(rc));
    }
    return format;
}

VideoDecoder OpenBestVideo(AVFormatContext* format, int threads) {
    VideoDecoder video;
    const AVCodec* decoder = nullptr;
    video.stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (video.stream < 0)
        throw VideoError("no video that can be decoded: " + AvErrorText(video.stream));
    AVStream* stream = format->streams[video.stream];
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != video.stream) format->streams[i]->discard = AVDISCARD_ALL;

    video.codec.reset(avcodec_alloc_context3(decoder));
    if (!video.codec) throw VideoError("out of memory");
    if (const int rc = avcodec_parameters_to_context(video.codec.get(), stream->codecpar); rc < 0)
        throw VideoError("cannot set up the decoder: " + AvErrorText(rc));
    video.codec->thread_count = threads;
    video.codec->pkt_timebase = stream->time_base;
    // The library's own cropping keeps the data aligned and so may leave part of the margin on
    // the left; the crop goes to the converter, which applies it exactly.
    video.codec->apply_cropping = 0;
    if (const int rc = avcodec_open2(video.codec.get(), decoder, nullptr); rc < 0)
        throw VideoError("cannot open the " + std::string(decoder->name) +
                         " decoder: " + AvErrorText(rc));
    return video;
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
    if (!picture_) throw VideoError("out of memory");
    // A second reference to the same data, cropped: the caller's frame stays as it was.
    av_frame_unref(picture_.get());
    if (const int rc = av_frame_ref(picture_.get(), frame); rc < 0)
        throw VideoError("cannot convert a frame: " + AvErrorText(rc));
    if (const int rc = av_frame_apply_cropping(picture_.get(), AV_FRAME_CROP_UNALIGNED); rc < 0)
        throw VideoError("cannot crop a frame: " + AvErrorText(rc));
    const AVFrame* p = picture_.get();

    scaler_.reset(sws_getCachedContext(
        scaler_.release(), p->width, p->height, static_cast<AVPixelFormat>(p->format), width,
        height, order_ == PixelOrder::Bgr ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24, flags_, nullptr,
        nullptr, nullptr));
    if (!scaler_) throw VideoError("cannot convert a frame of this format");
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
    if (rows != height) throw VideoError("cannot convert a frame");
    for (int r = 0; r < height; ++r)
        std::memcpy(out + static_cast<std::size_t>(r) * stride,
                    aligned + static_cast<std::size_t>(r) * padded, rowBytes);
}

}  // namespace orvanta::ffmpeg
