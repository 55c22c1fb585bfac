#pragma once

namespace orvanta {

// Must run before the QApplication is constructed: Qt WebEngine needs shared OpenGL contexts, and
// Chromium refuses to start its sandbox as root, so only then (CI containers) it runs without one.
void PrepareWebEngine();

}  // namespace orvanta
