/*
 * Builds the three drift tool windows: a grid of sector results, a drift-angle meter and a
 * one-point plot of lateral against longitudinal g. Each constructor marks its window
 * delete-on-close, works out a default place (below the main window, below another window, or
 * beside the meter), and hands it to the shell, which returns the stored placement if there is
 * one. Each closeEvent writes the geometry back under the same key, so the next window opens where
 * the last one closed. The results grid's size is fixed by its column widths, and the G plot is
 * held square.
 */
#include "graph/drift/ui/DriftWindows.h"

#include "core/model/GlobalVariables.h"
#include "graph/drift/DriftTexts.h"
#include "platform/NumberFormat.h"
#include "platform/widgets/LiveGauges.h"
#include "platform/widgets/Shell.h"
#include "platform/widgets/WindowFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <cmath>

namespace
{
// Placement keys: each constructor reads its window's geometry under one of these, and its
// closeEvent writes it back under the same key.
const QString ResultsPlacement = QStringLiteral("Sector Mode\\Drift Results");
const QString MeterPlacement = QStringLiteral("Sector Mode\\Drift Meter");
const QString PlotPlacement = QStringLiteral("Sector Mode\\Drift G");
// The armed state is kept only as this header background: Armed compares a header's colour with
// it, so any other colour reads as not armed.
const QColor ArmedColour(192, 220, 192);

// Uses the main window's screen, else the primary screen, else a fixed 1024x768 area when there is
// no screen at all.
QRect WorkArea(const QWidget *main)
{
    const QScreen *screen = main ? main->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Just below a window, at the work area's left edge.
QPoint Below(const QWidget *window, const QWidget *main)
{
    const QRect area = WorkArea(main);
    // Starts one pixel under the window's frame so the two frames do not overlap; with no window,
    // starts at the top of the work area.
    const int top = window ? FrameOf(*window).bottom() + 1 : area.top();
    return {area.left(), top};
}

// With the wide-screen option the windows' least size grows by a fifth.
QSize MinimumFor(int width, int height)
{
    // Sizes are truncated, e.g. 713x165 becomes 855x198 (855.6 loses its fraction). With no
    // GlobalVariables the size is left as given.
    if (GlobalVariables && GlobalVariables->Options.WideScreen)
        return {int(width * 1.2), int(height * 1.2)};
    return {width, height};
}

Qt::WindowFlags ToolWindow()
{
    return Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}
} // namespace

// ---- Results ----

TDriftResults::TDriftResults(TShell &shell, QWidget *parent)
    : QWidget(parent, ToolWindow()), FShell(shell)
{
    setObjectName(QStringLiteral("DriftResults"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(DriftText("IDS_DRIFTRESULTS"));
    // Row 0 holds the sector headers and column 0 the captions; the remaining cells are the
    // results.
    FGrid = new QTableWidget(Rows, Columns, this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::NoSelection);
    FGrid->setAlternatingRowColors(true);
    QPalette banding = FGrid->palette();
    banding.setColor(QPalette::AlternateBase, palette().color(QPalette::ToolTipBase));
    FGrid->setPalette(banding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FGrid);
    // LayOut must run before the size is worked out, because its Retranslate sets the grid's fixed
    // width that the defaults below take.
    LayOut();
    setMinimumSize(MinimumFor(713, 165));
    QWidget *main = shell.MainWidget();
    // Height 6 * 21 + 4 = 130 gives six rows of 21 px plus the grid's border. The stored placement
    // only moves the window; its size stays at least these defaults and the minimum.
    const QRect defaults(Below(main, main), QSize(FGrid->width(), 6 * 21 + 4));
    // Defaults place the frame; the settings keep the client area.
    const QRect stored =
        shell.ReadWindowPlacement(ResultsPlacement, ClientForFrame(*this, defaults));
    // Only the place is restored: the grid fixes the size.
    setGeometry(QRect(stored.topLeft(), QSize(std::max(minimumWidth(), defaults.width()),
                                              std::max(minimumHeight(), defaults.height()))));
}

void TDriftResults::LayOut()
{
    // Every cell gets an item here, which the other methods rely on when they call item() and use
    // it at once.
    for (int r = 0; r < Rows; ++r) {
        FGrid->setRowHeight(r, 21);
        for (int c = 0; c < Columns; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            // The header row and the caption column are bold on the button colour; SetArmed later
            // recolours headers 1..6.
            if (r == 0 || c == 0) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setBackground(palette().color(QPalette::Button));
            }
            FGrid->setItem(r, c, item);
        }
    }
    Retranslate();
}

void TDriftResults::Retranslate()
{
    setWindowTitle(DriftText("IDS_DRIFTRESULTS"));
    const struct {
        int Row;
        const char *Id;
    } captions[] = {{1, "IDS_PEAKANGLE"}, {2, "IDS_AVGG"}, {3, "IDS_AVGSPEED"}, {5, "IDS_SCORE"}};
    // The first column widens to the longest caption; the window with it.
    int first = 100;
    // Captions are measured in the bold font of a caption cell, which is the font they are drawn
    // in.
    const QFontMetrics metrics(FGrid->item(1, 0)->font());
    for (const auto &c : captions) {
        const QString text = DriftText(c.Id);
        FGrid->item(c.Row, 0)->setText(text);
        // The column starts at 100 px. A caption wider than the current width sets it to the
        // caption's width plus 100: a 130 px caption makes it 230, and a later 150 px caption
        // leaves it at 230.
        if (metrics.horizontalAdvance(text) > first)
            first = metrics.horizontalAdvance(text) + 100;
    }
    for (int n = 1; n < Columns; ++n)
        FGrid->item(0, n)->setText(DriftText("IDS_SECTOR") + QLatin1Char(' ') + QString::number(n));
    FGrid->setColumnWidth(0, first);
    for (int c = 1; c < Columns; ++c)
        FGrid->setColumnWidth(c, 100);
    // With the first column at 100 this is 100 + 600 + 4 = 704 px, the six sector columns
    // included.
    FGrid->setFixedWidth(first + 100 * (Columns - 1) + 4);
}

void TDriftResults::SetArmed(int sector, bool armed)
{
    // Only sectors 1..6 have a column; any other number is ignored.
    if (sector < 1 || sector >= Columns)
        return;
    FGrid->item(0, sector)->setBackground(armed ? ArmedColour : palette().color(QPalette::Button));
}

bool TDriftResults::Armed(int sector) const
{
    return FGrid->item(0, sector)->background().color() == ArmedColour;
}

void TDriftResults::ResetHeaders()
{
    for (int n = 1; n < Columns; ++n)
        SetArmed(n, false);
}

void TDriftResults::ShowSector(int sector, const TSectorResults &r, const QString &speedUnit)
{
    if (sector < 1 || sector >= Columns)
        return;
    const TSectorAverages shown = ShownAverages(r);
    // Row 1 reads like "42 @ 65km/h", with the unit appended directly. Its tooltip is cleared so
    // an earlier no-crossing text does not linger, and row 4 is never written.
    FGrid->item(1, sector)->setText(FormatFixed(r.PeakAngle, 0) + QStringLiteral(" @ ") +
                                    FormatFixed(r.SpeedAtPeak, 0) + speedUnit);
    FGrid->item(1, sector)->setToolTip(QString());
    FGrid->item(2, sector)->setText(FormatFixed(shown.G, 2));
    FGrid->item(3, sector)->setText(FormatFixed(shown.Speed, 2));
    FGrid->item(5, sector)->setText(FormatFixed(r.Score, 2));
}

void TDriftResults::ShowNoCrossing(int sector, const QString &text)
{
    if (sector < 1 || sector >= Columns)
        return;
    // Only row 1 changes; the text is also put in the tooltip, and the other rows keep what they
    // showed.
    FGrid->item(1, sector)->setText(text);
    FGrid->item(1, sector)->setToolTip(text);
}

void TDriftResults::ClearResults()
{
    // Headers and the caption column stay; only rows 1..5 of columns 1..6 are emptied, tooltips
    // included.
    ResetHeaders();
    for (int c = 1; c < Columns; ++c)
        for (int r = 1; r < Rows; ++r) {
            FGrid->item(r, c)->setText(QString());
            FGrid->item(r, c)->setToolTip(QString());
        }
}

QString TDriftResults::Cell(int column, int row) const
{
    const QTableWidgetItem *item = FGrid->item(row, column);
    // Takes the column first, the reverse of QTableWidget::item, and gives an empty string when no
    // item is there.
    return item ? item->text() : QString();
}

void TDriftResults::closeEvent(QCloseEvent *event)
{
    // Saves the geometry before the base handler. WA_DeleteOnClose then frees the window, and the
    // QPointer holding it goes null.
    FShell.WriteWindowPlacement(ResultsPlacement, geometry());
    QWidget::closeEvent(event);
}

// ---- Meter ----

TDriftCar::TDriftCar(TShell &shell, QWidget *below, QWidget *parent)
    : QWidget(parent, ToolWindow()), FShell(shell)
{
    setObjectName(QStringLiteral("DriftCar"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(DriftText("IDS_DRIFTMETER"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setPalette(black);
    setMinimumSize(MinimumFor(175, 180));
    Meter1 = new TAngularMeter(this);
    Meter1->setObjectName(QStringLiteral("Meter1"));
    // The meter spans -90..90 degrees, with zero straight up at the start.
    Meter1->SetRange(-90, 90);
    Meter1->SetZones({QColor(Qt::black), QColor(Qt::black), QColor(Qt::black)}, 30, 40);
    Meter1->SetPosition(0);
    FCaption = new QLabel(DriftText("IDS_DRIFTANGLECAPTION"), this);
    FCaption->setAlignment(Qt::AlignCenter);
    QWidget *main = shell.MainWidget();
    // The meter goes just below the given window, or below the main window when none is given.
    const QRect defaults(Below(below ? below : main, main), QSize(300, 300));
    setGeometry(shell.ReadWindowPlacement(MeterPlacement, ClientForFrame(*this, defaults)));
}

void TDriftCar::Retranslate()
{
    setWindowTitle(DriftText("IDS_DRIFTMETER"));
    FCaption->setText(DriftText("IDS_DRIFTANGLECAPTION"));
}

void TDriftCar::ShowAngle(double degrees)
{
    // A non-finite angle (NaN or infinity) shows as 0 rather than reaching the meter.
    Meter1->SetPosition(std::isfinite(degrees) ? degrees : 0.0);
}

void TDriftCar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int captionHeight = FCaption->sizeHint().height();
    // The meter fills all but the caption strip and 5 px on the right; the max(0, ...) keeps the
    // sizes non-negative when the window is tiny.
    Meter1->setGeometry(0, 0, std::max(0, width() - 5), std::max(0, height() - captionHeight));
    FCaption->setGeometry(0, height() - captionHeight, width(), captionHeight);
}

void TDriftCar::closeEvent(QCloseEvent *event)
{
    FShell.WriteWindowPlacement(MeterPlacement, geometry());
    QWidget::closeEvent(event);
}

// ---- G-G plot ----

TDriftG::TDriftG(TShell &shell, QWidget *meter, QWidget *parent)
    : QWidget(parent, ToolWindow()), FShell(shell)
{
    setObjectName(QStringLiteral("DriftG"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(DriftText("IDS_DRIFTG"));
    Chart1 = new QCustomPlot(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setBackground(Qt::white);
    for (QCPAxis *axis : {Chart1->xAxis, Chart1->yAxis}) {
        axis->setRange(-2, 2);
        axis->grid()->setZeroLinePen(QPen(Qt::black));
    }
    Series1 = Chart1->addGraph();
    Series1->setLineStyle(QCPGraph::lsNone);
    Series1->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, QPen(Qt::red), QBrush(), 6));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Chart1);
    QWidget *main = shell.MainWidget();
    QRect defaults;
    if (meter) {
        const QRect beside = FrameOf(*meter);
        // Beside the meter: starts just right of its frame at the same top, and is a square whose
        // side is the meter frame's width.
        defaults = QRect(beside.right() + 1, beside.top(), beside.width(), beside.width());
    } else {
        defaults = QRect(Below(main, main), QSize(300, 300));
        // Without a meter the default is square, its 300 px width set equal to its height.
        defaults.setWidth(defaults.height());
    }
    setGeometry(shell.ReadWindowPlacement(PlotPlacement, ClientForFrame(*this, defaults)));
    // Cleared only after setGeometry, so resizes during construction do not trigger squaring.
    FCreating = false;
}

void TDriftG::ShowPoint(double lateral, double longitudinal)
{
    if (!std::isfinite(lateral) || !std::isfinite(longitudinal))
        lateral = longitudinal = 0.0;
    // Replaces all data with the single current point; the true flag says the one-element key
    // vector is already sorted.
    Series1->setData(QVector<double>{lateral}, QVector<double>{longitudinal}, true);
    // A queued replot lets many points arriving quickly be drawn once.
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TDriftG::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // FSquaring stops the resize below from squaring again on re-entry. For example, 320x300
    // becomes 300x300 because the shorter side wins.
    if (FCreating || FSquaring || width() == height())
        return;
    // The plot stays square: the longer side gives way.
    FSquaring = true;
    const int side = std::min(width(), height());
    resize(side, side);
    FSquaring = false;
}

void TDriftG::closeEvent(QCloseEvent *event)
{
    // Same as the other windows: the geometry is saved before the window is closed and freed.
    FShell.WriteWindowPlacement(PlotPlacement, geometry());
    QWidget::closeEvent(event);
}
