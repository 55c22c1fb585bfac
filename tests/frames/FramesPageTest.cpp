// The scene images page with the real pellux on the shared clips, on the offscreen platform.
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "LogCapture.h"
#include "frames/FakeFrameServer.h"
#include "frames/FrameCopy.h"
#include "frames/FrameImage.h"
#include "frames/FrameInspector.h"
#include "frames/FramesPage.h"
#include "frames/ImageScale.h"
#include "pellux/PelluxTestSupport.h"
#include "platform/PresenceLock.h"
#include "protocol/OpenReply.h"
#include "session/ActiveScene.h"
#include "state/AppState.h"
#include "ui/ScriptedDialogs.h"
#include "ui/StatusPanels.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

QApplication& App() {
    static int argc = 1;
    static char name[] = "frames_page";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a QApplication torn down among the static destructors crashes the exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs the event loop until `condition` holds; false after 30 s without it.
template <typename Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    QTimer wake;  // the wait for events ends at least this often
    wake.start(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The command memory of the page's server, as the last command left it.
std::string LastCommand(const std::string& base) {
    SharedMemory m = SharedMemory::Open(FrameServerCommandName(base), kCommandMemorySize);
    return m ? std::string(reinterpret_cast<const char*>(m.data())) : "(no command memory)";
}

class FramesPageTest : public testing::Test {
  protected:
    void SetUp() override {
        App();
        state.ExeDir = QString::fromStdString(BinDir());
        base = UniqueBaseName("page");
        state.IpcBaseName = QString::fromStdString(base);
        dir = fs::path(testing::TempDir()) / ("frames_page_" + base);
        fs::create_directories(dir);
        // Started ahead, so that a slow start of pellux on a busy machine cannot fail the page's
        // own start-up (which the channel's tests and the killed-server case cover).
        if (startServerAhead) {
            server = std::make_unique<PelluxProcess>(base);
            ASSERT_TRUE(server->up());
        }
        page = std::make_unique<FramesPage>(state, dialogs);
        page->resize(400, 300);
        page->show();
    }
    void TearDown() override {
        if (page) page->SendExit();
        EXPECT_TRUE(WaitFor([&] { return PelluxPidsFor(base).empty(); }))
            << "the server did not end on exit";
        page.reset();
        server.reset();
        fs::remove_all(dir);
    }
    // Load and its answer, and the first frame when the clip opened.
    void Open() {
        page->Load();
        EXPECT_TRUE(page->Opening());
        ASSERT_TRUE(PumpUntil([&] { return !page->Waiting(); })) << "no answer to open";
    }
    // Moves the bar as the user would and waits for the page to settle.
    void MoveTo(int value) {
        page->frameBar->setValue(value);
        ASSERT_TRUE(PumpUntil([&] { return !page->Waiting(); })) << "no answer for " << value;
    }
    // The scene video file of the instance holds a copy of `fixture`, and the page shows the
    // scene whose clip it is.
    void UseClip(const std::string& fixture) {
        const fs::path clip = dir / "7.ogv";
        fs::copy_file(Fixture(fixture), clip, fs::copy_options::overwrite_existing);
        ShowClip(clip);
    }
    void ShowClip(const fs::path& clip) {
        scene.clipFile = QString::fromStdString(clip.string());
        page->ShowScene(&scene);
    }
    // Row by row, only the width * 3 bytes of each row.
    std::vector<std::uint8_t> PackedBitmap() const {
        const QImage& b = page->frameBitmap;
        std::vector<std::uint8_t> packed;
        for (int r = 0; r < b.height(); ++r)
            packed.insert(packed.end(), b.constScanLine(r), b.constScanLine(r) + b.width() * 3);
        return packed;
    }
    // The shown frame matches oracle frame `index` and not its neighbours.
    void ExpectShows(int index, const std::vector<std::vector<std::uint8_t>>& oracle,
                     const std::vector<int>& oracleIndices) {
        SCOPED_TRACE("frame " + std::to_string(index));
        const auto shown = PackedBitmap();
        ASSERT_EQ(page->frameImage->picture(), page->frameBitmap)
            << "the frame was not handed to frameImage";
        const auto at = [&](int i) {
            return &oracle[static_cast<size_t>(
                std::find(oracleIndices.begin(), oracleIndices.end(), i) - oracleIndices.begin())];
        };
        const auto* own = at(index);
        ASSERT_EQ(own->size(), shown.size());
        const double ownDiff = MeanAbsoluteDifference(shown.data(), own->data(), shown.size());
        EXPECT_LT(ownDiff, 2.0);
        for (int n : {index - 1, index + 1}) {
            if (std::find(oracleIndices.begin(), oracleIndices.end(), n) == oracleIndices.end())
                continue;
            EXPECT_GT(MeanAbsoluteDifference(shown.data(), at(n)->data(), shown.size()),
                      std::max(3.0, 4 * ownDiff))
                << "looks like frame " << n;
        }
    }

    bool startServerAhead = true;
    AppState state;
    ActiveScene scene{{std::nullopt, "7"}, {}, true, {}, {}, {}};
    ScriptedDialogs dialogs;
    std::string base;
    fs::path dir;
    std::unique_ptr<PelluxProcess> server;
    std::unique_ptr<FramesPage> page;
};

TEST_F(FramesPageTest, StartsWithItsControlsAsLaidOut) {
    EXPECT_EQ(page->frameBar->minimum(), 0);
    EXPECT_EQ(page->frameBar->maximum(), 10);
    EXPECT_EQ(page->frameBar->value(), 0);
    QStringList items;
    for (int i = 0; i < page->scaleBox->count(); ++i) items << page->scaleBox->itemText(i);
    EXPECT_EQ(items, (QStringList{"Fit", "100%", "150%", "200%", "300%"}));
    EXPECT_EQ(page->scaleBox->currentIndex(), 0);
    EXPECT_EQ(page->firstButton->text(), "First");
    EXPECT_EQ(page->lastButton->text(), "Last");
    ASSERT_EQ(page->statusBar->panelCount(), 4);
    // Closed: moving the bar reads nothing and says nothing.
    page->frameBar->setValue(3);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(LastCommand(base), "");
}

// Frames 0, 13 (just after the keyframe 12), 25 and 49 (the last) of the 50-frame clip, read
// through the page into frameBitmap, against the same frames decoded by the ffmpeg command.
TEST_F(FramesPageTest, OpenShowsTheClipAndEachFrameMatchesTheOracle) {
    UseClip("clip.ogv");
    page->frameBar->setValue(5);
    page->Load();
    EXPECT_EQ(page->statusBar->panelText(2), "Opening...");
    ASSERT_TRUE(PumpUntil([&] { return !page->Waiting(); }));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
    EXPECT_TRUE(page->Loaded());
    EXPECT_FALSE(page->DisplayBusy());
    EXPECT_EQ(page->FrameSize(), QSize(160, 120));
    EXPECT_EQ(page->statusBar->panelText(0), "160x120@25");
    EXPECT_EQ(page->statusBar->panelText(1), "All frames: 50");
    EXPECT_EQ(page->frameBar->value(), 0);
    EXPECT_EQ(page->frameBar->maximum(), 49);
    EXPECT_EQ(page->frameBitmap.size(), QSize(160, 120));
    EXPECT_EQ(page->frameBitmap.format(), QImage::Format_BGR888);

    const std::vector<int> indices = {0, 1, 12, 13, 14, 24, 25, 26, 48, 49};
    const auto oracle = OracleFrames(Fixture("clip.ogv"), 160, 120, indices);
    ASSERT_EQ(oracle.size(), indices.size());
    ExpectShows(0, oracle, indices);
    EXPECT_EQ(page->ShownFrame(), 0);
    MoveTo(25);
    ExpectShows(25, oracle, indices);
    MoveTo(13);
    ExpectShows(13, oracle, indices);
    page->ShowLastFrame();
    ASSERT_TRUE(PumpUntil([&] { return !page->Waiting(); }));
    EXPECT_EQ(LastCommand(base), "read 49 1");
    ExpectShows(49, oracle, indices);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// 150 pixels make a row of 450 bytes: copied at exactly that length into bitmap rows of 452,
// whose last two bytes are left alone.
// The next scene activation clears the page before anything loads; a scene without a clip then
// says so on the page, without a box.
TEST_F(FramesPageTest, ClearingForgetsTheSceneAndASceneWithoutAClipSaysSo) {
    UseClip("clip.ogv");
    Open();
    ASSERT_TRUE(page->Loaded());
    MoveTo(7);
    ASSERT_FALSE(page->frameImage->picture().isNull());

    page->Unload();
    page->ShowScene(&scene);  // the next activation
    EXPECT_TRUE(page->frameImage->picture().isNull());
    EXPECT_TRUE(page->frameBitmap.isNull());
    EXPECT_EQ(page->FrameSize(), QSize(0, 0));
    EXPECT_EQ(page->frameBar->value(), 0);
    for (int panel = 0; panel < page->statusBar->panelCount(); ++panel)
        EXPECT_EQ(page->statusBar->panelText(panel), "") << "panel " << panel;

    std::ofstream(dir / "7.ogv", std::ios::trunc).close();  // a NULL or empty video
    scene.hasClip = false;
    page->ShowScene(&scene);
    page->Load();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
    EXPECT_FALSE(page->Loaded());
    EXPECT_EQ(page->statusBar->panelText(0), "This scene has no clip");
}

TEST_F(FramesPageTest, AnOddWidthIsCopiedRowByRow) {
    UseClip("odd.ogv");
    Open();
    ASSERT_TRUE(page->Loaded());
    EXPECT_EQ(page->statusBar->panelText(0), "150x90@25");
    EXPECT_EQ(page->statusBar->panelText(1), "All frames: 25");
    ASSERT_GT(page->frameBitmap.bytesPerLine(), 450);
    for (int r = 0; r < 90; ++r)
        std::memset(page->frameBitmap.scanLine(r) + 450, 0xAB,
                    page->frameBitmap.bytesPerLine() - 450);

    const std::vector<int> indices = {10, 11, 12};
    const auto oracle = OracleFrames(Fixture("odd.ogv"), 150, 90, indices);
    MoveTo(11);
    ExpectShows(11, oracle, indices);
    for (int r = 0; r < 90; ++r)
        for (int b = 450; b < page->frameBitmap.bytesPerLine(); ++b)
            ASSERT_EQ(page->frameBitmap.constScanLine(r)[b], 0xAB) << "row " << r;
}

TEST_F(FramesPageTest, ButtonsMoveTheBarAndStopAtTheEnds) {
    UseClip("odd.ogv");
    Open();
    ASSERT_TRUE(page->Loaded());
    EXPECT_EQ(LastCommand(base), "read 0 1");
    const auto click = [&](QPushButton* button) {
        button->click();
        ASSERT_TRUE(PumpUntil([&] { return !page->Waiting(); }));
    };
    click(page->previousButton);  // Previous at 0: nothing asked
    EXPECT_EQ(page->frameBar->value(), 0);
    EXPECT_FALSE(page->Waiting());
    click(page->nextButton);
    EXPECT_EQ(LastCommand(base), "read 1 1");
    click(page->lastButton);
    EXPECT_EQ(page->frameBar->value(), 24);
    EXPECT_EQ(LastCommand(base), "read 24 1");
    click(page->nextButton);  // Next at the maximum: nothing asked
    EXPECT_EQ(page->frameBar->value(), 24);
    EXPECT_FALSE(page->Waiting());
    click(page->previousButton);
    EXPECT_EQ(LastCommand(base), "read 23 1");
    click(page->firstButton);
    EXPECT_EQ(page->frameBar->value(), 0);
    EXPECT_EQ(LastCommand(base), "read 0 1");
    EXPECT_EQ(page->ShownFrame(), 0);

    // Stop: "close", then the page is closed and asks for nothing.
    page->Unload();
    ASSERT_TRUE(PumpUntil([&] { return LastCommand(base) == "close"; }));
    page->lastButton->click();
    EXPECT_FALSE(page->Waiting());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// ShowFrame entered again while a frame is being shown (from a handler of frameShown) drops its
// frame silently; once the first has ended, it shows again.
TEST_F(FramesPageTest, ABusyDisplayDropsTheFrameSilently) {
    UseClip("clip.ogv");
    Open();
    ASSERT_TRUE(page->Loaded());
    const QImage before = page->frameBitmap.copy();
    int shown = 0;
    bool busyInside = false;
    QObject::connect(page.get(), &FramesPage::frameShown, page.get(), [&] {
        ++shown;
        busyInside = page->DisplayBusy();
        if (shown == 1) page->ShowFrame();
    });
    MoveTo(30);
    EXPECT_EQ(LastCommand(base), "read 30 1");
    EXPECT_NE(page->frameBitmap, before);
    EXPECT_EQ(shown, 1) << "the nested ShowFrame showed a frame";
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(page->DisplayBusy());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    page->ShowFrame();
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(page->DisplayBusy());
}

// A drag across 50 values posts them faster than the server answers: the page ends on the last
// value, and every frame it shows on the way is the one the bar held at that moment.
TEST_F(FramesPageTest, ADragShowsTheLastFrameAndNeverAStaleOne) {
    UseClip("clip.ogv");
    Open();
    ASSERT_TRUE(page->Loaded());
    std::vector<int> shown;
    QObject::connect(page.get(), &FramesPage::frameShown, page.get(), [&](int index) {
        shown.push_back(index);
        EXPECT_EQ(index, page->frameBar->value()) << "a stale frame was shown";
    });
    for (int v = 1; v <= 49; ++v) {
        page->frameBar->setValue(v);
        QApplication::processEvents();
    }
    page->frameBar->setValue(17);
    ASSERT_TRUE(PumpUntil([&] { return !page->Waiting(); }));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 17);
    EXPECT_EQ(page->ShownFrame(), 17);
    EXPECT_EQ(LastCommand(base), "read 17 1");
    const std::vector<int> indices = {16, 17, 18};
    ExpectShows(17, OracleFrames(Fixture("clip.ogv"), 160, 120, indices), indices);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The inspector's texts, and its keys wherever the focus is on the page (the bar's own Page Up
// would move ten frames).
TEST_F(FramesPageTest, TheInspectorShowsWhereTheFrameIsAndItsKeysMoveTheBar) {
    scene.key.id = "42";
    scene.databasePath = QString::fromStdString((dir / "scenes.db").string());
    UseClip("clip.ogv");
    Open();
    ASSERT_TRUE(page->Loaded());
    EXPECT_EQ(page->statusBar->panelText(2), "Frame 1 / 50");
    EXPECT_EQ(page->statusBar->panelText(3), "0:00.00");
    MoveTo(30);
    EXPECT_EQ(page->statusBar->panelText(2), "Frame 31 / 50");
    EXPECT_EQ(page->statusBar->panelText(3), "0:01.20");

    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QWidget* target;
        int expected;
    };
    for (const Case& c : {Case{"period", Qt::Key_Period, Qt::NoModifier, page->frameBar, 31},
                          Case{"Right", Qt::Key_Right, Qt::NoModifier, page->nextButton, 32},
                          Case{"comma", Qt::Key_Comma, Qt::NoModifier, page->frameBar, 31},
                          Case{"Left", Qt::Key_Left, Qt::NoModifier, page->frameBar, 30},
                          Case{"PageDown", Qt::Key_PageDown, Qt::NoModifier, page->frameBar, 49},
                          Case{"PageUp", Qt::Key_PageUp, Qt::NoModifier, page->frameBar, 24},
                          Case{"Home", Qt::Key_Home, Qt::NoModifier, page->scrollArea, 0},
                          Case{"End", Qt::Key_End, Qt::NoModifier, page->frameBar, 49},
                          Case{"PageUp again", Qt::Key_PageUp, Qt::NoModifier, page.get(), 24}}) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(c.target, static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_EQ(page->frameBar->value(), c.expected);
        ASSERT_TRUE(PumpUntil([&] { return !page->Waiting(); }));
        EXPECT_EQ(page->ShownFrame(), c.expected);
    }
    EXPECT_EQ(page->statusBar->panelText(3), "0:00.96");
    page->ShowLastFrame();
    ASSERT_TRUE(PumpUntil([&] { return !page->Waiting(); }));
    EXPECT_EQ(page->statusBar->panelText(2), "Frame 50 / 50") << "people count from 1";
    page->frameBar->setValue(24);
    ASSERT_TRUE(PumpUntil([&] { return !page->Waiting(); }));

    QApplication::clipboard()->clear();
    QTest::keyClick(page->frameBar, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_BGR888),
              page->frameBitmap);

    const QString target = QString::fromStdString((dir / "chosen.png").string());
    dialogs.saveAnswers.push_back(target);
    QTest::keyClick(page->frameBar, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.saveProposals.size(), 1);
    EXPECT_EQ(dialogs.saveProposals[0], QString::fromStdString((dir / "42_0-00.96.png").string()));
    QImage saved(target);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.convertToFormat(QImage::Format_BGR888), page->frameBitmap);

    // A folder that cannot be written: the user hears which file and why; nothing is left.
    const QString blocked = QString::fromStdString((dir / "missing" / "x.png").string());
    dialogs.saveAnswers.push_back(blocked);
    page->saveFrameAction->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Can't save " + blocked + ": "))
        << dialogs.messages[0].toStdString();
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// The server dies while the page is open: the user is told that it stopped and is started
// again, the picture stays until the new server has the wanted frame, and then shows it.
TEST_F(FramesPageTest, AServerKilledWhileOpenIsToldAndStartedAgain) {
    UseClip("clip.ogv");
    Open();
    ASSERT_TRUE(page->Loaded());
    MoveTo(20);
    const QImage shown = page->frameBitmap.copy();
    const auto pids = PelluxPidsFor(base);
    ASSERT_EQ(pids.size(), 1u);

    // Held still, the server cannot answer: the exchange is under way when it is killed, and
    // the window's timer keeps firing all the while.
    ASSERT_EQ(kill(pids[0], SIGSTOP), 0);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    page->frameBar->setValue(21);
    ASSERT_TRUE(page->Waiting());
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 5; }));
    EXPECT_TRUE(page->Waiting());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    kill(pids[0], SIGKILL);
    ASSERT_TRUE(PumpUntil([&] { return !dialogs.messages.isEmpty(); }));
    EXPECT_EQ(dialogs.messages,
              QStringList{"The frame server stopped; it is being started again."});
    EXPECT_EQ(page->frameBitmap, shown);
    EXPECT_EQ(page->ShownFrame(), 20);
    ASSERT_TRUE(WaitFor([&] { return ProcessGone(pids[0]); }));

    // The new server has the clip and the frame the bar holds, with no step by the user.
    ASSERT_TRUE(PumpUntil([&] { return page->ShownFrame() == 21 && !page->Waiting(); }));
    EXPECT_TRUE(page->Loaded());
    EXPECT_EQ(page->frameBar->value(), 21);
    const auto now = PelluxPidsFor(base);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], pids[0]);
    const std::vector<int> indices = {20, 21, 22};
    ExpectShows(21, OracleFrames(Fixture("clip.ogv"), 160, 120, indices), indices);
    MoveTo(20);
    EXPECT_EQ(page->frameBitmap, shown);
    EXPECT_EQ(dialogs.messages.size(), 1) << dialogs.messages.join(" | ").toStdString();
}

// A clip made for one test by the ffmpeg command from a test source: `filter` after the source,
// `frames` frames at `rate` (a fraction as ffmpeg takes it). Empty when ffmpeg failed.
fs::path MakeClip(const fs::path& dir, const std::string& name, const std::string& source,
                  int frames, const std::string& codec = "libtheora") {
    const fs::path clip = dir / name;
    const std::string command = "ffmpeg -y -loglevel error -f lavfi -i '" + source +
                                "' -frames:v " + std::to_string(frames) + " -c:v " + codec + " '" +
                                clip.string() + "'";
    return std::system(command.c_str()) == 0 ? clip : fs::path();
}

// Copy and Save on a clip one pixel wide: the bitmap's rows are padded to four bytes for three
// of picture, and the copy, the clipboard and the PNG file all hold the one column. (VP8 in Ogg:
// FFmpeg's Theora decoder takes no picture narrower than 18 pixels.)
TEST_F(FramesPageTest, CopyAndSaveWorkOnAClipOnePixelWide) {
    const fs::path clip =
        MakeClip(dir, "narrow.ogv", "testsrc=size=64x40:rate=25,crop=1:40:10:0", 5, "libvpx");
    ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
    ShowClip(clip);
    Open();
    ASSERT_TRUE(page->Loaded()) << dialogs.messages.join(" | ").toStdString();
    EXPECT_EQ(page->FrameSize(), QSize(1, 40));
    MoveTo(3);
    ASSERT_EQ(page->ShownFrame(), 3);
    const auto oracle = OracleFrames(clip.string(), 1, 40, {3});
    ASSERT_EQ(oracle.size(), 1u);
    const auto shown = PackedBitmap();
    ASSERT_EQ(shown.size(), oracle[0].size());
    EXPECT_LT(MeanAbsoluteDifference(shown.data(), oracle[0].data(), shown.size()), 2.0);

    QApplication::clipboard()->clear();
    page->copyFrameAction->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_BGR888),
              page->frameBitmap);
    const QString target = QString::fromStdString((dir / "narrow.png").string());
    dialogs.saveAnswers.push_back(target);
    page->saveFrameAction->trigger();
    QImage saved(target);
    ASSERT_FALSE(saved.isNull()) << dialogs.messages.join(" | ").toStdString();
    EXPECT_EQ(saved.size(), QSize(1, 40));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_BGR888), page->frameBitmap);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

// A rate the server gives as 30.010003 is shown as players show it.
TEST_F(FramesPageTest, TheRateIsShownRounded) {
    const fs::path clip = MakeClip(dir, "rate.ogv", "testsrc=size=64x48:rate=30010003/1000000", 5);
    ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
    EXPECT_EQ(server->Send("open " + clip.string()).text, "64 48 5 30.010003")
        << "the server's own figure";
    ShowClip(clip);
    Open();
    ASSERT_TRUE(page->Loaded()) << dialogs.messages.join(" | ").toStdString();
    EXPECT_EQ(page->statusBar->panelText(0), "64x48@30.01");
}

// The page takes the keyboard when it is shown, as Ctrl+2 shows it among the main window's
// pages: Home and End move the bar at once, without a click into the page first.
TEST_F(FramesPageTest, HomeAndEndWorkAsSoonAsThePageIsShown) {
    UseClip("clip.ogv");
    QTabWidget window;
    window.addTab(new QLineEdit, "Scene video");
    page->setParent(nullptr);
    window.addTab(page.get(), "Scene images");
    window.resize(500, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The keyboard on the page tabs, outside the pages: switching pages leaves it there.
    window.tabBar()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window.tabBar());
    Open();
    ASSERT_TRUE(page->Loaded());
    MoveTo(20);

    window.setCurrentIndex(1);  // what Ctrl+2 does
    ASSERT_TRUE(page->isVisible());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(page->isAncestorOf(focus)) << "the keyboard stayed elsewhere";
    QTest::keyClick(focus, Qt::Key_End);
    EXPECT_EQ(page->frameBar->value(), 49);
    ASSERT_TRUE(PumpUntil([&] { return !page->Waiting(); }));
    EXPECT_EQ(page->statusBar->panelText(2), "Frame 50 / 50");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(page->frameBar->value(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !page->Waiting(); }));
    EXPECT_EQ(page->statusBar->panelText(2), "Frame 1 / 50");
    page->setParent(nullptr);  // the fixture owns it
}

// The page starts its own server, which it may end when that server hangs.
class FramesPageOwnServer : public FramesPageTest {
  protected:
    FramesPageOwnServer() { startServerAhead = false; }

    // Opens the clip, then holds the server still while the page waits for frame 21: the
    // server's pid.
    pid_t HangDuringARead() {
        UseClip("clip.ogv");
        Open();
        EXPECT_TRUE(page->Loaded());
        MoveTo(20);
        const auto pids = PelluxPidsFor(base);
        EXPECT_EQ(pids.size(), 1u);
        if (pids.size() != 1) return -1;
        EXPECT_EQ(kill(pids[0], SIGSTOP), 0);
        page->frameBar->setValue(21);
        EXPECT_TRUE(PumpUntil([&] { return LastCommand(base) == "read 21 1"; }));
        EXPECT_TRUE(page->Waiting());
        return pids[0];
    }
};

// Closing the program while the server hangs gives up the exchange at hand and ends the server
// after a short grace instead of waiting out the channel's 10 s bound.
TEST_F(FramesPageOwnServer, ClosingWhileTheServerHangsEndsItPromptly) {
    const pid_t hung = HangDuringARead();
    ASSERT_GT(hung, 0);
    const auto start = std::chrono::steady_clock::now();
    page->SendExit();
    page.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(WaitFor([&] { return ProcessGone(hung); }));
    EXPECT_TRUE(PelluxPidsFor(base).empty());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

// Stop (close) while the server hangs ends it after the grace; the next scene's open starts a
// new server and shows its first frame, and the abandoned read says nothing.
TEST_F(FramesPageOwnServer, StopWhileTheServerHangsLetsTheNextOpenStartANewServer) {
    const pid_t hung = HangDuringARead();
    ASSERT_GT(hung, 0);
    const auto start = std::chrono::steady_clock::now();
    page->Unload();
    EXPECT_FALSE(page->Waiting());
    Open();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_TRUE(page->Loaded());
    EXPECT_EQ(page->ShownFrame(), 0);
    EXPECT_TRUE(ProcessGone(hung));
    const auto now = PelluxPidsFor(base);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], hung);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

TEST_F(FramesPageTest, AClipPelluxCannotOpenIsReportedAndThePageStaysClosed) {
    const fs::path junk = dir / "7.ogv";
    std::ofstream(junk) << "this is no video at all";
    ShowClip(junk);
    Open();
    EXPECT_EQ(dialogs.messages,
              QStringList{"Can't open clip: Invalid data found when processing input"});
    EXPECT_FALSE(page->Loaded());
    EXPECT_EQ(page->FrameSize(), QSize(0, 0));
}

TEST_F(FramesPageTest, ScalesSetTheImageSizeAndTheScrollBars) {
    UseClip("clip.ogv");
    Open();
    ASSERT_TRUE(page->Loaded());
    QScrollBar* h = page->scrollArea->horizontalScrollBar();
    QScrollBar* v = page->scrollArea->verticalScrollBar();

    page->scaleBox->setCurrentIndex(kScale300);
    QApplication::processEvents();
    EXPECT_EQ(page->frameImage->size(), QSize(480, 360));
    EXPECT_GT(h->maximum(), 0);
    EXPECT_GT(v->maximum(), 0);
    h->setValue(h->maximum());
    v->setValue(v->maximum());

    page->scaleBox->setCurrentIndex(kScale150);
    QApplication::processEvents();
    EXPECT_EQ(page->frameImage->size(), QSize(240, 180));
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(v->value(), 0);
    EXPECT_EQ(page->frameImage->pos(), QPoint(0, 0));

    page->scaleBox->setCurrentIndex(kScaleFit);
    QApplication::processEvents();
    EXPECT_EQ(h->maximum(), 0);
    EXPECT_EQ(v->maximum(), 0);
    EXPECT_EQ(page->frameImage->size(), page->scrollArea->viewport()->size());

    page->scaleBox->setCurrentIndex(kScale200);
    QApplication::processEvents();
    EXPECT_EQ(page->frameImage->size(), QSize(320, 240));
    page->ResetScaleToFit();
    QApplication::processEvents();
    EXPECT_EQ(page->scaleBox->currentIndex(), kScaleFit);
    EXPECT_EQ(page->frameImage->size(), page->scrollArea->viewport()->size());
    EXPECT_EQ(h->maximum(), 0);
}

TEST(ImageScale, SizesOfTheZoomItems) {
    struct Case {
        QSize picture;
        int item;
        std::optional<QSize> size;
    };
    for (const Case& c :
         {Case{{1920, 1080}, kScale150, QSize(2880, 1620)},
          Case{{1919, 1079}, kScale150, QSize(2878, 1618)},
          Case{{150, 90}, kScale100, QSize(150, 90)}, Case{{150, 90}, kScale200, QSize(300, 180)},
          Case{{150, 90}, kScale300, QSize(450, 270)}, Case{{150, 90}, kScaleFit, std::nullopt},
          Case{{150, 90}, -1, std::nullopt}})
        EXPECT_EQ(ScaledImageSize(c.picture, c.item), c.size) << c.item;
}

TEST(FrameInspector, TextsOfAFramesPlaceAndTime) {
    struct Case {
        std::int64_t index, frames;
        double fps;
        const char *position, *time, *file;
    };
    for (const Case& c : {
             Case{0, 50, 25, "Frame 1 / 50", "0:00.00", "7_0-00.00.png"},
             Case{123, 4567, 25, "Frame 124 / 4 567", "0:04.92", "7_0-04.92.png"},
             Case{1799, 1800, 29.97, "Frame 1 800 / 1 800", "1:00.03", "7_1-00.03.png"},
             Case{23, 24, 23.976, "Frame 24 / 24", "0:00.96", "7_0-00.96.png"},
             Case{93599, 100000, 25, "Frame 93 600 / 100 000", "1:02:23.96", "7_1-02-23.96.png"},
             Case{5, 10, 0, "Frame 6 / 10", "", "7_frame-5.png"},
         }) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(FramePositionText(c.index, c.frames), c.position);
        EXPECT_EQ(FrameTimeText(c.index, c.fps), c.time);
        EXPECT_EQ(FrameFileName("7", c.index, c.fps), c.file);
    }
    EXPECT_EQ(FrameFileName("a/b", 0, 25), "a_b_0-00.00.png");
    // Rates as players show them: hundredths at most, no trailing zeros.
    for (const auto& [fps, text] :
         std::initializer_list<std::pair<double, const char*>>{{25, "25"},
                                                               {30.010003, "30.01"},
                                                               {29.97002997, "29.97"},
                                                               {23.976, "23.98"},
                                                               {59.94005994, "59.94"},
                                                               {12.5, "12.5"},
                                                               {0, "0"}})
        EXPECT_EQ(FrameRateText(fps), text) << fps;
}

TEST(OpenReply, TakesFourNumbersOrNothing) {
    struct Case {
        const char* text;
        bool valid;
        int width = 0, height = 0;
        std::int64_t frames = 0;
        double fps = 0;
    };
    for (const Case& c :
         {Case{"160 120 50 25.000000", true, 160, 120, 50, 25.0},
          Case{"150 90 25 29.97", true, 150, 90, 25, 29.97}, Case{"1 1 0 0", true, 1, 1, 0, 0},
          Case{"160 120 50", false}, Case{"12 x", false}, Case{"", false},
          Case{"Can't open clip: End of file", false}, Case{"0 120 5 25", false},
          Case{"160 -1 5 25", false}, Case{"160 120 -5 25", false}, Case{"40000 10 5 25", false}}) {
        const auto reply = ParseOpenReply(c.text);
        ASSERT_EQ(reply.has_value(), c.valid) << c.text;
        if (!reply) continue;
        EXPECT_EQ(reply->width, c.width);
        EXPECT_EQ(reply->height, c.height);
        EXPECT_EQ(reply->frames, c.frames);
        EXPECT_DOUBLE_EQ(reply->framesPerSecond, c.fps);
    }
}

// Rows go at exactly width * 3 bytes into the bitmap's rows; a row the bitmap or the frame cannot
// give is reported and written nowhere.
TEST(FrameCopy, CopiesPackedRowsAndReportsRowsThatCannotBeHad) {
    const std::vector<std::uint8_t> frame = {1,  2,  3,  4,  5,  6,  7,  8,  9,
                                             10, 11, 12, 13, 14, 15, 16, 17, 18};
    QImage bitmap(3, 2, QImage::Format_BGR888);  // rows of 12 bytes for 9 of pixels
    for (int r = 0; r < 2; ++r)
        std::memset(bitmap.scanLine(r), 0xEE, static_cast<size_t>(bitmap.bytesPerLine()));
    std::vector<int> bad;
    CopyPackedRows(frame.data(), frame.size(), 3, 3, bitmap, [&](int row) { bad.push_back(row); });
    EXPECT_EQ(bad, std::vector<int>{2});  // the bitmap has two rows only
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.constScanLine(0), bitmap.constScanLine(0) + 12),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.constScanLine(1), bitmap.constScanLine(1) + 12),
              (std::vector<std::uint8_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE}));

    bad.clear();
    CopyPackedRows(frame.data(), 12, 3, 2, bitmap, [&](int row) { bad.push_back(row); });
    EXPECT_EQ(bad, std::vector<int>{1});  // the frame holds one whole row only

    // A bitmap that cannot hold the frame at all is one failure of the frame, not one per row.
    bad.clear();
    QImage narrow(2, 2, QImage::Format_BGR888), none;
    CopyPackedRows(frame.data(), frame.size(), 3, 2, narrow, [&](int row) { bad.push_back(row); });
    CopyPackedRows(frame.data(), frame.size(), 3, 4320, none, [&](int row) { bad.push_back(row); });
    EXPECT_EQ(bad, (std::vector<int>{0, 0}));
}

// The process's address space in use now, in bytes (VmSize).
rlim_t VirtualMemoryInUse() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return RLIM_INFINITY;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return static_cast<rlim_t>(line.mid(7).trimmed().split(' ')[0].toULongLong()) * 1024;
    return RLIM_INFINITY;
}

// Replies a correct pellux never gives, staged by a server played by the test.
class FramesPageWithFakeServer : public testing::Test {
  protected:
    void SetUp() override {
        App();
        state.ExeDir = "/nonexistent";
        state.IpcBaseName = QString::fromStdString(base);
        scene.clipFile = "/tmp/7.ogv";
        ASSERT_TRUE(server.ready());
    }
    std::string base = UniqueBaseName("fake");
    FakeFrameServer server{base};
    AppState state;
    ActiveScene scene{{std::nullopt, "7"}, {}, true, {}, {}, {}};
    ScriptedDialogs dialogs;
};

TEST_F(FramesPageWithFakeServer, AFrameMemoryTooSmallForTheFrameIsAMapError) {
    server.MakeFrameMemory(100);
    server.Serve([](const std::string& command) -> std::optional<std::string> {
        return command.rfind("open ", 0) == 0 ? "80 40 3 25" : "";
    });
    FramesPage page(state, dialogs);
    page.ShowScene(&scene);
    page.Load();
    ASSERT_TRUE(PumpUntil([&] { return !page.Waiting(); }));
    EXPECT_TRUE(page.Loaded());
    EXPECT_EQ(dialogs.messages,
              QStringList{"Can't show the frame: the frame memory could not be mapped"});
    EXPECT_FALSE(page.DisplayBusy());
}

TEST_F(FramesPageWithFakeServer, AMissingFrameMemoryShowsNothingAndSaysNothing) {
    server.Serve([](const std::string& command) -> std::optional<std::string> {
        return command.rfind("open ", 0) == 0 ? "8 4 3 29.97" : "";
    });
    FramesPage page(state, dialogs);
    page.ShowScene(&scene);
    page.Load();
    ASSERT_TRUE(PumpUntil([&] { return !page.Waiting(); }));
    EXPECT_TRUE(page.Loaded());
    EXPECT_EQ(page.statusBar->panelText(0), "8x4@29.97");
    EXPECT_EQ(page.statusBar->panelText(1), "All frames: 3");
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(page.frameBar->maximum(), 2);
}

// A frame size the page cannot take, refused by the reply's check or by the bitmap's memory, is
// one short message, and the page stays closed.
TEST_F(FramesPageWithFakeServer, AFrameSizeThePageRefusesIsOneClearMessage) {
    std::string size;
    server.Serve([&size](const std::string& command) -> std::optional<std::string> {
        return command.rfind("open ", 0) == 0 ? size + " 3 25" : "";
    });
    FramesPage page(state, dialogs);
    struct Case {
        std::string size;
        QString message;
        bool limitMemory;
    };
    const Case cases[] = {{"40000 10", "Frame size 40000 x 10 is too large", false},
                          {"20000 20000", "Frame size 20000 x 20000 is too large", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        size = c.size;
        scene.clipFile = QString::fromStdString("/tmp/" + c.size + ".ogv");  // a new command
        page.ShowScene(&scene);
        dialogs.messages.clear();
        // An address space too small for the 1.2 GB bitmap, as on a machine short of memory.
        rlimit saved{};
        getrlimit(RLIMIT_AS, &saved);
        if (c.limitMemory) {
            rlimit small = saved;
            small.rlim_cur = VirtualMemoryInUse() + (512u << 20);
            setrlimit(RLIMIT_AS, &small);
        }
        page.Load();
        // The bitmap is made when the answer arrives: the limit holds until then.
        const bool answered = PumpUntil([&] { return !page.Waiting(); });
        setrlimit(RLIMIT_AS, &saved);
        ASSERT_TRUE(answered);
        EXPECT_EQ(dialogs.messages, QStringList{c.message});
        EXPECT_FALSE(page.Loaded());
        EXPECT_EQ(page.FrameSize(), QSize(0, 0));
    }
}

// A reply without the four numbers is shown and leaves the page closed with defined sizes, even
// where the clip was open before (the second open of the same clip is answered "12 x").
TEST_F(FramesPageWithFakeServer, AnOpenReplyWithoutFourNumbersLeavesThePageClosed) {
    server.Serve([opens = 0](const std::string& command) mutable -> std::optional<std::string> {
        if (command.rfind("open ", 0) != 0) return "";
        return ++opens == 1 ? "8 4 3 25" : "12 x";
    });
    FramesPage page(state, dialogs);
    page.ShowScene(&scene);
    page.Load();
    ASSERT_TRUE(PumpUntil([&] { return !page.Waiting(); }));
    ASSERT_TRUE(page.Loaded());
    ASSERT_EQ(page.FrameSize(), QSize(8, 4));
    page.Load();
    ASSERT_TRUE(PumpUntil([&] { return !page.Waiting(); }));
    EXPECT_EQ(dialogs.messages, QStringList{"12 x"});
    EXPECT_FALSE(page.Loaded());
    EXPECT_EQ(page.FrameSize(), QSize(0, 0));
}

// A server that ends instead of answering "open": the user hears that it stopped.
TEST_F(FramesPageWithFakeServer, AServerThatGivesNoAnswerIsToldInWords) {
    server.Serve([this](const std::string&) -> std::optional<std::string> {
        server.Withdraw();
        return std::nullopt;
    });
    FramesPage page(state, dialogs);
    page.ShowScene(&scene);
    page.Load();
    ASSERT_TRUE(PumpUntil([&] { return !page.Waiting(); }));
    EXPECT_EQ(dialogs.messages, QStringList{"Can't open the clip: the frame server stopped"});
    EXPECT_FALSE(page.Loaded());
}

// A server that cannot come up says why on its standard error; the user gets the short message
// and the log gets pellux's own words.
TEST(FramesPageStart, PelluxsReasonForNotStartingIsLogged) {
    App();
    AppState state;
    state.ExeDir = QString::fromStdString(BinDir());
    const std::string base = UniqueBaseName("held");
    state.IpcBaseName = QString::fromStdString(base);
    // Another holder of the server's name, which never shows itself ready.
    std::string error;
    const PresenceLock holder = PresenceLock::Claim(FrameServerPresenceName(base), error);
    ASSERT_TRUE(holder) << error;
    ScriptedDialogs dialogs;
    const LogCapture log;
    {
        FramesPage page(state, dialogs);
        const ActiveScene scene{{std::nullopt, "7"}, "/tmp/7.ogv", true, {}, {}, {}};
        page.ShowScene(&scene);
        page.Load();
        ASSERT_TRUE(PumpUntil([&] { return !page.Waiting(); }));
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].startsWith("Can't run Pellux!\n"))
            << dialogs.messages[0].toStdString();
        EXPECT_TRUE(dialogs.messages[0].endsWith("/pellux")) << "where it looked";
    }
    EXPECT_TRUE(log.Has("orvanta.frames", "pellux: another server holds")) << log.Text();
}

// No pellux where it is looked for: after its attempts the page says where it looked.
TEST(FramesPageStart, AMissingPelluxIsToldWithWhereItWasLookedFor) {
    App();
    AppState state;
    state.ExeDir = QString::fromStdString(testing::TempDir()) + "no-pellux-here";
    state.IpcBaseName = QString::fromStdString(UniqueBaseName("missing"));
    ScriptedDialogs dialogs;
    FramesPage page(state, dialogs);
    const ActiveScene scene{{std::nullopt, "7"}, "/tmp/7.ogv", true, {}, {}, {}};
    page.ShowScene(&scene);
    page.Load();
    ASSERT_TRUE(PumpUntil([&] { return !page.Waiting(); }));
    EXPECT_EQ(dialogs.messages, QStringList{"Can't run Pellux!\n" + state.ExeDir + "/pellux"});
    EXPECT_FALSE(page.Loaded());
}

}  // namespace
}  // namespace orvanta::test
