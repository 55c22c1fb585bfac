#pragma once
// Where a window goes on the first start: the arrangement its constructor gives it (laid out for a
// large screen) scaled down to the available screen and then moved and cut so that the whole
// window, frame included, lies on it.
#include <QMargins>
#include <QRect>

namespace orvanta {

// The screen the constructors' arrangement was laid out for; larger screens keep it as it is.
inline constexpr QSize kArrangementScreen{1600, 960};

// `frame` is what the window manager adds around the window (title bar, borders).
QRect FirstStartPlace(const QRect& arranged, const QRect& available, const QMargins& frame);

}  // namespace orvanta
