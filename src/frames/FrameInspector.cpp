#include "frames/FrameInspector.h"

#include <QCoreApplication>
#include <cmath>

#include "text/TextRoutines.h"

namespace orvanta {

QString FramePositionText(std::int64_t index, std::int64_t frames) {
    const auto grouped = [](std::int64_t n) {
        return n <= INT32_MAX ? GroupDigits(static_cast<std::int32_t>(n)) : QString::number(n);
    };
    return QCoreApplication::translate("orvanta::FrameInspector", "Frame %1 / %2")
        .arg(grouped(index + 1), grouped(frames));
}

QString FrameRateText(double framesPerSecond) {
    if (!std::isfinite(framesPerSecond)) return QString::number(framesPerSecond);
    QString text = QString::number(std::round(framesPerSecond * 100) / 100, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

QString FrameTimeText(std::int64_t index, double framesPerSecond) {
    if (!(framesPerSecond > 0) || !std::isfinite(framesPerSecond) || index < 0) return {};
    // Hundredths, rounded once, so that 0.995 s shows as 0:01.00 and never as 0:00.100.
    const auto hundredths = static_cast<std::int64_t>(
        std::llround(static_cast<double>(index) * 100.0 / framesPerSecond));
    const std::int64_t seconds = hundredths / 100;
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = seconds / 60 % 60;
    const QString tail = QStringLiteral("%1.%2")
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                             .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')) + tail;
    return QStringLiteral("%1:").arg(minutes) + tail;
}

QString FrameFileName(const QString& sceneId, std::int64_t index, double framesPerSecond) {
    QString time = FrameTimeText(index, framesPerSecond);
    if (time.isEmpty()) time = QStringLiteral("frame-") + QString::number(index);
    time.replace(QLatin1Char(':'), QLatin1Char('-'));
    QString id = sceneId;
    id.replace(QLatin1Char('/'), QLatin1Char('_'));
    return (id.isEmpty() ? QStringLiteral("frame") : id) + QLatin1Char('_') + time +
           QStringLiteral(".png");
}

}  // namespace orvanta
