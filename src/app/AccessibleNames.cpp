#include "app/AccessibleNames.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTableView>
#include <QWebEngineView>

#include "app/Composition.h"
#include "frames/FrameImage.h"
#include "frames/FramesPage.h"
#include "help/AboutDialog.h"
#include "map/SceneMapWindow.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "scenes/ScenesListWindow.h"
#include "tables/TableImage.h"
#include "tables/TablesPage.h"

namespace orvanta {

void NameControlsForScreenReaders(Composition& w) {
    const auto name = [](QWidget* widget, const char* text) {
        widget->setAccessibleName(QString::fromLatin1(text));
    };
    name(w.scenePage->videoPanel, "Scene video");
    name(w.scenePage->positionBar, "Scene position");
    name(w.scenePage->speedBar, "Speed");
    name(w.scenePage->volumeBar, "Volume");
    name(w.sourcePage->videoPanel, "Source video");
    name(w.sourcePage->positionBar, "Source position");
    name(w.sourcePage->volumeBar, "Volume");
    name(w.framesPage->frameImage, "Scene frame");
    name(w.framesPage->frameBar, "Frame");
    name(w.tablesPage->tableImage, "Scene table page");
    name(w.tablesPage->pageBar, "Table page");
    name(w.sceneMap->browser, "Scene map");
    name(w.sceneMap->zoomBar, "Zoom");
    for (QLabel* face : w.aboutDialog->gazeImages) name(face, "Face following the pointer");
    // Buttons that Qt adds without a caption: a grid's corner button (it selects every cell), a
    // text field's clear button and the menu bar's button for menus that do not fit.
    std::vector<QWidget*> windows = w.PlacedWindows();
    windows.push_back(w.aboutDialog.get());
    for (QWidget* window : windows) {
        for (auto* button : window->findChildren<QAbstractButton*>()) {
            if (!button->text().isEmpty() || !button->accessibleName().isEmpty()) continue;
            if (button->objectName() == QLatin1String("qt_menubar_ext_button"))
                name(button, "More menus");
            else if (qobject_cast<QTableView*>(button->parentWidget()))
                name(button, "Select all");
            else if (qobject_cast<QLineEdit*>(button->parentWidget()))
                name(button, "Clear");  // a text field's clear button
        }
    }
}

}  // namespace orvanta
