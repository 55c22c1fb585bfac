#pragma once
// Makes the pages of a thumbnail table: C x R x P frames spread evenly over the whole clip in
// time order, page 1 first. Two (or more) threads decode, each with its own reader of the clip;
// the calling thread encodes and writes each page as soon as all its thumbnails are there. Once
// page 1 is written, every thread of the process runs at a lower priority (nice 10).
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "TableOptions.h"

namespace orvanta::tessello {

// The clip times (seconds from its first frame) of the `count` thumbnails of a clip of
// `duration` seconds: the middle of each of `count` equal spans.
std::vector<double> ThumbnailTimes(double duration, int count);

// Writes every page, or none: on failure (thrown as ClipError, JpegError or
// std::invalid_argument) or when `stopRequested` turns true, the pages written so far are
// removed again. Returns false only when stopped. `pageWritten` hears of each page (from 1) once
// its file is in place.
bool MakeTables(const TableOptions& options, const std::atomic<bool>& stopRequested,
                const std::function<void(int page)>& pageWritten = {});

}  // namespace orvanta::tessello
