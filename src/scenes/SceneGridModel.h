#pragma once
// Shows a SceneGrid in a QTableView: the grid's title row becomes the header, data row r is model
// row r - 1. Reads cells straight from the grid, whose texts are made only for the cells the view
// asks for: a list of 100 000 scenes costs no copies.
// While a filter is active the model shows only the filter's rows, in grid order.
#include <QAbstractTableModel>
#include <vector>

#include "store/SceneGrid.h"

namespace orvanta {

class SceneGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit SceneGridModel(const SceneGrid& grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A column's title as the header shows it, in the user's language.
    static QString ShownTitle(int column);

    // Call around every change of the grid's rows.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }

    // Shows only these grid rows (ascending; owned by the caller and kept alive while shown), or
    // every data row when null.
    void ShowRows(const std::vector<int>* rows);
    // The grid row of a model row; the model row of a grid row, or -1 when it is not shown.
    int GridRow(int modelRow) const;
    int ModelRow(int gridRow) const;

  private:
    const SceneGrid& grid_;
    const std::vector<int>* shown_ = nullptr;
};

}  // namespace orvanta
