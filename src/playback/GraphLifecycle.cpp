#include "playback/GraphLifecycle.h"

#include <QCoreApplication>
#include <QPointer>

#include "platform/Logging.h"

namespace orvanta {

QString CantPlayText(const QString& file, const QString& why) {
    return QCoreApplication::translate("orvanta::GraphLifecycle", "Can't play \"%1\": %2")
        .arg(file, why);
}

bool BuildPlaybackGraph(std::unique_ptr<PlaybackGraph>& graph, const QString& file,
                        VideoPanel& panel, Dialogs& dialogs, OutputVolume& volume, QObject* context,
                        std::function<void()> prerolled, std::function<void()> failed) {
    GraphFailure failure;
    std::unique_ptr<PlaybackGraph> made = PlaybackGraph::Create(&failure);
    if (!made) {
        qCWarning(lcPlayback) << "no playback graph:" << failure.message << failure.detail;
        dialogs.ShowMessage(CantPlayText(file, failure.message));
        return false;
    }
    // The panel listens before the file is rendered, so the first picture reaches it.
    panel.Attach(*made);
    volume.Attach(*made);
    // The news of a graph released meanwhile (replaced, stopped, never started) is dropped.
    const QPointer<PlaybackGraph> alive(made.get());
    QObject::connect(
        made.get(), &PlaybackGraph::prerolled, context,
        [alive, prerolled = std::move(prerolled)] {
            if (alive) prerolled();
        },
        Qt::QueuedConnection);
    QObject::connect(
        made.get(), &PlaybackGraph::failed, context,
        [alive, &dialogs, file, failed = std::move(failed)](const QString& detail) {
            if (!alive) return;
            qCWarning(lcPlayback) << "cannot render" << file << ":" << detail;
            failed();
            dialogs.ShowMessage(
                CantPlayText(file, QCoreApplication::translate("orvanta::GraphLifecycle",
                                                               "GStreamer could not decode it")));
        },
        Qt::QueuedConnection);
    if (QString detail; !made->StartRender(file, &detail)) {
        qCWarning(lcPlayback) << "cannot render" << file << ":" << detail;
        made.reset();
        panel.Detach();
        dialogs.ShowMessage(CantPlayText(
            file,
            QCoreApplication::translate("orvanta::GraphLifecycle", "GStreamer could not open it")));
        return false;
    }
    graph = std::move(made);
    return true;
}

void RunPlaybackGraph(PlaybackGraph& graph, Dialogs& dialogs) {
    if (!graph.Run()) {
        qCWarning(lcPlayback) << "cannot play" << graph.File() << ":" << graph.TakeError();
        dialogs.ShowMessage(CantPlayText(
            graph.File(),
            QCoreApplication::translate("orvanta::GraphLifecycle",
                                        "GStreamer's playbin would not go to PLAYING")));
    }
}

void ReleasePlaybackGraph(std::unique_ptr<PlaybackGraph>& graph, VideoPanel& panel) {
    graph.reset();
    panel.Detach();
}

}  // namespace orvanta
