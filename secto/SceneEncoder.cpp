#include "SceneEncoder.h"

#include <algorithm>
#include <optional>

#include "SourceInput.h"

namespace orvanta::secto {
namespace {

class SceneDecoder {
  public:
    SceneDecoder(const ClipRequest& request, const std::atomic<bool>& stop)
        : request_(request),
          stop_(stop),
          input_(request.source, 1, SourceInput::Sound::Decode),
          where_("\"" + request.source + "\": ") {}

    Clip Make() {
        try {
            Open();
            return Encode();
        } catch (const media::ClipError& e) {
            throw SourceError(where_ + e.what());
        }
    }

  private:
    void Open() {
        const SourceFacts facts = input_.Facts();
        media::ClipFormat format;
        format.picture = media::ClipPictureFor(facts.width, facts.height, facts.displayAspect,
                                               facts.quarterTurns, request_.maxHeight);
        format.rate = AVRational{request_.rate.num, request_.rate.den};
        format.quarterTurns = facts.quarterTurns;
        if (const AVCodecContext* sound = input_.SoundCodec()) {
            format.soundRate = sound->sample_rate > 0 ? sound->sample_rate : 48000;
            format.soundChannels = std::max(1, sound->ch_layout.nb_channels);
        }
        encoder_.emplace(format, request_.end - request_.start);
        slack_ = request_.rate.FrameSeconds() / 2;
    }

    Clip Encode() {
        // A coarse index can land after the start; then go back further until the first frame
        // decoded is at or before it.
        double back = 0;
        for (double tried = 0;; tried = tried == 0 ? 1.0 : tried * 4) {
            back = tried;
            input_.SeekBefore(request_.start - back);
            double first = -1;
            input_.Pump(
                [&](AVFrame* f) {
                    first = input_.VideoTime(f);
                    return false;
                },
                [](AVFrame*) { return true; }, &stop_);
            if (first < 0 || first <= request_.start + slack_ || request_.start - back <= 0) break;
        }
        if (stop_) return {};
        input_.SeekBefore(request_.start - back);
        input_.Pump([&](AVFrame* f) { return OnVideo(f); }, [&](AVFrame* f) { return OnSound(f); },
                    &stop_);
        if (stop_) return {};
        if (encoder_->Pictures() == 0)
            throw SourceError(where_ + "no picture between " + std::to_string(request_.start) +
                              " s and " + std::to_string(request_.end) + " s");
        return encoder_->Finish();
    }

    bool OnVideo(AVFrame* frame) {
        const double t = input_.VideoTime(frame);
        if (t >= 0 && t < request_.start - slack_) return true;
        if (t >= request_.end - slack_) {
            videoDone_ = true;
            return !encoder_->SoundDone();  // the sound runs a little behind in most files
        }
        // No time and nothing taken yet: before the scene.
        if (t < 0 && encoder_->Pictures() == 0) return true;
        encoder_->AddPicture(frame, t >= 0 ? std::optional(t - request_.start) : std::nullopt);
        return true;
    }

    bool OnSound(AVFrame* frame) {
        if (encoder_->SoundDone()) return !videoDone_;
        const double t = input_.SoundTime(frame);
        encoder_->AddSound(frame, t >= 0 ? t - request_.start : 0.0);
        return !(videoDone_ && encoder_->SoundDone());
    }

    const ClipRequest& request_;
    const std::atomic<bool>& stop_;
    SourceInput input_;
    std::string where_;
    std::optional<media::ClipEncoder> encoder_;
    double slack_ = 0;
    bool videoDone_ = false;
};

}  // namespace

Clip EncodeClip(const ClipRequest& request, const std::atomic<bool>& stop) {
    return SceneDecoder(request, stop).Make();
}

}  // namespace orvanta::secto
