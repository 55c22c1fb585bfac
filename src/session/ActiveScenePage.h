#pragma once
// What the page dispatch asks of each of the main window's four pages. A page keeps its own state
// (the scene it shows, whether its content is loaded, paused or busy); nothing of it is shared.
namespace orvanta {

struct ActiveScene;

class ActiveScenePage {
  public:
    virtual ~ActiveScenePage() = default;
    // A scene became active (null: none is). The page forgets the previous scene's content and
    // texts and keeps a copy of what it needs; it loads nothing yet.
    virtual void ShowScene(const ActiveScene* scene) = 0;
    // Play: loads the page's content for the scene it was shown; nothing without one.
    virtual void Load() = 0;
    // Stop: releases what Load made.
    virtual void Unload() = 0;
    // The page is being left: a playing video pauses.
    virtual void Pause() {}
    // The page's content is loaded for its scene (shown again without loading).
    virtual bool Loaded() const = 0;
};

}  // namespace orvanta
