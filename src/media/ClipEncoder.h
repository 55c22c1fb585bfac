#pragma once
// The one clip encoder: a scene's clip as a whole Ogg file in memory, Theora video with a keyframe
// at least every 12 frames and Vorbis sound when there is sound, at the scene maker's settings.
// It takes decoded pictures and sound from any decoder, each with its time from the clip's start,
// so the scene maker and the program's scene edits make the same clips.
//
// The clip runs at a constant rate: every picture handed in is in it (none is dropped to reach an
// average), each at the nearest free frame slot of its time, and a gap is filled by repeating the
// picture shown then, so the clip lasts its length within a frame and its sound stays in step.
// The last slot always holds a coded picture: Theora codes a picture that does not change as an
// empty packet, which the Ogg muxer drops at the end of a file (the clip would end a frame early).
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "media/FfmpegHandles.h"

namespace orvanta::media {

// A clip that cannot be made; the text is a short clause with the library's own words.
struct ClipError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr int kClipKeyframeInterval = 12;

// The smallest picture every reader of the clips opens: FFmpeg's Theora decoder refuses a coded
// frame one macroblock (16 pixels) wide, and a picture narrower than 18 pixels.
constexpr int kLeastClipSide = 32;

struct ClipPicture {
    int width = 0, height = 0;
    // Whole-number enlargement of a picture too small to play (each source pixel a block of
    // scale x scale); 1 otherwise.
    int scale = 1;
};

// The clip's picture for a source picture stored `width` x `height`, shown at `displayAspect`
// (width to height, pixel aspect applied) once turned by `quarterTurns` clockwise: at most
// `maxHeight` rows with the aspect kept. A picture that fits with square pixels keeps every pixel
// (odd sizes too); one smaller than `kLeastClipSide` on a side is enlarged by a whole factor.
ClipPicture ClipPictureFor(int width, int height, double displayAspect, int quarterTurns,
                           int maxHeight);

struct ClipFormat {
    ClipPicture picture;
    AVRational rate{25, 1};  // frames per second
    int quarterTurns = 0;    // clockwise turns that show the pictures handed in upright
    // The sound as the decoder gives it (rate and channels); 0 for a clip without sound.
    int soundRate = 0;
    int soundChannels = 0;
};

struct EncodedClip {
    std::vector<std::uint8_t> bytes;
    int frames = 0;  // frames of the clip, repeats included
    bool hasSound = false;
};

class ClipEncoder {
  public:
    // A clip of `seconds` (the scene's length). Throws ClipError.
    ClipEncoder(const ClipFormat& format, double seconds);
    ~ClipEncoder();
    ClipEncoder(const ClipEncoder&) = delete;
    ClipEncoder& operator=(const ClipEncoder&) = delete;

    // A decoded picture of any size and pixel layout, shown from `seconds` after the clip's start
    // (none: right after the picture before). Pictures come in order; the first starts the clip.
    void AddPicture(const AVFrame* picture, std::optional<double> seconds);
    // Decoded sound of any layout and rate whose first sample is at `seconds` after the clip's
    // start; what falls outside the clip is left out, a late start is filled with silence.
    void AddSound(const AVFrame* sound, double seconds);
    // Whether the sound handed in reaches the clip's end (always true without sound).
    bool SoundDone() const;
    int Pictures() const;

    // The clip, its last picture shown to its end. Throws ClipError, also when no picture came.
    EncodedClip Finish();

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::media
