#pragma once
// Building and releasing a player's graph, shared by the scene and the source player: the graph
// is drawn into the player's panel, plays at the program's sound level, and its failures are
// told to the user in short, with GStreamer's own words in the playback log.
#include <functional>
#include <memory>

#include "playback/OutputVolume.h"
#include "playback/PlaybackGraph.h"
#include "playback/VideoPanel.h"
#include "ui/Dialogs.h"

namespace orvanta {

// What the user is told when `file` cannot be played, for `why` ("GStreamer could not ...").
QString CantPlayText(const QString& file, const QString& why);

// Builds graph `graph` on `file`, drawn into `panel`, and starts its preroll; never waits for
// it. True as soon as the graph exists. When the preroll completes, `prerolled` runs (queued, on
// `context`'s thread); when GStreamer fails before it, `failed` runs and the user is told that
// GStreamer could not decode the file. A graph that cannot even start is released at once, the
// user is told why, and false is returned. Neither runs for a graph released meanwhile.
bool BuildPlaybackGraph(std::unique_ptr<PlaybackGraph>& graph, const QString& file,
                        VideoPanel& panel, Dialogs& dialogs, OutputVolume& volume, QObject* context,
                        std::function<void()> prerolled, std::function<void()> failed);

// Runs a prerolled graph; tells the user when it refuses.
void RunPlaybackGraph(PlaybackGraph& graph, Dialogs& dialogs);

// Stops and frees the graph; the panel turns black. The caller forgets that it has one.
void ReleasePlaybackGraph(std::unique_ptr<PlaybackGraph>& graph, VideoPanel& panel);

}  // namespace orvanta
