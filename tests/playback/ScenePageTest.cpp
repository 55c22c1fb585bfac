// The scene player on real clips and real pipelines, on the offscreen platform.
#include <QElapsedTimer>
#include <QLineEdit>

#include "LogCapture.h"
#include "PlaybackPagesFixture.h"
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

TEST_F(ScenePlayer, NothingPlaysBeforeADatabaseIsOpen) {
    UseSceneClip("clip.ogv");
    state.DatabaseOpen = false;
    scene->speedBar->setValue(3);
    scene->SetNormalSpeed();
    EXPECT_EQ(scene->speedBar->value(), 10);
    EXPECT_EQ(scene->speedBox->text(), "1");
    EXPECT_FALSE(state.SceneGraphReady);
    EXPECT_EQ(scene->SceneGraph(), nullptr);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ScenePlayer, PlayPaintsFramesAndTheTextsFollowToTheEnd) {
    UseSceneClip("clip.ogv");  // exactly 2 s
    EXPECT_EQ(LitShare(*scene->videoPanel), 0.0) << "black while no graph exists";
    scene->PlayScene();
    ASSERT_TRUE(state.SceneGraphReady);
    EXPECT_FALSE(state.ScenePaused);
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
    EXPECT_TRUE(state.SceneGraphReady);
    EXPECT_GT(LitShare(*scene->videoPanel), 0.4);

    // Play after the end starts the clip again from its beginning.
    const PlaybackGraph* ended = scene->SceneGraph();
    scene->PlayScene();
    EXPECT_NE(scene->SceneGraph(), ended);
    EXPECT_TRUE(WaitUntil([&] { return SceneBar() < 15; }));

    scene->StopScene();
    EXPECT_FALSE(state.SceneGraphReady);
    EXPECT_FALSE(state.ScenePaused);
    EXPECT_EQ(scene->SceneGraph(), nullptr);
    Spin(100);
    EXPECT_EQ(LitShare(*scene->videoPanel), 0.0);
    scene->StopScene();  // with no graph it only clears the paused flag
    EXPECT_FALSE(state.ScenePaused);
}

// The next scene activation clears the page's texts and bar before anything loads; a scene
// without a clip then says so on the page, without a box.
TEST_F(ScenePlayer, ClearingForgetsTheSceneAndASceneWithoutAClipSaysSo) {
    UseSceneClip("sample.source.ogv");
    scene->PlayScene();
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 3; }));
    scene->StopScene();
    scene->ClearScene();
    EXPECT_EQ(SceneBar(), 0);
    EXPECT_FALSE(state.ScenePaused) << "clearing the bar is no user move";
    EXPECT_EQ(scene->statusBar->panelText(0), "");
    EXPECT_EQ(scene->statusBar->panelText(1), "");

    QFile clip(state.SceneVideoFile);
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly | QIODevice::Truncate));  // a NULL or empty video
    clip.close();
    state.SceneWithoutClip = true;
    scene->PlayScene();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_FALSE(state.SceneGraphReady);
    EXPECT_EQ(scene->statusBar->panelText(0), "This scene has no clip");
}

TEST_F(ScenePlayer, PauseHoldsThePositionAndPlayResumesThere) {
    UseSceneClip("sample.source.ogv");  // 40 s, room to play
    scene->PlayScene();
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 5; }));
    scene->PauseScene();
    EXPECT_TRUE(state.ScenePaused);
    EXPECT_TRUE(WaitUntil([&] { return !pages->positionTimer->isActive(); }));
    const int held = SceneBar();
    Spin(500);
    EXPECT_EQ(SceneBar(), held);

    const PlaybackGraph* paused = scene->SceneGraph();
    scene->PlayScene();
    EXPECT_EQ(scene->SceneGraph(), paused) << "a paused clip is resumed, not rebuilt";
    EXPECT_FALSE(state.ScenePaused);
    EXPECT_TRUE(pages->positionTimer->isActive());
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= held + 3; }));
    EXPECT_LT(SceneBar(), held + 15);
}

TEST_F(ScenePlayer, BarMovePausesAtTheChosenTenthAndPlayContinuesThere) {
    UseSceneClip("sample.source.ogv");
    scene->PlayScene();
    // Moves made before the timer has run with a graph do not seek.
    ASSERT_FALSE(state.SeekEnabled);
    scene->positionBar->setValue(100);
    EXPECT_FALSE(state.ScenePaused);
    ASSERT_TRUE(WaitUntil([&] { return state.SeekEnabled; }));
    EXPECT_LT(SceneBar(), 50);
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 3; }));

    scene->positionBar->setValue(253);  // as the user drags the bar
    EXPECT_TRUE(state.ScenePaused);
    // The timer shows the paused position once and stops; the picture at the target follows.
    ASSERT_TRUE(WaitUntil([&] { return !pages->positionTimer->isActive(); }));
    EXPECT_EQ(SceneBar(), 253);
    EXPECT_EQ(scene->statusBar->panelText(1), "Position: 25.3");
    EXPECT_TRUE(WaitUntil([&] { return LitShare(*scene->videoPanel) > 0.4; }));

    scene->PlayScene();
    EXPECT_FALSE(state.ScenePaused);
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 256; }));
    EXPECT_LT(SceneBar(), 275);
}

TEST_F(ScenePlayer, ShorterClipAfterALongerOnePlaysFromItsStart) {
    UseSceneClip("sample.source.ogv");
    scene->PlayScene();
    ASSERT_TRUE(WaitUntil([&] { return state.SeekEnabled; }));
    scene->positionBar->setValue(300);
    scene->PlayScene();  // resume at 30 s: playing, not paused
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 301; }));

    UseSceneClip("clip.ogv");
    scene->PlayScene();  // the new maximum 20 clamps the bar: no user move, no seek
    EXPECT_EQ(scene->positionBar->maximum(), 20);
    EXPECT_FALSE(state.ScenePaused);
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
    scene->PlayScene();
    const double normal = advancePerSecond();

    // A speed change halts the picture at once and shows the new factor.
    scene->speedBar->setValue(12);
    EXPECT_EQ(scene->speedBox->text(), "2");
    EXPECT_FALSE(state.ScenePaused);
    Spin(200);
    const int halted = SceneBar();
    Spin(400);
    EXPECT_EQ(SceneBar(), halted);

    // The next Play rebuilds: from the beginning, at the new rate.
    const PlaybackGraph* before = scene->SceneGraph();
    scene->PlayScene();
    EXPECT_NE(scene->SceneGraph(), before);
    EXPECT_DOUBLE_EQ(scene->SceneGraph()->Rate(), 2.0);
    EXPECT_TRUE(WaitUntil([&] { return SceneBar() < halted; }));
    const double doubled = advancePerSecond();
    EXPECT_GT(normal, 6.0);
    EXPECT_GT(doubled / normal, 1.6) << normal << " vs " << doubled << " tenths a second";
    EXPECT_LT(doubled / normal, 2.5) << normal << " vs " << doubled << " tenths a second";
}

TEST_F(ScenePlayer, VolumeFollowsTheBarsOfBothPages) {
    UseSceneClip("clip.ogv");
    scene->PlayScene();
    ASSERT_TRUE(state.SceneGraphReady);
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
    scene->PlayScene();
    EXPECT_EQ(scene->SceneGraph()->Volume(), 0.0);
}

TEST_F(ScenePlayer, MissingClipLeavesAPlayingGraphPlaying) {
    UseSceneClip("sample.source.ogv");
    scene->PlayScene();
    ASSERT_TRUE(WaitUntil([&] { return SceneBar() >= 3; }));
    const PlaybackGraph* playing = scene->SceneGraph();
    ASSERT_TRUE(QFile::remove(state.SceneVideoFile));

    scene->PlayScene();
    EXPECT_EQ(dialogs.messages, QStringList{"File not found"});
    EXPECT_EQ(scene->SceneGraph(), playing);
    const int at = SceneBar();
    EXPECT_TRUE(WaitUntil([&] { return SceneBar() >= at + 3; }));
}

TEST_F(ScenePlayer, UnrenderableFileLeavesNothingBehind) {
    UseSceneClip("clip.ogv");
    scene->PlayScene();
    ASSERT_TRUE(WaitUntil([&] { return scene->videoPanel->HasFrame(); }));

    QFile garbage(state.SceneVideoFile);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    const LogCapture log;
    scene->PlayScene();
    EXPECT_EQ(dialogs.messages, QStringList{"hdshow: unable to render"});
    // The log keeps the file and GStreamer's own reason with its debug text.
    EXPECT_TRUE(log.Has("orvanta.playback", state.SceneVideoFile) &&
                log.Has("orvanta.playback", "This appears to be a text file") &&
                log.Has("orvanta.playback", "decodebin cannot decode plain text files"))
        << log.Text();
    EXPECT_FALSE(state.SceneGraphReady);
    EXPECT_EQ(scene->SceneGraph(), nullptr);
    Spin(100);
    EXPECT_EQ(LitShare(*scene->videoPanel), 0.0);
}

}  // namespace
}  // namespace orvanta::test
