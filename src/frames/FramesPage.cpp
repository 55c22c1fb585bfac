#include "frames/FramesPage.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "frames/FrameCopy.h"
#include "frames/FrameImage.h"
#include "frames/FrameServerChannel.h"
#include "frames/FrameServerProtocol.h"
#include "frames/ImageScale.h"
#include "frames/OpenReply.h"
#include "platform/Dialogs.h"
#include "platform/Logging.h"
#include "platform/SharedMemory.h"
#include "platform/StatusPanels.h"
#include "state/AppState.h"
#include "text/TextRoutines.h"

namespace orvanta {

namespace {

// What a failed exchange with the frame server means, for the log.
const char* ExchangeFailure(int code) {
    return code == kNoFrameServer ? "no frame server answers" : "the frame server did not reply";
}

}  // namespace

FramesPage::FramesPage(AppState& state, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), state_(state), dialogs_(dialogs), pelluxErrors_(lcFrames()) {
    BuildControls();
    // A hidden child until the main window places it under the pages; it goes with the page.
    statusBar = new StatusPanels({{200, true}, {200, true}, {200, true}, {50, false}}, this);
    statusBar->hide();
    frameBitmap = QImage(0, 0, QImage::Format_BGR888);
}

FramesPage::~FramesPage() = default;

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
    scaleGroup = new QGroupBox("Scale", controlStrip);
    scaleGroup->setFixedWidth(70);
    scaleBox = new QComboBox(scaleGroup);
    scaleBox->addItems({"Fit", "100%", "150%", "200%", "300%"});
    scaleBox->setCurrentIndex(kScaleFit);
    auto* groupLayout = new QVBoxLayout(scaleGroup);
    groupLayout->setContentsMargins(2, 0, 2, 2);
    groupLayout->addWidget(scaleBox);

    auto makeButton = [this](const char* caption) {
        auto* button = new QPushButton(caption, controlStrip);
        button->setFixedSize(100, 39);
        return button;
    };
    firstButton = makeButton("First");
    previousButton = makeButton("Previous");
    nextButton = makeButton("Next");
    lastButton = makeButton("Last");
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

void FramesPage::OpenClip() {
    if (state_.SceneWithoutClip) {
        statusBar->setPanelText(0, NoClipText());
        return;
    }
    if (!StartFrameServer(state_, dialogs_, &pelluxErrors_)) return;
    const std::string command = "open " + QFile::encodeName(state_.SceneVideoFile).toStdString();
    char result[kResultBufferSize] = {};
    const int code = SendFrameServerCommand(state_.IpcBaseName.toStdString(), command.c_str(),
                                            result, sizeof result);
    if (code != kExchangeOk) {
        qCWarning(lcFrames) << "open" << state_.SceneVideoFile << ":" << ExchangeFailure(code);
        dialogs_.ShowMessage("Error code: " + QString::number(code));
    } else if (const std::optional<OpenReply> reply = ParseOpenReply(result); !reply) {
        // The server could not open the clip (its reply is the reason), or a reply that is no
        // frame size: the page stays closed instead of working on undefined numbers.
        qCWarning(lcFrames) << "open" << state_.SceneVideoFile
                            << "refused; pellux replied:" << QString::fromLocal8Bit(result);
        state_.FrameWidth = 0;
        state_.FrameHeight = 0;
        const std::optional<OpenReply> numbers = ParseOpenNumbers(result);
        if (numbers && numbers->width > 0 && numbers->height > 0)
            ShowFrameSizeRefused(numbers->width, numbers->height, result);
        else
            dialogs_.ShowMessage(result[0] != '\0' ? QString::fromLocal8Bit(result)
                                                   : QString("Can't open the clip"));
    } else if (QImage bitmap(reply->width, reply->height, QImage::Format_BGR888); bitmap.isNull()) {
        // No memory for the bitmap: the page stays closed rather than fail at every frame.
        state_.FrameWidth = 0;
        state_.FrameHeight = 0;
        ShowFrameSizeRefused(reply->width, reply->height, "no memory for the bitmap");
    } else {
        state_.FrameServerOpen = true;
        state_.FrameDisplayBusy = false;
        state_.FrameWidth = reply->width;
        state_.FrameHeight = reply->height;
        statusBar->setPanelText(0, QString("%1x%2@%3")
                                       .arg(state_.FrameWidth)
                                       .arg(state_.FrameHeight)
                                       .arg(NumberText(reply->framesPerSecond)));
        statusBar->setPanelText(1, "All frames: " + QString::number(reply->frames));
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
    state_.FrameDisplayBusy = false;
}

void FramesPage::ClearScene() {
    state_.FrameWidth = 0;
    state_.FrameHeight = 0;
    frameBitmap = QImage();
    frameImage->setPicture(frameBitmap);
    frameBar->setValue(0);  // no frame is read: the server is closed by now
    for (int panel = 0; panel < statusBar->panelCount(); ++panel)
        statusBar->setPanelText(panel, QString());
}

void FramesPage::CloseClip() {
    frameMemory_ = SharedMemory();
    char result[kResultBufferSize] = {};
    SendFrameServerCommand(state_.IpcBaseName.toStdString(), "close", result, sizeof result);
}

void FramesPage::SendExit() {
    char result[kResultBufferSize] = {};
    SendFrameServerCommand(state_.IpcBaseName.toStdString(), "exit", result, sizeof result);
}

void FramesPage::ShowFrameAtBar() {
    if (!state_.FrameServerOpen) return;
    char command[kCommandBufferSize];
    std::snprintf(command, sizeof command, "read %i 1", frameBar->value());
    char result[kResultBufferSize] = {};
    const int code =
        SendFrameServerCommand(state_.IpcBaseName.toStdString(), command, result, sizeof result);
    if (code != kExchangeOk || result[0] != '\0') {
        qCWarning(lcFrames) << command
                            << "failed:" << (code != kExchangeOk ? ExchangeFailure(code) : result);
        dialogs_.ShowMessage("Read error");
    } else {
        ShowFrame();
    }
}

void FramesPage::ShowFrameSizeRefused(int width, int height, const char* reason) {
    qCWarning(lcFrames) << "frame size" << width << "x" << height << "refused:" << reason;
    dialogs_.ShowMessage(QStringLiteral("Frame size %1 x %2 is too large").arg(width).arg(height));
}

void FramesPage::ShowFrame() {
    if (!state_.FrameServerOpen || state_.FrameDisplayBusy) return;
    state_.FrameDisplayBusy = true;
    // Cleared however the copy ends, or the page would never show a frame again.
    struct ClearBusy {
        bool& busy;
        ~ClearBusy() { busy = false; }
    } clearBusy{state_.FrameDisplayBusy};
    CopyFrameMemory();
}

void FramesPage::CopyFrameMemory() {
    const int width = state_.FrameWidth;
    const int height = state_.FrameHeight;
    if (width <= 0 || height <= 0) return;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    // The frame memory is looked up by name for every frame, but its mapping is kept while the
    // name stands for the same object: mapping six megabytes anew for each frame of a large clip
    // costs more than copying them.
    const std::string name = FrameServerFrameName(state_.IpcBaseName.toStdString());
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
            dialogs_.ShowMessage("Map error");
        }
        return;
    }
    // One quick copy out of the shared memory, then row by row into the aligned bitmap rows.
    // The buffer is kept from frame to frame: fresh memory for every frame costs more than the
    // copy itself.
    bool copied = false;
    try {
        frameCopy_.resize(size);
        std::memcpy(frameCopy_.data(), frameMemory_.data(), size);
        copied = true;
    } catch (const std::bad_alloc&) {
        qCWarning(lcFrames) << "no memory for a frame of" << size << "bytes";
        dialogs_.ShowMessage("Copy memory error");
    }
    if (copied) {
        CopyPackedRows(frameCopy_.data(), size, width, height, frameBitmap, [&](int row) {
            qCWarning(lcFrames) << "frame row" << row << "of" << height << "has no bitmap row";
            dialogs_.ShowMessage("ScanLine error: " + QString::number(row) + " " +
                                 QString::number(height));
        });
    }
    frameImage->setPicture(frameBitmap);
    frameImage->repaint();
}

void FramesPage::ShowFirstFrame() { frameBar->setValue(0); }

void FramesPage::ShowPreviousFrame() {
    if (frameBar->value() > 0) frameBar->setValue(frameBar->value() - 1);
}

void FramesPage::ShowNextFrame() {
    if (frameBar->value() < frameBar->maximum()) frameBar->setValue(frameBar->value() + 1);
}

void FramesPage::ShowLastFrame() { frameBar->setValue(frameBar->maximum()); }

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
