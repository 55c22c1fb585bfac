#pragma once
// File > Export scenes as...: one save dialog whose file type picks the format (CSV, EDL, MLT
// project, MP4 or WebM video files), then the writing on a worker thread of its own with progress
// and Cancel, and at the end a message saying what was written and what was left out and why.
//
// The scenes are the list's snapshot rows handed in, in their order; their clips are read through
// connections of the worker's own, while a read lease keeps the session from opening another
// database. Every file is written under a temporary name and renamed when whole, so a Cancel or a
// failure leaves no partial file. The detail of failures goes to orvanta.interchange.
#include <QObject>
#include <QString>
#include <memory>

#include "platform/WorkerThread.h"
#include "session/ReadLease.h"
#include "store/SceneList.h"
#include "ui/Dialogs.h"

class QWidget;

namespace orvanta {

struct SceneExportJob;
struct SceneExportOutcome;

class SceneExport : public QObject {
    Q_OBJECT
  public:
    // Which rows the export takes; the save dialog's title says it.
    enum class Rows { Chosen, Found, All };

    // `owner` is the window the progress dialog stands over (may be null).
    SceneExport(Dialogs& dialogs, QWidget* owner, QObject* parent = nullptr);
    // Stops a running export at its next frame or scene and waits for that.
    ~SceneExport() override;

    // Asks for the name and type, then writes `scenes` (in their order) of the database file at
    // `databasePath`. `lease` holds the database until the export has ended. Does nothing while
    // an export runs, nor without scenes.
    void Export(const QString& databasePath, OrderedScenes scenes, Rows rows, ReadLease lease = {});
    bool Running() const { return job_ != nullptr; }

  signals:
    void exportFinished();  // ended in any way; its message was shown

  private:
    void Finished(const SceneExportOutcome& outcome);

    Dialogs& dialogs_;
    QWidget* owner_;
    QString lastName_;
    std::shared_ptr<SceneExportJob> job_;
    std::unique_ptr<Progress> progress_;
    std::unique_ptr<WorkerThread<QObject>> worker_ =
        std::make_unique<WorkerThread<QObject>>("scene export");
};

}  // namespace orvanta
