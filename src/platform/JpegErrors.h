#pragma once
// The one libjpeg error manager of the program and the table maker. libjpeg reports an error by
// calling error_exit, which must not return; ours keeps libjpeg's own message and jumps back to
// the setjmp of the step that called into the library. Such a step holds nothing with a
// destructor, since the jump skips them.
#include <csetjmp>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace orvanta {

struct JpegErrorManager {
    enum class Warnings {
        Pass,  // libjpeg's default: warnings are noted and the work goes on
        Fail,  // a warning (corrupt or missing data, decoded on with grey) fails as an error does
    };

    // The manager for a compress or decompress struct's `err`, set up for `warnings`.
    jpeg_error_mgr* Install(Warnings warnings = Warnings::Pass);

    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

}  // namespace orvanta
