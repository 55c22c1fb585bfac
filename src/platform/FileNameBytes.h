#pragma once
// File names as the system holds them: bytes, which need not be UTF-8 (a name made on a machine
// with another locale, or by a program that writes whatever bytes it got). Qt's own conversions
// turn such bytes into U+FFFD and the name is lost; these keep every byte. Each byte of a
// sequence that is not UTF-8 becomes the lone surrogate U+DC80..U+DCFF (which no UTF-8 text
// produces) and turns back into the same byte, so a name goes through the program's QStrings and
// still opens. Valid UTF-8 names convert as QFile::encodeName/decodeName convert them.
#include <QByteArray>
#include <QString>

namespace orvanta {

QString DecodeFileName(const QByteArray& bytes);
QByteArray EncodeFileName(const QString& name);

// Whether `name` (escaped as above) is a regular file, or a link to one.
bool IsRegularFile(const QString& name);

}  // namespace orvanta
