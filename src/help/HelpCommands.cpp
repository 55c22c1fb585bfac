#include "help/HelpCommands.h"

#include "help/HelpSettings.h"

namespace orvanta {

QString HelpCommands::ManualPath() const { return state_.ExeDir + QStringLiteral("/Orvanta.html"); }

// A missing manual or browser is the desktop's to report; the opener's result is not examined.
void HelpCommands::OpenManual() { opener_.Open(ManualPath()); }

void HelpCommands::OpenOnlineHelp() { opener_.Open(OnlineHelpAddress()); }

}  // namespace orvanta
