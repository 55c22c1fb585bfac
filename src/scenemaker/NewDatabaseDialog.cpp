#include "scenemaker/NewDatabaseDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/Dialogs.h"

namespace orvanta {
namespace {

QDoubleSpinBox* SecondsSpin(double value, double lowest, double highest) {
    auto* spin = new QDoubleSpinBox;
    spin->setRange(lowest, highest);
    spin->setDecimals(1);
    spin->setSingleStep(0.5);
    spin->setSuffix(QCoreApplication::translate("orvanta::NewDatabaseDialog", " s"));
    spin->setValue(value);
    return spin;
}

// The local files and folders a drag carries.
QStringList LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
    return paths;
}

}  // namespace

NewDatabaseDialog::NewDatabaseDialog(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), job_(this), program_(SectoJob::DefaultProgram()) {
    setWindowTitle(tr("New scene database from videos"));

    videoList = new QListWidget;
    videoList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The names, not the paths, so that the extensions show (the path is the tooltip); a name too
    // long for the list loses its middle.
    videoList->setTextElideMode(Qt::ElideMiddle);
    addVideosButton = new QPushButton(tr("Add videos..."));
    addFolderButton = new QPushButton(tr("Add folder..."));
    removeVideoButton = new QPushButton(tr("Remove"));
    auto* videoButtons = new QVBoxLayout;
    videoButtons->addWidget(addVideosButton);
    videoButtons->addWidget(addFolderButton);
    videoButtons->addWidget(removeVideoButton);
    videoButtons->addStretch();
    auto* videos = new QHBoxLayout;
    videos->addWidget(videoList, 1);
    videos->addLayout(videoButtons);

    databaseEdit = new QLineEdit;
    databaseEdit->setPlaceholderText(tr("a new file, or a scene database to add to"));
    chooseDatabaseButton = new QPushButton(tr("Choose..."));
    auto* database = new QHBoxLayout;
    database->addWidget(databaseEdit, 1);
    database->addWidget(chooseDatabaseButton);

    minLengthSpin = SecondsSpin(1.0, 0.1, 3600);
    maxLengthSpin = SecondsSpin(60.0, 0.1, 36000);
    fixedLengthCheck = new QCheckBox(tr("Cut at fixed lengths instead of by content:"));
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
    maxHeightSpin->setSuffix(tr(" lines"));
    cutListEdit = new QLineEdit;
    cutListEdit->setReadOnly(true);
    cutListEdit->setPlaceholderText(tr("none: the scenes are found by their content"));
    cutListButton = new QPushButton(tr("Cuts from a file..."));
    byContentButton = new QPushButton(tr("By content"));
    auto* cutList = new QHBoxLayout;
    cutList->addWidget(cutListEdit, 1);
    cutList->addWidget(cutListButton);
    cutList->addWidget(byContentButton);

    auto* form = new QFormLayout;
    form->addRow(tr("Videos:"), videos);
    form->addRow(tr("Scene database:"), database);
    form->addRow(tr("Cut list:"), cutList);
    form->addRow(tr("Shortest scene:"), minLengthSpin);
    form->addRow(tr("Longest scene:"), maxLengthSpin);
    form->addRow("", fixed);
    form->addRow(tr("Clip height at most:"), maxHeightSpin);

    progressBar = new QProgressBar;
    progressBar->setRange(0, 1000);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    statusLabel = new QLabel;
    messagesView = new QPlainTextEdit;
    messagesView->setReadOnly(true);
    messagesView->setMaximumBlockCount(1000);
    messagesView->setFixedHeight(90);

    startButton = new QPushButton(tr("Make scenes"));
    startButton->setDefault(true);
    closeButton = new QPushButton(tr("Close"));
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
    setAcceptDrops(true);

    connect(addVideosButton, &QPushButton::clicked, this, &NewDatabaseDialog::ChooseVideos);
    connect(addFolderButton, &QPushButton::clicked, this, &NewDatabaseDialog::ChooseFolder);
    connect(removeVideoButton, &QPushButton::clicked, this, &NewDatabaseDialog::RemoveVideo);
    connect(chooseDatabaseButton, &QPushButton::clicked, this, &NewDatabaseDialog::ChooseDatabase);
    connect(fixedLengthCheck, &QCheckBox::toggled, this, [this] { EnableRules(!IsRunning()); });
    connect(cutListButton, &QPushButton::clicked, this, &NewDatabaseDialog::ChooseCutList);
    connect(byContentButton, &QPushButton::clicked, this, [this] { SetCutList({}); });
    connect(databaseEdit, &QLineEdit::textChanged, this, &NewDatabaseDialog::UpdateButtons);
    connect(startButton, &QPushButton::clicked, this, &NewDatabaseDialog::StartMaking);
    // Close while idle; Cancel while running, which stops the run and stays for its summary.
    connect(closeButton, &QPushButton::clicked, this, &NewDatabaseDialog::reject);
    connect(&job_, &SectoJob::RecordArrived, this, &NewDatabaseDialog::OnRecord);
    connect(&job_, &SectoJob::Finished, this, &NewDatabaseDialog::OnFinished);
    connect(search_.worker(), &VideoSearch::Found, this, &NewDatabaseDialog::OnVideosFound);
    EnableRules(true);
    UpdateButtons();
}

NewDatabaseDialog::~NewDatabaseDialog() {
    // A folder search at hand ends early, so that the search thread's end does not wait for it.
    search_.worker()->abandon = true;
}

void NewDatabaseDialog::AddVideo(const QString& path) { AddVideos({path}); }

void NewDatabaseDialog::AddVideos(const QStringList& paths) {
    QStringList known = Videos();
    for (const QString& path : paths) {
        if (path.isEmpty() || known.contains(path)) continue;
        known << path;
        auto* item = new QListWidgetItem(videoList);
        item->setData(Qt::UserRole, path);
        item->setToolTip(QDir::toNativeSeparators(path));
    }
    LabelVideos();
    UpdateButtons();
}

void NewDatabaseDialog::AddFilesAndFolders(const QStringList& paths) {
    if (paths.isEmpty()) return;
    ++searching_;
    statusLabel->setText(tr("Looking for videos..."));
    UpdateButtons();
    VideoSearch* search = search_.worker();
    QMetaObject::invokeMethod(search, [search, paths] { search->Expand(paths); });
}

QStringList NewDatabaseDialog::Videos() const {
    QStringList paths;
    for (int i = 0; i < videoList->count(); ++i)
        paths << videoList->item(i)->data(Qt::UserRole).toString();
    return paths;
}

void NewDatabaseDialog::OnVideosFound(const QStringList& requested, const QStringList& files) {
    --searching_;
    const int before = videoList->count();
    AddVideos(files);
    const int added = videoList->count() - before;
    if (added > 0)
        statusLabel->setText(tr("%1 videos added.").arg(added));
    else if (files.isEmpty())
        statusLabel->setText(tr("No video files in %1.")
                                 .arg(requested.size() == 1
                                          ? QDir::toNativeSeparators(requested.first())
                                          : tr("what was added")));
    else
        statusLabel->setText(tr("Those videos are in the list already."));
}

// A name shared by videos from different folders gets its folder's name, so that no two lines
// of the list look the same.
void NewDatabaseDialog::LabelVideos() {
    QHash<QString, int> uses;
    const QStringList paths = Videos();
    for (const QString& path : paths) ++uses[QFileInfo(path).fileName()];
    for (int i = 0; i < videoList->count(); ++i) {
        const QFileInfo file(paths[i]);
        videoList->item(i)->setText(
            uses.value(file.fileName()) > 1
                ? QString("%1 (in %2)").arg(file.fileName(), file.dir().dirName())
                : file.fileName());
    }
}

void NewDatabaseDialog::SetDatabase(const QString& path) { databaseEdit->setText(path); }

QStringList NewDatabaseDialog::SectoArguments() const {
    QStringList arguments;
    if (!cutList_.isEmpty()) {
        arguments << "--cuts" << cutList_;
    } else if (fixedLengthCheck->isChecked()) {
        arguments << "--fixed-length" << QString::number(fixedLengthSpin->value());
    } else {
        arguments << "--min-length" << QString::number(minLengthSpin->value()) << "--max-length"
                  << QString::number(std::max(maxLengthSpin->value(), minLengthSpin->value()));
    }
    arguments << "--max-height" << QString::number(maxHeightSpin->value());
    // "--" keeps a file whose name starts with "-" from being read as an option.
    arguments << "--" << databaseEdit->text().trimmed();
    arguments << Videos();
    return arguments;
}

void NewDatabaseDialog::ChooseVideos() {
    const QStringList videos = Videos();
    const QString current = videos.isEmpty() ? QString() : videos.last();
    AddVideos(dialogs_.OpenFileNames(current, tr("Add videos"), {VideoFileFilter(), QString()}));
}

void NewDatabaseDialog::ChooseFolder() {
    const QStringList videos = Videos();
    const QString current = videos.isEmpty() ? QString() : QFileInfo(videos.last()).path();
    if (const auto folder = dialogs_.ExistingFolder(current, tr("Add the videos of a folder")))
        AddFilesAndFolders({*folder});
}

void NewDatabaseDialog::RemoveVideo() {
    qDeleteAll(videoList->selectedItems());
    LabelVideos();
    UpdateButtons();
}

void NewDatabaseDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!IsRunning() && !LocalPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void NewDatabaseDialog::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalPaths(event->mimeData());
    if (IsRunning() || paths.isEmpty()) return;
    event->acceptProposedAction();
    AddFilesAndFolders(paths);
}

void NewDatabaseDialog::ChooseDatabase() {
    if (const auto chosen = dialogs_.SaveFileName(databaseEdit->text()))
        databaseEdit->setText(*chosen);
}

void NewDatabaseDialog::ChooseCutList() {
    const QString current = !cutList_.isEmpty()      ? cutList_
                            : videoList->count() > 0 ? QFileInfo(Videos().first()).path()
                                                     : QString();
    if (const auto chosen =
            dialogs_.OpenFileName(current, tr("Cuts from a file"),
                                  {tr("Cut lists (*.csv *.txt *.tsv);;All files (*)"), QString()}))
        SetCutList(*chosen);
}

void NewDatabaseDialog::SetCutList(const QString& path) {
    cutList_ = path;
    cutListEdit->setText(QDir::toNativeSeparators(path));
    cutListEdit->setToolTip(QDir::toNativeSeparators(path));
    EnableRules(!IsRunning());
    UpdateButtons();
}

// The length rules shape detected scenes only: a cut list gives the scenes as they are.
void NewDatabaseDialog::EnableRules(bool idle) {
    const bool detect = cutList_.isEmpty();
    const bool fixed = fixedLengthCheck->isChecked();
    fixedLengthCheck->setEnabled(idle && detect);
    fixedLengthSpin->setEnabled(idle && detect && fixed);
    minLengthSpin->setEnabled(idle && detect && !fixed);
    maxLengthSpin->setEnabled(idle && detect && !fixed);
    cutListButton->setEnabled(idle);
    byContentButton->setEnabled(idle && !detect);
}

void NewDatabaseDialog::StartMaking() {
    if (IsRunning() || searching_ > 0 || videoList->count() == 0 ||
        databaseEdit->text().trimmed().isEmpty() ||
        (!cutList_.isEmpty() && videoList->count() != 1))
        return;
    runningDatabase_ = QFileInfo(databaseEdit->text().trimmed()).absoluteFilePath();
    added_ = present_ = failed_ = 0;
    messagesView->clear();
    progressBar->setValue(0);
    statusLabel->setText(tr("Starting..."));
    SetRunning(true);
    job_.Start(program_, SectoArguments());
}

void NewDatabaseDialog::CancelMaking() {
    if (!IsRunning()) return;
    statusLabel->setText(tr("Stopping; the scenes written so far stay in the database..."));
    closeButton->setEnabled(false);
    job_.Cancel();
}

void NewDatabaseDialog::reject() {
    // Esc, the close box and Cancel during a run stop it; the window stays to show what was
    // written and to offer the database.
    if (IsRunning()) {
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
            tr("Video %1 of %2: %3").arg(record.Field("source"), record.Field("of"), file));
    } else if (record.word == "detect") {
        statusLabel->setText(tr("Video %1: finding scenes, %2 of %3 s; %4")
                                 .arg(record.Field("source"))
                                 .arg(record.Number("done", 0), 0, 'f', 0)
                                 .arg(record.Number("duration", 0), 0, 'f', 0)
                                 .arg(left));
    } else if (record.word == "scene") {
        if (record.Field("status") == "added") ++added_;
        if (record.Field("status") == "present") ++present_;
        statusLabel->setText(
            tr("Video %1: scene %2 of %3 %4; %5")
                .arg(record.Field("source"), record.Field("scene"), record.Field("of"),
                     record.Field("status") == "present" ? tr("already there") : tr("written"),
                     left));
    } else if (record.word == "failed") {
        ++failed_;
        messagesView->appendPlainText(
            tr("Skipped %1: %2").arg(record.Field("file"), record.Field("reason")));
    }
}

void NewDatabaseDialog::OnFinished(int exitCode, const QString& errorText) {
    SetRunning(false);
    const int kept = added_ + present_;
    QString summary = tr("%1 scenes written, %2 already there").arg(added_).arg(present_);
    if (failed_) summary += tr(", %1 skipped").arg(failed_);
    const bool done = exitCode == 0 || exitCode == SectoJob::kExitSomeFailed;
    if (done) {
        progressBar->setValue(progressBar->maximum());
        statusLabel->setText(tr("Done: %1.").arg(summary));
    } else if (exitCode == SectoJob::kExitStopped) {
        statusLabel->setText(tr("Stopped: %1.").arg(summary));
    } else {
        statusLabel->setText(tr("Nothing could be done."));
        if (!errorText.isEmpty()) messagesView->appendPlainText(errorText);
        dialogs_.ShowMessage(errorText.isEmpty() ? tr("The scene maker failed.") : errorText);
    }
    emit MakingFinished(exitCode);
    if (kept > 0 && (done || exitCode == SectoJob::kExitStopped) &&
        dialogs_.AskYesNo(tr("%1.\nOpen the scene database %2 now?").arg(summary, runningDatabase_),
                          tr("New scene database"), Dialogs::DefaultAnswer::Yes)) {
        emit openDatabaseRequested(runningDatabase_);
        accept();
    }
}

void NewDatabaseDialog::SetRunning(bool running) {
    for (QWidget* w : std::initializer_list<QWidget*>{videoList, addVideosButton, addFolderButton,
                                                      removeVideoButton, databaseEdit,
                                                      chooseDatabaseButton, maxHeightSpin})
        w->setEnabled(!running);
    EnableRules(!running);
    closeButton->setText(running ? tr("Cancel") : tr("Close"));
    closeButton->setEnabled(true);
    UpdateButtons();
    if (running) startButton->setEnabled(false);
}

void NewDatabaseDialog::UpdateButtons() {
    // A cut list's times are on one video's clock.
    const bool oneVideoForCuts = cutList_.isEmpty() || videoList->count() == 1;
    startButton->setEnabled(!IsRunning() && searching_ == 0 && videoList->count() > 0 &&
                            !databaseEdit->text().trimmed().isEmpty() && oneVideoForCuts);
    const QString oneVideo = tr("A cut list is for one video: keep one video in the list.");
    if (!IsRunning() && !oneVideoForCuts && videoList->count() > 1)
        statusLabel->setText(oneVideo);
    else if (statusLabel->text() == oneVideo)
        statusLabel->clear();
    removeVideoButton->setEnabled(!IsRunning() && videoList->count() > 0);
}

}  // namespace orvanta
