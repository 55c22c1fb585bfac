#pragma once
// Times of the exports: clock text with milliseconds, frame numbers at a rate, and the
// hours:minutes:seconds:frames of editors, non-drop frame.
#include <cstdint>
#include <string>

namespace orvanta::interchange {

// "HH:MM:SS.mmm", rounded to the millisecond; negative times as 0. Hours go past 99 as needed.
std::string ClockText(double seconds);

// The frame that starts nearest to `seconds` at `rate` frames a second (0 below zero).
std::int64_t FrameAt(double seconds, double rate);

// The whole frames a second an editor's timecode counts at `rate` (30 for 29.97, 24 for 23.976).
int TimecodeBase(double rate);

// Frame `frame` as "HH:MM:SS:FF" counting `base` frames a second, non-drop frame.
std::string FrameTimecode(std::int64_t frame, int base);

// The shortest text that reads back as `value`, with a point where it has a fraction ("5.6",
// "2", "-33.8688"); an exponent only for the very small or very large.
std::string NumberText(double value);

}  // namespace orvanta::interchange
