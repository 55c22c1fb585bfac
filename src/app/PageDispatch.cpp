#include "app/PageDispatch.h"

#include "state/AppState.h"

namespace orvanta {

void PageDispatch::Play(int currentPage) {
    if (!state_.DatabaseOpen) return;
    switch (currentPage) {
        case SceneVideo:
            Run(commands_.ScenePlay);
            break;
        case SceneImages:
            Run(commands_.FramesOpen);
            break;
        case SceneTables:
            Run(commands_.TablesMake);
            break;
        case SourceVideo:
            Run(commands_.SourcePlay);
            break;
        default:
            break;
    }
}

void PageDispatch::Stop() {
    Run(commands_.SceneStop);
    Run(commands_.SourceStop);
    Run(commands_.FramesClose);
    Run(commands_.TablesStop);
    state_.FrameServerOpen = false;
    state_.SceneTablesMade = false;
}

void PageDispatch::Leaving(int page) {
    if (page == SceneVideo) Run(commands_.ScenePause);
    if (page == SourceVideo) Run(commands_.SourcePause);
}

void PageDispatch::Shown(int page) {
    if (!Loaded(page)) Play(page);
}

bool PageDispatch::Loaded(int page) const {
    switch (page) {
        case SceneVideo:
            return state_.SceneGraphReady;
        case SceneImages:
            return state_.FrameServerOpen;
        case SceneTables:
            return state_.SceneTablesMade;
        case SourceVideo:
            return state_.SourceGraphReady;
        default:
            return true;
    }
}

}  // namespace orvanta
