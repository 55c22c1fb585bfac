#include "playback/GraphLifecycle.h"

#include "platform/Logging.h"

namespace orvanta {

bool BuildPlaybackGraph(std::unique_ptr<PlaybackGraph>& graph, const QString& file,
                        VideoPanel& panel, bool& ready, bool& paused, Dialogs& dialogs,
                        OutputVolume& volume) {
    GraphFailure failure;
    std::unique_ptr<PlaybackGraph> made = PlaybackGraph::Create(&failure);
    if (!made) {
        qCWarning(lcPlayback) << "no playback graph:" << failure.detail;
        dialogs.ShowMessage(failure.message);
        return false;
    }
    // The panel listens before the file is rendered, so the first picture reaches it.
    panel.Attach(*made);
    volume.Attach(*made);
    if (QString detail; !made->RenderFile(file, &detail)) {
        qCWarning(lcPlayback) << "cannot render" << file << ":" << detail;
        made.reset();
        panel.Detach();
        dialogs.ShowMessage(QStringLiteral("hdshow: unable to render"));
        return false;
    }
    graph = std::move(made);
    const bool running = graph->Run();
    paused = false;
    ready = true;
    if (!running) {
        qCWarning(lcPlayback) << "cannot play" << file << ":" << graph->TakeError();
        dialogs.ShowMessage(QStringLiteral("hdshow: unable to run"));
        return false;
    }
    return true;
}

void ReleasePlaybackGraph(std::unique_ptr<PlaybackGraph>& graph, VideoPanel& panel) {
    graph.reset();
    panel.Detach();
}

}  // namespace orvanta
