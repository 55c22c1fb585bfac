#pragma once
// The decoder's picture memory. Decoded frames that are kept stay out of the decoder's reuse, so
// while the kept frames grow every frame decoded takes fresh memory; touched page by page (and
// cleared first, as FFmpeg's own pool does) that costs about a third of a frame's decode. Here
// each buffer is mapped and filled with pages in one call, and recycled like FFmpeg's own.
#include <array>
#include <mutex>

#include "media/FfmpegHandles.h"

extern "C" {
#include <libavutil/buffer.h>
}

namespace pellux {

class FrameBuffers {
  public:
    FrameBuffers() = default;
    ~FrameBuffers();
    FrameBuffers(const FrameBuffers&) = delete;
    FrameBuffers& operator=(const FrameBuffers&) = delete;

    // Makes `codec` (opened, and outlived by this object) take its pictures from here; a
    // decoder that cannot take them from its caller keeps its own.
    void Serve(AVCodecContext* codec);
    // Gives back the memory of the buffers not in use (once the decoder is gone).
    void Release();

  private:
    static int GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags);
    // The pools for pictures of this size and format (rebuilt when they change); false when the
    // format is not one of plain planes.
    bool Prepare(AVCodecContext* codec, const AVFrame* frame);
    void DropPools();

    std::mutex mutex_;  // the decoder's frame threads ask at once
    int width_ = 0, height_ = 0, format_ = -1;
    std::array<int, 4> linesize_{};
    std::array<AVBufferPool*, 4> pools_{};
};

}  // namespace pellux
