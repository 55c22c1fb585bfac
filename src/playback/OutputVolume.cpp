#include "playback/OutputVolume.h"

#include <algorithm>

#include "playback/PlaybackUnits.h"

namespace orvanta {

void OutputVolume::SetLevel(std::uint16_t level) {
    level_ = level;
    std::erase_if(graphs_, [](const QPointer<PlaybackGraph>& graph) { return graph.isNull(); });
    for (const auto& graph : graphs_) graph->SetVolume(LinearVolume(level_));
}

void OutputVolume::Attach(PlaybackGraph& graph) {
    std::erase_if(graphs_, [](const QPointer<PlaybackGraph>& g) { return g.isNull(); });
    graphs_.emplace_back(&graph);
    graph.SetVolume(LinearVolume(level_));
}

}  // namespace orvanta
