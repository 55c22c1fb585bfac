// The scene player on real clips and real pipelines, on the offscreen platform.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QTest>

#include "LogCapture.h"
#include "PlaybackPagesFixture.h"
#include "playback/PlaybackUnits.h"
#include "text/TextRoutines.h"

namespace orvanta::test {
namespace {

using ScenePlayer = PlaybackPagesFixture;

TEST_F(ScenePlayer, StartsWithSpeedOneAndFullVolume) {
    EXPECT_EQ(scene->speedBox->text(), "1");
    EXPECT_EQ(scene->volumeBox->text(), "100");
    EXPECT_EQ(source->volumeBox->text(), "100");
    EXPECT_EQ(scene->Volume().Level(), 65535);
}

TEST_F(ScenePlayer, NothingPlaysWithoutAScene) {
    UseSceneClip("clip.ogv");
    scene->ShowScene(nullptr);
    scene->speedBar->setValue(3);
    scene->SetNormalSpeed();
    EXPECT_EQ(scene->speedBar->value(), 10);
    EXPECT_EQ(scene->speedBox->text(), "1");
    EXPECT_FALSE(scene->Loaded());
    EXPECT_EQ(scene->SceneGraph(), nullptr);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ScenePlayer, PlayPaintsFramesAndTheTextsFollowToTheEnd) {
    UseSceneClip("clip.ogv");  // exactly 2 s
    EXPECT_EQ(LitShare(*scene->videoPanel), 0.0) << "black while no graph exists";
    scene->Load();
    ASSERT_TRUE(scene->Loaded());
    EXPECT_FALSE(scene->Paused());
    // The duration is known once the graph has prerolled; Play does not wait for it.
    ASSERT_TRUE(WaitUntil([&] { return scene->Prerolled(); }));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(scene->positionBar->maximum(), 20);
    EXPECT_EQ(scene->statusBar->panelText(0), "Duration: 2 sec");

    ASSERT_TRUE(
        WaitUntil([&] { return scene->videoPanel->FramesPainted() >= 3 && SceneBar() >= 5; }));
    EXPECT_GT(LitShare(*scene->videoPanel), 0.4);
    EXPECT_EQ(scene->statusBar->panelText(1), "Position: " + NumberText(SceneBar() * 0.1));

    // At the end the graph stays, the bar stands at the end and the last picture stays; nothing
    // polls the ended clip.
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() == 20; }));
    EXPECT_TRUE(WaitUntil([&] { return !pages->positionTimer->isActive(); }));
    Spin(200);
    EXPECT_EQ(SceneBar(), 20);
    EXPECT_EQ(scene->statusBar->panelText(1), "Position: 2");
    EXPECT_TRUE(scene->Loaded());
    EXPECT_GT(LitShare(*scene->videoPanel), 0.4);

    // Play after the end starts the clip again from its beginning.
    // Watched, not compared by address: a new graph may take the freed one's place.
    const QPointer<PlaybackGraph> ended = scene->SceneGraph();
    scene->Load();
    EXPECT_TRUE(ended.isNull());
    EXPECT_TRUE(WaitUntil([&] { return SceneBar() < 15; }));

    scene->Unload();
    EXPECT_FALSE(scene->Loaded());
    EXPECT_FALSE(scene->Paused());
    EXPECT_EQ(scene->SceneGraph(), nullptr);
    Spin(100);
    EXPECT_EQ(LitShare(*scene->videoPanel), 0.0);
    scene->Unload();  // with no graph it only clears the paused flag
    EXPECT_FALSE(scene->Paused());
}

// The next scene activation clears the page's texts and bar before anything loads; a scene
// without a clip then says so on the page, without a box.
TEST_F(ScenePlayer, ClearingForgetsTheSceneAndASceneWithoutAClipSaysSo) {
    UseSceneClip("sample.source.ogv");
    scene->Load();
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 3; }));
    scene->Unload();
    scene->ShowScene(&active);  // the next activation
    EXPECT_EQ(SceneBar(), 0);
    EXPECT_FALSE(scene->Paused()) << "clearing the bar is no user move";
    EXPECT_EQ(scene->statusBar->panelText(0), "");
    EXPECT_EQ(scene->statusBar->panelText(1), "");

    QFile clip(active.clipFile);
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly | QIODevice::Truncate));  // a NULL or empty video
    clip.close();
    active.hasClip = false;
    scene->ShowScene(&active);
    scene->Load();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_FALSE(scene->Loaded());
    EXPECT_EQ(scene->statusBar->panelText(0), "This scene has no clip");
}

TEST_F(ScenePlayer, PauseHoldsThePositionAndPlayResumesThere) {
    UseSceneClip("sample.source.ogv");  // 40 s, room to play
    scene->Load();
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 5; }));
    scene->Pause();
    EXPECT_TRUE(scene->Paused());
    EXPECT_TRUE(WaitUntil([&] { return !pages->positionTimer->isActive(); }));
    const int held = SceneBar();
    Spin(500);
    EXPECT_EQ(SceneBar(), held);

    const PlaybackGraph* paused = scene->SceneGraph();
    scene->Load();
    EXPECT_EQ(scene->SceneGraph(), paused) << "a paused clip is resumed, not rebuilt";
    EXPECT_FALSE(scene->Paused());
    EXPECT_TRUE(pages->positionTimer->isActive());
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= held + 3; }));
    EXPECT_LT(SceneBar(), held + 15);
}

TEST_F(ScenePlayer, BarMovePausesAtTheChosenTenthAndPlayContinuesThere) {
    UseSceneClip("sample.source.ogv");
    scene->Load();
    // Moves made before the timer has run with a graph do not seek.
    ASSERT_FALSE(scene->SeekEnabled());
    scene->positionBar->setValue(100);
    EXPECT_FALSE(scene->Paused());
    ASSERT_TRUE(WaitUntil([&] { return scene->SeekEnabled(); }));
    EXPECT_LT(SceneBar(), 50);
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 3; }));

    scene->positionBar->setValue(253);  // as the user drags the bar
    EXPECT_TRUE(scene->Paused());
    // The timer shows the paused position once and stops; the picture at the target follows.
    ASSERT_TRUE(WaitUntil([&] { return !pages->positionTimer->isActive(); }));
    EXPECT_EQ(SceneBar(), 253);
    EXPECT_EQ(scene->statusBar->panelText(1), "Position: 25.3");
    EXPECT_TRUE(WaitUntil([&] { return LitShare(*scene->videoPanel) > 0.4; }));

    scene->Load();
    EXPECT_FALSE(scene->Paused());
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 256; }));
    EXPECT_LT(SceneBar(), 275);
}

// A click on the position bar jumps to the clicked point; a drag merges its seeks, so that the
// pipeline never gets one seek per value, and the position ends at the last value.
TEST_F(ScenePlayer, AClickJumpsToThePointAndADragMergesItsSeeks) {
    UseSceneClip("sample.source.ogv");  // 40 s: the bar runs 0..400
    scene->Load();
    ASSERT_TRUE(WaitUntil([&] { return scene->SeekEnabled() && SceneBar() >= 2; }));
    QSlider* bar = scene->positionBar;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 3 / 4, bar->height() / 2));
    EXPECT_NEAR(SceneBar(), 300, 25) << "the click moved the bar by a step only";
    EXPECT_TRUE(scene->Paused());

    ASSERT_TRUE(WaitUntil([&] { return scene->SceneGraph()->SeeksIssued() >= 1; }));
    const int before = scene->SceneGraph()->SeeksIssued();
    for (int v = 100; v < 150; ++v) bar->setValue(v);
    ASSERT_TRUE(WaitUntil([&] {
        return scene->SceneGraph()->CurrentPosition() == GraphTimeOfTenths(149) &&
               scene->SceneGraph()->SeeksIssued() > before;
    }));
    EXPECT_LE(scene->SceneGraph()->SeeksIssued() - before, 3);
    Spin(300);
    EXPECT_EQ(SceneBar(), 149);
    scene->Load();
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 152; }));
    EXPECT_LT(SceneBar(), 170);
}

TEST_F(ScenePlayer, ShorterClipAfterALongerOnePlaysFromItsStart) {
    UseSceneClip("sample.source.ogv");
    scene->Load();
    ASSERT_TRUE(WaitUntil([&] { return scene->SeekEnabled(); }));
    scene->positionBar->setValue(300);
    scene->Load();  // resume at 30 s: playing, not paused
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 301; }));

    UseSceneClip("clip.ogv");
    scene->Load();  // the new maximum 20 clamps the bar: no user move, no seek
    ASSERT_TRUE(WaitUntil([&] { return scene->Prerolled(); }));
    EXPECT_EQ(scene->positionBar->maximum(), 20);
    EXPECT_FALSE(scene->Paused());
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() < 10; }));
    EXPECT_TRUE(WaitUntil([&] { return SceneBar() >= 12; }));
}

TEST_F(ScenePlayer, SpeedTwoAdvancesAboutTwiceAsFastAsSpeedOne) {
    UseSceneClip("sample.source.ogv");
    auto advancePerSecond = [&] {
        EXPECT_TRUE(WaitUntil([&] { return SceneBar() >= 2; }));
        QElapsedTimer clock;
        const int from = SceneBar();
        clock.start();
        Spin(1500);
        return (SceneBar() - from) * 1000.0 / clock.elapsed();
    };
    scene->Load();
    const double normal = advancePerSecond();

    // A speed change halts the picture at once and shows the new factor.
    scene->speedBar->setValue(12);
    EXPECT_EQ(scene->speedBox->text(), "2");
    EXPECT_FALSE(scene->Paused());
    Spin(200);
    const int halted = SceneBar();
    Spin(400);
    EXPECT_EQ(SceneBar(), halted);

    // The next Play rebuilds: from the beginning, at the new rate.
    const QPointer<PlaybackGraph> before = scene->SceneGraph();
    scene->Load();
    EXPECT_TRUE(before.isNull());
    ASSERT_TRUE(WaitUntil([&] { return scene->Prerolled(); }));
    EXPECT_DOUBLE_EQ(scene->SceneGraph()->Rate(), 2.0);
    EXPECT_TRUE(WaitUntil([&] { return SceneBar() < halted; }));
    const double doubled = advancePerSecond();
    EXPECT_GT(normal, 6.0);
    EXPECT_GT(doubled / normal, 1.6) << normal << " vs " << doubled << " tenths a second";
    EXPECT_LT(doubled / normal, 2.5) << normal << " vs " << doubled << " tenths a second";
}

TEST_F(ScenePlayer, VolumeFollowsTheBarsOfBothPages) {
    UseSceneClip("clip.ogv");
    scene->Load();
    ASSERT_TRUE(scene->Loaded());
    PlaybackGraph& graph = *scene->SceneGraph();
    EXPECT_DOUBLE_EQ(graph.Volume(), 1.0);

    scene->volumeBar->setValue(50);
    EXPECT_NEAR(graph.Volume(), 32767 / 65535.0, 1e-6);  // the graph keeps a float
    EXPECT_EQ(scene->volumeBox->text(), "50");
    EXPECT_EQ(source->volumeBar->value(), 50);
    EXPECT_EQ(source->volumeBox->text(), "50");

    source->volumeBar->setValue(25);
    EXPECT_EQ(scene->volumeBar->value(), 25);
    EXPECT_EQ(scene->volumeBox->text(), "25");
    EXPECT_EQ(source->volumeBox->text(), "25");
    EXPECT_NEAR(graph.Volume(), 16383 / 65535.0, 1e-6);

    source->muteAction->trigger();
    EXPECT_EQ(scene->volumeBar->value(), 0);
    EXPECT_EQ(source->volumeBar->value(), 0);
    EXPECT_EQ(graph.Volume(), 0.0);
    source->maximumAction->trigger();
    EXPECT_EQ(scene->volumeBar->value(), 100);
    EXPECT_EQ(source->volumeBox->text(), "100");
    EXPECT_EQ(graph.Volume(), 1.0);
    scene->Mute();
    EXPECT_EQ(source->volumeBar->value(), 0);

    // A graph made later plays at the level in force.
    scene->Load();
    EXPECT_EQ(scene->SceneGraph()->Volume(), 0.0);
}

TEST_F(ScenePlayer, MissingClipLeavesAPlayingGraphPlaying) {
    UseSceneClip("sample.source.ogv");
    scene->Load();
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 3; }));
    const PlaybackGraph* playing = scene->SceneGraph();
    ASSERT_TRUE(QFile::remove(active.clipFile));

    scene->Load();
    EXPECT_EQ(dialogs.messages, QStringList{"File not found"});
    EXPECT_EQ(scene->SceneGraph(), playing);
    const int at = SceneBar();
    EXPECT_TRUE(WaitUntil([&] { return SceneBar() >= at + 3; }));
}

TEST_F(ScenePlayer, UnrenderableFileLeavesNothingBehind) {
    UseSceneClip("clip.ogv");
    scene->Load();
    ASSERT_TRUE(WaitUntil([&] { return scene->videoPanel->HasFrame(); }));

    QFile garbage(active.clipFile);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    const LogCapture log;
    scene->Load();
    // The failure arrives from the bus; the window does not wait for it.
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.messages.isEmpty(); }));
    EXPECT_EQ(dialogs.messages,
              QStringList{"Can't play \"" + active.clipFile + "\": GStreamer could not decode it"});
    // The log keeps the file and GStreamer's own reason with its debug text.
    EXPECT_TRUE(log.Has("orvanta.playback", active.clipFile) &&
                log.Has("orvanta.playback", "This appears to be a text file") &&
                log.Has("orvanta.playback", "decodebin cannot decode plain text files"))
        << log.Text();
    EXPECT_FALSE(scene->Loaded());
    EXPECT_EQ(scene->SceneGraph(), nullptr);
    Spin(100);
    EXPECT_EQ(LitShare(*scene->videoPanel), 0.0);
}

}  // namespace
}  // namespace orvanta::test
