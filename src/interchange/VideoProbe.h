#pragma once
// What the exports need to know of a video file: its picture as shown (turned upright), its
// frame rate, its length and whether it has sound. Read through the media layer.
#include <stdexcept>
#include <string>

namespace orvanta::interchange {

// A file that cannot be read as a video: what() names the file and the library's reason.
struct VideoFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Rational {
    int num = 0;
    int den = 1;
    double Value() const { return den ? double(num) / den : 0; }
};

struct VideoShape {
    int width = 0;  // as shown: a picture stored turned a quarter has its sides swapped
    int height = 0;
    Rational rate;  // frames a second
    Rational pixelAspect{1, 1};
    double seconds = 0;  // 0 where the file does not say
    bool sound = false;
};

// Throws VideoFileError.
VideoShape ProbeVideo(const std::string& path);

}  // namespace orvanta::interchange
