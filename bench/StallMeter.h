#pragma once
// The longest stall of the GUI event loop: a precise 2 ms timer records how late each of its
// ticks comes. Whatever holds the GUI thread shows up as one late tick.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace orvanta::bench {

class StallMeter {
  public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
            longest_ = std::max(longest_, now - last_ - kTickMs);
            last_ = now;
        });
    }
    // Starts measuring afresh.
    void Start() {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        timer_.start();
    }
    // The longest lateness of a tick since Start, in milliseconds.
    double Stop() {
        timer_.stop();
        return longest_;
    }

  private:
    static constexpr int kTickMs = 2;
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    double longest_ = 0;
};

}  // namespace orvanta::bench
