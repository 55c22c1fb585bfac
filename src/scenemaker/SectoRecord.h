#pragma once
// One progress record of the scene maker (secto): a word and its KEY=VALUE fields, read from one
// line of its standard output. Plain Qt Core, no widgets.
#include <QMap>
#include <QString>

namespace orvanta {

struct SectoRecord {
    QString word;  // start, source, detect, scenes, scene, failed, end
    QMap<QString, QString> fields;

    QString Field(const QString& key) const { return fields.value(key); }
    double Number(const QString& key, double fallback = -1) const;
};

// Parses one line (without its line break); an empty word for an empty line.
SectoRecord ParseSectoRecord(const QString& line);

// "about 2 min left", "about 40 s left", "" when not known.
QString TimeLeftText(double seconds);

}  // namespace orvanta
