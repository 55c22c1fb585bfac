#pragma once
// What the playback tests share: the Qt application on the offscreen platform, bounded waits
// that keep the event loop running (frames arrive as queued signals), and the shared fixtures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QThread>
#include <cstdlib>

#include "playback/VideoPanel.h"

namespace orvanta::test {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "playback_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it holds.
template <typename Predicate>
bool WaitUntil(Predicate done, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Runs the event loop for `ms` (for waits whose point is that nothing changes meanwhile).
inline void Spin(int ms) {
    WaitUntil([] { return false; }, ms);
}

inline QString FixturePath(const char* name) {
    const char* dir = std::getenv("ORVANTA_FIXTURE_DIR");
    return QString::fromLocal8Bit(dir ? dir : "") + QLatin1Char('/') + QLatin1String(name);
}

// The share of pixels of the panel's picture that are not black.
inline double LitShare(VideoPanel& panel) {
    const QImage shot = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) return 0;
    qint64 lit = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if (qRed(line[x]) + qGreen(line[x]) + qBlue(line[x]) > 30) ++lit;
    }
    return double(lit) / (double(shot.width()) * shot.height());
}

}  // namespace orvanta::test
