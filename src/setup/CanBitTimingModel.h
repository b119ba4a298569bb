#pragma once
// The bit-timing calculator's result list: one row per register setting, five columns
// (BTR 0, BTR 1, SJW, bit rate, sample point). Sorting orders by the column's value, not its
// text, so "$0A" follows "$09" and 1000 kbit/s follows 125.
#include "setup/CanBitTiming.h"

#include <QAbstractTableModel>

// The calculator window's texts (table "TCANBaudRateCalc") in the interface language.
QString CanBitTimingText(const char *id);

class TCanBitTimingModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<TBitTiming> rows);
    void Clear() { SetRows({}); }
    const TBitTiming &Row(int row) const { return FRows[size_t(row)]; }
    const std::vector<TBitTiming> &Rows() const { return FRows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    std::vector<TBitTiming> FRows;
};
