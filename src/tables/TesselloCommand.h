#pragma once
// What the scene table page hands the table maker: its arguments and the page files it writes.
#include <QString>
#include <QStringList>

namespace orvanta {

// cols=C rows=R pages=P width=1920 border=4 border_color=ffffff VIDEO BASE, each one argument:
// the paths go in whole, whatever they hold, since no shell ever reads them.
QStringList TesselloArguments(const QString& columns, const QString& rows, const QString& pages,
                              const QString& videoFile, const QString& tableImageBase);

// Page `page` of the table with base name `tableImageBase` (see PageFileName).
QString TablePageFile(const QString& tableImageBase, int page);

}  // namespace orvanta
