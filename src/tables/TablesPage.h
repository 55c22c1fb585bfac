#pragma once
// The "Scene images table" page: thumbnail table pages of the shown scene's clip, made by the
// table maker (tessello) beside the program, paged through and zoomed. The maker is watched, not
// waited for: each page is shown the moment it lands. Load makes the table, Unload ends a maker
// at work.
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "session/ActiveScene.h"
#include "session/ActiveScenePage.h"
#include "tables/TableMakerProcess.h"

class QComboBox;
class QGroupBox;
class QLayout;
class QPushButton;
class QScrollArea;
class QSlider;

namespace orvanta {

struct AppState;
class StatusPanels;
class TableImage;
class TablePageLoaderThread;

class TablesPage : public QWidget, public ActiveScenePage {
    Q_OBJECT
  public:
    // Of `names` the page reads the workspace names only (ExeDir, TableImageBase).
    explicit TablesPage(const AppState& names, QWidget* parent = nullptr);
    ~TablesPage() override;

    // Forgets the previous scene's table (its maker, picture and text) and keeps the new scene.
    void ShowScene(const ActiveScene* scene) override;
    // Makes the table of the scene's clip for the columns, rows and pages chosen now; page 1 is
    // shown as soon as it lands. A scene without a clip says so in the status bar.
    void Load() override;
    // Ends a maker at work at once.
    void Unload() override;
    // A page of the scene's table has been shown.
    bool Loaded() const override { return tablesMade_; }

    // The table maker's arguments for the columns, rows and pages chosen now.
    QStringList MakeCommandArguments() const;
    // The file of page `page` of the current table.
    QString PageFile(int page) const;

    QScrollArea* scrollArea;
    TableImage* tableImage;
    QSlider* pageBar;
    QWidget* controlStrip;
    QPushButton* firstButton;
    QPushButton* previousButton;
    QPushButton* nextButton;
    QPushButton* lastButton;
    QGroupBox* scaleGroup;
    QComboBox* scaleBox;
    QGroupBox* columnsGroup;
    QComboBox* columnsBox;
    QGroupBox* rowsGroup;
    QComboBox* rowsBox;
    QGroupBox* pagesGroup;
    QComboBox* pagesBox;
    // This page's status bar: one panel with the maker's progress ("Page 2 of 3 made") or its
    // own words when it fails. The main window places it and shows it with the page.
    StatusPanels* statusBar;

    // A maker runs (or waits for the previous one to end).
    bool Making() const { return maker_.Busy(); }

  signals:
    // Page `page` of the table being made is in place.
    void pageMade(int page);

  public slots:
    // Shows the page at the bar once the loader has decoded it; a damaged page leaves the
    // picture as it was.
    void ShowTablePage();
    void ShowPageAtBar();
    void ShowFirstPage();
    void ShowPreviousPage();
    void ShowNextPage();
    void ShowLastPage();
    void ApplyScale();

  private:
    void BuildControls();
    QLayout* BuildPictureArea();
    QWidget* BuildPageBar();
    QWidget* BuildControlStrip();
    void ConnectControls();
    void TakeMadePage(int page);
    // Has page `page` decoded on the loader's thread and shown, unless another is asked for
    // before it is ready.
    void LoadPage(int page);
    void TakeFailure(const QString& why);
    // `pageSize` is the page's own size when `picture` is a reduced decode of it.
    void ShowPicture(const QImage& picture, QSize pageSize = QSize());
    void TakePreview(int ticket, const QImage& picture, QSize pageSize);
    void TakeLoadedPage(int ticket, const QImage& picture, const QString& error);
    // A new choice of Columns, Rows or Pages re-makes the table of the current scene.
    void RemakeForChoice();

    const AppState& names_;
    std::optional<ActiveScene> scene_;
    bool tablesMade_ = false;
    TableMakerProcess maker_;
    QStringList makingArguments_;  // of the maker at work
    std::unique_ptr<TablePageLoaderThread> loader_;
    int loadTicket_ = 0;  // a page loaded for an older wish is not shown
};

}  // namespace orvanta
