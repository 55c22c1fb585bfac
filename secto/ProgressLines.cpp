#include "ProgressLines.h"

#include <sys/resource.h>

#include <algorithm>
#include <numeric>

namespace orvanta::secto {
namespace {

// Before the first scene is encoded, encoding is taken to be this many times slower than the
// analysis per second of source (what a loaded two-core machine shows for small clips).
constexpr double kEncodeGuess = 3.0;

}  // namespace

std::string EscapeField(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void WriteRecord(std::FILE* out, const char* word,
                 const std::vector<std::pair<const char*, std::string>>& fields) {
    std::string line = word;
    for (const auto& [key, value] : fields) {
        line += '\t';
        line += key;
        line += '=';
        line += EscapeField(value);
    }
    line += '\n';
    std::fputs(line.c_str(), out);
    std::fflush(out);
}

std::string NumberText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

RunEstimate::RunEstimate(std::vector<double> durations) : durations_(std::move(durations)) {
    total_ = std::accumulate(durations_.begin(), durations_.end(), 0.0);
}

void RunEstimate::StartDetect(size_t source) {
    current_ = source;
    detectedNow_ = 0;
    encodeLeftNow_ = -1;
    phaseStart_ = Clock::now();
}

void RunEstimate::Detected(double seconds) { detectedNow_ = std::max(detectedNow_, seconds); }

void RunEstimate::DetectDone(double seconds) {
    const double wall = std::chrono::duration<double>(Clock::now() - phaseStart_).count();
    detectSeconds_ += seconds;
    detectWall_ += wall;
    detectedNow_ = seconds;
    // The analysis knows the length better than the container's header did.
    if (current_ < durations_.size()) {
        total_ += seconds - durations_[current_];
        durations_[current_] = seconds;
    }
}

void RunEstimate::StartEncode(double remainingSeconds) {
    encodeLeftNow_ = remainingSeconds;
    phaseStart_ = Clock::now();
}

void RunEstimate::Encoded(double seconds) {
    const auto now = Clock::now();
    encodeWall_ += std::chrono::duration<double>(now - phaseStart_).count();
    phaseStart_ = now;
    encodeSeconds_ += seconds;
    encodeLeftNow_ = std::max(0.0, encodeLeftNow_ - seconds);
}

void RunEstimate::SourceDone() {
    if (current_ < durations_.size()) done_ += durations_[current_];
    encodeLeftNow_ = 0;
    detectedNow_ = 0;
    ++current_;
}

double RunEstimate::PendingAfterCurrent() const {
    double pending = 0;
    for (size_t i = current_ + 1; i < durations_.size(); ++i) pending += durations_[i];
    return pending;
}

double RunEstimate::SecondsLeft() const {
    if (detectSeconds_ <= 0 && detectedNow_ <= 0) return -1;
    // Wall seconds per source second, for each phase.
    double perDetect = detectSeconds_ > 0 ? detectWall_ / detectSeconds_ : 0;
    if (detectSeconds_ <= 0) {
        const double wall = std::chrono::duration<double>(Clock::now() - phaseStart_).count();
        perDetect = detectedNow_ > 0 ? wall / detectedNow_ : 0;
    }
    const double perEncode =
        encodeSeconds_ > 0 ? encodeWall_ / encodeSeconds_ : perDetect * kEncodeGuess;
    const double currentLength = current_ < durations_.size() ? durations_[current_] : 0;
    const double detectLeftNow =
        encodeLeftNow_ >= 0 ? 0 : std::max(0.0, currentLength - detectedNow_);
    const double encodeLeft = encodeLeftNow_ >= 0 ? encodeLeftNow_ : currentLength;
    const double pending = PendingAfterCurrent();
    return (detectLeftNow + pending) * perDetect + (encodeLeft + pending) * perEncode;
}

double RunEstimate::Fraction() const {
    if (total_ <= 0) return 0;
    // Each second of source counts once for its analysis and once for its clip.
    const double currentLength = current_ < durations_.size() ? durations_[current_] : 0;
    const double detected = encodeLeftNow_ >= 0 ? currentLength : detectedNow_;
    const double encoded = encodeLeftNow_ >= 0 ? currentLength - encodeLeftNow_ : 0;
    return std::clamp((2 * done_ + detected + encoded) / (2 * total_), 0.0, 1.0);
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace orvanta::secto
