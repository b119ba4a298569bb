/*
 * Shows chosen channels in a top-level window of its own: one X channel against up to
 * CustomYAxisCount Y channels on one QCustomPlot, each Y slot on its own left axis. FLogic holds
 * the axis choices and smoothing and builds the series; UpdateGraph takes its result, styles one
 * persistent QCPCurve per slot, resets the ranges through UndoZoom and places the crosshair
 * cursor, while Refeed runs before every replot to thin each series into its curve for the current
 * ranges. Keys and the wheel on the chart go through eventFilter to HandleKey and Zoom. The
 * window's menu is a separate parentless QMenu, linked into the shell's navigator whenever the
 * window becomes active. PresetGCircle turns the window into a square point plot of ChLatAcc
 * against ChLongAcc with its editing items hidden.
 */
#include "graph/ui/CustomGraph.h"

#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"
#include "graph/ui/CustomRange.h"
#include "graph/ui/GraphWindows.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/chart/ChartExport.h"
#include "platform/chart/PathDecimator.h"
#include "platform/widgets/AccessKeys.h"
#include "platform/widgets/Shell.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace
{
const QColor CustomCursorColour(0x80, 0, 0); // maroon

// Paints an axis line, its ticks and both label kinds in one colour, so each Y axis matches its
// trace.
void StyleAxis(QCPAxis *axis, const QColor &colour)
{
    axis->setBasePen(QPen(colour));
    axis->setTickPen(QPen(colour));
    axis->setSubTickPen(QPen(colour));
    axis->setLabelColor(colour);
    axis->setTickLabelColor(colour);
}

// The smallest and largest finite value; nullopt when there is none.
std::optional<QCPRange> Extent(const std::vector<double> &v)
{
    double lo = qInf(), hi = -qInf();
    for (double d : v)
        if (std::isfinite(d)) {
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    // An empty vector or one with no finite value leaves lo at +inf above hi, so nullopt.
    if (!(lo <= hi))
        return std::nullopt;
    // A flat series is widened by 1 each way so its range is never zero-sized: all values 3 give
    // 2..4.
    if (lo == hi) {
        lo -= 1.0;
        hi += 1.0;
    }
    return QCPRange(lo, hi);
}
} // namespace

TCustomGraph::TCustomGraph(TShell &shell, TGlobalVariables &model, QWidget *parent)
    : QWidget(parent, Qt::Window), FShell(shell), FModel(model), FLogic(model)
{
    setObjectName(QStringLiteral("CustomGraph"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(CustomGraphText("IDS_CAPTION"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Chart1 = new QCustomPlot(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    layout->addWidget(Chart1);
    Chart1->setBackground(Qt::white);
    Chart1->setNotAntialiasedElements(QCP::aePlottables);
    // A rectangle dragged on the chart zooms the axes chosen below.
    Chart1->setSelectionRectMode(QCP::srmZoom);
    Chart1->selectionRect()->setPen(QPen(Qt::blue));
    Chart1->xAxis2->setVisible(false);
    Chart1->yAxis2->setVisible(false);
    // The chart's key and wheel events reach eventFilter before the chart handles them;
    // StrongFocus lets the chart take the keys.
    Chart1->installEventFilter(this);
    Chart1->setFocusPolicy(Qt::StrongFocus);
    // The extra axes stack left of the plot in their order, each as wide as its labels need.
    for (QCPAxis *&axis : FCustomAxes) {
        axis = Chart1->axisRect()->addAxis(QCPAxis::atLeft);
        axis->grid()->setVisible(false);
        axis->setVisible(false);
    }
    // A zoom rectangle drawn with the mouse zooms every Y axis.
    Chart1->axisRect()->setRangeZoomAxes({Chart1->xAxis, Chart1->yAxis, FCustomAxes[0],
                                          FCustomAxes[1], FCustomAxes[2]});
    // The crosshair sits on a point of the first series; PlaceCursor moves and shows it only while
    // the cursor is active.
    CursorTool = new QCPItemTracer(Chart1);
    CursorTool->setStyle(QCPItemTracer::tsCrosshair);
    CursorTool->setPen(QPen(CustomCursorColour));
    CursorTool->setSelectable(false);
    CursorTool->setVisible(false);
    // Because every replot re-thins the data first, zooming and range changes never need a
    // separate data refresh.
    connect(Chart1, &QCustomPlot::beforeReplot, this, [this] { Refeed(); });
    BuildMenu();
    connect(&TMessageHub::Instance(), &TMessageHub::LanguageChanged, this,
            [this] { LanguageChanged(); });
    // Maximised over the work area below the main window.
    if (QWidget *main = shell.MainWidget()) {
        // Without a screen the window falls back to 1024x768; its top is moved just below the main
        // window only when that lies inside the area and leaves more than 100 pixels: area top 0,
        // bottom 1039, main frame bottom 199 gives top 200.
        const QScreen *screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
        QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const int top = main->frameGeometry().bottom() + 1;
        if (top > area.top() && top < area.bottom() - 100)
            area.setTop(top);
        setGeometry(area);
    }
}

TCustomGraph::~TCustomGraph()
{
    // The menu was made without a parent, so it is deleted here; its submenus and actions are its
    // children and go with it.
    if (Closed)
        Closed();
    delete CustomGraph_SubMenu;
}

QAction *TCustomGraph::Item(const char *name) const
{
    // findChild searches the whole menu tree by object name and gives null when no item has that
    // name.
    return CustomGraph_SubMenu->findChild<QAction *>(QLatin1String(name));
}

void TCustomGraph::BuildMenu()
{
    CustomGraph_SubMenu = new QMenu();
    CustomGraph_SubMenu->setObjectName(QStringLiteral("CustomGraph_SubMenu"));
    CustomGraph_SubMenu->setTitle(CustomGraphText("IDS_CAPTION"));
    // The textId property keeps the translation id so LanguageChanged can retranslate the item
    // later.
    auto item = [this](QMenu *menu, const char *name, const char *text) {
        auto *a = new QAction(CustomGraphText(text), menu);
        a->setObjectName(QLatin1String(name));
        a->setProperty("textId", QByteArray(text));
        menu->addAction(a);
        return a;
    };
    auto submenu = [](QMenu *parent, const char *name, const char *text) {
        QMenu *m = parent->addMenu(CustomGraphText(text));
        m->setObjectName(QLatin1String(name));
        m->setProperty("textId", QByteArray(text));
        // The submenu's action takes the same name so Item can find it, as PresetGCircle does to
        // hide whole submenus.
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    // Slot 0 is the X axis; slots 1..CustomYAxisCount sit inside one Y menu and all carry the
    // IDS_YAXIS id, so after a language change they show that plain text until the Y menu opens
    // again.
    FAxisMenus[0] = submenu(CustomGraph_SubMenu, "TBSubmenuItem2", "IDS_XAXIS");
    QMenu *y = submenu(CustomGraph_SubMenu, "TBSubmenuItem3", "IDS_YAXIS");
    for (int n = 1; n <= CustomYAxisCount; ++n) {
        const QByteArray name = "YAxis" + QByteArray::number(n);
        FAxisMenus[static_cast<size_t>(n)] = submenu(y, name.constData(), "IDS_YAXIS");
    }
    // The Y menus are named after their axis' choice when the Y menu opens.
    connect(y, &QMenu::aboutToShow, this, [this] {
        FLogic.RefreshTitles();
        for (int n = 1; n <= CustomYAxisCount; ++n)
            FAxisMenus[static_cast<size_t>(n)]->setTitle(
                QString::number(n) + QStringLiteral(" - ") +
                AccessKeys::Plain(FLogic.Axes[static_cast<size_t>(n)].Title));
    });
    // Each axis menu starts with a line edit for the smoothing width, wrapped in a QWidgetAction
    // and followed by a separator; the channel entries come after.
    for (int axis = 0; axis <= CustomYAxisCount; ++axis) {
        QMenu *menu = FAxisMenus[static_cast<size_t>(axis)];
        auto *edit = new QLineEdit(menu);
        edit->setObjectName(axis == 0 ? QStringLiteral("SmoothX_Edit")
                                      : QStringLiteral("SmoothY%1_Edit").arg(axis));
        edit->setPlaceholderText(CustomGraphText("IDS_SMOOTHVALUE"));
        edit->setToolTip(CustomGraphText("IDS_SMOOTHVALUE"));
        edit->setText(QStringLiteral("0"));
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, axis] {
            // Text that is no width 0..999 gives way to the width the axis keeps.
            if (!FLogic.SetSmoothing(axis, edit->text()))
                edit->setText(QString::number(FLogic.Axes[static_cast<size_t>(axis)].Smoothing));
        });
        FSmoothEdits[static_cast<size_t>(axis)] = edit;
        // The offered channels follow the main run loaded now.
        connect(menu, &QMenu::aboutToShow, this, [this] { FillAxisMenus(); });
        auto *holder = new QWidgetAction(menu);
        holder->setDefaultWidget(edit);
        menu->addAction(holder);
        menu->addSeparator();
    }
    FillAxisMenus();
    connect(item(CustomGraph_SubMenu, "UpdateGraph_Item", "IDS_UPDATEGRAPH"), &QAction::triggered,
            this, &TCustomGraph::UpdateGraph);
    QMenu *type = submenu(CustomGraph_SubMenu, "Type_SubMenu", "IDS_GRAPHTYPE");
    auto *group = new QActionGroup(type);
    QAction *line = item(type, "LineGraph_Item", "IDS_LINEGRAPH");
    QAction *points = item(type, "PointGraph_Item", "IDS_POINTGRAPH");
    for (QAction *a : {line, points}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    line->setChecked(true);
    connect(line, &QAction::triggered, this, [this] { SetPointGraph(false); });
    connect(points, &QAction::triggered, this, [this] { SetPointGraph(true); });
    connect(item(CustomGraph_SubMenu, "AxisRange_Item", "IDS_SETRANGE"), &QAction::triggered, this,
            &TCustomGraph::SetRange);
    connect(item(CustomGraph_SubMenu, "Print_Item", "IDS_PRINT"), &QAction::triggered, this,
            [this] { PrintChartWithDialog(*Chart1, this, true, false); });
    connect(item(CustomGraph_SubMenu, "Export_Item", "IDS_EXPORT"), &QAction::triggered, this,
            [this] {
                QString error;
                // A false result with an empty message shows nothing.
                if (!ExportChartWithDialog(*Chart1, this, CustomGraphText("IDS_EXPORT"), &error) &&
                    !error.isEmpty())
                    Notifier().ShowError(error);
            });
    connect(item(CustomGraph_SubMenu, "Close_Item", "IDS_CLOSECUSTOMGRAPH"), &QAction::triggered,
            this, &QWidget::close);
}

void TCustomGraph::FillAxisMenus()
{
    // Only actions marked channelEntry are removed, so each menu's smoothing edit and separator
    // stay; each new action keeps its axis and channel id for FLogic.Choose.
    const std::vector<TCustomChannelEntry> offered = FLogic.OfferedList();
    for (int axis = 0; axis <= CustomYAxisCount; ++axis) {
        QMenu *menu = FAxisMenus[static_cast<size_t>(axis)];
        for (QAction *a : menu->actions())
            if (a->property("channelEntry").toBool())
                delete a;
        for (const TCustomChannelEntry &e : offered) {
            auto *a = new QAction(AccessKeys::Plain(e.Text), menu);
            a->setProperty("channelEntry", true);
            connect(a, &QAction::triggered, this,
                    [this, axis, id = e.ChannelId] { FLogic.Choose(axis, id); });
            menu->addAction(a);
        }
    }
}

void TCustomGraph::LanguageChanged()
{
    setWindowTitle(CustomGraphText("IDS_CAPTION"));
    for (QAction *a : CustomGraph_SubMenu->findChildren<QAction *>())
        if (const QByteArray id = a->property("textId").toByteArray(); !id.isEmpty())
            a->setText(CustomGraphText(id.constData()));
    for (QMenu *m : CustomGraph_SubMenu->findChildren<QMenu *>())
        if (const QByteArray id = m->property("textId").toByteArray(); !id.isEmpty())
            m->setTitle(CustomGraphText(id.constData()));
    FillAxisMenus();
}

QCPAxis *TCustomGraph::YAxis(int yAxis) const
{
    // Slot 1 and any number outside 2..CustomYAxisCount fall back to the primary left axis.
    if (yAxis >= 2 && yAxis <= CustomYAxisCount)
        return FCustomAxes[static_cast<size_t>(yAxis - 2)];
    return Chart1->yAxis;
}

bool TCustomGraph::YAxisShown(int yAxis) const
{
    // Slot 1 counts as shown without checking, since its axis is the chart's own left axis, which
    // UpdateGraph never hides.
    return yAxis == 1 || YAxis(yAxis)->visible();
}

void TCustomGraph::UpdateGraph()
{
    // All labels are cleared and the extra axes hidden first, so an axis left without a series
    // after the rebuild shows nothing.
    FPlot = FLogic.Build();
    Chart1->xAxis->setLabel(QString());
    Chart1->yAxis->setLabel(QString());
    for (QCPAxis *axis : FCustomAxes) {
        axis->setLabel(QString());
        axis->setVisible(false);
    }
    for (int n = 1; n <= CustomYAxisCount; ++n) {
        QCPCurve *&curve = FCurves[static_cast<size_t>(n - 1)];
        // Each slot's curve is made once, on its slot's axis, and kept; its data is cleared here
        // and refilled by Refeed on the replot.
        if (!curve) {
            curve = new QCPCurve(Chart1->xAxis, YAxis(n));
            curve->setSelectable(QCP::stNone);
        }
        curve->data()->clear();
        const QColor colour = ColourOf(CustomAxisColour(n));
        curve->setPen(QPen(colour));
        if (FPointGraph) {
            // Editions 1 and 2 draw circles of size 2; any other edition draws squares of size 1,
            // both in the trace's colour.
            const bool circles = FModel.Constants.Edition == 1 || FModel.Constants.Edition == 2;
            curve->setLineStyle(QCPCurve::lsNone);
            curve->setScatterStyle(
                QCPScatterStyle(circles ? QCPScatterStyle::ssCircle : QCPScatterStyle::ssSquare,
                                colour, colour, circles ? 2 : 1));
        } else {
            curve->setLineStyle(QCPCurve::lsLine);
            curve->setScatterStyle(QCPScatterStyle());
        }
        const std::optional<TCustomSeries> &s = FPlot.Series[static_cast<size_t>(n - 1)];
        if (!s)
            continue;
        Chart1->xAxis->setLabel(FPlot.BottomTitle);
        QCPAxis *axis = YAxis(n);
        StyleAxis(axis, colour);
        axis->setLabel(s->Title);
        axis->setVisible(true);
    }
    // With slot 1 empty its axis was not styled in the loop, so it is reset to black rather than
    // keeping the last trace colour.
    if (!FPlot.Series[0])
        StyleAxis(Chart1->yAxis, Qt::black);
    UndoZoom();
    FCursor = 0;
    // The cursor needs a first series with points, and is off in point mode; PlaceCursor relies on
    // this before reading the series.
    FCursorActive = !FPointGraph && FPlot.Series[0] && !FPlot.Series[0]->X.empty();
    PlaceCursor();
    Chart1->replot();
    setFocus();
}

void TCustomGraph::UndoZoom()
{
    // The square view uses a fixed -1.5..1.5 on X and the left axis only.
    if (FSquare) {
        Chart1->xAxis->setRange(-1.5, 1.5);
        Chart1->yAxis->setRange(-1.5, 1.5);
    } else {
        std::optional<QCPRange> xRange;
        for (int n = 1; n <= CustomYAxisCount; ++n) {
            const std::optional<TCustomSeries> &s = FPlot.Series[static_cast<size_t>(n - 1)];
            if (!s)
                continue;
            if (const std::optional<QCPRange> r = Extent(s->Y))
                YAxis(n)->setRange(*r);
            // X takes the union of every present series' X extent: series spanning 0..10 and 5..20
            // give 0..20; an axis with no finite values keeps its range.
            if (const std::optional<QCPRange> r = Extent(s->X))
                xRange = xRange ? QCPRange(std::min(xRange->lower, r->lower),
                                           std::max(xRange->upper, r->upper))
                                : *r;
        }
        if (xRange)
            Chart1->xAxis->setRange(*xRange);
    }
    Chart1->replot();
}

void TCustomGraph::SetPointGraph(bool points)
{
    FPointGraph = points;
    // Checks the matching menu item so calls from code, such as PresetGCircle, keep the menu in
    // step.
    Item(points ? "PointGraph_Item" : "LineGraph_Item")->setChecked(true);
    UpdateGraph();
}

void TCustomGraph::Refeed()
{
    // Each trace is thinned to one point per pixel of its own axes.
    for (int n = 1; n <= CustomYAxisCount; ++n) {
        QCPCurve *curve = FCurves[static_cast<size_t>(n - 1)];
        const std::optional<TCustomSeries> &s = FPlot.Series[static_cast<size_t>(n - 1)];
        // A slot without a curve or without a series is skipped, leaving its curve as UpdateGraph
        // cleared it.
        if (!curve || !s)
            continue;
        QVector<QCPCurveData> points;
        TPathDecimator::ForAxes(*Chart1->xAxis, *YAxis(n)).Decimate(s->X, s->Y, points);
        curve->data()->set(points, true);
    }
}

void TCustomGraph::PlaceCursor()
{
    CursorTool->setVisible(FCursorActive);
    if (!FCursorActive)
        return;
    const TCustomSeries &s = *FPlot.Series[0];
    // Clamps to the first series' points: with 100 points, 120 becomes 99.
    FCursor = std::clamp(FCursor, 0, static_cast<int>(s.X.size()) - 1);
    CursorTool->position->setCoords(s.X[static_cast<size_t>(FCursor)],
                                    s.Y[static_cast<size_t>(FCursor)]);
}

void TCustomGraph::Zoom(bool in, bool coarse)
{
    const QCPRange x = Chart1->xAxis->range(), y = Chart1->yAxis->range();
    const TCustomView view{{x.lower, x.upper}, {y.lower, y.upper}};
    // Zooming centres on the middle of the current view, or on the cursor while it is active.
    double cx = (x.lower + x.upper) / 2, cy = (y.lower + y.upper) / 2;
    if (FCursorActive) {
        cx = CursorTool->position->coords().x();
        cy = CursorTool->position->coords().y();
    }
    const TCustomView z =
        in ? CustomZoomIn(view, coarse, !FPointGraph, cx, cy) : CustomZoomOut(view, coarse);
    Chart1->xAxis->setRange(z.X.Min, z.X.Max);
    Chart1->yAxis->setRange(z.Y.Min, z.Y.Max);
    // The other Y axes take the same share of their span as the left axis did.
    const double span = y.upper - y.lower;
    if (span > 0)
        for (QCPAxis *axis : FCustomAxes) {
            const QCPRange r = axis->range();
            axis->setRange(r.lower + (z.Y.Min - y.lower) / span * r.size(),
                           r.lower + (z.Y.Max - y.lower) / span * r.size());
        }
    Chart1->replot();
}

// Ctrl+F4 closes; Up and Down zoom in and out, Shift for the coarse step; F resets the view;
// cursor keys work only in line mode with an active cursor. False passes the key on to the
// caller's default handling.
bool TCustomGraph::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    if (key == Qt::Key_F4 && (modifiers & Qt::ControlModifier)) {
        close();
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        Zoom(key == Qt::Key_Up, shift);
        return true;
    }
    if (key == Qt::Key_F) {
        UndoZoom();
        return true;
    }
    if (FPointGraph || !FCursorActive)
        return false;
    const int count = static_cast<int>(FPlot.Series[0]->X.size());
    if (key == Qt::Key_Left || key == Qt::Key_Right)
        FCursor = CustomCursorStep(FCursor, key == Qt::Key_Left ? -1 : 1, shift, count);
    else if (key == Qt::Key_Home)
        FCursor = 0;
    else if (key == Qt::Key_End)
        FCursor = count - 1;
    else
        return false;
    PlaceCursor();
    Chart1->replot();
    return true;
}

void TCustomGraph::SetRange()
{
    TCustomRange dialog(*this);
    FRange = &dialog;
    dialog.exec();
}

void TCustomGraph::PresetGCircle(const QRect &chartFrame)
{
    for (const char *name :
         {"Type_SubMenu", "UpdateGraph_Item", "TBSubmenuItem2", "TBSubmenuItem3", "AxisRange_Item"})
        if (QAction *a = Item(name))
            a->setVisible(false);
    // The channel choices are fixed before FSquare is set and SetPointGraph rebuilds, so UndoZoom
    // takes the fixed square range.
    FLogic.ResetAxes();
    FLogic.Choose(CustomXAxis, ChLatAcc);
    FLogic.Choose(1, ChLongAcc);
    FSquare = true;
    SetPointGraph(true);
    // Both sides take the frame's height; the resize after it keeps the window square if the
    // window ended up with unequal sides.
    if (chartFrame.isValid())
        setGeometry(chartFrame.x(), chartFrame.y(), chartFrame.height(), chartFrame.height());
    const int side = std::min(width(), height());
    resize(side, side);
}

void TCustomGraph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Square mode shrinks any resize to its smaller side: 800x600 becomes 600x600; the resize's
    // own event then finds equal sides and stops.
    if (FSquare && width() != height()) {
        const int side = std::min(width(), height());
        resize(side, side);
    }
}

void TCustomGraph::keyPressEvent(QKeyEvent *event)
{
    if (!HandleKey(event->key(), event->modifiers()))
        QWidget::keyPressEvent(event);
}

bool TCustomGraph::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Chart1) {
        if (event->type() == QEvent::KeyPress) {
            auto *e = static_cast<QKeyEvent *>(event);
            if (HandleKey(e->key(), e->modifiers()))
                return true;
        } else if (event->type() == QEvent::Wheel) {
            auto *e = static_cast<QWheelEvent *>(event);
            // Every wheel event zooms and is consumed, so the chart's own wheel handling never
            // runs; a turn with no upward vertical delta zooms out.
            Zoom(e->angleDelta().y() > 0, e->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCustomGraph::changeEvent(QEvent *event)
{
    // On becoming active the window is the model's last live window and its menu is linked into
    // the shell's navigator.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        FModel.LastLiveWindow = this;
        FShell.LinkNavigatorMenu(CustomGraph_SubMenu);
    }
    QWidget::changeEvent(event);
}

void TCustomGraph::closeEvent(QCloseEvent *event)
{
    // Cleared only if it still points here, so a window activated since keeps its place.
    if (FModel.LastLiveWindow == this)
        FModel.LastLiveWindow = nullptr;
    QWidget::closeEvent(event);
}
