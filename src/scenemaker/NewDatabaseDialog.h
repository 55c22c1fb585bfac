#pragma once
// File > "New scene database from videos...": choose videos (files, several at once, whole
// folders, or dropped on the window), a target database (new, or an existing one to add to) and
// the cutting rules (by content, at fixed lengths, or at the cut times of a list file for one
// video); the scene maker (secto, beside the executable) does the work as a watched
// process while the dialog shows its progress and estimate. Cancel stops it within a second and
// keeps the scenes already written. At the end the dialog offers to open the database through
// openDatabaseRequested.
#include <QDialog>

#include "platform/WorkerThread.h"
#include "scenemaker/SectoJob.h"
#include "scenemaker/VideoFiles.h"

class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace orvanta {

class Dialogs;

class NewDatabaseDialog : public QDialog {
    Q_OBJECT
  public:
    explicit NewDatabaseDialog(Dialogs& dialogs, QWidget* parent = nullptr);
    ~NewDatabaseDialog() override;

    // Adds video files as they are (one already in the list is not added again).
    void AddVideo(const QString& path);
    void AddVideos(const QStringList& paths);
    // Adds files as they are and, for each folder, the video files in it and below it. The
    // folders are searched off the GUI thread; the list grows when the search is done.
    void AddFilesAndFolders(const QStringList& paths);
    // The full paths of the videos in the list, in order.
    QStringList Videos() const;
    void SetDatabase(const QString& path);
    // The cut list the scenes are made at (secto --cuts); empty: found by content.
    QString CutList() const { return cutList_; }
    // The scene maker to run; SectoJob::DefaultProgram() unless set.
    void SetSectoProgram(const QString& program) { program_ = program; }
    // The arguments secto gets for the current choices.
    QStringList SectoArguments() const;
    bool IsRunning() const { return job_.IsRunning(); }

  public slots:
    void StartMaking();
    void CancelMaking();
    void reject() override;

  signals:
    void openDatabaseRequested(const QString& path);
    // The run has ended (secto's exit status, -1 when it could not run).
    void MakingFinished(int exitCode);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void ChooseVideos();
    void ChooseFolder();
    void OnVideosFound(const QStringList& requested, const QStringList& files);
    void LabelVideos();
    void RemoveVideo();
    void ChooseDatabase();
    void ChooseCutList();
    void SetCutList(const QString& path);
    void EnableRules(bool idle);
    void OnRecord(const SectoRecord& record);
    void OnFinished(int exitCode, const QString& errorText);
    void SetRunning(bool running);
    void UpdateButtons();

    Dialogs& dialogs_;
    SectoJob job_;
    QString program_;
    QString runningDatabase_;
    QString cutList_;
    int added_ = 0, present_ = 0, failed_ = 0;
    int searching_ = 0;  // folder searches not answered yet
    WorkerThread<VideoSearch> search_{"video search"};

    QListWidget* videoList = nullptr;
    QPushButton* addVideosButton = nullptr;
    QPushButton* addFolderButton = nullptr;
    QPushButton* removeVideoButton = nullptr;
    QLineEdit* databaseEdit = nullptr;
    QPushButton* chooseDatabaseButton = nullptr;
    QDoubleSpinBox* minLengthSpin = nullptr;
    QDoubleSpinBox* maxLengthSpin = nullptr;
    QCheckBox* fixedLengthCheck = nullptr;
    QDoubleSpinBox* fixedLengthSpin = nullptr;
    QSpinBox* maxHeightSpin = nullptr;
    QLineEdit* cutListEdit = nullptr;
    QPushButton* cutListButton = nullptr;
    QPushButton* byContentButton = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* statusLabel = nullptr;
    QPlainTextEdit* messagesView = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* closeButton = nullptr;
};

}  // namespace orvanta
