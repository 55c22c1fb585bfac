#pragma once
// How much of a field the windows lay out. A scene database may hold a description of megabytes;
// laying all of it out in a cell, a label or the memo freezes the window for many seconds, and
// nobody reads that much there. The stored value is never touched by this.
#include <QString>

namespace orvanta {

// Cells, tooltips and the status bar show at most this many characters.
inline constexpr int kShownCharacters = 1000;
// The memo holds texts up to this length whole; a longer one is shown in part, read-only.
inline constexpr int kMemoCharacters = 200000;

// `text` cut to `limit` characters with an ellipsis when longer (never in the middle of a
// surrogate pair).
QString ShownText(const QString& text, int limit = kShownCharacters);

}  // namespace orvanta
