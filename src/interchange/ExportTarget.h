#pragma once
// Where File > Export scenes as... writes, from the name and the file type chosen in its one save
// dialog: the format, and the file (CSV, EDL, MLT project) or the folder that receives one video
// file per scene (MP4, WebM).
#include <QString>
#include <QStringList>

namespace orvanta {

enum class ExportFormat { Csv, Edl, Mlt, Mp4, Webm };

struct ExportTarget {
    ExportFormat format = ExportFormat::Csv;
    // The file to write, or for the video formats the folder the files go into.
    QString path;
    bool IsVideo() const { return format == ExportFormat::Mp4 || format == ExportFormat::Webm; }
};

// The save dialog's file types, one a format in ExportFormat's order ("CSV (*.csv)", ...), in
// the user's language.
QStringList ExportFilters();

// The name's own extension decides when it is one of the formats' (what a person typed wins over
// the type left selected); else the type chosen does, and its extension is added. For the video
// formats the name without its extension is the folder: "holiday.mp4" and "holiday" with MP4
// chosen both write into "holiday/".
ExportTarget TargetOf(const QString& fileName, const QString& chosenFilter);

}  // namespace orvanta
