#pragma once
// The commands of the main window's Help menu that open documents: the manual beside the
// executable and the online help. The about box is a window of its own (AboutDialog).
#include <QStringList>

#include "state/AppState.h"
#include "ui/Dialogs.h"

namespace orvanta {

class Dialogs;

class HelpCommands {
  public:
    HelpCommands(const AppState& state, DocumentOpener& opener, Dialogs& dialogs)
        : state_(state), opener_(opener), dialogs_(dialogs) {}

    // Help > Manual: the HTML manual, beside the executable in a build tree, else in the doc
    // folder where an install puts it (<prefix>/share/doc/orvanta, seen from <prefix>/lib/orvanta);
    // a message names the file when it is missing.
    void OpenManual();
    // Help > On-line help: the address of the setting OnlineHelpAddress; without one, a message
    // says so.
    void OpenOnlineHelp();

    // The folders looked in, in order: ExeDir, then the doc folder.
    QStringList ManualFolders() const;
    // The manual's full path: in the first folder that has one, "Orvanta.<lang>.html" for the
    // first of the user's languages that has one (none past English), else "Orvanta.html". When
    // no folder has it, where the install puts it (the doc folder's Orvanta.html).
    QString ManualPath() const;

  private:
    const AppState& state_;
    DocumentOpener& opener_;
    Dialogs& dialogs_;
};

}  // namespace orvanta
