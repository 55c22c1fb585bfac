#include "report/ReportExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <exception>
#include <memory>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "report/ReportBuilder.h"
#include "report/WebCopies.h"

namespace orvanta {

ReportExport::ReportExport(AppState& state, Dialogs& dialogs, DocumentOpener& opener,
                           const SceneGrid& grid, std::function<SceneDatabase*()> database)
    : state_(state),
      dialogs_(dialogs),
      opener_(opener),
      grid_(grid),
      database_(std::move(database)) {}

void ReportExport::Export() {
    if (!state_.DatabaseOpen) return;
    // The check box starts as the user last left it; the first report of a run is proposed beside
    // the open database.
    const QString kWebCopies = QStringLiteral("ReportWebCopies");
    const std::optional<Dialogs::ReportChoice> chosen =
        dialogs_.SaveReportName(lastFileName_, Setting(kWebCopies) == QLatin1String("true"),
                                {QString(), QFileInfo(state_.DatabasePath).absolutePath()});
    if (!chosen || chosen->fileName.isEmpty()) return;
    StoreSetting(kWebCopies, chosen->webCopies ? QStringLiteral("true") : QStringLiteral("false"));
    webCopies_ = chosen->webCopies;
    const QString reportPath = ReportFileName(chosen->fileName);
    lastFileName_ = reportPath;

    const std::vector<QString> clipNames = ClipNames(grid_);
    if (!WriteReport(reportPath, clipNames)) return;
    WriteClips(reportPath, clipNames);
    if (webCopies_) WriteWebCopies(reportPath, clipNames);
    // The report is complete whatever happened to the clips, so it is shown in any case.
    opener_.Open(reportPath);
}

bool ReportExport::WriteReport(const QString& reportPath, const std::vector<QString>& clipNames) {
    const QByteArray bytes = ReportBytes(ReportLines(grid_, reportPath, clipNames, webCopies_));
    // A failed write leaves an earlier report of that name as it was. The report is a person's
    // document, so it reaches the disk before it replaces the old one.
    try {
        WriteFileAtomically(QFile::encodeName(reportPath).toStdString(),
                            std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                            AtomicFile::Durability::Durable);
    } catch (const AtomicFileError& e) {
        qCWarning(lcReport) << "report" << reportPath << "not written:" << e.what();
        dialogs_.ShowMessage(
            QStringLiteral("Cannot create file %1: %2")
                .arg(QDir::toNativeSeparators(reportPath), QString::fromLocal8Bit(e.Reason())));
        return false;
    }
    return true;
}

void ReportExport::WriteClips(const QString& reportPath, const std::vector<QString>& clipNames) {
    const QString folder = ClipFolderOf(reportPath);
    // A folder that cannot be made shows up as the failure of the first clip file.
    QDir().mkdir(folder);

    // Each row's clip goes to its own name: by rowid where the list has them, else by id (the
    // first name of that id).
    QHash<std::int64_t, QString> byRowid;
    QHash<QString, QString> byId;
    for (int row = 1; row < grid_.RowCount(); ++row) {
        const QString& name = clipNames[static_cast<size_t>(row - 1)];
        if (const auto rowid = grid_.RowidOf(row)) byRowid.insert(*rowid, name);
        if (!byId.contains(grid_.Cell(SceneColumn::Id, row)))
            byId.insert(grid_.Cell(SceneColumn::Id, row), name);
    }
    std::unique_ptr<Progress> progress;
    const auto targetFor = [&](const SceneKey& key) {
        QString name = key.rowid && byRowid.contains(*key.rowid) ? byRowid.value(*key.rowid)
                                                                 : byId.value(key.id, key.id);
        return IsPlainFileName(key.id) ? folder + QLatin1Char('/') + name + QStringLiteral(".ogv")
                                       : QString();
    };
    const auto step = [&](int done, int total) {
        // The total is known once the rows are counted, i.e. at the first step.
        if (!progress)
            progress = dialogs_.StartProgress(QStringLiteral("Writing the scene clips"), total);
        return progress->Step(done);
    };
    QStringList skipped;
    const auto clipFailed = [&](const SceneKey& key, const std::string& reason) {
        qCWarning(lcReport) << "clip of scene" << key.id << "not written:" << reason.c_str();
        skipped << key.id + QStringLiteral(": ") + QString::fromStdString(reason);
    };
    try {
        SceneDatabase* database = database_ ? database_() : nullptr;
        if (!database) throw DatabaseStatementError("no scene database is open");
        database->ReadAllClips(targetFor, step, clipFailed);
    } catch (const std::exception& e) {
        progress.reset();
        qCWarning(lcReport) << "clips not read:" << e.what();
        dialogs_.ShowMessage(QStringLiteral("Can't read video data from file"));
        return;
    }
    progress.reset();
    if (!skipped.isEmpty()) {
        constexpr int kListed = 10;
        QString note = QStringLiteral(
                           "%1 clips were not written; the report's links to them lead "
                           "nowhere:\n")
                           .arg(skipped.size());
        note += skipped.mid(0, kListed).join(QLatin1Char('\n'));
        if (skipped.size() > kListed) note += QStringLiteral("\n...");
        dialogs_.ShowMessage(note);
    }
}

void ReportExport::WriteWebCopies(const QString& reportPath,
                                  const std::vector<QString>& clipNames) {
    const QString folder = ClipFolderOf(reportPath) + QLatin1Char('/');
    std::vector<WebCopyJob> jobs;
    for (int row = 1; row < grid_.RowCount(); ++row) {
        const QString& id = static_cast<size_t>(row) <= clipNames.size()
                                ? clipNames[static_cast<size_t>(row - 1)]
                                : grid_.Cell(SceneColumn::Id, row);
        // A scene without a clip (an empty copy) has nothing to convert.
        if (!IsPlainFileName(id) || QFileInfo(folder + id + QStringLiteral(".ogv")).size() == 0)
            continue;
        jobs.push_back({folder + id + QStringLiteral(".ogv"), folder + id + QStringLiteral(".webm"),
                        folder + id + QStringLiteral(".jpg")});
    }
    if (jobs.empty()) return;
    std::unique_ptr<Progress> progress = dialogs_.StartProgress(
        QStringLiteral("Making web-playable copies"), static_cast<int>(jobs.size()));
    const WebCopiesOutcome outcome =
        MakeWebCopies(jobs, [&](int done) { return progress->Step(done); });
    progress.reset();
    for (const QString& failure : outcome.failures) qCWarning(lcReport) << failure;
    if (!outcome.failures.isEmpty()) {
        dialogs_.ShowMessage(QStringLiteral("Can't make web-playable copies of %1 of %2 clips:\n%3")
                                 .arg(outcome.failures.size())
                                 .arg(jobs.size())
                                 .arg(outcome.failures.first()));
    }
}

}  // namespace orvanta
