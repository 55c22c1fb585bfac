#include "scenemaker/NewDatabaseDialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/Dialogs.h"

namespace orvanta {
namespace {

QDoubleSpinBox* SecondsSpin(double value, double lowest, double highest) {
    auto* spin = new QDoubleSpinBox;
    spin->setRange(lowest, highest);
    spin->setDecimals(1);
    spin->setSingleStep(0.5);
    spin->setSuffix(" s");
    spin->setValue(value);
    return spin;
}

}  // namespace

NewDatabaseDialog::NewDatabaseDialog(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), job_(this), program_(SectoJob::DefaultProgram()) {
    setWindowTitle("New scene database from videos");

    videoList = new QListWidget;
    videoList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    addVideoButton = new QPushButton("Add video...");
    removeVideoButton = new QPushButton("Remove");
    auto* videoButtons = new QVBoxLayout;
    videoButtons->addWidget(addVideoButton);
    videoButtons->addWidget(removeVideoButton);
    videoButtons->addStretch();
    auto* videos = new QHBoxLayout;
    videos->addWidget(videoList, 1);
    videos->addLayout(videoButtons);

    databaseEdit = new QLineEdit;
    databaseEdit->setPlaceholderText("a new file, or a scene database to add to");
    chooseDatabaseButton = new QPushButton("Choose...");
    auto* database = new QHBoxLayout;
    database->addWidget(databaseEdit, 1);
    database->addWidget(chooseDatabaseButton);

    minLengthSpin = SecondsSpin(1.0, 0.1, 3600);
    maxLengthSpin = SecondsSpin(60.0, 0.1, 36000);
    fixedLengthCheck = new QCheckBox("Cut at fixed lengths instead of by content:");
    fixedLengthSpin = SecondsSpin(10.0, 0.1, 36000);
    fixedLengthSpin->setEnabled(false);
    auto* fixed = new QHBoxLayout;
    fixed->addWidget(fixedLengthCheck);
    fixed->addWidget(fixedLengthSpin);
    fixed->addStretch();
    maxHeightSpin = new QSpinBox;
    maxHeightSpin->setRange(16, 4320);
    maxHeightSpin->setSingleStep(8);
    maxHeightSpin->setValue(480);
    maxHeightSpin->setSuffix(" lines");

    auto* form = new QFormLayout;
    form->addRow("Videos:", videos);
    form->addRow("Scene database:", database);
    form->addRow("Shortest scene:", minLengthSpin);
    form->addRow("Longest scene:", maxLengthSpin);
    form->addRow("", fixed);
    form->addRow("Clip height at most:", maxHeightSpin);

    progressBar = new QProgressBar;
    progressBar->setRange(0, 1000);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    statusLabel = new QLabel;
    messagesView = new QPlainTextEdit;
    messagesView->setReadOnly(true);
    messagesView->setMaximumBlockCount(1000);
    messagesView->setFixedHeight(90);

    startButton = new QPushButton("Make scenes");
    startButton->setDefault(true);
    closeButton = new QPushButton("Close");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(startButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progressBar);
    layout->addWidget(statusLabel);
    layout->addWidget(messagesView);
    layout->addLayout(buttons);
    resize(640, 520);

    connect(addVideoButton, &QPushButton::clicked, this, &NewDatabaseDialog::ChooseVideo);
    connect(removeVideoButton, &QPushButton::clicked, this, &NewDatabaseDialog::RemoveVideo);
    connect(chooseDatabaseButton, &QPushButton::clicked, this, &NewDatabaseDialog::ChooseDatabase);
    connect(fixedLengthCheck, &QCheckBox::toggled, this, [this](bool on) {
        fixedLengthSpin->setEnabled(on && !IsRunning());
        minLengthSpin->setEnabled(!on && !IsRunning());
        maxLengthSpin->setEnabled(!on && !IsRunning());
    });
    connect(databaseEdit, &QLineEdit::textChanged, this, &NewDatabaseDialog::UpdateButtons);
    connect(startButton, &QPushButton::clicked, this, &NewDatabaseDialog::StartMaking);
    connect(closeButton, &QPushButton::clicked, this, &NewDatabaseDialog::reject);
    connect(&job_, &SectoJob::RecordArrived, this, &NewDatabaseDialog::OnRecord);
    connect(&job_, &SectoJob::Finished, this, &NewDatabaseDialog::OnFinished);
    UpdateButtons();
}

void NewDatabaseDialog::AddVideo(const QString& path) {
    if (path.isEmpty() || !videoList->findItems(path, Qt::MatchExactly).isEmpty()) return;
    videoList->addItem(path);
    UpdateButtons();
}

void NewDatabaseDialog::SetDatabase(const QString& path) { databaseEdit->setText(path); }

QStringList NewDatabaseDialog::SectoArguments() const {
    QStringList arguments;
    if (fixedLengthCheck->isChecked()) {
        arguments << "--fixed-length" << QString::number(fixedLengthSpin->value());
    } else {
        arguments << "--min-length" << QString::number(minLengthSpin->value()) << "--max-length"
                  << QString::number(std::max(maxLengthSpin->value(), minLengthSpin->value()));
    }
    arguments << "--max-height" << QString::number(maxHeightSpin->value());
    // "--" keeps a file whose name starts with "-" from being read as an option.
    arguments << "--" << databaseEdit->text().trimmed();
    for (int i = 0; i < videoList->count(); ++i) arguments << videoList->item(i)->text();
    return arguments;
}

void NewDatabaseDialog::ChooseVideo() {
    const QString current =
        videoList->count() ? videoList->item(videoList->count() - 1)->text() : QString();
    if (const auto chosen = dialogs_.OpenFileName(current, QStringLiteral("Add a video")))
        AddVideo(*chosen);
}

void NewDatabaseDialog::RemoveVideo() {
    qDeleteAll(videoList->selectedItems());
    UpdateButtons();
}

void NewDatabaseDialog::ChooseDatabase() {
    if (const auto chosen = dialogs_.SaveFileName(databaseEdit->text()))
        databaseEdit->setText(*chosen);
}

void NewDatabaseDialog::StartMaking() {
    if (IsRunning() || videoList->count() == 0 || databaseEdit->text().trimmed().isEmpty()) return;
    runningDatabase_ = QFileInfo(databaseEdit->text().trimmed()).absoluteFilePath();
    added_ = present_ = failed_ = 0;
    messagesView->clear();
    progressBar->setValue(0);
    statusLabel->setText("Starting...");
    SetRunning(true);
    job_.Start(program_, SectoArguments());
}

void NewDatabaseDialog::CancelMaking() {
    if (!IsRunning()) return;
    statusLabel->setText("Stopping; the scenes written so far stay in the database...");
    job_.Cancel();
}

void NewDatabaseDialog::reject() {
    if (IsRunning()) {
        // Closing stops the scene maker first; the window goes when it has ended.
        closeWhenStopped_ = true;
        CancelMaking();
        return;
    }
    QDialog::reject();
}

void NewDatabaseDialog::OnRecord(const SectoRecord& record) {
    const QString left = TimeLeftText(record.Number("eta"));
    const double progress = record.Number("progress");
    if (progress >= 0) progressBar->setValue(static_cast<int>(progress * 1000));
    const QString file = QFileInfo(record.Field("file")).fileName();
    if (record.word == "source") {
        statusLabel->setText(
            QString("Video %1 of %2: %3").arg(record.Field("source"), record.Field("of"), file));
    } else if (record.word == "detect") {
        statusLabel->setText(QString("Video %1: finding scenes, %2 of %3 s; %4")
                                 .arg(record.Field("source"))
                                 .arg(record.Number("done", 0), 0, 'f', 0)
                                 .arg(record.Number("duration", 0), 0, 'f', 0)
                                 .arg(left));
    } else if (record.word == "scene") {
        if (record.Field("status") == "added") ++added_;
        if (record.Field("status") == "present") ++present_;
        statusLabel->setText(
            QString("Video %1: scene %2 of %3 %4; %5")
                .arg(record.Field("source"), record.Field("scene"), record.Field("of"),
                     record.Field("status") == "present" ? "already there" : "written", left));
    } else if (record.word == "failed") {
        ++failed_;
        messagesView->appendPlainText(
            QString("Skipped %1: %2").arg(record.Field("file"), record.Field("reason")));
    }
}

void NewDatabaseDialog::OnFinished(int exitCode, const QString& errorText) {
    SetRunning(false);
    const int kept = added_ + present_;
    QString summary = QString("%1 scenes written, %2 already there").arg(added_).arg(present_);
    if (failed_) summary += QString(", %1 skipped").arg(failed_);
    if (exitCode == 0) {
        progressBar->setValue(progressBar->maximum());
        statusLabel->setText("Done: " + summary + ".");
    } else if (exitCode == 3) {
        statusLabel->setText("Stopped: " + summary + ".");
    } else {
        statusLabel->setText("Nothing could be done.");
        if (!errorText.isEmpty()) messagesView->appendPlainText(errorText);
        if (!closeWhenStopped_)
            dialogs_.ShowMessage(errorText.isEmpty() ? QString("The scene maker failed.")
                                                     : errorText);
    }
    emit MakingFinished(exitCode);
    if (closeWhenStopped_) {
        closeWhenStopped_ = false;
        QDialog::reject();
        return;
    }
    if (kept > 0 && (exitCode == 0 || exitCode == 3) &&
        dialogs_.AskYesNo(
            QString("%1.\nOpen the scene database %2 now?").arg(summary, runningDatabase_),
            "New scene database")) {
        emit openDatabaseRequested(runningDatabase_);
        accept();
    }
}

void NewDatabaseDialog::SetRunning(bool running) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{videoList, addVideoButton, removeVideoButton, databaseEdit,
                                         chooseDatabaseButton, fixedLengthCheck, maxHeightSpin})
        w->setEnabled(!running);
    fixedLengthSpin->setEnabled(!running && fixedLengthCheck->isChecked());
    minLengthSpin->setEnabled(!running && !fixedLengthCheck->isChecked());
    maxLengthSpin->setEnabled(!running && !fixedLengthCheck->isChecked());
    closeButton->setText(running ? "Cancel" : "Close");
    UpdateButtons();
    if (running) startButton->setEnabled(false);
}

void NewDatabaseDialog::UpdateButtons() {
    startButton->setEnabled(!IsRunning() && videoList->count() > 0 &&
                            !databaseEdit->text().trimmed().isEmpty());
    removeVideoButton->setEnabled(!IsRunning() && videoList->count() > 0);
}

}  // namespace orvanta
