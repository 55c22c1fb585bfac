#pragma once
// The HTML report of all scenes, built from the scenes list grid: plain text work, no files.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "store/SceneGrid.h"

namespace orvanta {

// The report's file name for the name the user chose: kept when it ends in "html" (any case),
// otherwise ".html" is appended.
QString ReportFileName(const QString& chosen);

// The folder beside the report that holds the copies of the clips.
QString ClipFolderOf(const QString& reportPath);

// True when `id` can name a clip file inside the clip folder without leaving it: not empty,
// not "." or "..", and without a slash, backslash or colon.
bool IsPlainFileName(const QString& id);

// The address of a scene's clip relative to the report, ready to stand in a quoted attribute:
// "<report file name>.files/<id>.ogv", each segment percent-encoded for a URL, then HTML-escaped.
// `extension` names the copy (".webm", ".jpg" for the web-playable copy and the poster).
QString ClipAddress(const QString& reportPath, const QString& id,
                    const QString& extension = QStringLiteral(".ogv"));

// The report's lines: the head, seven lines per data row of the grid (in its order), the foot.
// A value with line breaks in it stays one entry of the list; a description's breaks show as
// breaks. With `webCopies` each video also lists the WebM copy and shows the poster.
QStringList ReportLines(const SceneGrid& grid, const QString& reportPath, bool webCopies = false);

// The bytes of the report file: UTF-8 with a byte-order mark, each line ended by CR LF.
QByteArray ReportBytes(const QStringList& lines);

}  // namespace orvanta
