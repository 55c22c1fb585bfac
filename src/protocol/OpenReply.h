#pragma once
// The frame server's answer to "open": width, height, number of frames and frame rate, decimal
// numbers separated by spaces, the fraction with a point whatever the user's locale.
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanta {

struct OpenReply {
    int width = 0;
    int height = 0;
    std::int64_t frames = 0;
    double framesPerSecond = 0;
};

// nullopt unless all four values are there and make a usable frame size.
std::optional<OpenReply> ParseOpenReply(std::string_view text);
// The four values as they are, whether or not they make a usable frame size.
std::optional<OpenReply> ParseOpenNumbers(std::string_view text);

}  // namespace orvanta
