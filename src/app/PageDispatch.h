#pragma once
// The rule that loads a page's content only when it is needed: when a scene is activated while
// the page is current, and when the page is shown without being loaded for the active scene.
// Plain logic over the shared flags; the pages' loaders come in as commands.
#include <functional>

namespace orvanta {

struct AppState;

struct PageCommands {
    std::function<void()> ScenePlay, ScenePause, SceneStop;     // scene video page
    std::function<void()> FramesOpen, FramesClose;              // scene images page
    std::function<void()> TablesMake;                           // scene images table page
    std::function<void()> SourcePlay, SourcePause, SourceStop;  // source video page
    std::function<void()> TablesStop;                           // ends the table maker at work
};

class PageDispatch {
  public:
    enum Page { SceneVideo = 0, SceneImages = 1, SceneTables = 2, SourceVideo = 3, PageCount = 4 };

    PageDispatch(AppState& state, PageCommands commands)
        : state_(state), commands_(std::move(commands)) {}
    // The pages come after the main window; their loaders are plugged in once they exist.
    void SetCommands(PageCommands commands) { commands_ = std::move(commands); }

    // Play: loads the current page's content (only while a database is open).
    void Play(int currentPage);
    // Stop: unloads every page.
    void Stop();
    // Before another page is shown: pauses the video of the page being left.
    void Leaving(int page);
    // After a page was shown: loads it unless it is loaded.
    void Shown(int page);
    // The page's loaded flag.
    bool Loaded(int page) const;

  private:
    static void Run(const std::function<void()>& command) {
        if (command) command();
    }
    AppState& state_;
    PageCommands commands_;
};

}  // namespace orvanta
