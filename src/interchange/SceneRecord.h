#pragma once
// A scene as the exports take it: plain values, texts as UTF-8 bytes exactly as the user wrote
// them, times in seconds. The exports keep the order of the vector they are given.
#include <functional>
#include <optional>
#include <string>

namespace orvanta::interchange {

struct SceneRecord {
    std::string id;
    std::string title;
    std::string file;     // the source video as the database records it
    double position = 0;  // seconds into the source where the scene starts
    double duration = 0;  // seconds
    std::string date;
    std::string time;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::string location;
    std::string persons;
    std::string priority;
    std::string description;
    // Frames a second, 0 where unknown: of the scene's own clip, and of the source video.
    double clipRate = 0;
    double sourceRate = 0;
    // The scene's own Ogg clip: a call that returns its bytes (empty when the scene has none),
    // made on the exporting thread only when the clip is needed. Unset: no clip.
    std::function<std::string()> clip;
};

}  // namespace orvanta::interchange
