#pragma once
// TCustomGraph ("Custom Graph"): any channel of the main run against another, one X channel and
// up to four Y channels on their own axes, as lines or points, drawn from TCustomGraphModel.
// The graph controller opens one at a time (and the drift tools open it preset as their
// G-circle); its submenu goes into the navigator toolbar while it is active. Long runs are
// thinned to the view's pixels before QCustomPlot sees them.
#include "graph/model/CustomGraph.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QCPAxis;
class QCPCurve;
class QCPItemTracer;
class QCustomPlot;
class QLineEdit;
class QMenu;
class TCustomRange;
class TGlobalVariables;
class TShell;

class TCustomGraph : public QWidget
{
    Q_OBJECT
public:
    TCustomGraph(TShell &shell, TGlobalVariables &model, QWidget *parent = nullptr);
    ~TCustomGraph() override;

    TCustomGraphModel &Logic() { return FLogic; }
    QCustomPlot *Plot() const { return Chart1; }
    QMenu *NavigatorMenu() const { return CustomGraph_SubMenu; }
    QAction *Item(const char *name) const;

    // "Update Graph": rebuilds every trace from the axis choices.
    void UpdateGraph();
    void SetPointGraph(bool points);
    // Back to the traces' extents (the G-circle's fixed square).
    void UndoZoom();
    bool PointGraph() const { return FPointGraph; }
    // The cursor's point on Y1's trace (line graph only); -1 when there is none.
    int CursorIndex() const { return FCursorActive ? FCursor : -1; }
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    // The axis of a Y trace (1..4): the left axis or its custom axis.
    QCPAxis *YAxis(int yAxis) const;
    bool YAxisShown(int yAxis) const;
    // Opens the range dialog modally.
    void SetRange();
    // The G-circle of the drift tools: lateral against longitudinal acceleration as points,
    // both axes -1.5 to 1.5, the menus that would change it hidden; the window stays square.
    // Given the chart window's frame, it takes that place with the chart's height as its side.
    void PresetGCircle(const QRect &chartFrame = QRect());
    // Called when the window has gone (the controller links its own menu back).
    std::function<void()> Closed;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenu();
    void FillAxisMenus();
    void LanguageChanged();
    void Refeed();
    void PlaceCursor();
    void ApplyLayout();
    void Zoom(bool in, bool coarse);

    TShell &FShell;
    TGlobalVariables &FModel;
    TCustomGraphModel FLogic;
    TCustomPlot FPlot;
    QCustomPlot *Chart1 = nullptr;
    std::array<QCPAxis *, 3> FCustomAxes{};
    std::array<QCPCurve *, CustomYAxisCount> FCurves{};
    QCPItemTracer *CursorTool = nullptr;
    QMenu *CustomGraph_SubMenu = nullptr;
    std::array<QMenu *, CustomYAxisCount + 1> FAxisMenus{};
    std::array<QLineEdit *, CustomYAxisCount + 1> FSmoothEdits{};
    QPointer<TCustomRange> FRange;
    bool FPointGraph = false;
    bool FCursorActive = false;
    bool FSquare = false;
    int FCursor = 0;
};
