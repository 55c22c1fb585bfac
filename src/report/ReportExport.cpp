#include "report/ReportExport.h"

#include <QDir>
#include <QHash>
#include <QSaveFile>
#include <exception>
#include <memory>

#include "platform/Logging.h"
#include "report/ReportBuilder.h"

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
    const std::optional<QString> chosen = dialogs_.SaveFileName(lastFileName_);
    if (!chosen || chosen->isEmpty()) return;
    const QString reportPath = ReportFileName(*chosen);
    lastFileName_ = reportPath;

    const std::vector<QString> clipNames = ClipNames(grid_);
    if (!WriteReport(reportPath, clipNames)) return;
    WriteClips(reportPath, clipNames);
    // The report is complete whatever happened to the clips, so it is shown in any case.
    opener_.Open(reportPath);
}

bool ReportExport::WriteReport(const QString& reportPath, const std::vector<QString>& clipNames) {
    const QByteArray bytes = ReportBytes(ReportLines(grid_, reportPath, clipNames));
    // QSaveFile writes beside the target and renames over it on commit, so a failed write
    // leaves an earlier report of that name as it was. Unbuffered, a full disk fails the write
    // itself with the system's reason rather than a flush inside the commit.
    QSaveFile file(reportPath);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                         file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        const QString reason = file.errorString();
        file.cancelWriting();
        qCWarning(lcReport) << "report" << reportPath << "not written:" << reason;
        dialogs_.ShowMessage(QStringLiteral("Cannot create file %1: %2")
                                 .arg(QDir::toNativeSeparators(reportPath), reason));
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

}  // namespace orvanta
