#pragma once
// Scenes as an MLT XML project, the document Kdenlive and Shotcut open and melt renders: one
// producer per source video, one playlist entry per scene (its in and out frames, its title as
// the entry's caption) in the given order on one track. A scene whose source is not found is
// cut from its own clip instead, written beside the project in "<project>.clips/".
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/SceneRecord.h"
#include "interchange/VideoProbe.h"

namespace orvanta::interchange {

struct MltOptions {
    std::string title = "Orvanta scenes";
    // Where the recorded source of a scene is on this machine, or nothing. Unset: the recorded
    // path when it names an existing file.
    std::function<std::optional<std::string>(const std::string& recorded)> locateSource;
};

struct MltResult {
    int entries = 0;
    std::vector<std::string> clipsWritten;  // the scenes' own clips written beside the project
    std::vector<std::string> skipped;       // "<id>: <reason>" of each scene left out
};

// The producer of one entry: a file, its shape, and where the scene lies in it (seconds).
struct MltPiece {
    const SceneRecord* scene = nullptr;
    std::string resource;  // absolute path of the video
    double start = 0;
    double length = 0;
};

// The document for pieces whose videos have the given shapes (shapes[i] for pieces[i]), handed
// to `write` in parts in order; the profile is that of the first piece. Pieces of one resource
// share one producer.
void WriteMltXml(const std::vector<MltPiece>& pieces, const std::vector<const VideoShape*>& shapes,
                 const MltOptions& options, const std::function<void(std::string_view)>& write);
// The same document whole.
std::string MltProjectXml(const std::vector<MltPiece>& pieces,
                          const std::vector<const VideoShape*>& shapes, const MltOptions& options);

// Finds and probes each source once, writes the clips of the scenes without one, then the
// project through an atomic file. Throws AtomicFileError when a file cannot be written, and
// VideoFileError when no scene can be placed at all.
MltResult WriteMltProject(const std::string& path, const std::vector<SceneRecord>& scenes,
                          const MltOptions& options = {});

}  // namespace orvanta::interchange
