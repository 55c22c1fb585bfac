#pragma once
// What the export tests share: the fixtures' paths, a scratch folder, and the outside programs
// (ffmpeg, ffprobe, melt, Python, Chromium) run with a generous deadline.
#include <QString>
#include <QStringList>
#include <string>

namespace orvanta::interchange::testing {

struct ProgramRun {
    int exitCode = -1;  // -1: did not start or did not end in time
    QString output;     // standard output and error together
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments, int seconds = 300);

QString FixtureDir();
QString ChecksScript();  // exports_check.py

// A folder of its own, removed with its holder.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    QString Path() const { return path_; }
    std::string File(const QString& name) const { return (path_ + "/" + name).toStdString(); }

  private:
    QString path_;
};

// The frames ffprobe counts by decoding the first video stream; -1 when it cannot.
long long CountFrames(const QString& video);

// The brightness of one frame (by its index, counted from 0) as a grey PNG, through the ffmpeg
// command. Brightness alone: it tells frames apart exactly, while the colour planes pass through
// each program's own resampling (melt's costs them about 31 dB whatever the frame).
bool TakeFrame(const QString& video, long long index, const QString& png);

// The PSNR of two pictures in dB, as ffmpeg's psnr filter measures it (inf for identical).
double Psnr(const QString& a, const QString& b);

}  // namespace orvanta::interchange::testing
