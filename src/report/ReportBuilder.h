#pragma once
// The HTML report of all scenes, built from the scenes list snapshot in the list window's order:
// plain text work, no files.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "store/SceneList.h"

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

// The report's lines: the head, seven lines per scene (in the order given), the foot. A value with
// line breaks in it stays one entry of the list; a description's breaks show as breaks. The i-th
// scene's clip is named `clipNames[i]` where given, else by its id. With `webCopies` each video
// also lists the WebM copy and shows the poster.
QStringList ReportLines(const OrderedScenes& scenes, const QString& reportPath,
                        const std::vector<QString>& clipNames = {}, bool webCopies = false);

// The clip file name (without ".ogv") of each scene in the order given: its id, and for a later
// scene of an id already taken, the id with "_2", "_3", ... put after it, so that no two scenes
// share a file.
std::vector<QString> ClipNames(const OrderedScenes& scenes);

// The bytes of the report file: UTF-8 with a byte-order mark, each line ended by CR LF.
QByteArray ReportBytes(const QStringList& lines);

}  // namespace orvanta
