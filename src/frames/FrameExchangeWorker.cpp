#include "frames/FrameExchangeWorker.h"

#include <QFile>

#include "frames/FrameServerChannel.h"
#include "frames/FrameServerProtocol.h"
#include "platform/Logging.h"

namespace orvanta {
namespace {

QString Exchange(const QString& ipcBaseName, const std::string& command, int& code) {
    char result[kResultBufferSize] = {};
    code =
        SendFrameServerCommand(ipcBaseName.toStdString(), command.c_str(), result, sizeof result);
    return QString::fromLocal8Bit(result);
}

}  // namespace

FrameExchangeWorker::FrameExchangeWorker() : pelluxErrors_(lcFrames()) {}

void FrameExchangeWorker::Open(const QString& exeDir, const QString& ipcBaseName,
                               const QString& clipFile, int generation) {
    if (!StartFrameServer(exeDir, ipcBaseName, &pelluxErrors_)) {
        emit opened(generation, false, kNoFrameServer, {});
        return;
    }
    int code = kExchangeOk;
    const QString result =
        Exchange(ipcBaseName, "open " + QFile::encodeName(clipFile).toStdString(), code);
    emit opened(generation, true, code, result);
}

void FrameExchangeWorker::Read(const QString& ipcBaseName, int index) {
    int code = kExchangeOk;
    const QString result = Exchange(ipcBaseName, "read " + std::to_string(index) + " 1", code);
    emit frameRead(index, code, result);
}

void FrameExchangeWorker::Close(const QString& ipcBaseName) {
    int code = kExchangeOk;
    Exchange(ipcBaseName, "close", code);
}

void FrameExchangeWorker::Exit(const QString& ipcBaseName) {
    char result[kResultBufferSize] = {};
    SendFrameServerCommand(ipcBaseName.toStdString(), "exit", result, sizeof result);
}

FrameExchangeThread::FrameExchangeThread() : worker_(new FrameExchangeWorker) {
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.setObjectName("frame exchanges");
    thread_.start();
}

FrameExchangeThread::~FrameExchangeThread() {
    thread_.quit();
    thread_.wait();
}

}  // namespace orvanta
