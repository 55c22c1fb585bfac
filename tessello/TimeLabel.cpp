#include "TimeLabel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace orvanta::tessello {
namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// One row a byte, the leftmost pixel in bit 4.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;
constexpr std::array<Glyph, 10> kDigits = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
}};
constexpr Glyph kColon = {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
constexpr Glyph kPoint = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};

const Glyph* GlyphOf(char c) {
    if (c >= '0' && c <= '9') return &kDigits[static_cast<std::size_t>(c - '0')];
    if (c == ':') return &kColon;
    if (c == '.') return &kPoint;
    return nullptr;
}

}  // namespace

std::string TimeText(double seconds) {
    const long long hundredths = std::llround(std::max(seconds, 0.0) * 100.0);
    const long long h = hundredths / 360000, m = hundredths / 6000 % 60, s = hundredths / 100 % 60,
                    c = hundredths % 100;
    char text[40];
    if (h > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", h, m, s, c);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", m, s, c);
    return text;
}

void DrawTimeLabel(Canvas& canvas, Rect cell, const std::string& text) {
    // Pixels a font dot: 1 on small thumbnails, 2 from 240 pixels wide (a 4-column page), then
    // one more for every further 480, at most 4.
    const int scale = cell.width < 240 ? 1 : std::clamp(2 + (cell.width - 480) / 480, 2, 4);
    const int advance = (kGlyphWidth + 1) * scale;
    const int pad = 2 * scale;
    const int boxWidth = static_cast<int>(text.size()) * advance - scale + 2 * pad;
    const int boxHeight = kGlyphHeight * scale + 2 * pad;
    const int margin = scale * 2;
    if (boxWidth + margin > cell.width || boxHeight + margin > cell.height)
        return;  // too small to read

    const Rect box{cell.x + cell.width - margin - boxWidth,
                   cell.y + cell.height - margin - boxHeight, boxWidth, boxHeight};
    canvas.Darken(box, 1);
    int x = box.x + pad;
    for (char ch : text) {
        if (const Glyph* glyph = GlyphOf(ch)) {
            for (int gy = 0; gy < kGlyphHeight; ++gy)
                for (int gx = 0; gx < kGlyphWidth; ++gx)
                    if ((*glyph)[static_cast<std::size_t>(gy)] & (0x10 >> gx))
                        canvas.FillRect({x + gx * scale, box.y + pad + gy * scale, scale, scale},
                                        {255, 255, 255});
        }
        x += advance;
    }
}

}  // namespace orvanta::tessello
