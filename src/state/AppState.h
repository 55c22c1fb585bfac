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

    QString DatabasePath;  // the file chosen last with File > Open
    QString SceneId;       // the id of the scene activated last (names a saved frame)

    bool DatabaseOpen = false;  // a database was connected and listed at least once; never cleared
    // The current scene's video is NULL or empty. Written by the scenes list when it extracts the
    // clip; the pages learn it from the active scene's record instead.
    bool SceneWithoutClip = false;
    int SelectedRow = -1;  // the scenes list row last activated; -1 forces the next activation
};

}  // namespace orvanta
