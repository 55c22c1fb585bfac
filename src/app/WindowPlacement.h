#pragma once
// Where the windows go on the first start: they share the screen's free area, none covering
// another. The main window takes the upper left, the scenes list the strip below it, the
// description the upper right and the map the lower right; the sizes follow the screen.
#include <QMargins>
#include <QRect>
#include <QString>

namespace orvanta {

struct FirstStartLayout {
    QRect mainWindow, scenesList, description, sceneMap;

    // The place of the window of this object name; a null rectangle for any other.
    QRect Of(const QString& objectName) const;
};

// `frame` is what the window manager adds around a window (title bar, borders); the rectangles
// are the windows' own, without it, and each one with its frame lies on `available`.
FirstStartLayout ArrangeFirstStart(const QRect& available, const QMargins& frame);

}  // namespace orvanta
