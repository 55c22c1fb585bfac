#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/VisualStyle.h"
#include "session/SceneSession.h"

namespace orvanta {

MainWindow::MainWindow(PageDispatch& dispatch, QWidget* parent)
    : QMainWindow(parent), dispatch_(dispatch) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Orvanta"));
    move(0, 0);
    resize(777, 493);

    BuildMenus();
    BuildEditMenu();
    BuildPageTabs();

    // The user's choice of page: the page left is paused before the new one is loaded.
    connect(pageTabs, &QTabWidget::currentChanged, this, [this](int) {
        LeavePage(shownPage_);
        shownPage_ = pageTabs->currentIndex();
        ShowCurrentPage();
    });
}

void MainWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    openAction = file->addAction(tr("&Open"), this, &MainWindow::openRequested);
    openAction->setShortcut(QKeySequence::Open);
    recentMenu = file->addMenu(tr("Open &Recent"));
    recentMenu->setEnabled(false);
    newDatabaseAction = file->addAction(tr("&New scene database from videos..."), this,
                                        &MainWindow::newDatabaseRequested);
    file->addSeparator();
    exportAction = file->addAction(tr("&Export to HTML"), this, &MainWindow::exportRequested);
    exportScenesAction =
        file->addAction(tr("Export &scenes as..."), this, &MainWindow::exportScenesRequested);
    file->addSeparator();
    exitAction = file->addAction(tr("E&xit"), this, &MainWindow::ExitProgram);
    exitAction->setShortcut(QKeySequence::Quit);
    menuBar()->addMenu(tr("&View"))->addAction(MakeDesktopStyleAction(this));
    QMenu* window = menuBar()->addMenu(tr("&Window"));
    scenesListAction =
        window->addAction(tr("&Scenes list"), this, &MainWindow::scenesListRequested);
    descriptionAction =
        window->addAction(tr("Scene &description"), this, &MainWindow::descriptionRequested);
    mapAction = window->addAction(tr("Scene &map"), this, &MainWindow::mapRequested);
    scenesListAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    descriptionAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    mapAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    // The keys bring a window forward from any of the program's windows.
    for (QAction* action : {scenesListAction, descriptionAction, mapAction})
        action->setShortcutContext(Qt::ApplicationShortcut);
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    manualAction = help->addAction(tr("&Manual"), this, &MainWindow::manualRequested);
    manualAction->setShortcut(QKeySequence::HelpContents);
    help->addSeparator();
    onlineHelpAction = help->addAction(tr("O&n-line help"), this, &MainWindow::onlineHelpRequested);
    help->addSeparator();
    aboutAction = help->addAction(tr("&About"), this, &MainWindow::aboutRequested);
}

void MainWindow::BuildEditMenu() {
    editMenu = new QMenu(tr("&Edit"), this);
    // Between File and Window.
    const QList<QAction*> menus = menuBar()->actions();
    menuBar()->insertMenu(menus.size() > 1 ? menus[1] : nullptr, editMenu);
    undoAction = editMenu->addAction(tr("Undo"), this, &MainWindow::undoRequested);
    redoAction = editMenu->addAction(tr("Redo"), this, &MainWindow::redoRequested);
    undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // Also from the scenes list and the other windows; a text field's own undo keeps the key
    // while it has the focus.
    for (QAction* action : {undoAction, redoAction}) {
        action->setShortcutContext(Qt::ApplicationShortcut);
        action->setEnabled(false);
    }
}

void MainWindow::ShowHistorySteps(const QString& undoLabel, const QString& redoLabel) {
    undoAction->setText(undoLabel.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undoLabel));
    undoAction->setEnabled(!undoLabel.isEmpty() && readOnlyReason_.isEmpty());
    redoAction->setText(redoLabel.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redoLabel));
    redoAction->setEnabled(!redoLabel.isEmpty() && readOnlyReason_.isEmpty());
}

void MainWindow::ShowReadOnly(const QString& reason) {
    readOnlyReason_ = reason;
    if (!reason.isEmpty()) setWindowTitle(windowTitle() + QLatin1Char(' ') + tr("(read-only)"));
    for (QAction* action : {undoAction, redoAction}) {
        action->setToolTip(reason.isEmpty() ? action->text() : reason);
        if (!reason.isEmpty()) action->setEnabled(false);
    }
    // The menu shows its actions' tooltips only when asked to.
    editMenu->setToolTipsVisible(!reason.isEmpty());
}

void MainWindow::BuildPageTabs() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pageTabs = new QTabWidget(central);
    pageTabs->setObjectName(QStringLiteral("pageTabs"));
    pageTabs->setDocumentMode(true);
    const QString captions[] = {tr("Scene video"), tr("Scene images"), tr("Scene images table"),
                                tr("Source video")};
    for (int i = 0; i < 4; ++i) {
        auto* sheet = new QWidget(pageTabs);
        sheet->setObjectName(QStringLiteral("pageSheet%1").arg(i + 1));
        auto* sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setContentsMargins(0, 0, 0, 0);
        pageTabs->addTab(sheet, captions[i]);
        pageSheets[static_cast<size_t>(i)] = sheet;
    }
    layout->addWidget(pageTabs, 1);
    setCentralWidget(central);
}

void MainWindow::SetRecentFiles(const QStringList& files) {
    recentMenu->clear();
    for (int i = 0; i < files.size(); ++i) {
        // An ampersand in a file name is doubled so that it is shown, not taken as a mnemonic.
        QString caption = files[i];
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (i < 9) caption = QStringLiteral("&%1 ").arg(i + 1) + caption;
        const QString path = files[i];
        recentMenu->addAction(caption, this, [this, path] { emit openRecentRequested(path); });
    }
    recentMenu->setEnabled(!files.isEmpty());
}

void MainWindow::SetPages(const std::array<QWidget*, 4>& pages,
                          const std::array<QStatusBar*, 4>& statusBars) {
    auto* layout = static_cast<QVBoxLayout*>(centralWidget()->layout());
    for (size_t i = 0; i < 4; ++i) {
        if (pages[i]) pageSheets[i]->layout()->addWidget(pages[i]);
        statusBars_[i] = statusBars[i];
        if (statusBars[i]) {
            statusBars[i]->setParent(centralWidget());
            layout->addWidget(statusBars[i]);
            statusBars[i]->setVisible(static_cast<int>(i) == pageTabs->currentIndex());
        }
    }
}

void MainWindow::PlayCurrentPage() { dispatch_.Play(pageTabs->currentIndex()); }

void MainWindow::StopAllPages() { dispatch_.Stop(); }

void MainWindow::LeavePage(int leaving) { dispatch_.Leaving(leaving); }

void MainWindow::ShowCurrentPage() {
    const int page = pageTabs->currentIndex();
    for (QStatusBar* bar : statusBars_) {
        if (bar) bar->hide();
    }
    if (QStatusBar* bar = statusBars_[static_cast<size_t>(page)]) bar->show();
    dispatch_.Shown(page);
}

void MainWindow::ExitProgram() {
    // File > Exit ends the program without the close query, but not with edits unasked about.
    if (MayClose([] { QApplication::quit(); })) QApplication::quit();
}

void MainWindow::CloseWithoutAsking() {
    askBeforeClosing_ = false;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (askBeforeClosing_ && !MayClose([this] { CloseWithoutAsking(); })) {
        event->ignore();
        return;
    }
    emit closing();
    event->accept();
    QApplication::quit();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    emit resized();
}

bool MainWindow::MayClose(std::function<void()> afterSave) {
    return !session_ || session_->LeaveActiveScene(std::move(afterSave)) == Leaving::Free;
}

}  // namespace orvanta
