#pragma once
// Building and releasing a player's graph, shared by the scene and the source player: the graph
// is drawn into the player's panel, plays at the program's sound level, and its failures are
// told to the user with the graph's messages.
#include <memory>

#include "platform/Dialogs.h"
#include "playback/OutputVolume.h"
#include "playback/PlaybackGraph.h"
#include "playback/VideoPanel.h"

namespace orvanta {

// Builds and starts graph `graph` on `file`, drawn into `panel`. Sets `ready` as soon as the
// graph exists and has been told to run, clearing `paused`. Returns true only when all went
// well; a graph that cannot render is released at once (`ready` stays clear), a graph whose
// start failed is kept (`ready` set) for the next Play or Stop to release.
bool BuildPlaybackGraph(std::unique_ptr<PlaybackGraph>& graph, const QString& file,
                        VideoPanel& panel, bool& ready, bool& paused, Dialogs& dialogs,
                        OutputVolume& volume);

// Stops and frees the graph; the panel turns black. The caller clears its ready flag.
void ReleasePlaybackGraph(std::unique_ptr<PlaybackGraph>& graph, VideoPanel& panel);

}  // namespace orvanta
