#pragma once
// One logging category per subsystem. The user sees a short message; the library's own words
// (SQLite's message, GStreamer's error and debug text, FFmpeg's error string, a companion's
// standard error) go here. QT_LOGGING_RULES="orvanta.*=true" shows them all.
#include <QLoggingCategory>

namespace orvanta {

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)
Q_DECLARE_LOGGING_CATEGORY(lcFrames)
Q_DECLARE_LOGGING_CATEGORY(lcTables)
Q_DECLARE_LOGGING_CATEGORY(lcMap)
Q_DECLARE_LOGGING_CATEGORY(lcReport)
Q_DECLARE_LOGGING_CATEGORY(lcHelp)

}  // namespace orvanta
