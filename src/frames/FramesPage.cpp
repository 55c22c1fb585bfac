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

#include "frames/FrameImage.h"
#include "frames/FrameInspector.h"
#include "frames/FrameServerClient.h"
#include "frames/ImageScale.h"
#include "platform/Logging.h"
#include "state/AppState.h"
#include "ui/Dialogs.h"
#include "ui/StatusPanels.h"

namespace orvanta {

FramesPage::FramesPage(const AppState& names, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      client_(std::make_unique<FrameServerClient>(names.ExeDir, names.IpcBaseName)) {
    BuildControls();
    // A hidden child until the main window places it under the pages; it goes with the page.
    statusBar = new StatusPanels({{200, true}, {200, true}, {200, true}, {80, false}}, this);
    statusBar->hide();
    frameBitmap = QImage(0, 0, QImage::Format_BGR888);
    BuildInspector();
    connect(client_.get(), &FrameServerClient::opened, this, &FramesPage::TakeOpenedClip);
    connect(client_.get(), &FrameServerClient::openFailed, this, &FramesPage::TakeOpenFailure);
    connect(client_.get(), &FrameServerClient::frameReady, this, &FramesPage::ShowFrame);
    connect(client_.get(), &FrameServerClient::failed, this,
            [this](const QString& message) { dialogs_.ShowMessage(message); });
}

// The client goes first: no answer reaches a page that is gone.
FramesPage::~FramesPage() { client_.reset(); }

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
    if (client_->Opening()) return;
    shownFrame_ = -1;
    statusBar->setPanelText(2, tr("Opening..."));
    statusBar->setPanelText(3, QString());
    client_->Open(scene_->clipFile);
}

void FramesPage::TakeOpenedClip(const FrameServerClient::Clip& clip, const QImage& bitmap) {
    statusBar->setPanelText(2, QString());
    displayBusy_ = false;
    statusBar->setPanelText(0, QString("%1x%2@%3")
                                   .arg(clip.width)
                                   .arg(clip.height)
                                   .arg(FrameRateText(clip.framesPerSecond)));
    statusBar->setPanelText(1, tr("All frames: %1").arg(clip.frames));
    frameBitmap = bitmap;
    frameImage->setPicture(frameBitmap);
    frameBar->setValue(0);
    // A clip without frames would make the maximum fall below the minimum: kept as it is.
    const std::int64_t last = clip.frames - 1;
    if (last >= frameBar->minimum())
        frameBar->setMaximum(static_cast<int>(std::min<std::int64_t>(last, INT32_MAX)));
    ShowFrameAtBar();
    emit openFinished();
}

void FramesPage::TakeOpenFailure(const QString& message) {
    statusBar->setPanelText(2, QString());
    displayBusy_ = false;
    dialogs_.ShowMessage(message);
    emit openFinished();
}

void FramesPage::ShowScene(const ActiveScene* scene) {
    Unload();
    client_->Forget();
    scene_.reset();
    if (scene) scene_ = *scene;
    shownFrame_ = -1;
    frameBitmap = QImage();
    frameImage->setPicture(frameBitmap);
    frameBar->setValue(0);  // no frame is read: the server is closed by now
    for (int panel = 0; panel < statusBar->panelCount(); ++panel)
        statusBar->setPanelText(panel, QString());
}

void FramesPage::Unload() {
    client_->Close();
    statusBar->setPanelText(2, QString());
    statusBar->setPanelText(3, QString());
}

void FramesPage::SendExit() { client_->Exit(); }

void FramesPage::ShowFrameAtBar() { client_->Want(frameBar->value()); }

void FramesPage::ShowFrame() {
    if (!client_->IsOpen() || displayBusy_) return;
    // The server may be writing the frame memory for the read on its way; its reply shows it.
    if (client_->Waiting()) return;
    displayBusy_ = true;
    // Cleared however the copy ends, or the page would never show a frame again.
    struct ClearBusy {
        bool& busy;
        ~ClearBusy() { busy = false; }
    } clearBusy{displayBusy_};
    if (!client_->CopyFrame(frameBitmap)) return;
    frameImage->setPicture(frameBitmap);
    // The frame memory holds the frame of the last read, the one wanted.
    if (client_->WantedFrame() >= 0) {
        shownFrame_ = client_->WantedFrame();
        ShowInspector();
        emit frameShown(shownFrame_);
    }
}

void FramesPage::ShowInspector() {
    const FrameServerClient::Clip& clip = client_->OpenClip();
    statusBar->setPanelText(2, FramePositionText(shownFrame_, clip.frames));
    statusBar->setPanelText(3, FrameTimeText(shownFrame_, clip.framesPerSecond));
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
    const int second =
        std::max(1, static_cast<int>(std::lround(client_->OpenClip().framesPerSecond)));
    frameBar->setValue(std::max(frameBar->minimum(), frameBar->value() - second));
}

void FramesPage::ShowSecondOn() {
    const int second =
        std::max(1, static_cast<int>(std::lround(client_->OpenClip().framesPerSecond)));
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
    const QString name = FrameFileName(sceneId, shownFrame_, client_->OpenClip().framesPerSecond);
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

void FramesPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    frameBar->setFocus(Qt::OtherFocusReason);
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
