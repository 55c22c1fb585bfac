#pragma once
// The program's one sound level, as a sound device has one: every playback graph that exists
// plays at it, and a graph made later takes the level in force.
#include <QPointer>
#include <cstdint>
#include <vector>

#include "playback/PlaybackGraph.h"

namespace orvanta {

class OutputVolume {
  public:
    // Applies the 16-bit level to every graph that plays.
    void SetLevel(std::uint16_t level);
    std::uint16_t Level() const { return level_; }
    // Lets the graph play at the program's level from now on (it leaves by being destroyed).
    void Attach(PlaybackGraph& graph);

  private:
    std::uint16_t level_ = 65535;
    std::vector<QPointer<PlaybackGraph>> graphs_;
};

}  // namespace orvanta
