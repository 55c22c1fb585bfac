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

    QScrollArea* ScrollBox2;
    TableImage* Image2;
    QSlider* TrackBar7;
    QWidget* Panel7;
    QPushButton* BitBtn9;
    QPushButton* BitBtn10;
    QPushButton* BitBtn11;
    QPushButton* BitBtn12;
    QGroupBox* Scale;
    QComboBox* ComboBox2;
    QGroupBox* GroupBox5;
    QComboBox* ComboBox3;
    QGroupBox* GroupBox6;
    QComboBox* ComboBox4;
    QGroupBox* GroupBox7;
    QComboBox* ComboBox5;
    // This page's status bar (no panels); the main window places it and shows it with the page.
    StatusPanels* StatusBar3;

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
