#pragma once
// The table maker's command line: key=value options and the two paths, each one argument.
#include <string>
#include <vector>

#include "Canvas.h"

namespace orvanta::tessello {

struct TableOptions {
    int columns = 3;
    int rows = 3;
    int pages = 1;
    int width = 1920;
    int border = 4;
    Rgb borderColour{255, 255, 255};
    std::string video;
    std::string base;  // page k is written to PageFileName(base, k)
};

// Reads `cols=C rows=R pages=P width=W border=B border_color=RRGGBB VIDEO BASE` (options in any
// order, each at most once, all optional). Throws std::invalid_argument with a message for the
// user when an argument is unknown, malformed or out of range.
TableOptions ParseTableOptions(const std::vector<std::string>& arguments);

}  // namespace orvanta::tessello
