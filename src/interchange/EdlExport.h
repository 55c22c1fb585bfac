#pragma once
// Scenes as a CMX 3600 edit decision list: one cut event a scene in the given order, the source
// as an auxiliary reel ("AX") named by "FROM CLIP NAME" and "SOURCE FILE" comments, source
// timecodes at the source's rate and a record side that runs on without gaps from 01:00:00:00
// at the first scene's rate, non-drop frame. The list has no way to hold a line break inside a
// comment, so line breaks in names and titles become spaces there; everything else is kept as
// written.
#include <string>
#include <vector>

#include "interchange/SceneRecord.h"

namespace orvanta::interchange {

struct EdlOptions {
    std::string title = "Orvanta scenes";
    // The rate used for a scene whose source rate is unknown.
    double defaultRate = 25;
};

struct EdlResult {
    std::string text;
    // "<id>: <reason>" of each scene left out (one that is shorter than a frame).
    std::vector<std::string> skipped;
};

EdlResult ScenesEdl(const std::vector<SceneRecord>& scenes, const EdlOptions& options = {});

// Writes the list through an atomic file; returns the scenes left out. Throws AtomicFileError.
std::vector<std::string> WriteScenesEdl(const std::string& path,
                                        const std::vector<SceneRecord>& scenes,
                                        const EdlOptions& options = {});

}  // namespace orvanta::interchange
