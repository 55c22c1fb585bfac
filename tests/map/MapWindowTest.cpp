#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <stdexcept>

#include "BrowserHarness.h"
#include "SceneRows.h"
#include "map/SceneMapWindow.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

class MapWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        state_.MapPageFile = dir_.filePath("57.html");
        qputenv("MapServiceKey", "KEY");
        Fill(grid_, {Scene{"Alexanderplatz", "52.5", "13.4"}, Scene{"Nowhere", "", ""}});
    }
    void TearDown() override { qunsetenv("MapServiceKey"); }

    QByteArray PageBytes() {
        QFile file(state_.MapPageFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList PageLines() { return QString::fromUtf8(PageBytes()).split("\r\n"); }

    QTemporaryDir dir_;
    AppState state_;
    TestList grid_;
};

}  // namespace

TEST_F(MapWindow, HasItsControls) {
    SceneMapWindow form(state_);
    form.ShowScenes(grid_.list, grid_.CurrentKey());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Scene map");
    EXPECT_EQ(form.pos(), QPoint(1000, 0));
    EXPECT_EQ(form.width(), 579);
    EXPECT_EQ(form.height() - form.menuBar()->sizeHint().height(), 467);

    EXPECT_EQ(form.zoomBar->orientation(), Qt::Vertical);
    EXPECT_EQ(form.zoomBar->minimum(), 0);
    EXPECT_EQ(form.zoomBar->maximum(), 21);
    EXPECT_EQ(form.zoomBar->value(), 17);
    EXPECT_EQ(form.zoomBar->tickPosition(), QSlider::TicksBothSides);

    EXPECT_EQ(form.mapTypeMenu->title(), "&Map type");
    const QList<QAction*> items = form.mapTypeMenu->actions();
    ASSERT_EQ(items.size(), 4);
    const QList<QAction*> expected = {form.roadmapAction, form.satelliteAction, form.hybridAction,
                                      form.terrainAction};
    EXPECT_EQ(items, expected);
    const QStringList captions = {"&Roadmap", "&Satellite", "&Hybrid", "&Terrain"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->text(), captions[i]);
        EXPECT_TRUE(items[i]->isCheckable());
        EXPECT_EQ(items[i]->isChecked(), i == 0);
    }

    form.show();
    QApplication::processEvents();
    const QRect browser = form.browser->geometry();
    const QRect bar = form.zoomBar->geometry();
    EXPECT_LT(browser.right(), bar.left());
    EXPECT_EQ(bar.right(), form.centralWidget()->width() - 1);
    EXPECT_GT(browser.width(), 400);
    EXPECT_EQ(form.statusBar->currentMessage(), "");
    EXPECT_TRUE(form.statusBar->isVisible());

    form.close();  // only hides
    EXPECT_FALSE(form.isVisible());
    form.RebuildPage();
    EXPECT_EQ(PageLines().value(24), "          zoom: 17,");
}

TEST_F(MapWindow, RebuildWritesThePageAndNavigatesToItWhileHidden) {
    SceneMapWindow form(state_);
    form.ShowScenes(grid_.list, grid_.CurrentKey());
    form.RebuildPage();
    EXPECT_EQ(form.browser->url(), QUrl::fromLocalFile(state_.MapPageFile));
    EXPECT_EQ(form.browser->url().toString(), "file://" + state_.MapPageFile);
    const QStringList lines = PageLines();
    ASSERT_EQ(lines.size(), 79);
    EXPECT_TRUE(PageBytes().startsWith("\xEF\xBB\xBF<!DOCTYPE html>\r\n"));
    EXPECT_EQ(lines[24], "          zoom: 17,");
    EXPECT_EQ(lines[25], "         mapTypeId: google.maps.MapTypeId.ROADMAP");
    EXPECT_TRUE(lines[74].contains("js?key=KEY&signed_in=true"));

    // The unlocated row still gets the map of the others, saying that it has no place.
    grid_.SetCurrentRow(2);
    form.ShowScenes(grid_.list, grid_.CurrentKey());
    form.RebuildPage();
    EXPECT_TRUE(PageBytes().startsWith("\xEF\xBB\xBF<!DOCTYPE html>\r\n"));
    EXPECT_EQ(PageLines().size(), 79);
    EXPECT_TRUE(PageBytes().contains("has no location"));
}

// Activations rebuild the page while the window is hidden; the view has its real size only once
// the window shows, so the first show loads the page again (for a map centred in the view).
TEST_F(MapWindow, APageLoadedWhileHiddenLoadsAgainWhenTheWindowShows) {
    SceneMapWindow form(state_);
    form.ShowScenes(grid_.list, grid_.CurrentKey());
    QSignalSpy loads(form.browser, &QWebEngineView::loadFinished);
    form.RebuildPage();
    ASSERT_TRUE(WaitUntil([&] { return loads.size() == 1; }));
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return loads.size() == 2; })) << "not loaded again when shown";
    EXPECT_EQ(form.browser->url(), QUrl::fromLocalFile(state_.MapPageFile));
}

TEST_F(MapWindow, ZoomBarAndMapTypeItemsRebuildAtOnce) {
    SceneMapWindow form(state_);
    form.ShowScenes(grid_.list, grid_.CurrentKey());
    for (int zoom : {0, 21, 5}) {
        form.zoomBar->setValue(zoom);
        EXPECT_EQ(PageLines().value(24), QStringLiteral("          zoom: %1,").arg(zoom));
    }
    struct Case {
        QAction* item;
        const char* word;
    };
    const Case cases[] = {{form.terrainAction, "TERRAIN"},
                          {form.satelliteAction, "SATELLITE"},
                          {form.hybridAction, "HYBRID"},
                          {form.roadmapAction, "ROADMAP"}};
    for (const Case& c : cases) {
        c.item->trigger();  // as the user picks it
        EXPECT_EQ(PageLines().value(25),
                  QStringLiteral("         mapTypeId: google.maps.MapTypeId.") + c.word);
        for (QAction* item : form.mapTypeMenu->actions())
            EXPECT_EQ(item->isChecked(), item == c.item);
        EXPECT_EQ(PageLines().value(24), "          zoom: 5,");
    }
    form.ShowTerrain();  // as a program step calls it
    EXPECT_TRUE(form.terrainAction->isChecked());
    EXPECT_FALSE(form.roadmapAction->isChecked());
    EXPECT_EQ(PageLines().value(25), "         mapTypeId: google.maps.MapTypeId.TERRAIN");
}

TEST_F(MapWindow, WriteFailureIsReportedAndTheBrowserStays) {
    SceneMapWindow form(state_);
    form.ShowScenes(grid_.list, grid_.CurrentKey());
    form.RebuildPage();
    const QUrl shown = form.browser->url();

    state_.MapPageFile = dir_.filePath("missing/57.html");
    try {
        form.RebuildPage();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString(e.what()).contains(state_.MapPageFile)) << e.what();
    }
    EXPECT_EQ(form.browser->url(), shown);

    // Rebuilds of the window's own controls show the message; they never throw into the event loop.
    form.zoomBar->setValue(3);
    EXPECT_TRUE(form.statusBar->currentMessage().contains(state_.MapPageFile));
    QStringList shownMessages;
    form.SetFailureDisplay([&](const QString& message) { shownMessages << message; });
    form.hybridAction->trigger();
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].startsWith("Can't write map page file " + state_.MapPageFile));
    EXPECT_EQ(form.browser->url(), shown);
}

TEST(WebEngineSetup, SharesContextsAndDropsTheSandboxOnlyForRoot) {
    // main ran PrepareWebEngine() before the application existed.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    if (::geteuid() == 0)
        EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), "1");
    else
        GTEST_SKIP() << "not root: the sandbox is left as the environment says";
}
