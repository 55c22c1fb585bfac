#include "report/ReportExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <memory>
#include <string_view>

#include "platform/AtomicFile.h"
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
    // The first report of a run is proposed beside the open database.
    const std::optional<QString> chosen = dialogs_.SaveFileName(
        lastFileName_, {QString(), QFileInfo(state_.DatabasePath).absolutePath()});
    if (!chosen || chosen->isEmpty()) return;
    const QString reportPath = ReportFileName(*chosen);
    lastFileName_ = reportPath;

    if (!WriteReport(reportPath)) return;
    WriteClips(reportPath);
    // The report is complete whatever happened to the clips, so it is shown in any case.
    opener_.Open(reportPath);
}

bool ReportExport::WriteReport(const QString& reportPath) {
    const QByteArray bytes = ReportBytes(ReportLines(grid_, reportPath));
    // A failed write leaves an earlier report of that name as it was. The report is a person's
    // document, so it reaches the disk before it replaces the old one.
    try {
        WriteFileAtomically(QFile::encodeName(reportPath).toStdString(),
                            std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                            AtomicFile::Durability::Durable);
    } catch (const AtomicFileError& e) {
        qCWarning(lcReport) << e.what();
        dialogs_.ShowMessage(
            QStringLiteral("Cannot create file \"%1\". %2")
                .arg(QDir::toNativeSeparators(reportPath), QString::fromLocal8Bit(e.Reason())));
        return false;
    }
    return true;
}

void ReportExport::WriteClips(const QString& reportPath) {
    const QString folder = ClipFolderOf(reportPath);
    // A folder that cannot be made shows up as the failure of the first clip file.
    QDir().mkdir(folder);

    std::unique_ptr<Progress> progress;
    const auto targetFor = [&folder](const QString& id) {
        return IsPlainFileName(id) ? folder + QLatin1Char('/') + id + QStringLiteral(".ogv")
                                   : QString();
    };
    const auto step = [&](int done, int total) {
        // The total is known once the rows are counted, i.e. at the first step.
        if (!progress)
            progress = dialogs_.StartProgress(QStringLiteral("Writing the scene clips"), total);
        return progress->Step(done);
    };
    try {
        SceneDatabase* database = database_ ? database_() : nullptr;
        if (!database) throw DatabaseStatementError("no scene database is open");
        database->ReadAllClips(targetFor, step);
    } catch (const std::exception& e) {
        progress.reset();
        qCWarning(lcReport) << "clips of" << reportPath << "not written:" << e.what();
        dialogs_.ShowMessage(QStringLiteral("Can't read video data from file"));
    }
}

}  // namespace orvanta
