#pragma once
// The commands of the main window's Help menu that open documents: the manual beside the
// executable and the online help. The about box is a window of its own (AboutDialog).
#include "state/AppState.h"
#include "ui/Dialogs.h"

namespace orvanta {

class Dialogs;

class HelpCommands {
  public:
    HelpCommands(const AppState& state, DocumentOpener& opener, Dialogs& dialogs)
        : state_(state), opener_(opener), dialogs_(dialogs) {}

    // Help > Manual: the HTML manual that the build puts beside the executable; a message names
    // the file when it is missing.
    void OpenManual();
    // Help > On-line help: the address of the setting OnlineHelpAddress; without one, a message
    // says so.
    void OpenOnlineHelp();

    // The manual's full path: ExeDir + "/Orvanta.<lang>.html" for the first of the user's
    // languages that has one (none past English), else ExeDir + "/Orvanta.html".
    QString ManualPath() const;

  private:
    const AppState& state_;
    DocumentOpener& opener_;
    Dialogs& dialogs_;
};

}  // namespace orvanta
