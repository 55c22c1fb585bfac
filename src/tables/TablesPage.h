#pragma once
// The "Scene images table" page: thumbnail table pages of the active scene's clip, made by the
// table maker (tessello) beside the program, paged through and zoomed.
#include <QStringList>
#include <QWidget>

#include "tables/TableMakerProcess.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QScrollArea;
class QSlider;

namespace orvanta {

struct AppState;
class StatusPanels;
class TableImage;

class TablesPage : public QWidget {
    Q_OBJECT
  public:
    explicit TablesPage(AppState& state, QWidget* parent = nullptr);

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
    // This page's status bar (no panels); the main window places it and shows it with the page.
    StatusPanels* statusBar;

    // Forgets the previous scene's table: its picture and the page's text.
    void ClearScene();

  public slots:
    void MakeTables();
    void ShowTablePage();
    void ShowPageAtBar();
    void ShowFirstPage();
    void ShowPreviousPage();
    void ShowNextPage();
    void ShowLastPage();
    void ApplyScale();

  private:
    void BuildControls();

    AppState& state_;
    TableMakerProcess maker_;
};

}  // namespace orvanta
