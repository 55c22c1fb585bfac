#pragma once
// The session's list snapshot as a table model: one row per scene in the order read, the N column
// and the fourteen fields. Texts are made only for the cells a view asks for: a list of 100 000
// scenes costs no copies. The list window shows it through ShownScenesProxy.
#include <QAbstractTableModel>

#include "scenes/ListColumns.h"
#include "store/SceneList.h"

namespace orvanta {

class SceneListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit SceneListModel(QObject* parent = nullptr);

    // Shows another snapshot (a model reset).
    void SetList(SceneListSnapshot list);
    const SceneListSnapshot& List() const { return list_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A cell's text as the list shows it (one line; the tooltip and status bar show it whole).
    static QVariant CellData(const QString& text, ListColumn column, int role);

  private:
    SceneListSnapshot list_ = std::make_shared<const SceneList>();
};

}  // namespace orvanta
