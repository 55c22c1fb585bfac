// The scenes list's part in keeping edits: the active scene is left only once the session has
// settled its unsaved edits, and the steps of the undo history.
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>

#include "scenes/ScenesListWindow.h"

namespace orvanta {

void ScenesListWindow::LeaveFor(const SceneKey& key) {
    if (session_.StepRunning()) {
        // The scene is activated from the database the step is writing: the user waits for it.
        ReturnToActiveScene();
        return;
    }
    // The saved scene's cells, and perhaps its place in the order, change: the scene asked for
    // is found by its key in the list read after the save.
    switch (session_.LeaveActiveScene([this, key] {
        if (session_.List()->Find(key)) Activate(key);
    })) {
        case Leaving::Free:
            Activate(key);
            return;
        case Leaving::Saving:
        case Leaving::Stays:
            ReturnToActiveScene();
            return;
    }
}

void ScenesListWindow::ReturnToActiveScene() {
    ShowActiveScene({session_.Wanted()});
    // A click in the view selects its row after the move that asked: the view is put right again
    // once that is done.
    QMetaObject::invokeMethod(
        this, [this] { ShowActiveScene({session_.Wanted()}); }, Qt::QueuedConnection);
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
    // After a save of the edits the save is the newest step: the undo takes it back.
    if (session_.LeaveActiveScene([this] { session_.Undo(); }) == Leaving::Free) session_.Undo();
}

void ScenesListWindow::RedoStep() {
    if (session_.StepRunning() || session_.RedoLabel().isEmpty()) return;
    // A save clears the redo steps: nothing is left to redo after it.
    if (session_.LeaveActiveScene({}) == Leaving::Free) session_.Redo();
}

}  // namespace orvanta
