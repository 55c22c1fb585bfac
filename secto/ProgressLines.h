#pragma once
// The progress records secto writes on standard output (the format is described in the usage
// text), and the estimate of the time left that goes into them.
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace orvanta::secto {

// A value with tab, line break, carriage return and backslash escaped, so a record stays one line
// of tab-separated fields.
std::string EscapeField(const std::string& value);

// One record: the word, then KEY=VALUE fields; written and flushed at once.
void WriteRecord(std::FILE* out, const char* word,
                 const std::vector<std::pair<const char*, std::string>>& fields);

std::string NumberText(double value, int decimals = 3);

// The processor time this process has used so far (user and system), for the end record.
double CpuSeconds();

// The run's done fraction and the time left, from what the detection and the encoding have
// managed per second of source so far.
class RunEstimate {
  public:
    using Clock = std::chrono::steady_clock;
    explicit RunEstimate(std::vector<double> durations);

    void StartDetect(size_t source);
    void Detected(double seconds);  // how far the current source's analysis has got
    void DetectDone(double seconds);
    void StartEncode(double remainingSeconds);  // the length of the scenes still to encode
    void Encoded(double seconds);
    void SourceDone();

    double Fraction() const;
    double SecondsLeft() const;  // -1 while not known

  private:
    double PendingAfterCurrent() const;
    std::vector<double> durations_;
    size_t current_ = 0;
    double detectedNow_ = 0;     // of the current source
    double encodeLeftNow_ = -1;  // of the current source; -1 before its scenes are known
    double detectSeconds_ = 0, detectWall_ = 0;
    double encodeSeconds_ = 0, encodeWall_ = 0;
    double done_ = 0;  // source seconds fully done (detected and encoded or skipped)
    double total_ = 0;
    Clock::time_point phaseStart_ = Clock::now();
};

}  // namespace orvanta::secto
