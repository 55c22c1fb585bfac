#include "ClientSupport.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/log.h>
}

namespace orvanta::interchange::testing {

// The encoders' own reports (libx264's statistics of every file) would bury a failure's words;
// the programs do the same in their main.
const bool kQuietLibraries = [] {
    av_log_set_level(AV_LOG_ERROR);
    return true;
}();

ProgramRun RunProgram(const QString& program, const QStringList& arguments, int seconds) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
    ProgramRun run;
    if (!child.waitForStarted(60000)) {
        run.output = program + " did not start: " + child.errorString();
        return run;
    }
    if (!child.waitForFinished(seconds * 1000)) {
        child.kill();
        child.waitForFinished(30000);
        run.output = program + " did not end in " + QString::number(seconds) +
                     " s: " + QString::fromUtf8(child.readAll());
        return run;
    }
    run.output = QString::fromUtf8(child.readAll());
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

QString FixtureDir() { return QString::fromLocal8Bit(qgetenv("ORVANTA_FIXTURE_DIR")); }

QString ChecksScript() {
    return QString::fromLocal8Bit(qgetenv("ORVANTA_SOURCE_DIR")) +
           "/tests/interchange/exports_check.py";
}

ScratchFolder::ScratchFolder() {
    path_ = QDir::tempPath() + "/orvanta-interchange-" + QString::number(::getpid()) + "-" +
            QString::number(reinterpret_cast<quintptr>(this), 16);
    QDir().mkpath(path_);
}

ScratchFolder::~ScratchFolder() { QDir(path_).removeRecursively(); }

long long CountFrames(const QString& video) {
    const ProgramRun run =
        RunProgram("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                               "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", video});
    bool ok = false;
    const long long frames = run.output.trimmed().toLongLong(&ok);
    return run.exitCode == 0 && ok ? frames : -1;
}

bool TakeFrame(const QString& video, long long index, const QString& png) {
    const ProgramRun run = RunProgram(
        "ffmpeg", {"-v", "error", "-y", "-i", video, "-vf",
                   QString("select=eq(n\\,%1),format=gray").arg(index), "-frames:v", "1", png});
    return run.exitCode == 0 && QFile::exists(png);
}

double Psnr(const QString& a, const QString& b) {
    const ProgramRun run =
        RunProgram("ffmpeg", {"-v", "info", "-i", a, "-i", b, "-lavfi", "psnr", "-f", "null", "-"});
    const auto match = QRegularExpression("average:(inf|[0-9.]+)").match(run.output);
    if (!match.hasMatch()) return -1;
    if (match.captured(1) == "inf") return std::numeric_limits<double>::infinity();
    return match.captured(1).toDouble();
}

}  // namespace orvanta::interchange::testing
