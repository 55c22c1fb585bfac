// The page loading rule: which loader runs, when, and with which loaded flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PageDispatch.h"
#include "state/AppState.h"

using namespace orvanta;

namespace {

struct Recorder {
    std::vector<std::string> calls;
    PageCommands Commands() {
        auto record = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        return {record("ScenePlay"),  record("ScenePause"),  record("SceneStop"),
                record("FramesOpen"), record("FramesClose"), record("TablesMake"),
                record("SourcePlay"), record("SourcePause"), record("SourceStop"),
                record("TablesStop")};
    }
};

using Calls = std::vector<std::string>;

}  // namespace

TEST(PageDispatch, PlayLoadsOnlyTheCurrentPageAndOnlyWithADatabase) {
    AppState state;
    Recorder rec;
    PageDispatch dispatch(state, rec.Commands());
    for (int page = 0; page < 4; ++page) dispatch.Play(page);
    EXPECT_TRUE(rec.calls.empty()) << "nothing loads before a database is open";

    state.DatabaseOpen = true;
    const char* loaders[] = {"ScenePlay", "FramesOpen", "TablesMake", "SourcePlay"};
    for (int page = 0; page < 4; ++page) {
        rec.calls.clear();
        dispatch.Play(page);
        EXPECT_EQ(rec.calls, Calls{loaders[page]}) << "page " << page;
    }
}

TEST(PageDispatch, StopUnloadsEveryPageInOrderAndClearsTheFrameAndTableFlags) {
    AppState state;
    state.FrameServerOpen = state.SceneTablesMade = true;
    Recorder rec;
    PageDispatch dispatch(state, rec.Commands());
    dispatch.Stop();
    EXPECT_EQ(rec.calls, (Calls{"SceneStop", "SourceStop", "FramesClose", "TablesStop"}));
    EXPECT_FALSE(state.FrameServerOpen);
    EXPECT_FALSE(state.SceneTablesMade);
}

TEST(PageDispatch, LeavingPausesOnlyTheVideoPages) {
    AppState state;
    Recorder rec;
    PageDispatch dispatch(state, rec.Commands());
    for (int page = 0; page < 4; ++page) dispatch.Leaving(page);
    EXPECT_EQ(rec.calls, (Calls{"ScenePause", "SourcePause"}));
}

TEST(PageDispatch, ShownLoadsAPageOnlyWhileItsFlagIsFalse) {
    struct Case {
        int page;
        bool AppState::*flag;
        const char* loader;
    };
    const Case cases[] = {{0, &AppState::SceneGraphReady, "ScenePlay"},
                          {1, &AppState::FrameServerOpen, "FramesOpen"},
                          {2, &AppState::SceneTablesMade, "TablesMake"},
                          {3, &AppState::SourceGraphReady, "SourcePlay"}};
    for (const Case& c : cases) {
        AppState state;
        state.DatabaseOpen = true;
        Recorder rec;
        PageDispatch dispatch(state, rec.Commands());
        dispatch.Shown(c.page);
        EXPECT_EQ(rec.calls, Calls{c.loader}) << "page " << c.page << " not loaded";
        rec.calls.clear();
        state.*c.flag = true;
        dispatch.Shown(c.page);
        EXPECT_TRUE(rec.calls.empty()) << "page " << c.page << " already loaded";
    }
}

TEST(PageDispatch, APausedVideoPageShownAgainIsNotResumed) {
    AppState state;
    state.DatabaseOpen = true;
    state.SceneGraphReady = true;
    state.ScenePaused = true;
    Recorder rec;
    PageDispatch dispatch(state, rec.Commands());
    dispatch.Leaving(0);
    dispatch.Shown(1);
    dispatch.Leaving(1);
    dispatch.Shown(0);
    EXPECT_EQ(rec.calls, (Calls{"ScenePause", "FramesOpen"}));
}
