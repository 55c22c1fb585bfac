#include "BgrConverter.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cstring>

#include "media/FfmpegVideo.h"

namespace pellux {
namespace {

using orvanta::media::Step;
using orvanta::media::VideoError;

// swscale's vector code writes pixels in blocks of up to 32; a row of a whole number of blocks
// is written exactly, with nothing past its end.
constexpr int kWholeBlocks = 32;

void KeepMemory(void*, std::uint8_t*) {}

}  // namespace

void BgrConverter::Prepare(const AVFrame* picture, int width, int height) {
    if (scaler_ && picture->width == sourceWidth_ && picture->height == sourceHeight_ &&
        picture->format == sourceFormat_ && width == width_ && height == height_)
        return;
    scaler_.reset(sws_alloc_context());
    if (!scaler_) throw VideoError(Step::Memory, "out of memory", AVERROR(ENOMEM));
    SwsContext* s = scaler_.get();
    av_opt_set_int(s, "srcw", picture->width, 0);
    av_opt_set_int(s, "srch", picture->height, 0);
    av_opt_set_int(s, "src_format", picture->format, 0);
    av_opt_set_int(s, "dstw", width, 0);
    av_opt_set_int(s, "dsth", height, 0);
    av_opt_set_int(s, "dst_format", AV_PIX_FMT_BGR24, 0);
    av_opt_set_int(s, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(s, "threads", threads_, 0);
    if (sws_init_context(s, nullptr, nullptr) < 0) {
        scaler_.reset();
        throw VideoError(Step::Convert, "cannot convert a frame of this format");
    }
    sourceWidth_ = picture->width;
    sourceHeight_ = picture->height;
    sourceFormat_ = picture->format;
    width_ = width;
    height_ = height;
}

void BgrConverter::Scale(std::uint8_t* rows, int stride, int height) {
    if (!target_) target_.reset(av_frame_alloc());
    if (!target_) throw VideoError(Step::Memory, "out of memory", AVERROR(ENOMEM));
    AVFrame* target = target_.get();
    av_frame_unref(target);
    // The caller's memory, lent to swscale for this call only.
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    target->buf[0] = av_buffer_create(rows, bytes, KeepMemory, nullptr, 0);
    if (!target->buf[0]) throw VideoError(Step::Memory, "out of memory", AVERROR(ENOMEM));
    target->data[0] = rows;
    target->linesize[0] = stride;
    target->width = width_;
    target->height = height;
    target->format = AV_PIX_FMT_BGR24;
    const int rc = sws_scale_frame(scaler_.get(), target, picture_.get());
    av_frame_unref(target);
    if (rc < 0)
        throw VideoError(Step::Convert,
                         "cannot convert a frame: " + orvanta::media::AvErrorText(rc), rc);
}

void BgrConverter::Convert(const AVFrame* frame, int width, int height, std::uint8_t* out) {
    if (!picture_) picture_.reset(av_frame_alloc());
    if (!picture_) throw VideoError(Step::Memory, "out of memory", AVERROR(ENOMEM));
    // A second reference to the same data, cropped: the caller's frame stays as it was.
    av_frame_unref(picture_.get());
    if (const int rc = av_frame_ref(picture_.get(), frame); rc < 0)
        throw VideoError(Step::Convert,
                         "cannot convert a frame: " + orvanta::media::AvErrorText(rc), rc);
    if (const int rc = av_frame_apply_cropping(picture_.get(), AV_FRAME_CROP_UNALIGNED); rc < 0)
        throw VideoError(Step::Convert, "cannot crop a frame: " + orvanta::media::AvErrorText(rc),
                         rc);
    struct Release {
        AVFrame* frame;
        ~Release() { av_frame_unref(frame); }
    } release{picture_.get()};
    Prepare(picture_.get(), width, height);

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    if (width % kWholeBlocks == 0) {
        Scale(out, static_cast<int>(rowBytes), height);
        return;
    }
    const std::size_t padded = (rowBytes + 64 + 63) / 64 * 64;
    scratch_.resize(padded * (static_cast<std::size_t>(height) + 1) + 64);
    auto* aligned = reinterpret_cast<std::uint8_t*>(
        (reinterpret_cast<std::uintptr_t>(scratch_.data()) + 63) / 64 * 64);
    Scale(aligned, static_cast<int>(padded), height);
    for (int r = 0; r < height; ++r)
        std::memcpy(out + static_cast<std::size_t>(r) * rowBytes,
                    aligned + static_cast<std::size_t>(r) * padded, rowBytes);
}

}  // namespace pellux
