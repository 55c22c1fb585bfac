#include "platform/Settings.h"

#include <QSettings>
#include <cstdlib>

namespace orvanta {

QString Setting(const QString& name, const QString& fallback) {
    if (const char* env = std::getenv(name.toLocal8Bit().constData()))
        return QString::fromLocal8Bit(env);
    QSettings settings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"));
    return settings.value(name, fallback).toString();
}

void StoreSetting(const QString& name, const QString& value) {
    QSettings settings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"));
    settings.setValue(name, value);
}

}  // namespace orvanta
