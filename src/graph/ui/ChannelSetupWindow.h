#pragma once
// TChannelSetup ("Channel Set-Up"): the graph module's dialog for the speed trace, the 56
// graph channels and their axes; two grids, one shown at a time. Apply writes both into the
// graph model (graph/model/ChannelSetup) and redraws the chart; Cancel drops them. Modal, so
// the main window waits while it is open.
#include "graph/model/ChannelSetup.h"

#include <QDialog>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class TGraphMenu;

class TChannelSetupWindow : public QDialog
{
    Q_OBJECT
public:
    // Channel-grid columns; the run colours follow from RunColumn.
    enum TChannelColumn { ColVisible, ColName, ColUnits, ColSmoothing, ColAxis, RunColumn };
    // Axis-grid columns.
    enum TAxisColumn { AxVisible, AxTitle, AxMin, AxMax, AxAuto, AxSymmetric, AxPosition };

    TChannelSetupWindow(TGraphMenu &menu, QWidget *parent = nullptr);

    QTableWidget *ChannelGrid() const { return Channel_Grid; }
    QTableWidget *AxisGrid() const { return Axis_Grid; }
    // Row of the speed trace (the left axis in the axis grid) and of graph channel i.
    static int SpeedRow() { return 0; }
    static int RowOf(int channel) { return channel + 1; }
    // The axis drop-down of a channel row.
    QComboBox *AxisChoice(int channel) const;
    // A side drop-down of the axis grid.
    QComboBox *SideChoice(int axis) const;
    // Picks a colour (the current one given); nullopt when cancelled. A colour dialog unless
    // replaced.
    std::function<std::optional<uint32_t>(uint32_t)> PickColour;

    void ShowChannelView();
    void ShowAxisView();
    void Apply();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FillChannelGrid();
    void FillAxisGrid();
    void ChannelItemChanged(QTableWidgetItem *item);
    void AxisItemChanged(QTableWidgetItem *item);
    void ChannelCellClicked(int row, int column);
    void RefreshAxisChoices();
    void UpdateAxisEditable(int row);
    void ColourCell(int row, int run, std::optional<uint32_t> colour);
    TChannelSetupEdits Collect() const;

    TGraphMenu &FMenu;
    TChannelSetupEdits FEdits;    // as opened; unticked rows come back from here
    std::vector<int> FRunColumns; // run n's column, 0 when not loaded
    int FLastChannelRow = 0;
    bool FFilling = false;
    QStackedWidget *FViews = nullptr;
    QTableWidget *Channel_Grid = nullptr;
    QTableWidget *Axis_Grid = nullptr;
    QAction *FChannelView = nullptr;
    QAction *FAxisView = nullptr;
};

// The graph module's "Channel scaling && Axis setup" item, added to its menu; it opens the
// dialog while a main run is shown.
void AddChannelSetupItem(class QMenu &menu, TGraphMenu &graphMenu);
