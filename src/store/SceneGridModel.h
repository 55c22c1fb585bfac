#pragma once
// Shows a SceneGrid in a QTableView: the grid's title row becomes the header, data row r is model
// row r - 1. Reads cells straight from the grid, so a list of 100 000 scenes costs no copies.
#include <QAbstractTableModel>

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

    // Call around every change of the grid's rows.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }

  private:
    const SceneGrid& grid_;
};

}  // namespace orvanta
