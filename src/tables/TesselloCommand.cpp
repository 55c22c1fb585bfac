#include "tables/TesselloCommand.h"

#include <QFile>

#include "tables/PageFileNames.h"

namespace orvanta {

QStringList TesselloArguments(const QString& columns, const QString& rows, const QString& pages,
                              const QString& videoFile, const QString& tableImageBase) {
    return {"cols=" + columns, "rows=" + rows,        "pages=" + pages, "width=1920",
            "border=4",        "border_color=ffffff", videoFile,        tableImageBase};
}

QString TablePageFile(const QString& tableImageBase, int page) {
    return QFile::decodeName(
        PageFileName(QFile::encodeName(tableImageBase).toStdString(), page).c_str());
}

}  // namespace orvanta
