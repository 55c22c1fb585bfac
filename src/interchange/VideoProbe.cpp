#include "interchange/VideoProbe.h"

#include <utility>

#include "media/FfmpegVideo.h"
#include "media/Rotation.h"

namespace orvanta::interchange {

VideoShape ProbeVideo(const std::string& path) {
    try {
        media::FormatHandle format = media::OpenClip(path, media::Probe::Always);
        const int index = media::FindBestStream(format.get(), AVMEDIA_TYPE_VIDEO);
        if (index < 0) throw media::VideoError(media::Step::NoStream, "no video stream", index);
        AVStream* stream = format->streams[index];
        VideoShape shape;
        shape.width = stream->codecpar->width;
        shape.height = stream->codecpar->height;
        if (media::QuarterTurns(stream) % 2 == 1) std::swap(shape.width, shape.height);
        const AVRational rate = av_guess_frame_rate(format.get(), stream, nullptr);
        shape.rate = rate.num > 0 && rate.den > 0 ? Rational{rate.num, rate.den} : Rational{25, 1};
        const AVRational sar = av_guess_sample_aspect_ratio(format.get(), stream, nullptr);
        if (sar.num > 0 && sar.den > 0) shape.pixelAspect = {sar.num, sar.den};
        if (format->duration > 0) shape.seconds = format->duration / double(AV_TIME_BASE);
        shape.sound = media::FindBestStream(format.get(), AVMEDIA_TYPE_AUDIO) >= 0;
        return shape;
    } catch (const media::VideoError& e) {
        throw VideoFileError(path + ": " + e.what());
    }
}

}  // namespace orvanta::interchange
