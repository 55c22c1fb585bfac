#include "scenemaker/SectoRecord.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>

namespace orvanta {
namespace {

QString Unescape(QStringView value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        out += c == 't' ? QChar('\t') : c == 'n' ? QChar('\n') : c == 'r' ? QChar('\r') : c;
    }
    return out;
}

}  // namespace

double SectoRecord::Number(const QString& key, double fallback) const {
    bool ok = false;
    const double value = fields.value(key).toDouble(&ok);
    return ok ? value : fallback;
}

SectoRecord ParseSectoRecord(const QString& line) {
    SectoRecord record;
    const QStringList parts = line.split('\t');
    record.word = parts.value(0).trimmed();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype equals = parts[i].indexOf('=');
        if (equals <= 0) continue;
        record.fields.insert(parts[i].left(equals),
                             Unescape(QStringView(parts[i]).mid(equals + 1)));
    }
    return record;
}

QString TimeLeftText(double seconds) {
    if (seconds < 0 || !std::isfinite(seconds)) return {};
    if (seconds < 60)
        return QCoreApplication::translate("orvanta::SectoRecord", "about %1 s left")
            .arg(std::max(1, static_cast<int>(std::ceil(seconds))));
    if (seconds < 3600)
        return QCoreApplication::translate("orvanta::SectoRecord", "about %1 min left")
            .arg(static_cast<int>(std::ceil(seconds / 60)));
    return QCoreApplication::translate("orvanta::SectoRecord", "about %1 h %2 min left")
        .arg(static_cast<int>(seconds / 3600))
        .arg(static_cast<int>(std::fmod(seconds, 3600) / 60));
}

}  // namespace orvanta
