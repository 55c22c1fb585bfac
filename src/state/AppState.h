#pragma once
// The application state that the windows and pages share. One object, owned by main and handed
// by reference to every window and page; only the GUI thread touches it, so nothing is guarded.
#include <QString>

namespace orvanta {

struct AppState {
    // Workspace names, fixed once the main window is constructed.
    QString ExeDir;          // folder of the running executable, no trailing separator
    QString WorkDir;         // the user's workspace folder, with a trailing separator
    int InstanceNumber = 0;  // 0..999
    QString SceneVideoFile;  // WorkDir + N + ".ogv"
    QString MapPageFile;     // WorkDir + N + ".html"
    QString TableImageBase;  // WorkDir + N + "_.jpg"
    QString IpcBaseName;     // "ORVANTA_" + N
};

}  // namespace orvanta
