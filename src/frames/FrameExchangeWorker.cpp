#include "frames/FrameExchangeWorker.h"

#include <signal.h>

#include <QFile>
#include <chrono>

#include "frames/FrameServerChannel.h"
#include "platform/Logging.h"
#include "platform/ProcessStart.h"
#include "protocol/FrameServerProtocol.h"

namespace orvanta {
namespace {

// "close" and "exit" are carried out at once by a server that works; one that takes longer than
// this hangs (or is stopped) and is ended rather than waited for.
constexpr std::chrono::milliseconds kGrace{1000};

}  // namespace

FrameExchangeWorker::FrameExchangeWorker() : pelluxErrors_(lcFrames()) {}

int FrameExchangeWorker::Exchange(const QString& ipcBaseName, const std::string& command, int epoch,
                                  QString& result, bool withinGrace) {
    char text[kResultBufferSize] = {};
    const int code = SendFrameServerCommand(
        ipcBaseName.toStdString(), command.c_str(), text, sizeof text,
        [this, epoch] { return epoch_.load() != epoch; },
        withinGrace ? kGrace : kFrameServerReplyBound);
    result = QString::fromLocal8Bit(text);
    return code;
}

void FrameExchangeWorker::EndStartedServer(const char* why) {
    if (serverPid_ <= 0 || !ProcessRunning(serverPid_)) return;
    qCWarning(lcFrames) << "pellux" << serverPid_ << why << "- ending it";
    // A stopped or hung process takes no other signal.
    SignalProcess(serverPid_, SIGKILL);
    WaitForProcess(serverPid_, kGrace);
}

void FrameExchangeWorker::Open(const QString& exeDir, const QString& ipcBaseName,
                               const QString& clipFile, int generation, int epoch) {
    if (epoch_.load() != epoch) return;
    if (!StartFrameServer(exeDir, ipcBaseName, &pelluxErrors_, &serverPid_)) {
        emit opened(generation, false, kNoFrameServer, {});
        return;
    }
    QString result;
    const int code = Exchange(ipcBaseName, OpenCommand(QFile::encodeName(clipFile).toStdString()),
                              epoch, result);
    if (code != kAbandoned) emit opened(generation, true, code, result);
}

void FrameExchangeWorker::Read(const QString& ipcBaseName, int index, int epoch) {
    if (epoch_.load() != epoch) return;
    QString result;
    const int code = Exchange(ipcBaseName, ReadCommand(index), epoch, result);
    if (code != kAbandoned) emit frameRead(index, code, result);
}

void FrameExchangeWorker::Close(const QString& ipcBaseName, int epoch) {
    if (epoch_.load() != epoch) return;
    QString result;
    if (Exchange(ipcBaseName, std::string(kCloseCommand), epoch, result, true) == kNoReply)
        EndStartedServer("did not answer \"close\"");
}

void FrameExchangeWorker::Exit(const QString& ipcBaseName) {
    QString result;
    Exchange(ipcBaseName, std::string(kExitCommand), epoch_.load(), result);
    if (serverPid_ > 0 && ProcessRunning(serverPid_) && !WaitForProcess(serverPid_, kGrace))
        EndStartedServer("did not end on \"exit\"");
}

}  // namespace orvanta
