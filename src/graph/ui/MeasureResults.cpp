/*
 * Shows a graph measure's results in a tool window. The constructor sizes and centres the window,
 * fills one tab per loaded run through ShowMeasure, and builds the submenu whose items save, print
 * or close. ShowMeasure rebuilds every page from BuildMeasureTable, keeps the main run's table for
 * saving, and widens the window to fit the widest grid. SaveTo writes that kept table as text or
 * CSV, chosen by the file's suffix. Activation links the submenu into the shell's navigator again,
 * and the destructor calls Closed before deleting the submenu.
 */
#include "graph/ui/MeasureResults.h"

#include "graph/ui/TablePrint.h"
#include "platform/Notifier.h"
#include "platform/SaveFile.h"
#include "platform/widgets/Shell.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
constexpr int UsualWidth = 685;

QTableWidgetItem *Heading(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    QFont f = item->font();
    f.setBold(true);
    item->setFont(f);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QTableWidget *MakeTable(QWidget *parent, const TMeasureTable &t)
{
    // Two rows come before the data: row 0 holds the run name spanned across all columns, and row
    // 1 holds the headings. Data row r goes to grid row r + 2, so three data rows make a five-row
    // grid.
    auto *grid = new QTableWidget(static_cast<int>(t.Rows.size()) + 2, MeasureColumns, parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setColumnWidth(0, 170);
    for (int c = 1; c < MeasureColumns; ++c)
        grid->setColumnWidth(c, 80);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setSpan(0, 0, 1, MeasureColumns);
    grid->setItem(0, 0, Heading(t.RunName));
    const QStringList headings = MeasureHeadings();
    for (int c = 0; c < MeasureColumns; ++c)
        grid->setItem(1, c, Heading(headings[c]));
    for (size_t r = 0; r < t.Rows.size(); ++r)
        for (int c = 0; c < MeasureColumns; ++c) {
            auto *item = new QTableWidgetItem(t.Rows[r][static_cast<size_t>(c)]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(static_cast<int>(r) + 2, c, item);
        }
    // The bold headings of some languages need more than the usual widths.
    const int usual[MeasureColumns] = {170, 80, 80, 80, 80, 80, 80};
    // Resizing to contents can shrink columns below the widths set above, so the max restores
    // them. A heading that needs 95 pixels keeps 95, and one that needs 60 goes back to 80.
    grid->resizeColumnsToContents();
    for (int c = 0; c < MeasureColumns; ++c)
        grid->setColumnWidth(c, std::max(grid->columnWidth(c), usual[c]));
    return grid;
}
} // namespace

TGraphMeasure::TGraphMeasure(TShell &shell, const TGraphModel &graph, TRunMeasures &measures,
                             const std::array<QString, GraphRunCount + 1> &runNames,
                             bool wideScreen)
    : QWidget(shell.MainWidget(), Qt::Tool), FShell(shell)
{
    setObjectName(QStringLiteral("GraphMeasure"));
    // Closing deletes the window, so the destructor, and with it Closed, runs on every close.
    setAttribute(Qt::WA_DeleteOnClose);
    const int width = UsualWidth;
    setFixedWidth(width);
    setMinimumHeight(wideScreen ? 360 : 300);
    resize(width, wideScreen ? 360 : 300);
    // Centres the window on the primary screen; with no screen it stays where Qt puts it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FPages = new QTabWidget(this);
    layout->addWidget(FPages);
    ShowMeasure(graph, measures, runNames);

    // The submenu has no parent, which is why the destructor deletes it explicitly.
    Measure_SubMenu = new QMenu(MeasureText("IDS_CAPTION"));
    Measure_SubMenu->setObjectName(QStringLiteral("Measure_SubMenu"));
    auto item = [this](const char *name, const char *text) {
        QAction *a = Measure_SubMenu->addAction(MeasureText(text));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    connect(item("Save_Item", "IDS_SAVE"), &QAction::triggered, this, &TGraphMeasure::Save);
    connect(item("Print_Item", "IDS_PRINT"), &QAction::triggered, this, &TGraphMeasure::Print);
    connect(item("Close_Item", "IDS_CLOSE"), &QAction::triggered, this, &QWidget::close);
    FShell.LinkNavigatorMenu(Measure_SubMenu);
}

TGraphMeasure::~TGraphMeasure()
{
    // Closed runs before the submenu goes; when no callback was set, nothing is called.
    if (Closed)
        Closed();
    delete Measure_SubMenu;
}

void TGraphMeasure::ShowMeasure(const TGraphModel &graph, TRunMeasures &measures,
                                const std::array<QString, GraphRunCount + 1> &runNames)
{
    // A measure taken while the window is open replaces what it shows and what it saves.
    FPages->clear();
    // Clearing the tabs does not delete their pages, so the old grids are deleted here. Nulling
    // each slot makes Table report runs that have no page now.
    for (QTableWidget *&grid : FTables) {
        delete grid;
        grid = nullptr;
    }
    // Reset first, so that without run 1 the save writes an empty table and not a stale one.
    FMainTable = {};
    // Indexed by run number; index 0 is unused.
    const char *pageNames[] = {nullptr, "IDS_MAINRUN", "IDS_RUN2", "IDS_RUN3", "IDS_RUN4"};
    for (int r = 1; r <= GraphRunCount; ++r) {
        if (!graph.HasRun(r))
            continue;
        const TMeasureTable table = BuildMeasureTable(graph, r, measures[static_cast<size_t>(r)],
                                                      runNames[static_cast<size_t>(r)]);
        if (r == 1)
            FMainTable = table;
        QTableWidget *grid = MakeTable(FPages, table);
        FTables[static_cast<size_t>(r)] = grid;
        FPages->addTab(grid, MeasureText(pageNames[r]));
    }
    // The first tab added is the main run only when run 1 is loaded.
    FPages->setCurrentIndex(0);
    // Wide enough for the widest table, never narrower than the usual 685 pixels.
    int needed = UsualWidth;
    for (QTableWidget *grid : FTables)
        if (grid) {
            // With frame widths of 1 and 2 the margin is 2 + 4 + 4 = 10; with columns of 170 + 6 ×
            // 80 = 650 that gives 660, so 685 is kept.
            int w = 2 * grid->frameWidth() +
                    2 * FPages->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
            for (int c = 0; c < MeasureColumns; ++c)
                w += grid->columnWidth(c);
            needed = std::max(needed, w);
        }
    setFixedWidth(needed);
}

QTableWidget *TGraphMeasure::Table(int run) const
{
    // Run numbers outside 1..GraphRunCount give null and never index the array.
    return run >= 1 && run <= GraphRunCount ? FTables[static_cast<size_t>(run)] : nullptr;
}

bool TGraphMeasure::SaveTo(const QString &fileName, QString *error) const
{
    // "Results.TXT" counts as text; any other suffix, or none, writes CSV.
    const bool txt =
        QFileInfo(fileName).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
    TSaveFile file(fileName);
    const QByteArray bytes = txt ? MeasureTxt(FMainTable) : MeasureCsv(FMainTable);
    // Commit is reached only after the open succeeds and every byte is written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void TGraphMeasure::Save()
{
    const QString csv = MeasureText("IDS_CSVFILTER") + QStringLiteral(" (*.csv)");
    const QString txt = MeasureText("IDS_TXTFILTER") + QStringLiteral(" (*.txt)");
    QString filter = csv;
    QString name = QFileDialog::getSaveFileName(this, MeasureText("IDS_SAVE"), QString(),
                                                csv + QStringLiteral(";;") + txt, &filter);
    if (name.isEmpty())
        return;
    // The chosen filter's extension is added only when the name has none: "data" with the text
    // filter becomes "data.txt", while "data.csv" stays CSV whatever the filter.
    if (QFileInfo(name).suffix().isEmpty())
        name += filter == txt ? QStringLiteral(".txt") : QStringLiteral(".csv");
    QString error;
    if (!SaveTo(name, &error))
        Notifier().ShowError(MeasureText("IDS_SAVEFAILED") + error);
}

void TGraphMeasure::Print()
{
    // Only the main run is printed; without run 1 the command does nothing.
    QTableWidget *main = Table(1);
    if (!main)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintTable(*main, printer);
}

void TGraphMeasure::changeEvent(QEvent *event)
{
    // Activating this window links its submenu into the navigator again, in place of the last
    // active window's menu.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FShell.LinkNavigatorMenu(Measure_SubMenu);
    QWidget::changeEvent(event);
}

void TGraphMeasure::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+F4 closes the window and is not passed on to QWidget.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::ControlModifier)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
