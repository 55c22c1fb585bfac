#pragma once
// The export's threads yield to the rest of the program: a lower priority for the calling thread,
// so that the windows and a playing video keep their cores while clips are copied and converted.
#include <sys/resource.h>
#include <unistd.h>

namespace orvanta {

inline void LowerThisThreadsPriority() {
    // On Linux the nice value belongs to the thread named by its id. A refusal leaves the thread
    // as it was, which only costs the windows some smoothness.
    constexpr int kNice = 10;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNice);
}

}  // namespace orvanta
