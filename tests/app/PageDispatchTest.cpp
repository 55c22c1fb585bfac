// The page loading rule: which page loads, unloads or pauses, when, and by which page's answer to
// whether it is loaded.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/PageDispatch.h"
#include "session/ActiveScenePage.h"

using namespace orvanta;

namespace {

using Calls = std::vector<std::string>;

// A page that records what it is asked, and is loaded when the test says so.
class RecordingPage : public ActiveScenePage {
  public:
    RecordingPage(const char* name, Calls& calls) : name_(name), calls_(calls) {}
    void ShowScene(const ActiveScene*) override { calls_.push_back(name_ + "ShowScene"); }
    void Load() override { calls_.push_back(name_ + "Load"); }
    void Unload() override { calls_.push_back(name_ + "Unload"); }
    void Pause() override { calls_.push_back(name_ + "Pause"); }
    bool Loaded() const override { return loaded; }
    bool loaded = false;

  private:
    std::string name_;
    Calls& calls_;
};

struct Pages {
    Calls calls;
    RecordingPage scene{"Scene", calls}, frames{"Frames", calls}, tables{"Tables", calls},
        source{"Source", calls};
    std::array<RecordingPage*, 4> all{&scene, &frames, &tables, &source};
    PageDispatch::Pages ForDispatch() { return {&scene, &frames, &tables, &source}; }
};

}  // namespace

TEST(PageDispatch, PlayLoadsOnlyTheCurrentPage) {
    Pages pages;
    PageDispatch dispatch(pages.ForDispatch());
    const char* loaders[] = {"SceneLoad", "FramesLoad", "TablesLoad", "SourceLoad"};
    for (int page = 0; page < 4; ++page) {
        pages.calls.clear();
        dispatch.Play(page);
        EXPECT_EQ(pages.calls, Calls{loaders[page]}) << "page " << page;
    }
    pages.calls.clear();
    dispatch.Play(4);
    dispatch.Play(-1);
    EXPECT_TRUE(pages.calls.empty()) << "no page behind those numbers";
}

TEST(PageDispatch, StopUnloadsEveryPageInOrder) {
    Pages pages;
    PageDispatch dispatch(pages.ForDispatch());
    dispatch.Stop();
    EXPECT_EQ(pages.calls, (Calls{"SceneUnload", "SourceUnload", "FramesUnload", "TablesUnload"}));
}

TEST(PageDispatch, LeavingPausesThePageLeft) {
    Pages pages;
    PageDispatch dispatch(pages.ForDispatch());
    for (int page = 0; page < 4; ++page) dispatch.Leaving(page);
    EXPECT_EQ(pages.calls, (Calls{"ScenePause", "FramesPause", "TablesPause", "SourcePause"}));
}

TEST(PageDispatch, ShownLoadsAPageOnlyWhileItIsNotLoaded) {
    const char* loaders[] = {"SceneLoad", "FramesLoad", "TablesLoad", "SourceLoad"};
    for (int page = 0; page < 4; ++page) {
        Pages pages;
        PageDispatch dispatch(pages.ForDispatch());
        dispatch.Shown(page);
        EXPECT_EQ(pages.calls, Calls{loaders[page]}) << "page " << page << " not loaded";
        EXPECT_FALSE(dispatch.Loaded(page));
        pages.calls.clear();
        pages.all[static_cast<size_t>(page)]->loaded = true;
        EXPECT_TRUE(dispatch.Loaded(page));
        dispatch.Shown(page);
        EXPECT_TRUE(pages.calls.empty()) << "page " << page << " already loaded";
    }
}

TEST(PageDispatch, APausedVideoPageShownAgainIsNotResumed) {
    Pages pages;
    pages.scene.loaded = true;  // paused, its graph kept
    PageDispatch dispatch(pages.ForDispatch());
    dispatch.Leaving(0);
    dispatch.Shown(1);
    dispatch.Leaving(1);
    dispatch.Shown(0);
    EXPECT_EQ(pages.calls, (Calls{"ScenePause", "FramesLoad", "FramesPause"}));
}

// The dispatch is made before the pages; until they are handed in, it asks nobody.
TEST(PageDispatch, WithoutPagesNothingIsAskedAndEveryPageCountsAsLoaded) {
    Pages pages;
    PageDispatch dispatch;
    for (int page = 0; page < 4; ++page) {
        dispatch.Play(page);
        dispatch.Shown(page);
        dispatch.Leaving(page);
        EXPECT_TRUE(dispatch.Loaded(page));
    }
    dispatch.Stop();
    dispatch.SetPages(pages.ForDispatch());
    dispatch.Shown(2);
    EXPECT_EQ(pages.calls, Calls{"TablesLoad"});
}
