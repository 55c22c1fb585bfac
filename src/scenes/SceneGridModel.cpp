#include "scenes/SceneGridModel.h"

#include <QCoreApplication>
#include <algorithm>

#include "store/ShownText.h"

namespace orvanta {

SceneGridModel::SceneGridModel(const SceneGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {}

int SceneGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return shown_ ? static_cast<int>(shown_->size()) : grid_.RowCount() - 1;
}

void SceneGridModel::ShowRows(const std::vector<int>* rows) {
    beginResetModel();
    shown_ = rows;
    endResetModel();
}

int SceneGridModel::GridRow(int modelRow) const {
    if (!shown_) return modelRow + 1;
    return modelRow >= 0 && modelRow < static_cast<int>(shown_->size())
               ? (*shown_)[static_cast<size_t>(modelRow)]
               : 0;
}

int SceneGridModel::ModelRow(int gridRow) const {
    if (!shown_) return gridRow >= 1 && gridRow < grid_.RowCount() ? gridRow - 1 : -1;
    const auto at = std::lower_bound(shown_->begin(), shown_->end(), gridRow);
    return at != shown_->end() && *at == gridRow ? static_cast<int>(at - shown_->begin()) : -1;
}

int SceneGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : SceneGrid::kColumns;
}

QVariant SceneGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const QString text = ShownText(grid_.Cell(index.column(), GridRow(index.row())));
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

QString SceneGridModel::ShownTitle(int column) {
    return QCoreApplication::translate("orvanta::SceneGrid",
                                       SceneGrid::Titles()[static_cast<size_t>(column)].toUtf8());
}

QVariant SceneGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < SceneGrid::kColumns) {
        return ShownTitle(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace orvanta
