#pragma once
// The page "Source video": the long video the shown scene was cut from, played into videoPanel
// from the scene's position. The source video is found from the scene's recorded file: as
// recorded, beside the scene's database, where the user located it before (SourceLocations), or
// by asking the user.
#include "playback/SourceLocations.h"
#include "playback/VideoPage.h"

namespace orvanta {

// Its volume widgets mirror the scene page's and act on its volume bar (PlaybackPages).
class SourcePage : public VideoPage {
    Q_OBJECT
  public:
    explicit SourcePage(Dialogs& dialogs, QWidget* parent = nullptr);
    ~SourcePage() override;  // releases the graph

    // Play: resumes a paused video, else plays the scene's source video from the scene's
    // position (asking the user where it is when it cannot be found).
    void Load() override;

    // The program's sound level the graph plays at (the scene page's); a level of its own until
    // set.
    void SetOutputVolume(OutputVolume& volume) { volume_ = &volume; }
    const SourceLocations& Locations() const { return sourceLocations_; }
    // The source graph while Loaded, else null.
    PlaybackGraph* SourceGraph() const { return graph_.get(); }

  signals:
    // ApplyVolume: the volume bar moved to `percent`; the scene page's bar follows.
    void volumeMoved(int percent);

  public slots:
    void ApplyVolume();
    // A database was opened: the source videos located by hand are forgotten.
    void ClearSourceLocations();

  private:
    QString PositionText(int tenths) const override;
    // The new graph has prerolled: its duration and the scene's position, then it runs.
    void StartPrerolledSource(std::int64_t start);

    OutputVolume ownVolume_;
    OutputVolume* volume_ = &ownVolume_;
    SourceLocations sourceLocations_;
    QString lastPickedSource_;  // the dialog proposes the file picked last
};

}  // namespace orvanta
