#pragma once
// TGraphGrid ("Graph : Data"): for each run its file name, run time and the value of speed and
// every graph channel at the chart's cursor, one column per run, with a check box per row that
// shows or hides the channel. The values come from the graph model's cursor cells.
#include "seams/GraphSeams.h"

#include <QWidget>

class QTableWidget;
class TGraphMenu;

class TGraphGrid : public QWidget, public TGraphGridService
{
    Q_OBJECT
public:
    static constexpr int RowCount = 60;
    static constexpr int ColumnCount = 6;

    TGraphGrid(TGraphMenu &menu, QWidget *parent = nullptr);
    ~TGraphGrid() override;

    QTableWidget *Grid() const { return FGrid; }
    QString Cell(int column, int row) const;

    // TGraphGridService
    void SetHeaderCell(int column, const QString &text) override;

    void ShowCursorValues(double x);
    void BuildLabels();
    void ShowRunTime(int slot);
    void FillRun(int slot);
    void ClearRun(int slot);
    void LayOut();
    // Type-ahead: the next row whose label starts with the letter; -1 when none.
    int FindLabel(QChar letter);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetCell(int column, int row, const QString &text, uint32_t colour = 0,
                 bool coloured = false);
    void CheckChanged(int row, bool checked);

    TGraphMenu &FMenu;
    QTableWidget *FGrid = nullptr;
    int SearchRow = 3;
    bool FUpdating = false;
};
