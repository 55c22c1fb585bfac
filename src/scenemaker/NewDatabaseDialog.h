#pragma once
// File > "New scene database from videos...": choose videos, a target database (new, or an
// existing one to add to) and the cutting rules; the scene maker (secto, beside the executable)
// does the work as a watched process while the dialog shows its progress and estimate. Cancel
// stops it and keeps the scenes already written. At the end the dialog offers to open the
// database through openDatabaseRequested.
#include <QDialog>

#include "scenemaker/SectoJob.h"

class QCheckBox;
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

    void AddVideo(const QString& path);
    void SetDatabase(const QString& path);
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

  private:
    void ChooseVideo();
    void RemoveVideo();
    void ChooseDatabase();
    void OnRecord(const SectoRecord& record);
    void OnFinished(int exitCode, const QString& errorText);
    void SetRunning(bool running);
    void UpdateButtons();

    Dialogs& dialogs_;
    SectoJob job_;
    QString program_;
    QString runningDatabase_;
    int added_ = 0, present_ = 0, failed_ = 0;
    bool closeWhenStopped_ = false;

    QListWidget* videoList = nullptr;
    QPushButton* addVideoButton = nullptr;
    QPushButton* removeVideoButton = nullptr;
    QLineEdit* databaseEdit = nullptr;
    QPushButton* chooseDatabaseButton = nullptr;
    QDoubleSpinBox* minLengthSpin = nullptr;
    QDoubleSpinBox* maxLengthSpin = nullptr;
    QCheckBox* fixedLengthCheck = nullptr;
    QDoubleSpinBox* fixedLengthSpin = nullptr;
    QSpinBox* maxHeightSpin = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* statusLabel = nullptr;
    QPlainTextEdit* messagesView = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* closeButton = nullptr;
};

}  // namespace orvanta
