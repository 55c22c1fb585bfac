#pragma once
// One scene made into one video file: decoded through the media layer (every frame of the range,
// turned upright), encoded with FFmpeg's libraries into the chosen format.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interchange/VideoExport.h"

namespace orvanta::interchange {

struct TranscodeJob {
    std::string input;      // a video file
    std::string inputName;  // what failures call it (empty: its path)
    // The part of the input's clock to take, in seconds; none: all of it. The frames kept are
    // those from the one nearest to `start` up to, not including, the one nearest to `end`.
    std::optional<std::pair<double, double>> range;
    std::string output;  // the file to write (the caller's temporary)
    std::string name;    // the file the failures name (the target the temporary becomes)
    VideoFormat format = VideoFormat::Mp4;
    const VideoExportOptions* options = nullptr;
    std::vector<std::pair<std::string, std::string>> metadata;  // container tags
};

struct TranscodeResult {
    bool complete = false;  // false: cancelled
    long long frames = 0;   // video frames written
};

// `progress(done)` (0..1) is called after each frame and returns false to stop. Throws
// VideoFileError naming the input or the output and the library's reason.
TranscodeResult TranscodeScene(const TranscodeJob& job,
                               const std::function<bool(double done)>& progress);

}  // namespace orvanta::interchange
