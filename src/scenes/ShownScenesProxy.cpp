#include "scenes/ShownScenesProxy.h"

namespace orvanta {

ShownScenesProxy::ShownScenesProxy(QObject* parent)
    : QAbstractProxyModel(parent), source_(new SceneListModel(this)) {
    setSourceModel(source_);
}

void ShownScenesProxy::Show(SceneListSnapshot list, std::vector<size_t> order,
                            const std::vector<int>* kept) {
    beginResetModel();
    source_->SetList(std::move(list));
    const size_t n = source_->List()->Size();
    order_ = order.size() == n ? std::move(order) : std::vector<size_t>();
    std::vector<char> keep;
    if (kept) {
        keep.assign(n, 0);
        for (int row : *kept)
            if (row >= 0 && static_cast<size_t>(row) < n) keep[static_cast<size_t>(row)] = 1;
    }
    rows_.clear();
    positions_.clear();
    rows_.reserve(kept ? kept->size() : n);
    positions_.reserve(rows_.capacity());
    shownOf_.assign(n, -1);
    for (size_t p = 0; p < n; ++p) {
        const size_t row = order_.empty() ? p : order_[p];
        if (kept && !keep[row]) continue;
        shownOf_[row] = static_cast<int>(rows_.size());
        rows_.push_back(static_cast<int>(row));
        positions_.push_back(static_cast<int>(p));
    }
    endResetModel();
}

std::vector<size_t> ShownScenesProxy::Order() const {
    if (!order_.empty()) return order_;
    std::vector<size_t> order(source_->List()->Size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    return order;
}

int ShownScenesProxy::ListRow(int shownRow) const {
    return shownRow >= 0 && static_cast<size_t>(shownRow) < rows_.size()
               ? rows_[static_cast<size_t>(shownRow)]
               : -1;
}

int ShownScenesProxy::ShownRow(int listRow) const {
    return listRow >= 0 && static_cast<size_t>(listRow) < shownOf_.size()
               ? shownOf_[static_cast<size_t>(listRow)]
               : -1;
}

QModelIndex ShownScenesProxy::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= kListColumns)
        return {};
    return createIndex(row, column);
}

QModelIndex ShownScenesProxy::parent(const QModelIndex&) const { return {}; }

int ShownScenesProxy::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ShownScenesProxy::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kListColumns;
}

QModelIndex ShownScenesProxy::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid()) return {};
    return source_->index(ListRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex ShownScenesProxy::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid()) return {};
    const int row = ShownRow(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QVariant ShownScenesProxy::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (ColumnAt(index.column()) == ListColumn::N)
        return SceneListModel::CellData(
            QString::number(positions_[static_cast<size_t>(index.row())] + 1), ListColumn::N, role);
    return source_->data(mapToSource(index), role);
}

QVariant ShownScenesProxy::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) return source_->headerData(section, orientation, role);
    return QAbstractProxyModel::headerData(section, orientation, role);
}

}  // namespace orvanta
