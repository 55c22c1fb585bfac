#include "store/SceneGridModel.h"

#include "store/ShownText.h"

namespace orvanta {

SceneGridModel::SceneGridModel(const SceneGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {}

int SceneGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.RowCount() - 1;
}

int SceneGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : SceneGrid::kColumns;
}

QVariant SceneGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const QString text = ShownText(grid_.Cell(index.column(), index.row() + 1));
        // A cell shows one line; the text with its line breaks is in the status bar and the
        // tooltip.
        if (role == Qt::DisplayRole && text.contains(QLatin1Char('\n'))) {
            return QString(text)
                .replace(QLatin1String("\r\n"), QLatin1String(" "))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        return text;
    }
    if (role == Qt::TextAlignmentRole && index.column() == SceneColumn::N) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant SceneGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < SceneGrid::kColumns) {
        return SceneGrid::Titles()[static_cast<size_t>(section)];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace orvanta
