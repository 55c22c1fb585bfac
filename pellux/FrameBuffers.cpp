/*
 * Gives the decoder picture buffers from pools of mapped memory whose pages are filled at mapping.
 * Serve installs GetBuffer as the codec's allocator. GetBuffer, under the mutex because frame
 * threads call it at once, asks Prepare for pools that match the frame's size and format,
 * rebuilding them when these change. It then takes one buffer per plane. When Prepare fails, the
 * pools are dropped and the decoder's default allocator serves instead.
 */
#include "FrameBuffers.h"

#include <sys/mman.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <climits>
#include <cstdint>

namespace pellux {
namespace {

// The slack FFmpeg's own pool gives every plane: room for vector code reading past a row's end.
constexpr std::size_t kPlaneSlack = 16 + 64 - 1;

// The opaque pointer carries the mapping's length, stored there by MapPopulated.
void Unmap(void* opaque, std::uint8_t* data) {
    munmap(data, static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(opaque)));
}

// MAP_POPULATE faults every page in during this one call instead of page by page on first write; a
// null return makes the pool's get fail.
AVBufferRef* MapPopulated(void*, std::size_t size) {
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    AVBufferRef* buffer = av_buffer_create(static_cast<std::uint8_t*>(memory), size, Unmap,
                                           reinterpret_cast<void*>(size), 0);
    // The mapping is given back here, since no buffer owns it yet.
    if (!buffer) munmap(memory, size);
    return buffer;
}

}  // namespace

FrameBuffers::~FrameBuffers() { DropPools(); }

void FrameBuffers::DropPools() {
    // Buffers still in use (kept frames) stay valid; each pool goes with its last one.
    for (AVBufferPool*& pool : pools_) av_buffer_pool_uninit(&pool);
    // Zeroing the key makes the next Prepare rebuild rather than report pools that are gone.
    width_ = height_ = 0;
    format_ = -1;
}

void FrameBuffers::Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    DropPools();
}

void FrameBuffers::Serve(AVCodecContext* codec) {
    if ((codec->codec->capabilities & AV_CODEC_CAP_DR1) == 0) return;
    codec->opaque = this;
    codec->get_buffer2 = GetBuffer;
}

bool FrameBuffers::Prepare(AVCodecContext* codec, const AVFrame* frame) {
    // Same size and format: the pools stand, and an empty first pool means the last build failed.
    if (frame->width == width_ && frame->height == height_ && frame->format == format_)
        return pools_[0] != nullptr;
    DropPools();
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
    if (!description || (description->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    // The layout FFmpeg's own pool gives: the width widened until every row meets the decoder's
    // alignment, all planes widened alike.
    int width = frame->width;
    int height = frame->height;
    int align[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(codec, &width, &height, align);
    int linesize[4] = {};
    for (bool aligned = false; !aligned;) {
        if (av_image_fill_linesizes(linesize, format, width) < 0) return false;
        // Adds the width's lowest set bit. For 1000 with a 32-byte alignment, the line sizes tried
        // are 1000, 1008 and 1024, and 1024 is kept.
        width += width & ~(width - 1);
        aligned = true;
        for (int i = 0; i < 4; ++i)
            if (align[i] > 0 && linesize[i] % align[i] != 0) aligned = false;
    }
    ptrdiff_t strides[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    std::size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, format, height, strides) < 0) return false;
    for (int i = 0; i < 4; ++i) {
        linesize_[static_cast<std::size_t>(i)] = linesize[i];
        // Planes the format lacks get no pool, so the pools in use always come first and GetBuffer
        // stops at the first empty one.
        if (sizes[i] == 0) continue;
        // The slack is added to the plane's size, and the sum must stay within an int.
        if (sizes[i] > INT_MAX - kPlaneSlack) return false;
        pools_[static_cast<std::size_t>(i)] =
            av_buffer_pool_init2(sizes[i] + kPlaneSlack, nullptr, MapPopulated, nullptr);
        if (!pools_[static_cast<std::size_t>(i)]) return false;
    }
    width_ = frame->width;
    height_ = frame->height;
    format_ = frame->format;
    return true;
}

int FrameBuffers::GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    auto* self = static_cast<FrameBuffers*>(codec->opaque);
    std::lock_guard<std::mutex> lock(self->mutex_);
    if (!self->Prepare(codec, frame)) {
        // The half-built pools are dropped too, and the frame takes the default allocator's
        // memory.
        self->DropPools();
        return avcodec_default_get_buffer2(codec, frame, flags);
    }
    for (std::size_t i = 0; i < 4 && self->pools_[i]; ++i) {
        frame->buf[i] = av_buffer_pool_get(self->pools_[i]);
        if (!frame->buf[i]) {
            // The planes already taken go back to their pools.
            for (AVBufferRef*& b : frame->buf) av_buffer_unref(&b);
            return AVERROR(ENOMEM);
        }
        frame->data[i] = frame->buf[i]->data;
        frame->linesize[i] = self->linesize_[i];
    }
    frame->extended_data = frame->data;
    return 0;
}

}  // namespace pellux
