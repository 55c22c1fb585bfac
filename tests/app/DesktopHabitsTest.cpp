// What a desktop user expects of the program beyond its pages, on the whole program's windows as
// main builds them, under Xvfb on a 1366x768 screen: the first start's places, what is remembered
// across a restart (and a damaged settings file), Open Recent, dropped files, the player keys and
// the accessible names.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEngineView>

#include "AppFixture.h"
#include "app/Composition.h"
#include "app/MainWindow.h"
#include "app/OrvantaApplication.h"
#include "app/PlayerKeys.h"
#include "app/RememberedState.h"
#include "app/WindowPlacement.h"
#include "frames/FrameImage.h"
#include "frames/FramesPage.h"
#include "help/AboutDialog.h"
#include "map/SceneMapWindow.h"
#include "map/WebEngineSetup.h"
#include "playback/PlaybackUnits.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "playback/VideoPanel.h"
#include "scenes/SceneDescriptionWindow.h"
#include "scenes/ScenesListWindow.h"
#include "session/SceneSession.h"
#include "tables/TableImage.h"
#include "tables/TablesPage.h"
#include "ui/ScriptedDialogs.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

OrvantaApplication* g_app = MakeProgramApplication("app_desktop_tests");

constexpr int kDeadlineMs = 30000;

class DesktopHabits : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("TEMP", dir.filePath("tmp").toLocal8Bit());
        QDir().mkpath(dir.filePath("tmp"));
        UseSettingsFolder(dir.filePath("config"));
        db = CopyDatabase("scenes.db");
        g_app->SetDialogs(&dialogs);
    }
    void TearDown() override {
        Stop();
        g_app->SetDialogs(nullptr);
    }
    // The user's settings file is <folder>/Orvanta/Orvanta.conf.
    void UseSettingsFolder(const QString& folder) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        settingsFile = folder + "/Orvanta/Orvanta.conf";
    }
    QString CopyDatabase(const QString& name) {
        const QString path = dir.filePath(name);
        QFile::copy(FixtureDir() + "/sample.db", path);
        QFile::copy(FixtureDir() + "/sample.source.ogv", dir.filePath("sample.source.ogv"));
        return path;
    }
    void Start() {
        app = std::make_unique<Composition>(dialogs, opener,
                                            QString::fromLocal8Bit(qgetenv("ORVANTA_BIN_DIR")));
        app->mainWindow->show();
    }
    // As the program ends: the main window closes, then the windows go.
    void Stop() {
        if (!app) return;
        app->mainWindow->close();
        app.reset();
    }
    void ShowAll() {
        for (QWidget* w : app->PlacedWindows()) w->show();
        for (QWidget* w : app->PlacedWindows())
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kDeadlineMs))
                << w->objectName().toStdString();
    }
    QStringList RecentCaptions() const {
        QStringList captions;
        for (QAction* a : app->mainWindow->recentMenu->actions()) captions << a->text();
        return captions;
    }
    bool Settle() const { return Settled(*app->session); }
    template <typename Predicate>
    static bool WaitUntil(Predicate done) {
        return QTest::qWaitFor(done, kDeadlineMs);
    }

    QTemporaryDir dir;
    QString db;
    QString settingsFile;
    ScriptedDialogs dialogs;
    RecordingOpener opener;
    std::unique_ptr<Composition> app;
};

void ExpectOnScreen(const std::vector<QWidget*>& windows) {
    for (QWidget* w : windows) {
        const QRect screen = w->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(w->frameGeometry()))
            << w->objectName().toStdString() << " at " << w->frameGeometry().x() << ","
            << w->frameGeometry().y() << " " << w->frameGeometry().width() << "x"
            << w->frameGeometry().height() << " on " << screen.width() << "x" << screen.height();
    }
}

}  // namespace

TEST(FirstStartLayout, TheWindowsShareCommonScreensWithoutCoveringEachOther) {
    const QMargins frame(4, 30, 4, 4);
    const struct {
        const char* name;
        QRect screen;
    } screens[] = {{"1366x768", {0, 0, 1366, 768}},
                   {"1920x1080 below a panel", {0, 32, 1920, 1048}},
                   {"1024x600", {0, 0, 1024, 600}},
                   {"2560x1440", {0, 0, 2560, 1440}},
                   {"second screen at the right", {1920, 0, 1280, 720}}};
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        const FirstStartLayout layout = ArrangeFirstStart(s.screen, frame);
        const QRect windows[] = {layout.mainWindow, layout.scenesList, layout.description,
                                 layout.sceneMap};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const QRect framed = windows[i].marginsAdded(frame);
            EXPECT_TRUE(s.screen.contains(framed)) << framed.x() << "," << framed.y() << " "
                                                   << framed.width() << "x" << framed.height();
            for (int j = i + 1; j < 4; ++j)
                EXPECT_FALSE(framed.intersects(windows[j].marginsAdded(frame))) << "covers " << j;
        }
        // The windows grow with the screen: the main window takes more than half of its width
        // and of its height, and the whole area is used.
        EXPECT_GT(layout.mainWindow.width(), s.screen.width() / 2);
        EXPECT_GT(layout.mainWindow.height(), s.screen.height() / 2);
        EXPECT_EQ(layout.sceneMap.marginsAdded(frame).bottomRight(), s.screen.bottomRight());
        EXPECT_EQ(layout.Of("sceneMap"), layout.sceneMap);
        EXPECT_EQ(layout.Of("description"), layout.description);
    }
}

// Run on the 1366x768 screen and again on a 1920x1080 one.
TEST_F(DesktopHabits, FirstStartSharesTheScreenAmongTheWindows) {
    Start();
    ShowAll();
    const QRect screen = app->mainWindow->screen()->availableGeometry();
    ExpectOnScreen(app->PlacedWindows());
    const std::vector<QWidget*> windows = app->PlacedWindows();
    for (size_t i = 0; i < windows.size(); ++i) {
        for (size_t j = i + 1; j < windows.size(); ++j)
            EXPECT_FALSE(windows[i]->frameGeometry().intersects(windows[j]->frameGeometry()))
                << windows[i]->objectName().toStdString() << " covers "
                << windows[j]->objectName().toStdString();
    }
    EXPECT_GT(app->mainWindow->width(), screen.width() / 2);
    EXPECT_GT(app->mainWindow->height(), screen.height() / 2);
}

TEST_F(DesktopHabits, FirstStartPutsEveryWindowOnThe1366x768Screen) {
    Start();
    ASSERT_EQ(app->mainWindow->screen()->geometry().size(), QSize(1366, 768));
    ShowAll();
    ExpectOnScreen(app->PlacedWindows());
    // Every button of the scenes list is reachable.
    for (QPushButton* b : {app->scenesList->firstButton, app->scenesList->lastButton}) {
        const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(app->scenesList->screen()->availableGeometry().contains(onScreen))
            << b->text().toStdString();
    }
}

TEST_F(DesktopHabits, PlacesAndChoicesSurviveARestart) {
    Start();
    ShowAll();
    const QRect mainPlace(40, 50, 700, 420), listPlace(20, 480, 900, 260);
    app->mainWindow->setGeometry(mainPlace);
    app->scenesList->setGeometry(listPlace);
    ASSERT_TRUE(WaitUntil([&] { return app->scenesList->geometry() == listPlace; }));
    app->scenePage->volumeBar->setValue(35);
    app->tablesPage->columnsBox->setCurrentText("3");
    app->tablesPage->pagesBox->setCurrentIndex(app->tablesPage->pagesBox->count() - 1);
    app->tablesPage->scaleBox->setCurrentIndex(2);
    const QRect mapPlace(760, 300, 500, 380);
    app->sceneMap->setGeometry(mapPlace);
    ASSERT_TRUE(WaitUntil([&] { return app->sceneMap->geometry() == mapPlace; }));
    app->description->hide();
    app->sceneMap->zoomBar->setValue(7);
    app->sceneMap->satelliteAction->trigger();
    const QString pages = app->tablesPage->pagesBox->currentText();
    const QString scale = app->tablesPage->scaleBox->currentText();
    Stop();
    ASSERT_TRUE(QFile::exists(settingsFile));

    Start();
    // The map comes back as it was left open, the description stays closed as it was left.
    app->OpenAtStart();
    EXPECT_TRUE(app->sceneMap->isVisible());
    EXPECT_FALSE(app->description->isVisible());
    ShowAll();
    EXPECT_EQ(app->mainWindow->geometry(), mainPlace);
    EXPECT_EQ(app->scenesList->geometry(), listPlace);
    EXPECT_EQ(app->sceneMap->geometry(), mapPlace);
    EXPECT_EQ(app->scenePage->volumeBar->value(), 35);
    EXPECT_EQ(app->sourcePage->volumeBar->value(), 35) << "the source page's bar follows";
    EXPECT_EQ(app->tablesPage->columnsBox->currentText(), "3");
    EXPECT_EQ(app->tablesPage->pagesBox->currentText(), pages);
    EXPECT_EQ(app->tablesPage->scaleBox->currentText(), scale);
    EXPECT_EQ(app->sceneMap->zoomBar->value(), 7);
    EXPECT_TRUE(app->sceneMap->satelliteAction->isChecked());
    EXPECT_FALSE(app->sceneMap->roadmapAction->isChecked());
}

TEST_F(DesktopHabits, ADamagedOrUnwritableSettingsFileCostsOnlyTheMemory) {
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> spoil;
    };
    const Case cases[] = {
        {"binary junk",
         [](const QString& folder) {
             QDir().mkpath(folder + "/Orvanta");
             QFile f(folder + "/Orvanta/Orvanta.conf");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             QByteArray junk;
             for (int i = 0; i < 4096; ++i) junk.append(char((i * 73 + 11) % 256));
             f.write(junk);
         }},
        {"damaged values",
         [](const QString& folder) {
             QDir().mkpath(folder + "/Orvanta");
             QFile f(folder + "/Orvanta/Orvanta.conf");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(
                 "[Windows]\nscenesList\\Geometry=@ByteArray(nonsense)\n"
                 "[Controls]\nVolume=loud\nTableColumns=99\nMapZoom=-4\n");
         }},
        // The folder cannot be made: its place is taken by a file.
        {"unwritable",
         [](const QString& folder) {
             QFile f(folder);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QString::fromLatin1(c.name).replace(' ', '-'));
        c.spoil(folder);
        UseSettingsFolder(folder);
        Start();
        ShowAll();
        ExpectOnScreen(app->PlacedWindows());
        EXPECT_EQ(app->scenePage->volumeBar->value(), 100);
        EXPECT_EQ(
            app->tablesPage->columnsBox->currentIndex(),
            app->tablesPage->columnsBox->findText(app->tablesPage->columnsBox->currentText()));
        EXPECT_FALSE(app->mainWindow->recentMenu->isEnabled());
        ASSERT_TRUE(app->scenesList->OpenFile(db));
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(app->session->IsOpen());
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        Stop();
    }
}

TEST_F(DesktopHabits, OpenRecentListsOpensAndForgetsAMissingFile) {
    const QString other = CopyDatabase("other.db");
    Start();
    EXPECT_FALSE(app->mainWindow->recentMenu->isEnabled());
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(app->scenesList->OpenFile(other));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(RecentCaptions(), (QStringList{"&1 " + other, "&2 " + db}));

    app->mainWindow->recentMenu->actions().at(1)->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(app->session->DatabasePath(), db);
    EXPECT_EQ(app->mainWindow->windowTitle(), "Orvanta - " + db);
    EXPECT_EQ(RecentCaptions(), (QStringList{"&1 " + db, "&2 " + other}));

    // Kept across a restart; the last database opens again when none is named.
    Stop();
    Start();
    EXPECT_EQ(RecentCaptions(), (QStringList{"&1 " + db, "&2 " + other}));
    app->OpenAtStart();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(app->session->DatabasePath(), db);
    EXPECT_TRUE(app->scenePage->Loaded());

    // A file that is gone is removed from the list with a message, and nothing else changes.
    ASSERT_TRUE(QFile::remove(other));
    app->mainWindow->recentMenu->actions().at(1)->trigger();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(other)) << dialogs.messages[0].toStdString();
    EXPECT_EQ(RecentCaptions(), QStringList{"&1 " + db});
    EXPECT_EQ(app->session->DatabasePath(), db);
    Stop();

    // Ten at most, the newest first; the last one gone means nothing is reopened.
    Start();
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(app->scenesList->OpenFile(CopyDatabase(QString("n%1.db").arg(i))));
        ASSERT_TRUE(Settle());
    }
    const QStringList captions = RecentCaptions();
    ASSERT_EQ(captions.size(), 10);
    EXPECT_EQ(captions.first(), "&1 " + dir.filePath("n11.db"));
    EXPECT_EQ(captions.last(), dir.filePath("n2.db")) << "the tenth has no number";
    Stop();
    ASSERT_TRUE(QFile::remove(dir.filePath("n11.db")));
    Start();
    app->OpenAtStart();
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(app->session->IsOpen());
    // File > Open starts in the last database's folder and offers scene databases first.
    dialogs.openAnswers = {std::nullopt};
    app->mainWindow->openAction->trigger();
    ASSERT_EQ(dialogs.openHints.size(), 1);
    EXPECT_EQ(dialogs.openHints[0].startFolder, QFileInfo(db).absolutePath());
    EXPECT_EQ(dialogs.openHints[0].filter,
              "Scene databases (*.db *.sqlite *.sqlite3 *.db3);;All files (*)");
}

TEST_F(DesktopHabits, AFileDroppedOnAnyWindowOpens) {
    Start();
    ShowAll();
    const struct {
        const char* name;
        QWidget* target;
    } targets[] = {{"main window's video panel", app->scenePage->videoPanel},
                   {"scenes list's grid", app->scenesList->sceneTable->viewport()},
                   {"description's text field", app->description->descriptionEdit},
                   {"map's browser", app->sceneMap->browser->focusProxy()
                                         ? app->sceneMap->browser->focusProxy()
                                         : app->sceneMap->browser}};
    int n = 0;
    for (const auto& t : targets) {
        SCOPED_TRACE(t.name);
        const QString file = CopyDatabase(QString("dropped%1.db").arg(++n));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at = t.target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_TRUE(WaitUntil([&] { return app->session->DatabasePath() == file; }));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(app->mainWindow->windowTitle(), "Orvanta - " + file);
    }
    // Text that is not a file stays with the control it is dropped on.
    QMimeData text;
    text.setText("just words");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app->scenePage->videoPanel, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(DesktopHabits, PlayerKeysActOnThePagesWhateverHasFocus) {
    Start();
    ShowAll();
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(app->scenePage->Playing());
    app->mainWindow->activateWindow();
    QWidget* main = app->mainWindow.get();
    const auto press = [&](QWidget* focus, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key(key), mods);
    };

    // Space pauses and resumes the scene even with Play focused (a press would restart it).
    QPushButton* play = app->scenePage->playButton;
    press(play, Qt::Key_Space);
    EXPECT_TRUE(app->scenePage->Paused());
    press(play, Qt::Key_Space);
    EXPECT_TRUE(app->scenePage->Loaded());
    EXPECT_FALSE(app->scenePage->Paused());

    // Speed along its bar; Backspace is the normal speed.
    QSlider* speed = app->scenePage->speedBar;
    press(speed, Qt::Key_BracketRight);
    press(play, Qt::Key_BracketRight);
    EXPECT_EQ(speed->value(), PlayerKeys::kNormalSpeedStep + 2);
    EXPECT_EQ(app->scenePage->speedBox->text(), "2");
    EXPECT_TRUE(app->scenePage->Playing()) << "the scene goes on at the new speed";
    press(play, Qt::Key_BracketLeft);
    EXPECT_EQ(speed->value(), PlayerKeys::kNormalSpeedStep + 1);
    press(play, Qt::Key_Backspace);
    EXPECT_EQ(speed->value(), PlayerKeys::kNormalSpeedStep);

    // Volume: 9 and 0 step it, m mutes and brings the level back.
    QSlider* volume = app->scenePage->volumeBar;
    press(volume, Qt::Key_9);
    press(volume, Qt::Key_9);
    EXPECT_EQ(volume->value(), 100 - 2 * PlayerKeys::kVolumeStep);
    press(play, Qt::Key_0);
    EXPECT_EQ(volume->value(), 100 - PlayerKeys::kVolumeStep);
    press(play, Qt::Key_M);
    EXPECT_EQ(volume->value(), 0);
    EXPECT_EQ(app->sourcePage->volumeBar->value(), 0);
    press(play, Qt::Key_M);
    EXPECT_EQ(volume->value(), 100 - PlayerKeys::kVolumeStep);

    // Ctrl+4: the source video page, which plays when shown; Space pauses and resumes it, seeks
    // go 5 s and 1 s and the graph follows.
    press(play, Qt::Key_4, Qt::ControlModifier);
    ASSERT_EQ(app->mainWindow->pageTabs->currentIndex(), 3);
    EXPECT_TRUE(app->scenePage->Paused()) << "the page left is paused";
    ASSERT_TRUE(app->sourcePage->Loaded()) << dialogs.messages.join('|').toStdString();
    QPushButton* sourcePlay = app->sourcePage->playButton;
    QSlider* bar = app->sourcePage->positionBar;
    ASSERT_TRUE(WaitUntil([&] { return app->sourcePage->SeekEnabled() && bar->value() > 0; }));
    press(sourcePlay, Qt::Key_Space);
    ASSERT_TRUE(app->sourcePage->Paused());
    press(sourcePlay, Qt::Key_Space);
    ASSERT_FALSE(app->sourcePage->Paused());
    press(bar, Qt::Key_Space);
    ASSERT_TRUE(app->sourcePage->Paused());
    const auto graphTenths = [&] {
        return TenthsOfGraphTime(app->sourcePage->SourceGraph()->CurrentPosition());
    };
    ASSERT_TRUE(WaitUntil([&] { return app->sourcePage->SeekEnabled(); }));
    const int before = bar->value();
    press(bar, Qt::Key_Right);
    EXPECT_EQ(bar->value(), before + PlayerKeys::kSeekTenths);
    EXPECT_TRUE(WaitUntil([&] { return std::abs(graphTenths() - bar->value()) <= 2; }))
        << graphTenths() << " vs " << bar->value();
    press(bar, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(bar->value(), before + PlayerKeys::kSeekTenths - PlayerKeys::kFineSeekTenths);
    EXPECT_TRUE(WaitUntil([&] { return std::abs(graphTenths() - bar->value()) <= 2; }))
        << graphTenths() << " vs " << bar->value();
    EXPECT_TRUE(app->sourcePage->Paused()) << "a seek keeps the pause";
    // A playing video goes on playing from the new place.
    press(bar, Qt::Key_Space);
    ASSERT_FALSE(app->sourcePage->Paused());
    const int playingAt = bar->value();
    press(bar, Qt::Key_Right);
    EXPECT_FALSE(app->sourcePage->Paused());
    EXPECT_GE(bar->value(), playingAt + PlayerKeys::kSeekTenths);
    EXPECT_TRUE(WaitUntil([&] { return graphTenths() >= playingAt + PlayerKeys::kSeekTenths + 5; }))
        << "plays on past the new place: " << graphTenths();

    // Ctrl+2: the images page; . and , and Right and Left step one frame.
    press(sourcePlay, Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(app->mainWindow->pageTabs->currentIndex(), 1);
    ASSERT_TRUE(WaitUntil([&] { return app->framesPage->Loaded(); }));
    QSlider* frame = app->framesPage->frameBar;
    const int first = frame->value();
    press(app->framesPage->firstButton, Qt::Key_Period);
    press(app->framesPage->firstButton, Qt::Key_Period);
    EXPECT_EQ(frame->value(), first + 2);
    press(app->framesPage->firstButton, Qt::Key_Comma);
    EXPECT_EQ(frame->value(), first + 1);
    press(frame, Qt::Key_Right);
    press(app->framesPage->firstButton, Qt::Key_Right);
    EXPECT_EQ(frame->value(), first + 3);
    press(app->framesPage->nextButton, Qt::Key_Left);
    EXPECT_EQ(frame->value(), first + 2);
    EXPECT_EQ(app->mainWindow->pageTabs->currentIndex(), 1) << "no seek took another page";

    // Keys typed into another window's text field stay there.
    app->description->activateWindow();
    QPlainTextEdit* edit = app->description->descriptionEdit;
    edit->setPlainText("");
    press(edit, Qt::Key_M);
    press(edit, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), "m");
    EXPECT_EQ(volume->value(), 100 - PlayerKeys::kVolumeStep);
    EXPECT_EQ(app->mainWindow->pageTabs->currentIndex(), 1);

    // F11: full screen and back.
    press(app->framesPage->firstButton, Qt::Key_F11);
    EXPECT_TRUE(main->windowState() & Qt::WindowFullScreen);
    press(app->framesPage->firstButton, Qt::Key_F11);
    EXPECT_FALSE(main->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    // The letter typed into the description is an unsaved edit: closing asks about it.
    dialogs.unsavedAnswers = {Dialogs::SaveAnswer::Discard};
    Stop();
    EXPECT_EQ(dialogs.unsavedQuestions.size(), 1);
}

TEST_F(DesktopHabits, TabLeavesTheTableAndTheWindowMenuReachesEveryWindow) {
    Start();
    ShowAll();
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    QTableView* table = app->scenesList->sceneTable;
    app->scenesList->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->scenesList.get(), kDeadlineMs));
    table->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return table->hasFocus(); }));
    const QModelIndex current = table->currentIndex();
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_TRUE(WaitUntil([&] { return !table->hasFocus(); })) << "Tab stays in the table";
    EXPECT_EQ(table->currentIndex(), current) << "Tab moved the current cell";

    // Each item of the Window menu has a key and brings its window forward, from any window.
    app->scenesList->hide();
    app->description->hide();
    app->sceneMap->hide();
    const struct {
        const char* name;
        QAction* action;
        QWidget* window;
    } items[] = {{"scenes list", app->mainWindow->scenesListAction, app->scenesList.get()},
                 {"description", app->mainWindow->descriptionAction, app->description.get()},
                 {"map", app->mainWindow->mapAction, app->sceneMap.get()}};
    QStringList keys;
    for (const auto& item : items) {
        SCOPED_TRACE(item.name);
        EXPECT_FALSE(item.action->shortcut().isEmpty());
        EXPECT_EQ(item.action->shortcutContext(), Qt::ApplicationShortcut);
        keys << item.action->shortcut().toString();
        item.action->trigger();
        EXPECT_TRUE(item.window->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(item.window, kDeadlineMs));
    }
    EXPECT_EQ(keys.removeDuplicates(), 0) << keys.join(' ').toStdString();
    // The key itself, pressed in another of the program's windows.
    app->sceneMap->hide();
    app->scenesList->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->scenesList.get(), kDeadlineMs));
    QTest::keySequence(table, app->mainWindow->mapAction->shortcut());
    EXPECT_TRUE(WaitUntil([&] { return app->sceneMap->isVisible(); }));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// A value being edited, even in a narrow window, leaves the key column in view.
TEST_F(DesktopHabits, TheDescriptionKeepsItsKeysInViewWhileAValueIsEdited) {
    Start();
    ShowAll();
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    QTableWidget* editor = app->description->valueEditor;
    // The open editor: a line edit on the table's viewport.
    const auto openEditor = [&]() -> QLineEdit* {
        for (QLineEdit* line : editor->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible()) return line;
        return nullptr;
    };
    for (const int width : {439, 300}) {
        SCOPED_TRACE(width);
        app->description->resize(width, app->description->height());
        ASSERT_TRUE(WaitUntil([&] { return app->description->width() == width; }));
        for (const int row : {2, 5, 9}) {
            SCOPED_TRACE(row);
            editor->setCurrentCell(row, 1);
            editor->editItem(editor->item(row, 1));
            ASSERT_TRUE(WaitUntil([&] { return openEditor() != nullptr; }));
            EXPECT_EQ(editor->horizontalScrollBar()->value(), 0);
            const QRect key = editor->visualItemRect(editor->item(row, 0));
            EXPECT_TRUE(editor->viewport()->rect().contains(key))
                << key.x() << "," << key.y() << " " << key.width();
            EXPECT_LE(editor->visualItemRect(editor->item(row, 1)).right(),
                      editor->viewport()->width())
                << "the value fits the view";
            QTest::keyClick(openEditor(), Qt::Key_Escape);
            ASSERT_TRUE(WaitUntil([&] { return openEditor() == nullptr; }));
        }
    }
}

TEST_F(DesktopHabits, EverySliderButtonAndPictureHasAnAccessibleName) {
    Start();
    ShowAll();
    std::vector<QWidget*> windows = app->PlacedWindows();
    windows.push_back(app->aboutDialog.get());
    int checked = 0;
    for (QWidget* window : windows) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(w);
            const bool picture = qobject_cast<VideoPanel*>(w) || qobject_cast<FrameImage*>(w) ||
                                 qobject_cast<TableImage*>(w) || qobject_cast<QWebEngineView*>(w) ||
                                 (label && !label->pixmap().isNull());
            if (!qobject_cast<QSlider*>(w) && !qobject_cast<QAbstractButton*>(w) && !picture)
                continue;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(face, nullptr);
            EXPECT_FALSE(face->text(QAccessible::Name).isEmpty())
                << window->objectName().toStdString() << ": " << w->metaObject()->className() << " "
                << w->objectName().toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
}
