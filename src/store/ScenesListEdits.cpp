// The scenes list's part in keeping edits: unsaved edits settled before the active scene is
// left, and the undo history of the open database.
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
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
    if (StepRunning()) {
        // The scene is activated from the database the step is writing: the user waits for it.
        ReturnToActiveScene();
        return false;
    }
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
    if (StepRunning()) {
        QApplication::restoreOverrideCursor();
        AllowSorting(true);
    }
    historyWorker_.reset();
    if (state_.WorkDir.isEmpty()) {
        // Deleted clips are kept in the workspace; without one nothing can be undone.
        qCWarning(lcStore) << "no undo history: the workspace folder is unusable";
    } else {
        try {
            historyWorker_ = std::make_unique<HistoryWorker>(std::make_unique<SceneHistory>(
                database_->Path(), state_.WorkDir,
                IntegerText(state_.InstanceNumber) + QStringLiteral("_")));
            connect(historyWorker_.get(), &HistoryWorker::StepStarted, this,
                    &ScenesListWindow::ShowStepRunning);
            connect(historyWorker_.get(), &HistoryWorker::StepFinished, this, [this] {
                QApplication::restoreOverrideCursor();
                statusBar->clearMessage();
                AllowSorting(true);
                emit HistoryChanged();
            });
        } catch (const std::exception& e) {
            qCWarning(lcStore) << "no undo history for" << database_->Path() << ":" << e.what();
        }
    }
    emit HistoryChanged();
}

void ScenesListWindow::ShowStepRunning() {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    statusBar->showMessage(historyWorker_->RunningText());
    // A new order is read from the file the step is writing: it waits, marks and all.
    AllowSorting(false);
    // The menus offer no undo or redo until the step has ended.
    emit HistoryChanged();
}

void ScenesListWindow::AllowSorting(bool allowed) {
    sortMenu->setEnabled(allowed);
    sceneTable->horizontalHeader()->setSectionsClickable(allowed);
}

void ScenesListWindow::UndoStep() { ApplyHistoryStep(true); }

void ScenesListWindow::RedoStep() { ApplyHistoryStep(false); }

void ScenesListWindow::ApplyHistoryStep(bool undo) {
    SceneHistory* history = History();
    if (!history || !(undo ? history->CanUndo() : history->CanRedo())) return;
    if (SettleEdits() == UnsavedEdits::Kept) return;
    const QString label = undo ? history->UndoLabel() : history->RedoLabel();
    const QString text = (undo ? QStringLiteral("Undoing ") : QStringLiteral("Redoing ")) + label +
                         QStringLiteral("...");
    historyWorker_->Run(
        text, [undo](SceneHistory& h) { return undo ? h.Undo() : h.Redo(); },
        [this, undo, label](const HistoryWorker::Outcome& outcome) {
            if (outcome.error) {
                // The history logged SQLite's words.
                dialogs_.ShowMessage(
                    QStringLiteral("Can't %1 %2:\n%3")
                        .arg(undo ? QStringLiteral("undo") : QStringLiteral("redo"), label,
                             *outcome.error));
                return;
            }
            emit HistoryChanged();
            // The step's own row, by its rowid where the table has them: ids may repeat.
            const SceneKey acted{outcome.actedRowid, outcome.id};
            const int was = RowOfKey(acted);
            const int current = grid_.CurrentRow();
            if (!ReadList()) return;
            // A scene a redo deleted again: the one that takes its place is activated, as after
            // Delete.
            int row = RowOfKey(acted);
            if (row <= 0) row = std::min(was > 0 ? was : current, grid_.RowCount() - 1);
            state_.SelectedRow = -1;
            grid_.SetCurrentRow(row);
            SyncViewToGrid();
            ActivateCurrentRow();
        });
}

}  // namespace orvanta
