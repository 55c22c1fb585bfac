#include "media/LibraryMessages.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>

namespace orvanta::media {
namespace {

// The line being logged (a line may come in pieces) and the last whole error line.
struct ThreadLog {
    std::string pending;
    bool pendingIsError = false;
    std::string lastError;
};

ThreadLog& OwnLog() {
    thread_local ThreadLog log;
    return log;
}

void Listen(void* context, int level, const char* format, va_list arguments) {
    if (level <= AV_LOG_ERROR) {
        va_list copy;
        va_copy(copy, arguments);
        char piece[1024];
        const int length = std::vsnprintf(piece, sizeof piece, format, copy);
        va_end(copy);
        ThreadLog& log = OwnLog();
        if (length > 0) {
            log.pending += piece;
            log.pendingIsError = true;
        }
        if (!log.pending.empty() && log.pending.back() == '\n') {
            while (!log.pending.empty() &&
                   (log.pending.back() == '\n' || log.pending.back() == ' '))
                log.pending.pop_back();
            if (!log.pending.empty()) log.lastError = std::move(log.pending);
            log.pending.clear();
            log.pendingIsError = false;
        }
    }
    // Printed or not by the library's own rule (av_log_set_level).
    av_log_default_callback(context, level, format, arguments);
}

// Set before main: a failure in the first step is worded too.
const bool kListening = [] {
    av_log_set_callback(&Listen);
    return true;
}();

bool NamesNoCause(int code) {
    return code == AVERROR(EPERM) || code == AVERROR_UNKNOWN || code == AVERROR_EXTERNAL ||
           code == AVERROR_BUG || code == AVERROR_BUG2;
}

}  // namespace

void ForgetLibraryMessage() {
    ThreadLog& log = OwnLog();
    log.lastError.clear();
    log.pending.clear();
    log.pendingIsError = false;
}

std::string LastLibraryMessage() {
    const ThreadLog& log = OwnLog();
    return log.pendingIsError && !log.pending.empty() ? log.pending : log.lastError;
}

std::string AvErrorText(int code) {
    static_cast<void>(kListening);
    if (NamesNoCause(code)) {
        std::string said = LastLibraryMessage();
        if (!said.empty()) return said;
        // errno's text for -1 would name a cause that is not the one.
        if (code == AVERROR(EPERM)) return "the library gave no reason (error -1)";
    }
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace orvanta::media
