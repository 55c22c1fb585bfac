#pragma once
// The page "Source video": the long video the active scene was cut from, played into videoPanel
// from the scene's position. The source video is found from the scene's File value (the current row
// of the scenes list at Play time): as recorded, beside the database, where the user located it
// before (SourceLocations), or by asking the user.
#include "playback/SourceLocations.h"
#include "playback/VideoPage.h"
#include "store/SceneGrid.h"

namespace orvanta {

// Its volume widgets mirror the scene page's and act on its volume bar (PlaybackPages).
class SourcePage : public VideoPage {
    Q_OBJECT
  public:
    SourcePage(AppState& state, Dialogs& dialogs, const SceneGrid& grid, QWidget* parent = nullptr);
    ~SourcePage() override;  // releases the graph

    // The program's sound level the graph plays at (the scene page's); a level of its own until
    // set.
    void SetOutputVolume(OutputVolume& volume) { volume_ = &volume; }
    const SourceLocations& Locations() const { return sourceLocations_; }
    // The source graph while SourceGraphReady is set, else null.
    PlaybackGraph* SourceGraph() const { return graph_.get(); }
    // The graph made last has prerolled and was started (or left paused).
    bool SourcePrerolled() const { return prerolled_; }

  signals:
    // ApplyVolume: the volume bar moved to `percent`; the scene page's bar follows.
    void volumeMoved(int percent);

  public slots:
    void PlaySource();   // Play
    void PauseSource();  // Pause
    void StopSource();
    void ApplyVolume();
    // A database was opened: the source videos located by hand are forgotten.
    void ClearSourceLocations();

  private:
    QString PositionText(int tenths) const override;
    // The new graph has prerolled: its duration and the scene's position, then it runs.
    void StartPrerolledSource(std::int64_t start);

    const SceneGrid& grid_;
    OutputVolume ownVolume_;
    OutputVolume* volume_ = &ownVolume_;
    SourceLocations sourceLocations_;
    QString lastPickedSource_;  // the dialog proposes the file picked last
};

}  // namespace orvanta
