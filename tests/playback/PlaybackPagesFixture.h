#pragma once
// The two video pages wired as the main window wires them, on real clips copied into a
// temporary workspace, with a scripted person answering the dialogs.
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "PlaybackTestSupport.h"
#include "platform/ScriptedDialogs.h"
#include "playback/PlaybackPages.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "state/AppState.h"
#include "store/SceneGrid.h"

namespace orvanta::test {

class PlaybackPagesFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(QFile::exists(FixturePath("clip.ogv"))) << "run tools/make-test-fixtures first";
        ASSERT_TRUE(workspace.isValid());
        state.DatabaseOpen = true;
        state.SceneVideoFile = workspace.path() + "/7.ogv";
        scene = std::make_unique<ScenePage>(state, dialogs);
        source = std::make_unique<SourcePage>(state, dialogs, grid);
        pages = std::make_unique<PlaybackPages>(*scene, *source);
        // What the main window's constructor runs once.
        scene->ApplySpeed();
        scene->ApplyVolume();
        for (QWidget* page :
             {static_cast<QWidget*>(scene.get()), static_cast<QWidget*>(source.get())}) {
            page->resize(320, 320);
            page->show();
        }
    }
    void TearDown() override {
        pages.reset();
        source.reset();
        scene.reset();
    }

    // Puts a copy of a fixture clip where the scene player reads its clip.
    void UseSceneClip(const char* fixture) {
        QFile::remove(state.SceneVideoFile);
        ASSERT_TRUE(QFile::copy(FixturePath(fixture), state.SceneVideoFile));
    }
    int SceneBar() const { return scene->positionBar->value(); }
    int SourceBar() const { return source->positionBar->value(); }

    QTemporaryDir workspace;
    AppState state;
    ScriptedDialogs dialogs;
    SceneGrid grid;
    std::unique_ptr<ScenePage> scene;
    std::unique_ptr<SourcePage> source;
    std::unique_ptr<PlaybackPages> pages;
};

}  // namespace orvanta::test
