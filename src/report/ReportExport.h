#pragma once
// File > Export to HTML: asks for the report's name, writes the report and a folder of clip
// copies beside it (and, when the user asks, web-playable copies and posters), and opens the
// report with the desktop's default handler.
#include <QString>
#include <functional>
#include <vector>

#include "platform/Dialogs.h"
#include "state/AppState.h"
#include "store/SceneDatabase.h"
#include "store/SceneGrid.h"

namespace orvanta {

class ReportExport {
  public:
    // `database` gives the open scene database (null when none is open).
    ReportExport(AppState& state, Dialogs& dialogs, DocumentOpener& opener, const SceneGrid& grid,
                 std::function<SceneDatabase*()> database);

    void Export();

    // The name the save dialog proposes next (the last report written, after the extension rule).
    const QString& LastFileName() const { return lastFileName_; }

  private:
    // Writes the report whole under a temporary name and renames it; false (after telling the
    // user why) when it cannot be written.
    bool WriteReport(const QString& reportPath, const std::vector<QString>& clipNames);
    void WriteClips(const QString& reportPath, const std::vector<QString>& clipNames);
    // The WebM copy and poster of every clip written beside the report.
    void WriteWebCopies(const QString& reportPath, const std::vector<QString>& clipNames);

    AppState& state_;
    Dialogs& dialogs_;
    DocumentOpener& opener_;
    const SceneGrid& grid_;
    std::function<SceneDatabase*()> database_;
    QString lastFileName_;
    bool webCopies_ = false;  // this export makes web-playable copies
};

}  // namespace orvanta
