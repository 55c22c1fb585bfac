#include "interchange/ExportTarget.h"

#include <QCoreApplication>
#include <array>

namespace orvanta {

namespace {

struct FormatName {
    ExportFormat format;
    const char* extension;  // with its dot
};

constexpr std::array<FormatName, 5> kFormats{{{ExportFormat::Csv, ".csv"},
                                              {ExportFormat::Edl, ".edl"},
                                              {ExportFormat::Mlt, ".mlt"},
                                              {ExportFormat::Mp4, ".mp4"},
                                              {ExportFormat::Webm, ".webm"}}};

}  // namespace

QStringList ExportFilters() {
    // In ExportFormat's order.
    return {QCoreApplication::translate("orvanta::SceneExport", "CSV (*.csv)"),
            QCoreApplication::translate("orvanta::SceneExport", "EDL (*.edl)"),
            QCoreApplication::translate("orvanta::SceneExport", "MLT project (*.mlt)"),
            QCoreApplication::translate("orvanta::SceneExport", "MP4 video files (*.mp4)"),
            QCoreApplication::translate("orvanta::SceneExport", "WebM video files (*.webm)")};
}

ExportTarget TargetOf(const QString& fileName, const QString& chosenFilter) {
    ExportTarget target;
    const FormatName* chosen = &kFormats[0];
    for (const FormatName& f : kFormats)
        if (chosenFilter.contains(QStringLiteral("*") + QLatin1String(f.extension) + u')'))
            chosen = &f;
    const FormatName* typed = nullptr;
    for (const FormatName& f : kFormats)
        if (fileName.endsWith(QLatin1String(f.extension), Qt::CaseInsensitive)) typed = &f;
    const FormatName& format = typed ? *typed : *chosen;
    target.format = format.format;
    target.path = fileName;
    const bool video = target.IsVideo();
    if (typed && video) target.path.chop(static_cast<int>(qstrlen(format.extension)));
    if (!typed && !video) target.path += QLatin1String(format.extension);
    return target;
}

}  // namespace orvanta
