#pragma once
// Cut points from a file, for making scenes at given times instead of detecting them. Two forms
// are read: a CSV table with a start column, as scene detectors and this program's own export
// write it (a header row naming the column; lines before the header, such as a detector's
// "Timecode List:" line, are passed over), or a plain list with one time a line ('#' starts a
// comment line). A time is seconds ("12.5"), a clock time ("00:01:02.500", "1:02.5"), an
// editor's timecode with frames ("00:01:02:12"), or in a frame column a frame number.
// The file is taken whole or not at all: one line that is not a time fails the reading, and the
// failure names every such line by its number.
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta::interchange {

// What() names the file and the reason, with the numbers of the bad lines.
struct CutListError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CutListSettings {
    // Frames a second of the video the cuts are for; frame numbers and timecodes with frames
    // need it. 0: unknown, and such a value is a bad line.
    double frameRate = 0;
};

// The cut times in seconds, ascending, each once. `name` names the text in failures.
std::vector<double> ParseCutList(const std::string& text, const std::string& name,
                                 const CutListSettings& settings = {});

// Reads the whole file first: one that cannot be read whole gives CutListError with the
// system's reason and no cuts.
std::vector<double> ReadCutList(const std::string& path, const CutListSettings& settings = {});

}  // namespace orvanta::interchange
