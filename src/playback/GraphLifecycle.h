#pragma once
// Building and releasing a player's graph, shared by the scene and the source player: the graph
// is drawn into the player's panel, plays at the program's sound level, and its failures are
// told to the user with the graph's messages.
#include <functional>
#include <memory>

#include "platform/Dialogs.h"
#include "playback/OutputVolume.h"
#include "playback/PlaybackGraph.h"
#include "playback/VideoPanel.h"

namespace orvanta {

// Builds graph `graph` on `file`, drawn into `panel`, and starts its preroll; never waits for
// it. Sets `ready` as soon as the graph exists, clearing `paused`. When the preroll completes,
// `prerolled` runs (queued, on `context`'s thread); when GStreamer fails before it, `failed` runs
// and the user is told "hdshow: unable to render" (GStreamer's own words go to the log). A graph
// that cannot even start is released at once (`ready` stays clear) and false is returned.
// Neither runs for a graph released meanwhile.
bool BuildPlaybackGraph(std::unique_ptr<PlaybackGraph>& graph, const QString& file,
                        VideoPanel& panel, bool& ready, bool& paused, Dialogs& dialogs,
                        OutputVolume& volume, QObject* context, std::function<void()> prerolled,
                        std::function<void()> failed);

// Runs a prerolled graph; tells the user when it refuses.
void RunPlaybackGraph(PlaybackGraph& graph, Dialogs& dialogs);

// Stops and frees the graph; the panel turns black. The caller clears its ready flag.
void ReleasePlaybackGraph(std::unique_ptr<PlaybackGraph>& graph, VideoPanel& panel);

}  // namespace orvanta
