// The scenes list's part in keeping edits: unsaved edits settled before the active scene is
// left, and the steps of the undo history.
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <utility>

#include "scenes/ScenesListWindow.h"

namespace orvanta {

UnsavedEdits ScenesListWindow::SettleEdits() {
    return settler_ ? settler_->SettleEdits() : UnsavedEdits::Clean;
}

bool ScenesListWindow::MayLeaveActiveScene() {
    if (session_.StepRunning()) {
        // The scene is activated from the database the step is writing: the user waits for it.
        ReturnToActiveScene();
        return false;
    }
    switch (SettleEdits()) {
        case UnsavedEdits::Clean:
            return true;
        case UnsavedEdits::Saved:
            // The saved scene's cells, and perhaps its place in the order, change: the scene
            // asked for is found in the list read after the save.
            AfterSave([this, wanted = CurrentKey()] {
                const int row = RowOfKey(wanted);
                // The save settled the edits, but the description hears of it only after this
                // window: asked now, it would ask the user about them a second time.
                EditsSettler* const settler = std::exchange(settler_, nullptr);
                ActivateRow(row > 0 ? row : 1);
                settler_ = settler;
            });
            return false;
        case UnsavedEdits::Kept:
            ReturnToActiveScene();
            return false;
    }
    return false;
}

void ScenesListWindow::ReturnToActiveScene() {
    const int row = RowOfKey(activeKey_);
    if (row > 0) grid_.SetCurrentRow(row);
    activatedRow_ = row > 0 ? row : -1;
    SyncViewToGrid();
    // A click in the view selects its row after the move that asked: the view is put right again
    // once that is done.
    QMetaObject::invokeMethod(
        this, [this] { SyncViewToGrid(); }, Qt::QueuedConnection);
}

void ScenesListWindow::ShowStepRunning(const QString& text) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    statusBar->showMessage(text);
    // A new order is read from the file the step is writing: it waits, marks and all.
    AllowSorting(false);
}

void ScenesListWindow::ShowStepEnded() {
    QApplication::restoreOverrideCursor();
    statusBar->clearMessage();
    AllowSorting(true);
}

void ScenesListWindow::AllowSorting(bool allowed) {
    sortMenu->setEnabled(allowed);
    sceneTable->horizontalHeader()->setSectionsClickable(allowed);
}

void ScenesListWindow::UndoStep() {
    if (session_.StepRunning() || session_.UndoLabel().isEmpty()) return;
    switch (SettleEdits()) {
        case UnsavedEdits::Kept:
            return;
        case UnsavedEdits::Saved:
            // The save is the newest step now: the undo waits for it and takes it back.
            AfterSave([this] { session_.Undo(); });
            return;
        case UnsavedEdits::Clean:
            session_.Undo();
            return;
    }
}

void ScenesListWindow::RedoStep() {
    if (session_.StepRunning() || session_.RedoLabel().isEmpty()) return;
    switch (SettleEdits()) {
        case UnsavedEdits::Kept:
            return;
        case UnsavedEdits::Saved:
            // A save clears the redo steps: nothing is left to redo after it.
            return;
        case UnsavedEdits::Clean:
            session_.Redo();
            return;
    }
}

}  // namespace orvanta
