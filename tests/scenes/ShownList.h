#pragma once
// The scenes list as the list window shows it, for the tests: the rows by their place N (from 1,
// as the N column numbers them without a find text), their cells as the snapshot holds them, and
// the place of the active scene.
#include <QString>
#include <QStringList>
#include <QTableView>

#include "scenes/ListColumns.h"
#include "scenes/ScenesListWindow.h"
#include "scenes/ShownScenesProxy.h"

namespace orvanta::test {

class ShownList {
  public:
    explicit ShownList(const ScenesListWindow& window)
        : proxy_(window.Shown()), view_(*window.sceneTable) {}

    // The rows shown.
    int Rows() const { return proxy_.rowCount(); }
    // A cell's text as the snapshot holds it (N: the number the column shows) at place `n`.
    QString Cell(ListColumn column, int n) const {
        const int row = proxy_.ListRow(n - 1);
        if (row < 0) return QString();
        if (const std::optional<SceneField> field = FieldOfColumn(column))
            return proxy_.List()->Text(*field, static_cast<size_t>(row));
        return proxy_.index(n - 1, SectionOf(column)).data().toString();
    }
    // The place of the view's current row (the active scene's), or 0 when there is none.
    int CurrentRow() const {
        const QModelIndex current = view_.currentIndex();
        return current.isValid() ? current.row() + 1 : 0;
    }
    QString Current(ListColumn column) const { return Cell(column, CurrentRow()); }
    QStringList Column(ListColumn column) const {
        QStringList values;
        for (int n = 1; n <= Rows(); ++n) values << Cell(column, n);
        return values;
    }

  private:
    const ShownScenesProxy& proxy_;
    const QTableView& view_;
};

}  // namespace orvanta::test
