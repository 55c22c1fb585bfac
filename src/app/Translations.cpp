#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/Logging.h"
#include "platform/UserLanguages.h"

// The catalogues are resources of this static library (src/app/CMakeLists.txt); registered here,
// since an application object made during static initialisation (the tests') comes before the
// library's own registration.
static void InitCatalogueResources() { Q_INIT_RESOURCE(orvanta_app_translations); }

namespace orvanta {

QString InstallTranslations(QCoreApplication& app) {
    InitCatalogueResources();
    // QTranslator::load(QLocale) would skip an English wish; the user's order is kept instead.
    for (const QLocale& language : LanguagesBeforeEnglish()) {
        auto* own = new QTranslator(&app);
        if (!own->load(language, QStringLiteral("orvanta"), QStringLiteral("_"),
                       QStringLiteral(":/i18n"))) {
            delete own;
            continue;
        }
        QCoreApplication::installTranslator(own);
        // Qt's own texts (the standard buttons, the file dialog) from the system's catalogue;
        // without it they stay English and the program's own texts are still translated.
        auto* qt = new QTranslator(&app);
        if (qt->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt);
        } else {
            qCInfo(lcApp) << "no Qt catalogue for" << language.name() << "in"
                          << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
            delete qt;
        }
        return own->language();
    }
    return {};
}

}  // namespace orvanta
