#pragma once
// The list window's own view of the snapshot: its order (a database order read descending, or a
// sort by a column of its own) and the rows the find field keeps. A light proxy of index vectors,
// made in one pass over the list: fast for 100 000 rows where a sorting proxy would compare
// QStrings. Column N numbers the rows in the list's order (before the find field keeps some of
// them).
#include <QAbstractProxyModel>
#include <vector>

#include "scenes/SceneListModel.h"

namespace orvanta {

class ShownScenesProxy : public QAbstractProxyModel {
    Q_OBJECT
  public:
    explicit ShownScenesProxy(QObject* parent = nullptr);

    // Shows `list` in `order` (list rows; empty: the order read), keeping only the list rows in
    // `kept` (ascending; null: all). One model reset.
    void Show(SceneListSnapshot list, std::vector<size_t> order, const std::vector<int>* kept);
    const SceneListSnapshot& List() const { return source_->List(); }
    // The order shown (list rows), before the find field keeps some of them.
    std::vector<size_t> Order() const;
    // The list row of a shown row, and the shown row of a list row (-1: not shown).
    int ListRow(int shownRow) const;
    int ShownRow(int listRow) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    SceneListModel* source_;
    std::vector<size_t> order_;   // the list's order (empty: as read)
    std::vector<int> rows_;       // shown row -> list row
    std::vector<int> positions_;  // shown row -> its place in order_ (N is that + 1)
    std::vector<int> shownOf_;    // list row -> shown row, or -1
};

}  // namespace orvanta
