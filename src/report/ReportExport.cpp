#include "report/ReportExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <atomic>
#include <exception>
#include <memory>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "report/BackgroundPriority.h"
#include "report/ReportBuilder.h"
#include "report/WebCopies.h"
#include "store/SceneDatabase.h"

namespace orvanta {

// One export as both threads see it. The GUI thread fills it before the first step; the worker
// reads it within a step only, and each step's outcome goes back to the GUI thread as a queued
// call.
struct ExportJob {
    QString databasePath;
    OrderedScenes scenes;  // the snapshot shown when the export started, in the list's order
    ReadLease lease;       // the session opens no other database until the export ends
    QString reportPath;
    bool webCopies = false;
    Progress* progress = nullptr;    // the step's own, set before the step is posted
    std::atomic<bool> stop = false;  // the export's owner is going away
};

struct ClipsOutcome {
    QString reportError;  // the report was not written: the user's message; nothing follows
    bool clipsUnreadable = false;
    QStringList skipped;  // "<id>: <reason>" of each clip file that was not written
    bool canceled = false;
    std::vector<WebCopyJob> webJobs;  // when web copies were asked for
    std::vector<QString> clipNames;   // for the report written after the web copies
};

namespace {

// The web-copies box as the user last left it.
const QString kWebCopiesSetting = QStringLiteral("ReportWebCopies");

// Writes the report whole under a temporary name and renames it; the user's message when it
// cannot be written.
QString WriteReport(const ExportJob& job, const std::vector<QString>& clipNames) {
    const QByteArray bytes =
        ReportBytes(ReportLines(job.scenes, job.reportPath, clipNames, job.webCopies));
    // A failed write leaves an earlier report of that name as it was. The report is a person's
    // document, so it reaches the disk before it replaces the old one.
    try {
        WriteFileAtomically(QFile::encodeName(job.reportPath).toStdString(),
                            std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                            AtomicFile::Durability::Durable);
    } catch (const AtomicFileError& e) {
        qCWarning(lcReport) << "report" << job.reportPath << "not written:" << e.what();
        return QCoreApplication::translate("orvanta::ReportExport", "Cannot create file %1: %2")
            .arg(QDir::toNativeSeparators(job.reportPath), QString::fromLocal8Bit(e.Reason()));
    }
    return {};
}

void WriteClips(const ExportJob& job, const std::vector<QString>& clipNames,
                ClipsOutcome& outcome) {
    const QString folder = ClipFolderOf(job.reportPath);
    // A folder that cannot be made shows up as the failure of the first clip file.
    QDir().mkdir(folder);

    // Each row's clip goes to its own name: by rowid where the list has them, else by id (the
    // first name of that id).
    const SceneList& list = *job.scenes.list;
    QHash<std::int64_t, QString> byRowid;
    QHash<QString, QString> byId;
    for (size_t i = 0; i < job.scenes.Size(); ++i) {
        const size_t row = job.scenes.At(i);
        const QString& name = clipNames[i];
        if (const auto rowid = list.Rowid(row)) byRowid.insert(*rowid, name);
        const QString id = list.Text(SceneField::Id, row);
        if (!byId.contains(id)) byId.insert(id, name);
    }
    const auto targetFor = [&](const SceneKey& key) {
        QString name = key.rowid && byRowid.contains(*key.rowid) ? byRowid.value(*key.rowid)
                                                                 : byId.value(key.id, key.id);
        return IsPlainFileName(key.id) ? folder + QLatin1Char('/') + name + QStringLiteral(".ogv")
                                       : QString();
    };
    // Cancel takes effect after the clip at hand, which is always written whole.
    const auto step = [&](int done, int total) {
        if (!job.stop && job.progress->Step(done, total)) return true;
        outcome.canceled = true;
        return false;
    };
    const auto clipFailed = [&](const SceneKey& key, const std::string& reason) {
        qCWarning(lcReport) << "clip of scene" << key.id << "not written:" << reason.c_str();
        outcome.skipped << key.id + QStringLiteral(": ") + QString::fromStdString(reason);
    };
    try {
        // A connection of this thread's own: the list's may be closed or replaced meanwhile.
        const std::unique_ptr<SceneDatabase> database = SceneDatabase::Open(job.databasePath);
        database->ReadAllClips(targetFor, step, clipFailed);
    } catch (const std::exception& e) {
        qCWarning(lcReport) << "clips not read:" << e.what();
        outcome.clipsUnreadable = true;
    }
}

// The WebM copy and poster of every clip written beside the report.
std::vector<WebCopyJob> WebCopyJobs(const ExportJob& job, const std::vector<QString>& clipNames) {
    const QString folder = ClipFolderOf(job.reportPath) + QLatin1Char('/');
    std::vector<WebCopyJob> jobs;
    for (size_t i = 0; i < job.scenes.Size(); ++i) {
        const QString id = i < clipNames.size()
                               ? clipNames[i]
                               : job.scenes.list->Text(SceneField::Id, job.scenes.At(i));
        // A scene without a clip (an empty copy) has nothing to convert.
        if (!IsPlainFileName(id) || QFileInfo(folder + id + QStringLiteral(".ogv")).size() == 0)
            continue;
        jobs.push_back({folder + id + QStringLiteral(".ogv"), folder + id + QStringLiteral(".webm"),
                        folder + id + QStringLiteral(".jpg")});
    }
    return jobs;
}

// Removes what an export killed outright left behind: the temporary files of the report and of
// the copies in its folder ("<name>.part<digits>", the atomic writer's names). An export of the
// same report by another running instance at this moment would lose its temporaries; it fails
// with a message rather than writing a wrong file.
void RemoveLeftovers(const QString& reportPath) {
    const auto remove = [](QDir dir, const QString& prefix) {
        const QStringList names = dir.entryList({prefix + QStringLiteral(".part*")},
                                                QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            const QString digits = name.mid(name.lastIndexOf(QStringLiteral(".part")) + 5);
            bool number = false;
            digits.toULongLong(&number);
            if (!number) continue;
            if (dir.remove(name))
                qCInfo(lcReport) << "removed" << dir.filePath(name) << "left by an ended export";
        }
    };
    const QFileInfo report(reportPath);
    remove(report.absoluteDir(), report.fileName());
    const QDir folder(ClipFolderOf(reportPath));
    if (folder.exists()) remove(folder, QStringLiteral("*"));
}

// The worker's first step: the report, then the clips. With web copies the report is written
// after the copies (the second step) and not at all when they are cancelled: until it is whole
// the older one stays, so a report never links copies that were not made.
ClipsOutcome WriteReportAndClips(const ExportJob& job) {
    LowerThisThreadsPriority();
    // Here rather than on the GUI thread: the settings file is synced to the disk, which the
    // export keeps busy.
    StoreSetting(kWebCopiesSetting,
                 job.webCopies ? QStringLiteral("true") : QStringLiteral("false"));
    RemoveLeftovers(job.reportPath);
    ClipsOutcome outcome;
    const std::vector<QString> clipNames = ClipNames(job.scenes);
    if (!job.webCopies) {
        outcome.reportError = WriteReport(job, clipNames);
        if (!outcome.reportError.isEmpty()) return outcome;
    }
    WriteClips(job, clipNames, outcome);
    if (job.webCopies && !outcome.canceled) {
        outcome.webJobs = WebCopyJobs(job, clipNames);
        if (outcome.webJobs.empty()) outcome.reportError = WriteReport(job, clipNames);
    }
    outcome.clipNames = clipNames;
    return outcome;
}

}  // namespace

ReportExport::ReportExport(Dialogs& dialogs, DocumentOpener& opener, QWidget* owner,
                           QObject* parent)
    : QObject(parent), dialogs_(dialogs), opener_(opener), owner_(owner) {}

ReportExport::~ReportExport() {
    // The worker ends with the step at hand: at its next clip, or its copies' next packet.
    if (job_) job_->stop = true;
    worker_.reset();
    progress_.reset();
}

void ReportExport::Export(const QString& databasePath, OrderedScenes scenes, ReadLease lease) {
    if (Running() || databasePath.isEmpty() || !scenes.list) return;
    // The check box starts as the user last left it, and ticked for a new user: without the web
    // copies today's browsers cannot play the clips. The first report of a run is proposed beside
    // the open database.
    const std::optional<Dialogs::ReportChoice> chosen =
        dialogs_.SaveReportName(lastFileName_, Setting(kWebCopiesSetting) != QLatin1String("false"),
                                {QString(), QFileInfo(databasePath).absolutePath()});
    if (!chosen || chosen->fileName.isEmpty()) return;
    const QString reportPath = ReportFileName(chosen->fileName);
    lastFileName_ = reportPath;

    auto job = std::make_shared<ExportJob>();
    job->databasePath = databasePath;
    job->scenes = std::move(scenes);
    job->lease = std::move(lease);
    job->reportPath = reportPath;
    job->webCopies = chosen->webCopies;
    job_ = std::move(job);
    emit exportStarted();
    StartReportAndClips();
}

void ReportExport::StartReportAndClips() {
    // The total is known once the worker has counted the rows.
    progress_ = dialogs_.StartProgress(tr("Writing the scene clips"), 0, owner_);
    job_->progress = progress_.get();
    QMetaObject::invokeMethod(
        worker_->worker(),
        [this, job = job_] {
            auto outcome = std::make_shared<const ClipsOutcome>(WriteReportAndClips(*job));
            QMetaObject::invokeMethod(
                this, [this, outcome] { ReportAndClipsWritten(*outcome); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ReportExport::ReportAndClipsWritten(const ClipsOutcome& outcome) {
    progress_.reset();  // the worker has taken its last step of this one
    if (!outcome.reportError.isEmpty()) {
        dialogs_.ShowMessage(outcome.reportError);
        Finish(false);
        return;
    }
    if (outcome.clipsUnreadable) {
        dialogs_.ShowMessage(tr("Can't read video data from file"));
    } else if (!outcome.skipped.isEmpty()) {
        constexpr int kListed = 10;
        QString note = tr("%1 clips were not written; the report's links to them lead "
                          "nowhere:\n")
                           .arg(outcome.skipped.size());
        note += outcome.skipped.mid(0, kListed).join(QLatin1Char('\n'));
        if (outcome.skipped.size() > kListed) note += QStringLiteral("\n...");
        dialogs_.ShowMessage(note);
    }
    // A cancelled export ends here; the report is complete whatever happened to the clips (with
    // web copies asked for it is the older one, untouched).
    if (outcome.canceled || outcome.webJobs.empty()) {
        Finish(true);
        return;
    }
    const auto clipNames = std::make_shared<const std::vector<QString>>(outcome.clipNames);
    const auto jobs = std::make_shared<const std::vector<WebCopyJob>>(outcome.webJobs);
    const int total = static_cast<int>(jobs->size());
    progress_ = dialogs_.StartProgress(tr("Making web-playable copies"), total, owner_);
    job_->progress = progress_.get();
    QMetaObject::invokeMethod(
        worker_->worker(),
        [this, job = job_, jobs, total, clipNames] {
            // A running copy stops at its next packet once the progress says cancel.
            auto made = MakeWebCopies(
                *jobs, [&](int done) { return !job->stop && job->progress->Step(done, total); });
            for (const QString& failure : made.failures) qCWarning(lcReport) << failure;
            // Cancelled: the older report stays, linking the older copies that are still there.
            const QString reportError = made.cancelled ? QString() : WriteReport(*job, *clipNames);
            auto outcome = std::make_shared<const WebCopiesOutcome>(std::move(made));
            QMetaObject::invokeMethod(
                this,
                [this, outcome, total, reportError] {
                    WebCopiesMade(*outcome, total, reportError);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ReportExport::WebCopiesMade(const WebCopiesOutcome& outcome, int jobs,
                                 const QString& reportError) {
    progress_.reset();
    if (!reportError.isEmpty()) {
        dialogs_.ShowMessage(reportError);
        Finish(false);
        return;
    }
    if (!outcome.failures.isEmpty()) {
        dialogs_.ShowMessage(tr("Can't make web-playable copies of %1 of %2 clips:\n%3")
                                 .arg(outcome.failures.size())
                                 .arg(jobs)
                                 .arg(outcome.failures.first()));
    }
    Finish(true);
}

void ReportExport::Finish(bool openReport) {
    const QString report = job_->reportPath;
    // Here, not whenever the worker lets go of its share of the job: the database is free again
    // when exportFinished says so.
    job_->lease = ReadLease();
    job_.reset();
    // A report cancelled before it was written opens the older one, when there is one.
    if (openReport && QFileInfo::exists(report)) opener_.Open(report);
    emit exportFinished();
}

}  // namespace orvanta
