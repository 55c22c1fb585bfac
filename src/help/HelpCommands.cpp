#include "help/HelpCommands.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include "help/HelpSettings.h"
#include "platform/Logging.h"
#include "platform/UserLanguages.h"
#include "ui/Dialogs.h"

namespace orvanta {

// The manual speaks the language the program's texts do; English is the fallback.
QString HelpCommands::ManualPath() const {
    for (const QLocale& language : LanguagesBeforeEnglish()) {
        const QString translated = state_.ExeDir + QStringLiteral("/Orvanta.") +
                                   QLocale::languageToCode(language.language()) +
                                   QStringLiteral(".html");
        if (QFileInfo(translated).isFile()) return translated;
    }
    return state_.ExeDir + QStringLiteral("/Orvanta.html");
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
