#include "help/HelpCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "help/HelpSettings.h"
#include "platform/Logging.h"
#include "platform/UserLanguages.h"
#include "ui/Dialogs.h"

namespace orvanta {

#ifndef ORVANTA_MANUAL_FROM_PROGRAM
#error "ORVANTA_MANUAL_FROM_PROGRAM (the doc folder seen from the program's) is set by src/help"
#endif

QStringList HelpCommands::ManualFolders() const {
    return {state_.ExeDir,
            QDir::cleanPath(state_.ExeDir + QStringLiteral("/" ORVANTA_MANUAL_FROM_PROGRAM))};
}

// The manual speaks the language the program's texts do; English is the fallback. A folder that
// holds the manual at all is taken whole, so that a build tree's manual is never mixed with an
// installed one.
QString HelpCommands::ManualPath() const {
    const QStringList folders = ManualFolders();
    for (const QString& folder : folders) {
        const QString english = folder + QStringLiteral("/Orvanta.html");
        for (const QLocale& language : LanguagesBeforeEnglish()) {
            const QString translated = folder + QStringLiteral("/Orvanta.") +
                                       QLocale::languageToCode(language.language()) +
                                       QStringLiteral(".html");
            if (QFileInfo(translated).isFile()) return translated;
        }
        if (QFileInfo(english).isFile()) return english;
    }
    return folders.last() + QStringLiteral("/Orvanta.html");
}

// A missing browser is the desktop's to report; a missing manual is ours.
void HelpCommands::OpenManual() {
    const QString manual = ManualPath();
    if (!QFileInfo(manual).isFile()) {
        qCWarning(lcHelp) << "the manual is missing:" << manual;
        dialogs_.ShowMessage(
            QCoreApplication::translate("orvanta::HelpCommands", "The manual is missing:\n%1")
                .arg(manual));
        return;
    }
    opener_.Open(manual);
}

// The project may have no on-line help yet; the user then learns where an address would go.
void HelpCommands::OpenOnlineHelp() {
    const QString address = OnlineHelpAddress();
    if (address.isEmpty()) {
        qCInfo(lcHelp) << "no on-line help address";
        dialogs_.ShowMessage(QCoreApplication::translate(
            "orvanta::HelpCommands",
            "No address is set for the on-line help (setting OnlineHelpAddress)."));
        return;
    }
    opener_.Open(address);
}

}  // namespace orvanta
