#include "app/AccessibleNames.h"

#include <QAbstractButton>
#include <QSlider>
#include <QTableView>
#include <QWebEngineView>

#include "app/Composition.h"
#include "frames/FrameImage.h"
#include "frames/FramesPage.h"
#include "map/SceneMapWindow.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "store/ScenesListWindow.h"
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
    // The grid's corner button selects every cell; it has no caption.
    for (auto* corner : w.scenesList->sceneTable->findChildren<QAbstractButton*>()) {
        if (corner->text().isEmpty()) name(corner, "Select all");
    }
}

}  // namespace orvanta
