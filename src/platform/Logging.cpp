#include "platform/Logging.h"

namespace orvanta {

// Warnings and worse are shown by default; debug detail when a rule turns it on.
Q_LOGGING_CATEGORY(lcApp, "orvanta.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatform, "orvanta.platform", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStore, "orvanta.store", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlayback, "orvanta.playback", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFrames, "orvanta.frames", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTables, "orvanta.tables", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMap, "orvanta.map", QtWarningMsg)
Q_LOGGING_CATEGORY(lcReport, "orvanta.report", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHelp, "orvanta.help", QtWarningMsg)

}  // namespace orvanta
