#pragma once
// The frames of a clip's Theora stream as a Theora decoder shows them: every packet after the
// three headers is one frame, an empty packet a repeat of the frame before. Read from the Ogg
// pages themselves, so that no decoder's habit of skipping repeats hides a frame.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvanta::test {

struct TheoraFrames {
    int frames = -1;  // -1: no Theora stream, or a page out of place
    int repeats = 0;  // empty packets among them
};

inline TheoraFrames CountTheoraFrames(const std::vector<std::uint8_t>& ogg) {
    std::map<std::uint32_t, std::vector<std::size_t>> packets;  // sizes by stream serial
    std::map<std::uint32_t, std::size_t> open;                  // a packet continued on a page
    std::uint32_t theora = 0;
    bool found = false;
    for (std::size_t at = 0; at < ogg.size();) {
        if (at + 27 > ogg.size() || std::string(ogg.begin() + at, ogg.begin() + at + 4) != "OggS")
            return {};
        std::uint32_t serial = 0;
        for (int i = 0; i < 4; ++i) serial |= std::uint32_t{ogg[at + 14 + i]} << (8 * i);
        const std::size_t segments = ogg[at + 26];
        std::size_t body = at + 27 + segments;
        if (body > ogg.size()) return {};
        for (std::size_t s = 0; s < segments; ++s) {
            const std::size_t lacing = ogg[at + 27 + s];
            if (!found && open[serial] == 0 && packets[serial].empty() && body + 7 <= ogg.size() &&
                std::string(ogg.begin() + body + 1, ogg.begin() + body + 7) == "theora") {
                theora = serial;
                found = true;
            }
            open[serial] += lacing;
            body += lacing;
            if (lacing < 255) {
                packets[serial].push_back(open[serial]);
                open[serial] = 0;
            }
        }
        at = body;
    }
    if (!found || packets[theora].size() < 3) return {};
    TheoraFrames result;
    result.frames = static_cast<int>(packets[theora].size()) - 3;
    for (std::size_t i = 3; i < packets[theora].size(); ++i)
        if (packets[theora][i] == 0) ++result.repeats;
    return result;
}

}  // namespace orvanta::test
