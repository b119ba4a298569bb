#pragma once
// The result grid as a Qt table model: one model row per shown result row (the header row of the
// table is the view's header), 37 columns. Texts, use boxes (check states), background colours
// and alignment come from the engine's table; the SAVE and GRAPH cells are drawn by
// TResultGridDelegate. Writes go back through TResultGrid, so the summary rows follow a use box.
//
// The engine writes into the table behind the model's back while a run goes on; the window calls
// Refresh() when it lets the event loop run.
#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QStyledItemDelegate>

#include <vector>

class TResultGrid;

class TResultGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TRoles { CellKindRole = Qt::UserRole + 1 };

    explicit TResultGridModel(TResultGrid &grid, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The table row a model row shows.
    int TableRow(int modelRow) const;
    // The model row of a table row, -1 when hidden.
    int ModelRow(int tableRow) const;

    // Every cell and header may have changed (the row count stays).
    void Refresh();
    // The rows, headers and widths were rebuilt (reset, set-up, hiding).
    void Rebuild();
    void HideRows(const std::vector<int> &tableRows);
    // Deletes a table row through the grid; the rows below move up with what the view hides.
    void DeleteRow(int tableRow);
    void ShowAllRows();
    bool RowsHidden() const { return FHidden; }
    // The table rows out of sight, in order (none while all rows are shown).
    std::vector<int> HiddenRows() const;

private:
    TResultGrid &FGrid;
    std::vector<int> FRows; // table rows shown, in order
    bool FHidden = false;
};

// The narrowest column a SAVE or GRAPH button shows its whole caption in.
int ResultCellButtonWidth(const QFontMetrics &metrics);

// Draws SAVE and GRAPH cells as small buttons with their picture.
class TResultGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
