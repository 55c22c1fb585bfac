#include "platform/UserLanguages.h"

namespace orvanta {

QList<QLocale> LanguagesBeforeEnglish() {
    QList<QLocale> languages;
    for (const QString& wish : QLocale().uiLanguages()) {
        const QLocale language(wish);
        if (language.language() == QLocale::English || language.language() == QLocale::C) break;
        languages << language;
    }
    return languages;
}

}  // namespace orvanta
