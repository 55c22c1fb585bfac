#include "app/AccessibleNames.h"

#include <QAbstractButton>
#include <QCoreApplication>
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
        widget->setAccessibleName(QCoreApplication::translate("orvanta::AccessibleNames", text));
    };
    name(w.scenePage->videoPanel, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Scene video"));
    name(w.scenePage->positionBar, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Scene position"));
    name(w.scenePage->speedBar, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Speed"));
    name(w.scenePage->volumeBar, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Volume"));
    name(w.sourcePage->videoPanel, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Source video"));
    name(w.sourcePage->positionBar,
         QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Source position"));
    name(w.sourcePage->volumeBar, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Volume"));
    name(w.framesPage->frameImage, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Scene frame"));
    name(w.framesPage->frameBar, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Frame"));
    name(w.tablesPage->tableImage,
         QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Scene table page"));
    name(w.tablesPage->pageBar, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Table page"));
    name(w.sceneMap->browser, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Scene map"));
    name(w.sceneMap->zoomBar, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Zoom"));
    for (QLabel* face : w.aboutDialog->gazeImages)
        name(face, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Face following the pointer"));
    // Buttons that Qt adds without a caption: a grid's corner button (it selects every cell), a
    // text field's clear button and the menu bar's button for menus that do not fit.
    std::vector<QWidget*> windows = w.PlacedWindows();
    windows.push_back(w.aboutDialog.get());
    for (QWidget* window : windows) {
        for (auto* button : window->findChildren<QAbstractButton*>()) {
            if (!button->text().isEmpty() || !button->accessibleName().isEmpty()) continue;
            if (button->objectName() == QLatin1String("qt_menubar_ext_button"))
                name(button, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "More menus"));
            else if (qobject_cast<QTableView*>(button->parentWidget()))
                name(button, QT_TRANSLATE_NOOP("orvanta::AccessibleNames", "Select all"));
            else if (qobject_cast<QLineEdit*>(button->parentWidget()))
                name(button, QT_TRANSLATE_NOOP("orvanta::AccessibleNames",
                                               "Clear"));  // a text field's clear button
        }
    }
}

}  // namespace orvanta
