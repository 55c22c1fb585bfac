#pragma once
// The scene the session activated last, as the pages and windows need it to show that scene. The
// session hands it out once the scene's clip is in its file.
#include <QCoreApplication>
#include <QString>

#include "store/SceneDatabase.h"

namespace orvanta {

struct ActiveScene {
    SceneKey key;            // the row (its rowid where the table has them) and its id as listed
    QString clipFile;        // the scene's clip, written by the session (empty: the scene has none)
    bool hasClip = false;    // false when the scene's video is NULL or empty
    QString sourceFile;      // the source video as the row records it
    QString sourcePosition;  // the scene's position in the source, as listed
    QString databasePath;    // the database the scene belongs to (sources are looked for beside it)
};

// What the clip pages show for a scene without a clip.
inline QString NoClipText() {
    return QCoreApplication::translate("orvanta::ActiveScene", "This scene has no clip");
}

}  // namespace orvanta
