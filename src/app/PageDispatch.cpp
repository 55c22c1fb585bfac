#include "app/PageDispatch.h"

#include <cstddef>

#include "session/ActiveScenePage.h"

namespace orvanta {

ActiveScenePage* PageDispatch::At(int page) const {
    if (page < 0 || page >= PageCount) return nullptr;
    return pages_[static_cast<std::size_t>(page)];
}

void PageDispatch::Play(int currentPage) {
    if (ActiveScenePage* page = At(currentPage)) page->Load();
}

void PageDispatch::Stop() {
    for (int page : {SceneVideo, SourceVideo, SceneImages, SceneTables})
        if (ActiveScenePage* p = At(page)) p->Unload();
}

void PageDispatch::Leaving(int page) {
    if (ActiveScenePage* p = At(page)) p->Pause();
}

void PageDispatch::Shown(int page) {
    if (!Loaded(page)) Play(page);
}

bool PageDispatch::Loaded(int page) const {
    const ActiveScenePage* p = At(page);
    return p == nullptr || p->Loaded();
}

}  // namespace orvanta
