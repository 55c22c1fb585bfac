// The scenes list's part in keeping edits: unsaved edits settled before the active scene is
// left, and the undo history of the open database.
#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/Logging.h"
#include "state/AppState.h"
#include "store/SceneHistory.h"
#include "store/ScenesListWindow.h"
#include "text/TextRoutines.h"

namespace orvanta {

UnsavedEdits ScenesListWindow::SettleEdits() {
    return hooks_.SettleEdits ? hooks_.SettleEdits() : UnsavedEdits::Clean;
}

bool ScenesListWindow::MayLeaveActiveScene() {
    const SceneKey wanted = CurrentKey();
    switch (SettleEdits()) {
        case UnsavedEdits::Clean:
            return true;
        case UnsavedEdits::Saved:
            // The saved scene's cells, and perhaps its place in the order, changed: the list is
            // read again and the scene asked for found in it.
            if (ReadList()) {
                const int row = RowOfKey(wanted);
                grid_.SetCurrentRow(row > 0 ? row : 1);
                state_.SelectedRow = -1;
                SyncViewToGrid();
            }
            return true;
        case UnsavedEdits::Kept:
            ReturnToActiveScene();
            return false;
    }
    return false;
}

void ScenesListWindow::ReturnToActiveScene() {
    const int row = RowOfKey(activeKey_);
    if (row > 0) grid_.SetCurrentRow(row);
    state_.SelectedRow = row > 0 ? row : -1;
    SyncViewToGrid();
    // A click in the view selects its row after the move that asked: the view is put right again
    // once that is done.
    QMetaObject::invokeMethod(
        this, [this] { SyncViewToGrid(); }, Qt::QueuedConnection);
}

void ScenesListWindow::StartHistory() {
    history_.reset();
    if (state_.WorkDir.isEmpty()) {
        // Deleted clips are kept in the workspace; without one nothing can be undone.
        qCWarning(lcStore) << "no undo history: the workspace folder is unusable";
    } else {
        try {
            history_ = std::make_unique<SceneHistory>(
                database_->Path(), state_.WorkDir,
                IntegerText(state_.InstanceNumber) + QStringLiteral("_"));
        } catch (const std::exception& e) {
            qCWarning(lcStore) << "no undo history for" << database_->Path() << ":" << e.what();
        }
    }
    emit HistoryChanged();
}

void ScenesListWindow::UndoStep() { ApplyHistoryStep(true); }

void ScenesListWindow::RedoStep() { ApplyHistoryStep(false); }

void ScenesListWindow::ApplyHistoryStep(bool undo) {
    if (!history_ || !(undo ? history_->CanUndo() : history_->CanRedo())) return;
    if (SettleEdits() == UnsavedEdits::Kept) return;
    const QString label = undo ? history_->UndoLabel() : history_->RedoLabel();
    QString id;
    try {
        id = undo ? history_->Undo() : history_->Redo();
    } catch (const std::exception& e) {
        qCWarning(lcStore).noquote()
            << (undo ? "undo" : "redo") << "of" << label << "failed:" << e.what();
        dialogs_.ShowMessage(QStringLiteral("Can't %1 %2:\n%3")
                                 .arg(undo ? QStringLiteral("undo") : QStringLiteral("redo"), label,
                                      QString::fromUtf8(e.what())));
        return;
    }
    emit HistoryChanged();
    // The step's own row, by its rowid where the table has them: ids may repeat.
    const SceneKey acted{history_->ActedRowid(), id};
    const int was = RowOfKey(acted);
    const int current = grid_.CurrentRow();
    if (!ReadList()) return;
    // A scene a redo deleted again: the one that takes its place is activated, as after Delete.
    int row = RowOfKey(acted);
    if (row <= 0) row = std::min(was > 0 ? was : current, grid_.RowCount() - 1);
    state_.SelectedRow = -1;
    grid_.SetCurrentRow(row);
    SyncViewToGrid();
    ActivateCurrentRow();
}

}  // namespace orvanta
