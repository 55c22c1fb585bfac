#pragma once
// Scenes as video files anyone can play: one file per scene, H.264 with AAC sound in MP4, or
// VP9/Opus or VP8/Vorbis in WebM for web pages. Each file keeps every frame of the scene, shows
// the picture upright, and carries the scene's title, date and place as the container's
// metadata. Files are written under a temporary name and renamed when complete, so neither a
// failure nor a cancel leaves a partial file.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "interchange/SceneRecord.h"

namespace orvanta::interchange {

enum class VideoFormat {
    Mp4,      // H.264 (libx264) and AAC
    WebmVp9,  // VP9 and Opus
    WebmVp8,  // VP8 and Vorbis
};

// The file name extension of a format, with its dot.
const char* VideoExtension(VideoFormat format);

enum class SceneVideoSource {
    Clip,    // the scene's own clip (as the database holds it)
    Source,  // its range of the source video, at the source's size; the clip where it is missing
};

struct VideoExportOptions {
    VideoFormat format = VideoFormat::Mp4;
    SceneVideoSource from = SceneVideoSource::Clip;
    // Where the recorded source of a scene is on this machine, or nothing. Unset: the recorded
    // path when it names an existing file.
    std::function<std::optional<std::string>(const std::string& recorded)> locateSource;
    // H.264: libx264's preset and constant rate factor; VP8/VP9: the quality (crf).
    std::string preset = "medium";
    int quality = 20;
    int audioBitRate = 128000;
    int threads = 0;  // encoder and decoder threads; 0 lets the libraries choose
};

// Where an export is: the scene (from 0) and the part of it done (0..1).
struct VideoExportProgress {
    int scene = 0;
    int scenes = 0;
    double sceneDone = 0;
};

struct VideoExportReport {
    std::vector<std::string> written;  // the files made, in the order of the scenes
    std::vector<std::string> skipped;  // "<id>: <reason>" of each scene without a file
    bool cancelled = false;
};

// Writes one file per scene into `folder`, named SceneFileStem plus the format's extension (an
// existing file of that name is replaced). A scene that cannot be made is reported and the
// others are still made. `progress` is called on the calling thread after every frame and
// returns false to cancel: the scene in hand is abandoned (nothing of it left) and no further
// one is started. Throws only when `folder` cannot be written to at all (AtomicFileError).
VideoExportReport ExportSceneVideos(
    const std::vector<SceneRecord>& scenes, const std::string& folder,
    const VideoExportOptions& options,
    const std::function<bool(const VideoExportProgress&)>& progress = {});

}  // namespace orvanta::interchange
