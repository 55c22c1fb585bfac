#pragma once
// The rule that loads a page's content only when it is needed: when a scene is activated while
// the page is current, and when the page is shown without being loaded for the active scene.
// Plain logic over the four pages' interface; each page knows whether it is loaded.
#include <array>

namespace orvanta {

class ActiveScenePage;

class PageDispatch {
  public:
    enum Page { SceneVideo = 0, SceneImages = 1, SceneTables = 2, SourceVideo = 3, PageCount = 4 };
    // In the order of Page; a null page is left out.
    using Pages = std::array<ActiveScenePage*, PageCount>;

    PageDispatch() = default;
    explicit PageDispatch(const Pages& pages) : pages_(pages) {}
    // The pages come after the main window; they are handed in once they exist.
    void SetPages(const Pages& pages) { pages_ = pages; }

    // Play: loads the current page's content (a page without a scene loads nothing).
    void Play(int currentPage);
    // Stop: unloads every page.
    void Stop();
    // Before another page is shown: pauses the page being left.
    void Leaving(int page);
    // After a page was shown: loads it unless it is loaded.
    void Shown(int page);
    // Whether the page is loaded; a page that does not exist counts as loaded.
    bool Loaded(int page) const;

  private:
    ActiveScenePage* At(int page) const;

    Pages pages_{};
};

}  // namespace orvanta
