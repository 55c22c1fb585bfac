#pragma once
// The program's look: the design's style sheet ("RUBYGRAPHITE") by default, or, for users who
// want the program to look like the rest of their desktop, the desktop's own style. The choice is
// remembered in the settings (Appearance/DesktopStyle).
#include <QString>

class QAction;
class QApplication;
class QObject;

namespace orvanta {

// Applies the style sheet compiled into the resources under `name` ("RUBYGRAPHITE").
// Returns an empty text on success, else why the style could not be applied.
QString ApplyVisualStyle(QApplication& app, const QString& name);

// Whether the user chose the desktop's own style, and remembers the choice.
bool DesktopStyleChosen();
void ChooseDesktopStyle(bool desktop);

// Applies the remembered choice: the desktop's style, else RUBYGRAPHITE (see ApplyVisualStyle for
// the result). The first call notes the desktop's style before anything replaces it.
QString ApplyChosenStyle(QApplication& app);

// "Desktop style", checkable, checked when chosen; toggling it remembers the choice and changes
// the look of every window at once.
QAction* MakeDesktopStyleAction(QObject* parent);

}  // namespace orvanta
