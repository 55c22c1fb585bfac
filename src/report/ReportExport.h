#pragma once
// File > Export to HTML: asks for the report's name, writes the report and a folder of clip
// copies beside it (and, when the user asks, web-playable copies and posters), and opens the
// report with the desktop's default handler.
//
// The writing runs on a worker thread of its own, with its own connection to the database file
// and the scenes list snapshot shown when the export starts, so the GUI thread never waits for
// it. The GUI thread asks, shows the progress and the messages between the steps, and opens the
// report; the steps keep their order: report, clips, their message, web copies, their message,
// the report opened. With web copies the report is written after them, and only when they were
// not cancelled: until the new report is whole the older one stays. Temporary files that an
// export killed outright left beside the report and in its folder are removed by the next one.
#include <QObject>
#include <QString>
#include <memory>

#include "platform/WorkerThread.h"
#include "session/ReadLease.h"
#include "store/SceneList.h"
#include "ui/Dialogs.h"

class QWidget;

namespace orvanta {

struct ExportJob;
struct ClipsOutcome;
struct WebCopiesOutcome;

class ReportExport : public QObject {
    Q_OBJECT
  public:
    // `owner` is the window the progress dialog stands over (may be null).
    ReportExport(Dialogs& dialogs, DocumentOpener& opener, QWidget* owner,
                 QObject* parent = nullptr);
    // Stops a running export at its next clip (or packet of a web copy) and waits for that.
    ~ReportExport() override;

    // Asks for the report's name and starts writing it from the database file at `databasePath`
    // (empty: none is open, nothing happens) and `scenes` (a snapshot in the list's order). `lease`
    // holds the database until the export has ended (dropped at once when none starts). Does
    // nothing while an export runs.
    void Export(const QString& databasePath, OrderedScenes scenes, ReadLease lease = {});
    // From exportStarted until exportFinished.
    bool Running() const { return job_ != nullptr; }

    // The name the save dialog proposes next (the last report written, after the extension rule).
    const QString& LastFileName() const { return lastFileName_; }

  signals:
    // A report name was chosen and the writing begins.
    void exportStarted();
    // The export has ended in any way (done, cancelled, failed); its messages were shown and the
    // report opened where it is to be.
    void exportFinished();

  private:
    // GUI-thread halves of the steps: each starts the worker on its step or takes its outcome.
    void StartReportAndClips();
    void ReportAndClipsWritten(const ClipsOutcome& outcome);
    // `reportError`: the report written after the copies could not be (the user's message).
    void WebCopiesMade(const WebCopiesOutcome& outcome, int jobs, const QString& reportError);
    void Finish(bool openReport);

    Dialogs& dialogs_;
    DocumentOpener& opener_;
    QWidget* owner_;
    QString lastFileName_;
    std::shared_ptr<ExportJob> job_;      // the running export, shared with the worker
    std::unique_ptr<Progress> progress_;  // the progress of the step at hand
    // The thread the steps run on; its object is only the steps' context.
    std::unique_ptr<WorkerThread<QObject>> worker_ =
        std::make_unique<WorkerThread<QObject>>("report export");
};

}  // namespace orvanta
