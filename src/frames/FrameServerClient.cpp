#include "frames/FrameServerClient.h"

#include <QCoreApplication>
#include <algorithm>
#include <optional>
#include <string>

#include "frames/FrameCopy.h"
#include "frames/FrameExchangeWorker.h"
#include "frames/FrameServerChannel.h"
#include "platform/Logging.h"
#include "protocol/FrameServerProtocol.h"
#include "protocol/OpenReply.h"

namespace orvanta {

namespace {

// The user's texts below are the page's (translated under its name): the page shows them.
QString FrameSizeRefused(int width, int height, const QString& reason) {
    qCWarning(lcFrames) << "frame size" << width << "x" << height << "refused:" << reason;
    return QCoreApplication::translate("orvanta::FramesPage", "Frame size %1 x %2 is too large")
        .arg(width)
        .arg(height);
}

}  // namespace

FrameServerClient::FrameServerClient(const QString& exeDir, const QString& ipcBaseName,
                                     QObject* parent)
    : QObject(parent),
      exeDir_(exeDir),
      ipcBaseName_(ipcBaseName),
      exchanges_(std::make_unique<FrameExchangeThread>()) {
    FrameExchangeWorker* worker = exchanges_->worker();
    connect(worker, &FrameExchangeWorker::opened, this, &FrameServerClient::TakeOpenAnswer);
    connect(worker, &FrameExchangeWorker::frameRead, this, &FrameServerClient::TakeFrame);
}

// The "exit" queued on the worker is sent before its thread ends; everything else has been given
// up, so the thread's end waits at most for the grace of a server that does not end. By then the
// window is gone.
FrameServerClient::~FrameServerClient() {
    exchanges_->worker()->Abandon();
    exchanges_->EndAfterQueuedWork();
    exchanges_.reset();
}

void FrameServerClient::Open(const QString& clipFile) {
    // The open on its way is this clip's: another clip comes after a Close, which drops it.
    if (opening_) return;
    clipFile_ = clipFile;
    clip_ = Clip();
    mayRestart_ = true;
    reopening_ = false;
    SendOpen(clipFile);
}

void FrameServerClient::SendOpen(const QString& clipFile) {
    opening_ = true;
    open_ = false;  // the server gives up the clip it had for the one it opens now
    closeOwed_ = true;
    readPending_ = false;
    const int generation = ++openGeneration_;
    FrameExchangeWorker* worker = exchanges_->worker();
    QMetaObject::invokeMethod(worker, [worker, exeDir = exeDir_, base = ipcBaseName_, clipFile,
                                       generation, epoch = worker->Epoch()] {
        worker->Open(exeDir, base, clipFile, generation, epoch);
    });
}

void FrameServerClient::TakeOpenAnswer(int generation, bool started, int code,
                                       const QString& result) {
    if (generation != openGeneration_) return;  // superseded by a newer open, or closed since
    opening_ = false;
    const bool reopening = std::exchange(reopening_, false);
    std::optional<QString> failure;
    std::optional<OpenReply> reply;
    if (!started) {
        // The worker has logged pellux's own words; the user is told where it was looked for.
        failure = CantRunPelluxText(exeDir_);
    } else if (code != kExchangeOk) {
        qCWarning(lcFrames) << "open" << clipFile_ << "failed, code" << code << ":"
                            << ExchangeFailureText(code);
        failure = QCoreApplication::translate("orvanta::FramesPage", "Can't open the clip: %1")
                      .arg(ExchangeFailureText(code));
    } else if (reply = ParseOpenReply(result.toStdString()); !reply) {
        // The server could not open the clip (its reply is the reason), or a reply that is no
        // frame size: the clip stays closed instead of being worked on with undefined numbers.
        qCWarning(lcFrames) << "open" << clipFile_ << "refused; pellux replied:" << result;
        const std::optional<OpenReply> numbers = ParseOpenNumbers(result.toStdString());
        if (numbers && numbers->width > 0 && numbers->height > 0)
            failure = FrameSizeRefused(numbers->width, numbers->height, result);
        else
            failure = !result.isEmpty() ? result
                                        : QCoreApplication::translate("orvanta::FramesPage",
                                                                      "Can't open the clip");
    }
    if (failure) {
        clip_ = Clip();
        emit openFailed(*failure);
        return;
    }
    const Clip clip{reply->width, reply->height, reply->frames, reply->framesPerSecond};
    const bool sameClip = reopening && clip.width == clip_.width && clip.height == clip_.height;
    clip_ = clip;
    if (sameClip) {
        // The picture the page has still fits: the frame it wants is read again.
        open_ = true;
        if (wantedFrame_ >= 0) RequestFrame(wantedFrame_);
        return;
    }
    QImage bitmap(clip.width, clip.height, QImage::Format_BGR888);
    if (bitmap.isNull()) {
        // No memory for the picture: the clip stays closed rather than fail at every frame.
        clip_ = Clip();
        emit openFailed(FrameSizeRefused(clip.width, clip.height, "no memory for the bitmap"));
        return;
    }
    bitmap.fill(Qt::black);
    open_ = true;
    wantedFrame_ = -1;
    emit opened(clip_, bitmap);
}

void FrameServerClient::Close() {
    // An open still on its way must not mark the clip open after this close.
    ++openGeneration_;
    opening_ = false;
    reopening_ = false;
    open_ = false;
    readPending_ = false;
    wantedFrame_ = -1;
    frameMemory_ = SharedMemory();
    if (!closeOwed_) return;
    closeOwed_ = false;
    // The exchange at hand is given up: a server that hangs holds up neither this close nor the
    // next clip's open for longer than the worker's grace.
    FrameExchangeWorker* worker = exchanges_->worker();
    QMetaObject::invokeMethod(worker, [worker, base = ipcBaseName_, epoch = worker->Abandon()] {
        worker->Close(base, epoch);
    });
}

void FrameServerClient::Forget() {
    Close();
    clip_ = Clip();
    clipFile_.clear();
}

void FrameServerClient::Exit() {
    Close();
    // In line behind the exchange at hand, which is given up first: written beside it, "exit"
    // could be overwritten by that exchange's command and never reach the server.
    FrameExchangeWorker* worker = exchanges_->worker();
    worker->Abandon();
    QMetaObject::invokeMethod(worker, [worker, base = ipcBaseName_] { worker->Exit(base); });
}

void FrameServerClient::Want(int index) {
    if (!open_ && !opening_) return;
    wantedFrame_ = index;
    // While an open or a read is on its way the wish is only noted: its answer asks for it.
    if (open_ && !readPending_) RequestFrame(index);
}

void FrameServerClient::RequestFrame(int index) {
    readPending_ = true;
    FrameExchangeWorker* worker = exchanges_->worker();
    QMetaObject::invokeMethod(worker,
                              [worker, base = ipcBaseName_, index, epoch = worker->Epoch()] {
                                  worker->Read(base, index, epoch);
                              });
}

void FrameServerClient::TakeFrame(int index, int code, const QString& result) {
    if (!readPending_) return;  // a read from before the last open or close
    readPending_ = false;
    if (!open_ || opening_) return;
    if (code == kNoFrameServer || code == kServerEnded) {
        ServerStopped();
        return;
    }
    if (index != wantedFrame_) {
        // The wish moved on meanwhile: this frame is stale, the newest one goes out instead.
        RequestFrame(wantedFrame_);
        return;
    }
    if (code != kExchangeOk || !result.isEmpty()) {
        qCWarning(lcFrames) << "read" << index << "failed:"
                            << (code != kExchangeOk ? ExchangeFailureText(code) : result);
        emit failed(QCoreApplication::translate("orvanta::FramesPage", "Read error"));
        return;
    }
    mayRestart_ = true;
    emit frameReady(index);
}

// The server ended under an open clip (it crashed or was killed). It is started again once, with
// the clip, and the wanted frame is read anew; one that stops again before a frame came from it
// is left stopped, so a clip that brings it down cannot start it over and over.
void FrameServerClient::ServerStopped() {
    qCWarning(lcFrames) << "pellux for" << ipcBaseName_ << "stopped while" << clipFile_
                        << "was open";
    frameMemory_ = SharedMemory();
    if (!std::exchange(mayRestart_, false)) {
        Close();
        emit failed(QCoreApplication::translate(
            "orvanta::FramesPage",
            "The frame server stopped again; choose the scene again to retry."));
        return;
    }
    reopening_ = true;
    SendOpen(clipFile_);
    emit failed(QCoreApplication::translate(
        "orvanta::FramesPage", "The frame server stopped; it is being started again."));
}

bool FrameServerClient::CopyFrame(QImage& bitmap) {
    if (!open_) return false;
    const int width = clip_.width;
    const int height = clip_.height;
    const std::size_t size = FrameMemoryBytes(width, height);
    if (size == 0) return false;
    // The frame memory is looked up by name for every frame, but its mapping is kept while the
    // name stands for the same object: mapping six megabytes anew for each frame of a large clip
    // costs more than copying them.
    const std::string name = FrameServerFrameName(ipcBaseName_.toStdString());
    const std::optional<SharedMemory::Identity> object = SharedMemory::IdentityOf(name);
    if (!object) {
        frameMemory_ = SharedMemory();
        return false;  // no frame memory: nothing to show, silently
    }
    if (!frameMemory_ || frameMemory_.identity() != *object || frameMemory_.size() != size)
        frameMemory_ = SharedMemory::Open(name, size);
    if (!frameMemory_) {
        // One that is there but cannot be mapped for a whole frame is a failure the user hears of.
        const auto failure = frameMemory_.failure();
        if (failure == SharedMemory::Failure::TooSmall ||
            failure == SharedMemory::Failure::MapFailed) {
            qCWarning(lcFrames) << "frame memory not mapped:" << frameMemory_.error().c_str();
            emit failed(QCoreApplication::translate(
                "orvanta::FramesPage",
                "Can't show the frame: the frame memory could not be mapped"));
        }
        return false;
    }
    // Row by row from the frame memory straight into the aligned rows: the server writes it
    // only while a read is pending, and the caller asks only when none is.
    CopyPackedRows(frameMemory_.data(), size, width, height, bitmap, [&](int row) {
        qCWarning(lcFrames) << "frame row" << row << "of" << height << "has no bitmap row";
        emit failed(QCoreApplication::translate(
                        "orvanta::FramesPage",
                        "Can't show the frame: the picture has no room for row %1 of %2")
                        .arg(row)
                        .arg(height));
    });
    return true;
}

}  // namespace orvanta
