#pragma once
// Helpers shared by the table maker's and the table page's tests: clips made with the ffmpeg
// command, the real tessello, and measuring the JPEG pages it writes.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>

namespace orvanta::testing {

inline QString EnvPath(const char* name) {
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

inline QString TesselloPath() { return EnvPath("ORVANTA_BIN_DIR") + "/tessello"; }
inline QString FixturePath(const QString& name) {
    return EnvPath("ORVANTA_FIXTURE_DIR") + "/" + name;
}

// Runs ffmpeg with `arguments`; true when it succeeded.
inline bool RunFfmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-y", "-loglevel", "error"} + arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// A 160x120 Theora clip of `frames` frames at 25 fps whose frame n is a flat grey that grows
// with n (from black to a mid-light grey, never white), so thumbnails can be put in order by
// their brightness. Keyframes every `gop` frames (scene clips have them every 12).
inline bool MakeRampClip(const QString& path, int frames, int gop = 12) {
    const QString filter = QString(
                               "color=c=black:s=160x120:r=25:d=%1,format=yuv420p,"
                               "geq=lum='16+N*170/%2':cb=128:cr=128")
                               .arg(frames / 25.0 + 1)
                               .arg(frames - 1);
    return RunFfmpeg({"-f", "lavfi", "-i", filter, "-frames:v", QString::number(frames), "-c:v",
                      "libtheora", "-q:v", "8", "-g", QString::number(gop), path});
}

struct TesselloRun {
    int exitCode = -1;
    QString errorText;
};

inline TesselloRun RunTessello(const QStringList& arguments) {
    QProcess process;
    process.start(TesselloPath(), arguments);
    TesselloRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.errorText = "tessello did not finish";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errorText = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

inline bool IsNearColour(QRgb pixel, QColor colour, int tolerance = 24) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Mean grey level of a rectangle of a picture.
inline double MeanGrey(const QImage& image, QRect area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) sum += qGray(image.pixel(x, y));
    return sum / (area.width() * area.height());
}

}  // namespace orvanta::testing
