#pragma once
// The time stamp drawn on each thumbnail: white digits on a dark box in the lower right corner,
// in a small built-in bitmap font, so the maker needs no font library.
#include <string>

#include "Canvas.h"

namespace orvanta::tessello {

// "m:ss.cc" below an hour, "h:mm:ss.cc" from an hour on; negative times count as 0.
std::string TimeText(double seconds);

// Draws `text` (digits, ':' and '.') into the lower right corner of `cell`, scaled so that it
// stays legible on large thumbnails and small on small ones; nothing outside `cell` is touched.
void DrawTimeLabel(Canvas& canvas, Rect cell, const std::string& text);

}  // namespace orvanta::tessello
