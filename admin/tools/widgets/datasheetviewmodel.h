#pragma once

#include <QIdentityProxyModel>

#include <functional>

namespace quarim {

// The grid's look over the dataset's model: sort markers and filter colour in
// the titles, the record indicator, and the colours of selected cells.
class DataSheetViewModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // 0 none, 1 ascending, 2 descending.
    std::function<int(int section)> SortMarker;
    std::function<bool(int section)> Filtered;
    std::function<int()> CurrentRow;
    std::function<bool(int row, int column)> Highlighted;
    std::function<bool()> AnyColumnSelected;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The view asks at every move of its current row, onto a new row too; the sheet
    // stores a row when it is left or entered (DataSheetGrid) instead.
    bool submit() override { return true; }
    void refreshLook();
};

} // namespace quarim
