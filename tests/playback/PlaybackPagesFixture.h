#pragma once
// The two video pages wired as the main window wires them, on real clips copied into a
// temporary workspace, with a scripted person answering the dialogs. Each test shows the pages a
// scene, as an activation does.
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "PlaybackTestSupport.h"
#include "playback/PlaybackPages.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "session/ActiveScene.h"
#include "ui/ScriptedDialogs.h"

namespace orvanta::test {

class PlaybackPagesFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(QFile::exists(FixturePath("clip.ogv"))) << "run tools/make-test-fixtures first";
        ASSERT_TRUE(workspace.isValid());
        active.key.id = "7";
        active.clipFile = workspace.path() + "/7.ogv";
        active.hasClip = true;
        active.databasePath = workspace.path() + "/db/scenes.db";
        scene = std::make_unique<ScenePage>(dialogs);
        source = std::make_unique<SourcePage>(dialogs);
        pages = std::make_unique<PlaybackPages>(*scene, *source);
        // What the main window's constructor runs once, then the activation of scene 7.
        scene->ApplySpeed();
        scene->ApplyVolume();
        scene->ShowScene(&active);
        source->ShowScene(&active);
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

    // Puts a copy of a fixture clip where the scene player reads the shown scene's clip.
    void UseSceneClip(const char* fixture) {
        QFile::remove(active.clipFile);
        ASSERT_TRUE(QFile::copy(FixturePath(fixture), active.clipFile));
    }
    // Shows the source page a scene cut from `file` at `position`.
    void ShowSource(const QString& file, const QString& position) {
        active.sourceFile = file;
        active.sourcePosition = position;
        source->ShowScene(&active);
    }
    int SceneBar() const { return scene->positionBar->value(); }
    int SourceBar() const { return source->positionBar->value(); }

    QTemporaryDir workspace;
    ActiveScene active;
    ScriptedDialogs dialogs;
    std::unique_ptr<ScenePage> scene;
    std::unique_ptr<SourcePage> source;
    std::unique_ptr<PlaybackPages> pages;
};

}  // namespace orvanta::test
