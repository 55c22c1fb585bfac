#include "interchange/SceneExport.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <array>
#include <atomic>
#include <exception>
#include <filesystem>

#include "interchange/CsvExport.h"
#include "interchange/DatabaseScenes.h"
#include "interchange/EdlExport.h"
#include "interchange/ExportTarget.h"
#include "interchange/MltExport.h"
#include "interchange/VideoExport.h"
#include "platform/AtomicFile.h"
#include "store/SceneTable.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStatement.h"

namespace orvanta {

Q_LOGGING_CATEGORY(lcInterchange, "orvanta.interchange", QtWarningMsg)

// One export as both threads see it: filled on the GUI thread before the worker starts, read by
// the worker only, and its outcome sent back as a queued call.
struct SceneExportJob {
    QString databasePath;
    OrderedScenes scenes;
    ReadLease lease;  // the session opens no other database until the export ends
    ExportTarget target;
    Progress* progress = nullptr;
    std::atomic<bool> stop = false;  // the export's owner is going away
};

struct SceneExportOutcome {
    QString error;  // the user's message when nothing could be written
    bool cancelled = false;
    int total = 0;
    int written = 0;
    QStringList skipped;  // "<id>: <reason>"
    QString clipsFolder;  // the MLT project's own clips, where some were written
};

namespace {

std::string FileBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The snapshot's rows as the library's records, texts exactly as the list holds them, each with a
// call that reads its clip through a connection of its own (by rowid: ids may repeat).
std::vector<interchange::SceneRecord> RecordsOf(const SceneExportJob& job) {
    const std::string database = FileBytes(job.databasePath);
    std::string rowidName;
    {
        SqliteConnection db(database, SQLITE_OPEN_READONLY);
        rowidName = SceneTable::Read(db).rowidName;
    }
    const SceneList& list = *job.scenes.list;
    std::vector<interchange::SceneRecord> records;
    records.reserve(job.scenes.Size());
    for (size_t i = 0; i < job.scenes.Size(); ++i) {
        const size_t row = job.scenes.At(i);
        PerField<std::string_view> fields;
        for (SceneField field : kSceneFields) fields[field] = list.Bytes(field, row);
        interchange::SceneRecord record = interchange::RecordFromFields(fields);
        const std::optional<std::int64_t> rowid = list.Rowid(row);
        if (rowid && !rowidName.empty()) {
            record.clip = [database, rowidName, id = *rowid] {
                SqliteConnection own(database, SQLITE_OPEN_READONLY);
                SqliteStatement clip(own, std::string("select ") + kClipColumn.name +
                                              " from scenes where " + rowidName + " = ?");
                clip.BindInt64(1, id);
                return clip.Next() ? std::string(clip.Bytes(0)) : std::string();
            };
        }
        records.push_back(std::move(record));
    }
    interchange::FillFrameRates(records);
    return records;
}

QStringList Texts(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines) texts << QString::fromStdString(line);
    return texts;
}

// Runs on the worker thread.
SceneExportOutcome Write(SceneExportJob& job) {
    SceneExportOutcome outcome;
    outcome.total = static_cast<int>(job.scenes.Size());
    const auto goOn = [&job](int done, int total) {
        return !job.stop && job.progress->Step(done, total);
    };
    const std::string path = FileBytes(job.target.path);
    try {
        if (!goOn(0, 0)) {
            outcome.cancelled = true;
            return outcome;
        }
        std::vector<interchange::SceneRecord> records = RecordsOf(job);
        if (!goOn(0, job.target.IsVideo() ? outcome.total : 0)) {
            outcome.cancelled = true;
            return outcome;
        }
        switch (job.target.format) {
            case ExportFormat::Csv:
                interchange::WriteScenesCsv(path, records);
                outcome.written = outcome.total;
                break;
            case ExportFormat::Edl:
                outcome.skipped = Texts(interchange::WriteScenesEdl(path, records));
                outcome.written = outcome.total - static_cast<int>(outcome.skipped.size());
                break;
            case ExportFormat::Mlt: {
                const interchange::MltResult result = interchange::WriteMltProject(path, records);
                outcome.written = result.entries;
                outcome.skipped = Texts(result.skipped);
                if (!result.clipsWritten.empty())
                    outcome.clipsFolder =
                        QFileInfo(QString::fromStdString(result.clipsWritten[0])).absolutePath();
                break;
            }
            case ExportFormat::Mp4:
            case ExportFormat::Webm: {
                std::error_code error;
                const bool made = std::filesystem::create_directories(path, error);
                if (error) throw AtomicFileError("creating the folder", path, error.value());
                interchange::VideoExportOptions options;
                options.format = job.target.format == ExportFormat::Mp4
                                     ? interchange::VideoFormat::Mp4
                                     : interchange::VideoFormat::WebmVp9;
                // The source's own frames where it is found: the clips were made smaller.
                options.from = interchange::SceneVideoSource::Source;
                const interchange::VideoExportReport report = interchange::ExportSceneVideos(
                    records, path, options, [&](const interchange::VideoExportProgress& p) {
                        return goOn(p.scene, p.scenes);
                    });
                outcome.written = static_cast<int>(report.written.size());
                outcome.skipped = Texts(report.skipped);
                outcome.cancelled = report.cancelled;
                // A folder made for files none of which was written goes again.
                if (made && report.written.empty()) std::filesystem::remove(path, error);
                break;
            }
        }
    } catch (const std::exception& e) {
        // The library's words name the file and the reason.
        qCWarning(lcInterchange) << "export to" << job.target.path << "failed:" << e.what();
        outcome.error = QString::fromLocal8Bit(e.what());
    }
    for (const QString& skipped : outcome.skipped)
        qCInfo(lcInterchange) << "left out of" << job.target.path << "-" << skipped;
    return outcome;
}

}  // namespace

SceneExport::SceneExport(Dialogs& dialogs, QWidget* owner, QObject* parent)
    : QObject(parent), dialogs_(dialogs), owner_(owner) {}

SceneExport::~SceneExport() {
    if (job_) job_->stop = true;
    worker_.reset();
    progress_.reset();
}

void SceneExport::Export(const QString& databasePath, OrderedScenes scenes, Rows rows,
                         ReadLease lease) {
    if (Running() || databasePath.isEmpty() || !scenes.list || scenes.Size() == 0) return;
    const int count = static_cast<int>(scenes.Size());
    const QString title = rows == Rows::Chosen  ? tr("Export %1 chosen scenes as").arg(count)
                          : rows == Rows::Found ? tr("Export %1 found scenes as").arg(count)
                                                : tr("Export all %1 scenes as").arg(count);
    const QStringList filters = ExportFilters();
    // The first export of a run is proposed beside the database, named after it.
    const QString proposal = lastName_.isEmpty()
                                 ? QFileInfo(databasePath).absolutePath() + QLatin1Char('/') +
                                       QFileInfo(databasePath).completeBaseName()
                                 : lastName_;
    const std::optional<Dialogs::TypedFileName> chosen =
        dialogs_.SaveFileNameOfType(proposal, title, {filters.join(QStringLiteral(";;")), {}});
    if (!chosen || chosen->fileName.isEmpty()) return;
    lastName_ = chosen->fileName;

    auto job = std::make_shared<SceneExportJob>();
    job->databasePath = databasePath;
    job->scenes = std::move(scenes);
    job->lease = std::move(lease);
    job->target = TargetOf(chosen->fileName, chosen->filter);
    job_ = job;
    progress_ = dialogs_.StartProgress(
        job->target.IsVideo() ? tr("Writing the video files") : tr("Exporting the scenes"), 0,
        owner_);
    job->progress = progress_.get();
    qCInfo(lcInterchange) << "exporting" << count << "scenes to" << job->target.path;
    QMetaObject::invokeMethod(
        worker_->worker(),
        [this, job] {
            auto outcome = std::make_shared<const SceneExportOutcome>(Write(*job));
            QMetaObject::invokeMethod(
                this, [this, outcome] { Finished(*outcome); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void SceneExport::Finished(const SceneExportOutcome& outcome) {
    progress_.reset();
    const QString where = QDir::toNativeSeparators(job_->target.path);
    const bool video = job_->target.IsVideo();
    job_->lease = ReadLease();  // the database is free again when exportFinished says so
    job_.reset();
    QString text;
    if (!outcome.error.isEmpty()) {
        text = tr("Cannot export the scenes to %1:\n%2").arg(where, outcome.error);
    } else if (outcome.cancelled && outcome.written == 0) {
        text = tr("The export was cancelled; nothing was written.");
    } else if (outcome.cancelled) {
        text = tr("The export was cancelled. %1 of %2 scenes were written as video files into "
                  "%3; nothing is left of the scene at hand.")
                   .arg(outcome.written)
                   .arg(outcome.total)
                   .arg(where);
    } else if (video) {
        text = tr("%1 of %2 scenes were written as video files into %3.")
                   .arg(outcome.written)
                   .arg(outcome.total)
                   .arg(where);
    } else {
        text = tr("%1 of %2 scenes were written to %3.")
                   .arg(outcome.written)
                   .arg(outcome.total)
                   .arg(where);
    }
    if (!outcome.clipsFolder.isEmpty())
        text += QLatin1Char('\n') +
                tr("Scenes whose source video was not found are cut from their own clips, "
                   "written into %1.")
                    .arg(QDir::toNativeSeparators(outcome.clipsFolder));
    if (!outcome.skipped.isEmpty()) {
        constexpr int kListed = 10;
        text += QLatin1Char('\n') + tr("Left out:") + QLatin1Char('\n') +
                outcome.skipped.mid(0, kListed).join(QLatin1Char('\n'));
        if (outcome.skipped.size() > kListed) text += QStringLiteral("\n...");
    }
    dialogs_.ShowMessage(text);
    emit exportFinished();
}

}  // namespace orvanta
