#include "help/HelpCommands.h"

#include <QFileInfo>

#include "help/HelpSettings.h"
#include "platform/Dialogs.h"
#include "platform/Logging.h"

namespace orvanta {

QString HelpCommands::ManualPath() const { return state_.ExeDir + QStringLiteral("/Orvanta.html"); }

// A missing browser is the desktop's to report; a missing manual is ours.
void HelpCommands::OpenManual() {
    const QString manual = ManualPath();
    if (!QFileInfo(manual).isFile()) {
        qCWarning(lcHelp) << "the manual is missing:" << manual;
        dialogs_.ShowMessage(QStringLiteral("The manual is missing:\n") + manual);
        return;
    }
    opener_.Open(manual);
}

void HelpCommands::OpenOnlineHelp() { opener_.Open(OnlineHelpAddress()); }

}  // namespace orvanta
