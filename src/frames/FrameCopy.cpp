#include "frames/FrameCopy.h"

#include <cstring>

namespace orvanta {

void CopyPackedRows(const std::uint8_t* frame, std::size_t frameBytes, int width, int height,
                    QImage& bitmap, const std::function<void(int row)>& rowError) {
    if (width <= 0) return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const bool fits = !bitmap.isNull() && bitmap.depth() == 24 && bitmap.width() >= width;
    for (int r = 0; r < height; ++r) {
        const std::size_t offset = static_cast<std::size_t>(r) * rowBytes;
        std::uint8_t* line = fits && r < bitmap.height() ? bitmap.scanLine(r) : nullptr;
        if (line == nullptr || frame == nullptr || offset + rowBytes > frameBytes) {
            // The rows after it fail the same way: one report for the frame is enough.
            rowError(r);
            return;
        }
        std::memcpy(line, frame + offset, rowBytes);
    }
}

}  // namespace orvanta
