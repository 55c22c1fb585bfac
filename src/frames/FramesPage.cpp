#include "frames/FramesPage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frames/FrameCopy.h"
#include "frames/FrameExchangeWorker.h"
#include "frames/FrameImage.h"
#include "frames/FrameInspector.h"
#include "frames/FrameServerChannel.h"
#include "frames/ImageScale.h"
#include "platform/Dialogs.h"
#include "platform/Logging.h"
#include "platform/SharedMemory.h"
#include "platform/StatusPanels.h"
#include "protocol/FrameServerProtocol.h"
#include "protocol/OpenReply.h"
#include "state/AppState.h"
#include "text/TextRoutines.h"

namespace orvanta {

namespace {

// What a failed exchange with the frame server means.
QString ExchangeFailure(int code) {
    return code == kNoFrameServer ? QCoreApplication::translate("orvanta::FramesPage",
                                                                "the frame server is not running")
                                  : QCoreApplication::translate("orvanta::FramesPage",
                                                                "the frame server gave no answer");
}

}  // namespace

FramesPage::FramesPage(const AppState& names, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      names_(names),
      dialogs_(dialogs),
      exchanges_(std::make_unique<FrameExchangeThread>()) {
    BuildControls();
    // A hidden child until the main window places it under the pages; it goes with the page.
    statusBar = new StatusPanels({{200, true}, {200, true}, {200, true}, {80, false}}, this);
    statusBar->hide();
    frameBitmap = QImage(0, 0, QImage::Format_BGR888);
    BuildInspector();
    FrameExchangeWorker* worker = exchanges_->worker();
    connect(worker, &FrameExchangeWorker::opened, this, &FramesPage::TakeOpenAnswer);
    connect(worker, &FrameExchangeWorker::frameRead, this, &FramesPage::TakeFrame);
}

// The worker's thread ends first (giving up the exchange at hand), so no answer reaches a page
// that is gone.
FramesPage::~FramesPage() { exchanges_.reset(); }

void FramesPage::BuildInspector() {
    frameMenu = new QMenu(this);
    copyFrameAction = frameMenu->addAction(tr("Copy frame"));
    copyFrameAction->setShortcut(QKeySequence::Copy);
    saveFrameAction = frameMenu->addAction(tr("Save frame as PNG..."));
    saveFrameAction->setShortcut(QKeySequence::Save);
    connect(copyFrameAction, &QAction::triggered, this, &FramesPage::CopyFrameToClipboard);
    connect(saveFrameAction, &QAction::triggered, this, &FramesPage::SaveFrameAsPng);
    frameImage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(frameImage, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const bool shown = shownFrame_ >= 0;
        copyFrameAction->setEnabled(shown);
        saveFrameAction->setEnabled(shown);
        frameMenu->popup(frameImage->mapToGlobal(at));
    });
    // The keys act while focus is anywhere on the page; they are taken before the main window's
    // shortcuts and before the bar's own key handling (whose Page Up is ten frames, not a second).
    for (QWidget* w :
         std::initializer_list<QWidget*>{this, frameBar, scrollArea, frameImage, firstButton,
                                         previousButton, nextButton, lastButton, scaleBox})
        w->installEventFilter(this);
}
void FramesPage::BuildControls() {
    scrollArea = new QScrollArea(this);
    frameImage = new FrameImage;
    scrollArea->setWidget(frameImage);
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    frameBar = new QSlider(Qt::Horizontal, this);
    frameBar->setRange(0, 10);
    frameBar->setValue(0);
    frameBar->setFixedHeight(40);
    frameBar->setTickPosition(QSlider::TicksBelow);

    controlStrip = new QWidget(this);
    controlStrip->setFixedHeight(45);
    scaleGroup = new QGroupBox(tr("Scale"), controlStrip);
    scaleGroup->setFixedWidth(70);
    scaleBox = new QComboBox(scaleGroup);
    scaleBox->addItems({tr("Fit"), "100%", "150%", "200%", "300%"});
    scaleBox->setCurrentIndex(kScaleFit);
    auto* groupLayout = new QVBoxLayout(scaleGroup);
    groupLayout->setContentsMargins(2, 0, 2, 2);
    groupLayout->addWidget(scaleBox);

    auto makeButton = [this](const QString& caption) {
        auto* button = new QPushButton(caption, controlStrip);
        button->setFixedSize(100, 39);
        return button;
    };
    firstButton = makeButton(tr("First"));
    previousButton = makeButton(tr("Previous"));
    nextButton = makeButton(tr("Next"));
    lastButton = makeButton(tr("Last"));
    auto* panelLayout = new QHBoxLayout(controlStrip);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(scaleGroup);
    panelLayout->addStretch(1);
    for (QPushButton* b : {firstButton, previousButton, nextButton, lastButton})
        panelLayout->addWidget(b);

    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(scrollArea, 1);
    pageLayout->addWidget(frameBar);
    pageLayout->addWidget(controlStrip);

    connect(frameBar, &QSlider::valueChanged, this, &FramesPage::ShowFrameAtBar);
    connect(firstButton, &QPushButton::clicked, this, &FramesPage::ShowFirstFrame);
    connect(previousButton, &QPushButton::clicked, this, &FramesPage::ShowPreviousFrame);
    connect(nextButton, &QPushButton::clicked, this, &FramesPage::ShowNextFrame);
    connect(lastButton, &QPushButton::clicked, this, &FramesPage::ShowLastFrame);
    connect(scaleBox, &QComboBox::currentIndexChanged, this, &FramesPage::ApplyScale);
}

void FramesPage::Load() {
    if (!scene_) return;
    if (!scene_->hasClip) {
        statusBar->setPanelText(0, NoClipText());
        return;
    }
    // The open on its way is this scene's: a new scene comes through ShowScene, which drops it.
    if (opening_) return;
    opening_ = true;
    open_ = false;  // the server gives up the clip it had for the one it opens now
    closeOwed_ = true;
    readPending_ = false;
    wantedFrame_ = -1;
    shownFrame_ = -1;
    statusBar->setPanelText(2, tr("Opening..."));
    statusBar->setPanelText(3, QString());
    const int generation = ++openGeneration_;
    FrameExchangeWorker* worker = exchanges_->worker();
    QMetaObject::invokeMethod(
        worker, [worker, exeDir = names_.ExeDir, base = names_.IpcBaseName, clip = scene_->clipFile,
                 generation,
                 epoch = worker->Epoch()] { worker->Open(exeDir, base, clip, generation, epoch); });
}

void FramesPage::TakeOpenAnswer(int generation, bool started, int code, const QString& result) {
    if (generation != openGeneration_) return;  // superseded by a newer open, or closed since
    opening_ = false;
    statusBar->setPanelText(2, QString());
    const QString clip = scene_ ? scene_->clipFile : QString();
    if (!started) {
        // The worker has logged pellux's own words; the user is told where it was looked for.
        dialogs_.ShowMessage(CantRunPelluxText(names_.ExeDir));
    } else if (code != kExchangeOk) {
        qCWarning(lcFrames) << "open" << clip << "failed, code" << code << ":"
                            << ExchangeFailure(code);
        dialogs_.ShowMessage(tr("Can't open the clip: %1").arg(ExchangeFailure(code)));
    } else if (const std::optional<OpenReply> reply = ParseOpenReply(result.toStdString());
               !reply) {
        // The server could not open the clip (its reply is the reason), or a reply that is no
        // frame size: the page stays closed instead of working on undefined numbers.
        qCWarning(lcFrames) << "open" << clip << "refused; pellux replied:" << result;
        frameWidth_ = 0;
        frameHeight_ = 0;
        const std::optional<OpenReply> numbers = ParseOpenNumbers(result.toStdString());
        if (numbers && numbers->width > 0 && numbers->height > 0)
            ShowFrameSizeRefused(numbers->width, numbers->height, result);
        else
            dialogs_.ShowMessage(!result.isEmpty() ? result : tr("Can't open the clip"));
    } else if (QImage bitmap(reply->width, reply->height, QImage::Format_BGR888); bitmap.isNull()) {
        // No memory for the bitmap: the page stays closed rather than fail at every frame.
        frameWidth_ = 0;
        frameHeight_ = 0;
        ShowFrameSizeRefused(reply->width, reply->height, "no memory for the bitmap");
    } else {
        frameCount_ = reply->frames;
        framesPerSecond_ = reply->framesPerSecond;
        open_ = true;
        displayBusy_ = false;
        frameWidth_ = reply->width;
        frameHeight_ = reply->height;
        statusBar->setPanelText(0, QString("%1x%2@%3")
                                       .arg(frameWidth_)
                                       .arg(frameHeight_)
                                       .arg(NumberText(reply->framesPerSecond)));
        statusBar->setPanelText(1, tr("All frames: %1").arg(reply->frames));
        frameBitmap = std::move(bitmap);
        frameBitmap.fill(Qt::black);
        frameImage->setPicture(frameBitmap);
        frameBar->setValue(0);
        // A clip without frames would make the maximum fall below the minimum: kept as it is.
        const std::int64_t last = reply->frames - 1;
        if (last >= frameBar->minimum())
            frameBar->setMaximum(static_cast<int>(std::min<std::int64_t>(last, INT32_MAX)));
        ShowFrameAtBar();
    }
    displayBusy_ = false;
    emit openFinished();
}

void FramesPage::ShowScene(const ActiveScene* scene) {
    Unload();
    scene_.reset();
    if (scene) scene_ = *scene;
    shownFrame_ = -1;
    frameCount_ = 0;
    framesPerSecond_ = 0;
    frameWidth_ = 0;
    frameHeight_ = 0;
    frameBitmap = QImage();
    frameImage->setPicture(frameBitmap);
    frameBar->setValue(0);  // no frame is read: the server is closed by now
    for (int panel = 0; panel < statusBar->panelCount(); ++panel)
        statusBar->setPanelText(panel, QString());
}

void FramesPage::Unload() {
    // An open still on its way must not mark the page open after this close.
    ++openGeneration_;
    opening_ = false;
    open_ = false;
    readPending_ = false;
    wantedFrame_ = -1;
    frameMemory_ = SharedMemory();
    statusBar->setPanelText(2, QString());
    statusBar->setPanelText(3, QString());
    if (!closeOwed_) return;
    closeOwed_ = false;
    // The exchange at hand is given up: a server that hangs holds up neither this close nor the
    // next scene's open for longer than the worker's grace.
    FrameExchangeWorker* worker = exchanges_->worker();
    QMetaObject::invokeMethod(worker, [worker, base = names_.IpcBaseName,
                                       epoch = worker->Abandon()] { worker->Close(base, epoch); });
}

void FramesPage::SendExit() {
    // In line behind the worker's exchange at hand, which is given up first: written beside it,
    // "exit" could be overwritten by that exchange's command and never reach the server. The
    // program is closing, so it waits for the worker: at most a look at the reply memory, and the
    // grace after which a server that does not end is ended.
    FrameExchangeWorker* worker = exchanges_->worker();
    QMetaObject::invokeMethod(
        worker,
        [worker, base = names_.IpcBaseName, epoch = worker->Abandon()] {
            worker->Exit(base, epoch);
        },
        Qt::BlockingQueuedConnection);
}

void FramesPage::ShowFrameAtBar() {
    if (!open_ || opening_) return;
    wantedFrame_ = frameBar->value();
    // While a reply is pending the wish is only noted: the reply asks for the newest one.
    if (!readPending_) RequestFrame(wantedFrame_);
}

void FramesPage::RequestFrame(int index) {
    readPending_ = true;
    FrameExchangeWorker* worker = exchanges_->worker();
    QMetaObject::invokeMethod(worker,
                              [worker, base = names_.IpcBaseName, index, epoch = worker->Epoch()] {
                                  worker->Read(base, index, epoch);
                              });
}

void FramesPage::TakeFrame(int index, int code, const QString& result) {
    if (!readPending_) return;  // a read from before the last open or close
    readPending_ = false;
    if (!open_ || opening_) return;
    if (index != wantedFrame_) {
        // The bar moved on meanwhile: this frame is stale, the newest wish goes out instead.
        RequestFrame(wantedFrame_);
        return;
    }
    if (code != kExchangeOk || !result.isEmpty()) {
        qCWarning(lcFrames) << "read" << index
                            << "failed:" << (code != kExchangeOk ? ExchangeFailure(code) : result);
        dialogs_.ShowMessage(tr("Read error"));
        return;
    }
    ShowFrame();
}

void FramesPage::ShowFrameSizeRefused(int width, int height, const QString& reason) {
    qCWarning(lcFrames) << "frame size" << width << "x" << height << "refused:" << reason;
    dialogs_.ShowMessage(tr("Frame size %1 x %2 is too large").arg(width).arg(height));
}

void FramesPage::ShowFrame() {
    if (!open_ || displayBusy_) return;
    // The server may be writing the frame memory for the read on its way; its reply shows it.
    if (readPending_ || opening_) return;
    displayBusy_ = true;
    // Cleared however the copy ends, or the page would never show a frame again.
    struct ClearBusy {
        bool& busy;
        ~ClearBusy() { busy = false; }
    } clearBusy{displayBusy_};
    CopyFrameMemory();
}

void FramesPage::ShowInspector() {
    statusBar->setPanelText(2, FramePositionText(shownFrame_, frameCount_));
    statusBar->setPanelText(3, FrameTimeText(shownFrame_, framesPerSecond_));
}

void FramesPage::CopyFrameMemory() {
    const int width = frameWidth_;
    const int height = frameHeight_;
    const std::size_t size = FrameMemoryBytes(width, height);
    if (size == 0) return;
    // The frame memory is looked up by name for every frame, but its mapping is kept while the
    // name stands for the same object: mapping six megabytes anew for each frame of a large clip
    // costs more than copying them.
    const std::string name = FrameServerFrameName(names_.IpcBaseName.toStdString());
    const std::optional<SharedMemory::Identity> object = SharedMemory::IdentityOf(name);
    if (!object) {
        frameMemory_ = SharedMemory();
        return;  // no frame memory: nothing to show, silently
    }
    if (!frameMemory_ || frameMemory_.identity() != *object || frameMemory_.size() != size)
        frameMemory_ = SharedMemory::Open(name, size);
    if (!frameMemory_) {
        // One that is there but cannot be mapped for a whole frame is a failure the user hears of.
        const auto failure = frameMemory_.failure();
        if (failure == SharedMemory::Failure::TooSmall ||
            failure == SharedMemory::Failure::MapFailed) {
            qCWarning(lcFrames) << "frame memory not mapped:" << frameMemory_.error().c_str();
            dialogs_.ShowMessage(tr("Can't show the frame: the frame memory could not be mapped"));
        }
        return;
    }
    // Row by row from the frame memory straight into the aligned bitmap rows: the server writes
    // it only while a read is pending, and no read is pending now.
    CopyPackedRows(frameMemory_.data(), size, width, height, frameBitmap, [&](int row) {
        qCWarning(lcFrames) << "frame row" << row << "of" << height << "has no bitmap row";
        dialogs_.ShowMessage(tr("Can't show the frame: the picture has no room for row %1 of %2")
                                 .arg(row)
                                 .arg(height));
    });
    frameImage->setPicture(frameBitmap);
    // The frame memory holds the frame of the last read, the one wanted.
    if (wantedFrame_ >= 0) {
        shownFrame_ = wantedFrame_;
        ShowInspector();
        emit frameShown(shownFrame_);
    }
}

void FramesPage::ShowFirstFrame() { frameBar->setValue(0); }

void FramesPage::ShowPreviousFrame() {
    if (frameBar->value() > 0) frameBar->setValue(frameBar->value() - 1);
}

void FramesPage::ShowNextFrame() {
    if (frameBar->value() < frameBar->maximum()) frameBar->setValue(frameBar->value() + 1);
}

void FramesPage::ShowLastFrame() { frameBar->setValue(frameBar->maximum()); }

void FramesPage::ShowSecondBack() {
    const int second = std::max(1, static_cast<int>(std::lround(framesPerSecond_)));
    frameBar->setValue(std::max(frameBar->minimum(), frameBar->value() - second));
}

void FramesPage::ShowSecondOn() {
    const int second = std::max(1, static_cast<int>(std::lround(framesPerSecond_)));
    frameBar->setValue(frameBar->value() > frameBar->maximum() - second
                           ? frameBar->maximum()
                           : frameBar->value() + second);
}

void FramesPage::CopyFrameToClipboard() {
    if (shownFrame_ < 0) return;
    QApplication::clipboard()->setImage(frameBitmap);
}

void FramesPage::SaveFrameAsPng() {
    if (shownFrame_ < 0) return;
    const QImage frame = frameBitmap.copy();
    const QString sceneId = scene_ ? scene_->key.id : QString();
    const QString database = scene_ ? scene_->databasePath : QString();
    const QString name = FrameFileName(sceneId, shownFrame_, framesPerSecond_);
    const QString folder = database.isEmpty() ? QDir::homePath() : QFileInfo(database).path();
    const std::optional<QString> chosen = dialogs_.SaveFileName(QDir(folder).filePath(name));
    if (!chosen) return;
    // Written beside the target and renamed over it: a failed save leaves no half picture.
    QSaveFile file(*chosen);
    QImageWriter writer(&file, "png");
    if (!file.open(QIODevice::WriteOnly) || !writer.write(frame) || !file.commit()) {
        const QString why =
            file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        qCWarning(lcFrames) << "saving frame" << shownFrame_ << "to" << *chosen << ":" << why;
        dialogs_.ShowMessage(tr("Can't save %1: %2").arg(*chosen, why));
    }
}

bool FramesPage::HandleKey(int key, Qt::KeyboardModifiers modifiers, bool run) {
    const auto plain = modifiers & ~Qt::KeypadModifier;
    void (FramesPage::*action)() = nullptr;
    if (plain == Qt::NoModifier) {
        switch (key) {
            case Qt::Key_Period:
            case Qt::Key_Right:
                action = &FramesPage::ShowNextFrame;
                break;
            case Qt::Key_Comma:
            case Qt::Key_Left:
                action = &FramesPage::ShowPreviousFrame;
                break;
            case Qt::Key_PageUp:
                action = &FramesPage::ShowSecondBack;
                break;
            case Qt::Key_PageDown:
                action = &FramesPage::ShowSecondOn;
                break;
            case Qt::Key_Home:
                action = &FramesPage::ShowFirstFrame;
                break;
            case Qt::Key_End:
                action = &FramesPage::ShowLastFrame;
                break;
            default:
                break;
        }
    } else if (plain == Qt::ControlModifier) {
        if (key == Qt::Key_C) action = &FramesPage::CopyFrameToClipboard;
        if (key == Qt::Key_S) action = &FramesPage::SaveFrameAsPng;
    }
    if (action == nullptr) return false;
    if (run) (this->*action)();
    return true;
}

bool FramesPage::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (HandleKey(key->key(), key->modifiers(), type == QEvent::KeyPress)) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FramesPage::ApplyScale() {
    const int item = scaleBox->currentIndex();
    if (item == kScaleFit) {
        scrollArea->setWidgetResizable(false);
        frameImage->resize(10, 10);
        scrollArea->horizontalScrollBar()->setValue(0);
        scrollArea->verticalScrollBar()->setValue(0);
        // Filling the scroll box leaves nothing to scroll; the frame is drawn fitted, centred.
        scrollArea->setWidgetResizable(true);
        return;
    }
    scrollArea->setWidgetResizable(false);
    if (const std::optional<QSize> size = ScaledImageSize(frameImage->picture().size(), item))
        frameImage->resize(*size);
    scrollArea->horizontalScrollBar()->setValue(0);
    scrollArea->verticalScrollBar()->setValue(0);
    frameImage->move(0, 0);
}

void FramesPage::ResetScaleToFit() {
    {
        const QSignalBlocker quiet(scaleBox);
        scaleBox->setCurrentIndex(kScaleFit);
    }
    ApplyScale();
}

}  // namespace orvanta
