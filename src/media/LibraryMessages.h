#pragma once
// The library's own words for a failure. FFmpeg's codecs and demuxers say why they fail only in
// their log, and many then return a bare -1, which av_strerror reads as errno's "Operation not
// permitted". So every log line of error level is kept, per thread, for the text of the failure
// that follows it; the log itself still goes where the program's log level sends it.
#include <string>

namespace orvanta::media {

// The text for a library error code: av_strerror's, except that a code which names no cause
// (-1, "unknown", "external library", "bug") gives the last error the library logged on this
// thread since the step began (ForgetLibraryMessage).
std::string AvErrorText(int code);

// Starts a step: what the library logged before on this thread is not its reason.
void ForgetLibraryMessage();

// The last error line the library logged on this thread since ForgetLibraryMessage (empty when
// none).
std::string LastLibraryMessage();

}  // namespace orvanta::media
