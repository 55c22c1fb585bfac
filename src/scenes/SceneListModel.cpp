#include "scenes/SceneListModel.h"

#include "store/ShownText.h"

namespace orvanta {

SceneListModel::SceneListModel(QObject* parent) : QAbstractTableModel(parent) {}

void SceneListModel::SetList(SceneListSnapshot list) {
    beginResetModel();
    list_ = list ? std::move(list) : std::make_shared<const SceneList>();
    endResetModel();
}

int SceneListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_->Size());
}

int SceneListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kListColumns;
}

QVariant SceneListModel::CellData(const QString& text, ListColumn column, int role) {
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const QString shown = ShownText(text);
        // A cell shows one line; the text with its line breaks is in the status bar and the
        // tooltip.
        if (role == Qt::DisplayRole && shown.contains(QLatin1Char('\n'))) {
            return QString(shown)
                .replace(QLatin1String("\r\n"), QLatin1String(" "))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        return shown;
    }
    if (role == Qt::TextAlignmentRole && column == ListColumn::N)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant SceneListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const ListColumn column = ColumnAt(index.column());
    const std::optional<SceneField> field = FieldOfColumn(column);
    const QString text = field ? list_->Text(*field, static_cast<size_t>(index.row()))
                               : QString::number(index.row() + 1);
    return CellData(text, column, role);
}

QVariant SceneListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kListColumns)
        return ColumnTitle(ColumnAt(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace orvanta
