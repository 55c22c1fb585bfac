#pragma once
// Where the scenes of one piece of a source are: the whole source, or the scenes that start in a
// slice of it. A slice's detection reads past both of its edges until it has a cut on each side
// that the frames outside the read part can no longer change, so the slices of a source together
// hold exactly the scenes of one run over the whole source, with the same frame times.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "SceneCuts.h"
#include "SourceInput.h"
#include "SourceList.h"

namespace orvanta::secto {

struct SceneRules {
    double minSeconds = 1.0;
    double maxSeconds = 60.0;
    double fixedSeconds = 0.0;
    Transitions transitions = Transitions::All;
};

struct PieceScenes {
    std::vector<SceneSpan> scenes;  // those starting in the piece, times on the source's clock
    FrameRate rate;                 // the source's nominal rate
    // Where the pictures end (the last frame's time and length) when the piece reaches the end
    // of the source; 0 otherwise.
    double reached = 0;
};

// `progress(seconds)` is called now and then with the source time the analysis has reached.
// Throws SourceError. With `stop` raised, returns what there is (the caller looks at `stop`).
PieceScenes FindScenes(const std::string& path, const SourceFacts& facts, const Piece& piece,
                       const SceneRules& rules, const std::function<void(double)>& progress,
                       const std::atomic<bool>& stop);

}  // namespace orvanta::secto
