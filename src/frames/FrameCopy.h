#pragma once
// Copying a frame from the frame memory's packed rows into a 24-bit bitmap whose rows are
// aligned to four bytes.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace orvanta {

// Copies `height` rows of `width` * 3 bytes, row r from offset r * width * 3 of `frame`, into
// row r of `bitmap`, top row first; the bytes after width * 3 in each bitmap row stay as they
// were. The first row that the bitmap cannot give (or that the frame does not fully hold) is
// reported to `rowError` with its number, and the copy stops there.
void CopyPackedRows(const std::uint8_t* frame, std::size_t frameBytes, int width, int height,
                    QImage& bitmap, const std::function<void(int row)>& rowError);

}  // namespace orvanta
