/*
 * A modal dialog that edits how the graph shows its speed trace and channels (visibility, names,
 * units, smoothing, axis and run colours) and how it draws their axes, in two grids swapped from
 * its menu bar. Construction reads the graph's state into the working copy FEdits, then fills the
 * channel grid and then the axis grid. The axis grid's row count comes from the last named channel
 * row found during the first fill. Handlers keep both grids consistent while the user types, with
 * FFilling stopping them from reacting to the window's own changes. Apply gathers both grids
 * through Collect, hands the result to ApplyChannelSetup, then redraws the chart and map,
 * refreshes the values grid and stores the settings.
 */
#include "graph/ui/ChannelSetupWindow.h"

#include "core/model/UnitsOfMeasurement.h"
#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphCircuit.h"
#include "graph/ui/GraphCommands.h"
#include "graph/ui/GraphGrid.h"
#include "graph/ui/GraphMenu.h"
#include "graph/ui/GraphWindows.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "platform/Win1252.h"
#include "platform/widgets/CharacterValidator.h"
#include "platform/widgets/ColourChoice.h"
#include "platform/widgets/Shell.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <qcustomplot.h>

namespace
{
// Each entry is an id followed by its text in English, French, German and Italian; "&&" in the
// menu text shows a single ampersand, because Qt reads one "&" as a shortcut marker.
const TTranslationEntry kSetupTexts[] = {
    {"IDS_CAPTION", "Channel Set-Up", "Configuration des canaux", "Kanaleinrichtung",
     "Impostazione canali"},
    {"IDS_AXISCAPTION", "Axis Set-Up", "Configuration des axes", "Achseneinrichtung",
     "Impostazione assi"},
    {"IDS_CHANNELSETUP", "Channel Set-up", "Configuration des canaux", "Kanaleinrichtung",
     "Impostazione canali"},
    {"IDS_AXISSETUP", "Axis Set-up", "Configuration des axes", "Achseneinrichtung",
     "Impostazione assi"},
    {"IDS_APPLY", "Apply", "Appliquer", "Übernehmen", "Applica"},
    {"IDS_CANCEL", "Cancel", "Annuler", "Abbrechen", "Annulla"},
    {"IDS_VISIBLE", "Visible", "Visible", "Sichtbar", "Visibile"},
    {"IDS_CHANNELNAME", "Channel Name", "Nom du canal", "Kanalname", "Nome canale"},
    {"IDS_UNITS", "Units", "Unités", "Einheiten", "Unità"},
    {"IDS_SMOOTHING", "Smoothing", "Lissage", "Glättung", "Livellamento"},
    {"IDS_AXIS", "Axis", "Axe", "Achse", "Asse"},
    {"IDS_RUN", "Run", "Passage", "Lauf", "Prova"},
    {"IDS_AXISTITLE", "Axis Title", "Titre de l'axe", "Achsentitel", "Titolo asse"},
    {"IDS_MIN", "Min", "Min", "Min", "Min"},
    {"IDS_MAX", "Max", "Max", "Max", "Max"},
    {"IDS_AUTOSCALE", "AutoScale", "Échelle auto", "Autoskalierung", "Scala automatica"},
    {"IDS_SYMMETRICAL", "Symetrical", "Symétrique", "Symmetrisch", "Simmetrico"},
    {"IDS_POSITION", "Position", "Position", "Position", "Posizione"},
    {"IDS_LEFT", "Left", "Gauche", "Links", "Sinistra"},
    {"IDS_RIGHT", "Right", "Droite", "Rechts", "Destra"},
    {"IDS_SPEED", "Speed", "Vitesse", "Geschwindigkeit", "Velocità"},
    {"IDS_DISTANCE", "Distance", "Distance", "Distanz", "Distanza"},
    {"IDS_RANGEERROR", "Axis range error -", "Erreur d'échelle d'axe -", "Achsenbereichsfehler -",
     "Errore di scala dell'asse -"},
    {"IDS_MAXMIN", "Maximum MUST be greater than minimum",
     "Le maximum DOIT être supérieur au minimum", "Das Maximum MUSS größer als das Minimum sein",
     "Il massimo DEVE essere maggiore del minimo"},
    {"IDS_RESERVEDNAME",
     "is a name the file keeps for a channel of its own: saved and loaded again, the channel "
     "would come back as that one. The channel keeps its former name.",
     "est un nom que le fichier réserve à l'un de ses propres canaux : enregistré puis rechargé, "
     "le canal reviendrait sous la forme de celui-ci. Le canal garde son ancien nom.",
     "ist ein Name, den die Datei für einen eigenen Kanal verwendet: gespeichert und wieder "
     "geladen, käme der Kanal als jener zurück. Der Kanal behält seinen bisherigen Namen.",
     "è un nome che il file riserva a un proprio canale: salvato e ricaricato, il canale "
     "tornerebbe come quello. Il canale mantiene il nome precedente."},
    {"IDS_MENUITEM", "Channel scaling && Axis setup", "Échelle des canaux && axes",
     "Kanalskalierung && Achsen", "Scala canali && assi"},
};
// Registers the table under "TChannelSetup", the context SetupText looks its ids up in.
const TTranslationRegistrar kSetupRegistrar("TChannelSetup", kSetupTexts);

QString SetupText(const char *id)
{
    return Tr("TChannelSetup", id);
}

// Packs a colour as 0x00BBGGRR, the layout the graph model keeps colours in: pure red (255, 0, 0)
// gives 0x0000FF, and pure blue gives 0xFF0000.
uint32_t BgrOf(const QColor &c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

// Editable cells also take ItemIsEditable. Other cells stay selectable but can't be typed into.
QTableWidgetItem *TextCell(const QString &text, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                            : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A disabled check gets no flags at all, so it is greyed and the user can't toggle it; its state
// is still set, so it still reads back through Checked.
QTableWidgetItem *Check(bool checked, bool enabled = true)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(enabled ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// A missing item reads as unticked, so rows and columns that were never filled count as off.
bool Checked(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

// A missing item reads as an empty string.
QString CellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// An axis title is saved in a record that ends at its first "}" and in the settings file's code
// page; a brace, a line end or tab, or a character outside the code page would come back as
// something else, or cut the section short.
bool FitsAxisTitle(QChar c)
{
    // Code points below 0x20 cover tab, line feed and carriage return, and 0x7F is DEL; the final
    // test keeps the title within the file's code page.
    return c != QLatin1Char('{') && c != QLatin1Char('}') && c.unicode() >= 0x20 &&
           c.unicode() != 0x7F && Win1252Holds(c);
}

// Item delegate for the axis-title column: the line edit it creates refuses, key by key, any
// character FitsAxisTitle rejects. Other kinds of editor are returned as they are.
class TAxisTitleDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The validator is parented to the line edit, so it goes away when the editor closes.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setValidator(new TCharacterValidator(FitsAxisTitle, line));
        return editor;
    }
};
} // namespace

TChannelSetupWindow::TChannelSetupWindow(TGraphMenu &menu, QWidget *parent)
    : QDialog(parent), FMenu(menu)
{
    setObjectName(QStringLiteral("ChannelSetup"));
    setWindowTitle(SetupText("IDS_CAPTION"));
    setModal(true);
    // A cancelled colour dialog returns an invalid QColor, which becomes nullopt, so
    // ChannelCellClicked leaves the cell unchanged.
    PickColour = [this](uint32_t current) -> std::optional<uint32_t> {
        const QColor c = ChooseColour(ColourOf(current), this);
        if (!c.isValid())
            return std::nullopt;
        return BgrOf(c);
    };
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    // A QActionGroup is exclusive by default, so the two view items behave like radio choices and
    // exactly one stays ticked.
    auto *views = new QActionGroup(this);
    FChannelView = bar->addAction(SetupText("IDS_CHANNELSETUP"));
    FChannelView->setObjectName(QStringLiteral("ChannelSetup_Item"));
    FAxisView = bar->addAction(SetupText("IDS_AXISSETUP"));
    FAxisView->setObjectName(QStringLiteral("AxisSetup_Item"));
    for (QAction *a : {FChannelView, FAxisView}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    FChannelView->setChecked(true);
    connect(FChannelView, &QAction::triggered, this, [this] { ShowChannelView(); });
    connect(FAxisView, &QAction::triggered, this, [this] { ShowAxisView(); });
    QAction *apply = bar->addAction(SetupText("IDS_APPLY"));
    apply->setObjectName(QStringLiteral("Apply_Item"));
    connect(apply, &QAction::triggered, this, [this] { Apply(); });
    QAction *cancel = bar->addAction(SetupText("IDS_CANCEL"));
    cancel->setObjectName(QStringLiteral("Cancel_Item"));
    connect(cancel, &QAction::triggered, this, &QDialog::reject);

    FViews = new QStackedWidget(this);
    Channel_Grid = new QTableWidget(this);
    Channel_Grid->setObjectName(QStringLiteral("Channel_Grid"));
    Axis_Grid = new QTableWidget(this);
    Axis_Grid->setObjectName(QStringLiteral("Axis_Grid"));
    // Only the title column gets the restricted editor; Min and Max are free text that
    // ApplyChannelSetup parses and checks.
    Axis_Grid->setItemDelegateForColumn(AxTitle, new TAxisTitleDelegate(Axis_Grid));
    for (QTableWidget *grid : {Channel_Grid, Axis_Grid}) {
        grid->verticalHeader()->hide();
        // AnyKeyPressed lets typing over a selected cell start an edit without a double click
        // first.
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
        FViews->addWidget(grid);
    }
    layout->addWidget(FViews);

    const TGraphModel &g = FMenu.Graph();
    // The left axis starts from the model's stored speed range, but an open chart's live y-axis
    // range overrides it, so a zoomed chart shows its current range here.
    TRange left{g.SpeedAxis.Minimum, g.SpeedAxis.Maximum};
    if (TGraphChart *chart = FMenu.Chart()) {
        const QCPRange r = chart->Plot()->yAxis->range();
        left = {r.lower, r.upper};
    }
    FEdits = ReadChannelSetup(g, left);
    FillChannelGrid();
    FillAxisGrid();
    // The handlers are connected only after both fills, so building the grids triggers none of
    // them.
    connect(Channel_Grid, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { ChannelItemChanged(item); });
    connect(Channel_Grid, &QTableWidget::cellClicked, this,
            [this](int row, int column) { ChannelCellClicked(row, column); });
    connect(Axis_Grid, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { AxisItemChanged(item); });
    resize(900, 600);
}

// Rebuilds the channel grid from FEdits: row 0 is the speed (or distance) trace, and channel i's
// row is found through RowOf. FFilling is held for the whole fill, so the itemChanged handler
// ignores every cell set here.
void TChannelSetupWindow::FillChannelGrid()
{
    FFilling = true;
    const TGraphModel &g = FMenu.Graph();
    // FRunColumns maps a run number to its grid column, and 0 means the run has no column. Column
    // 0 is the Visible column, so it can serve as that marker.
    FRunColumns.assign(GraphRunCount + 1, 0);
    QStringList headers{SetupText("IDS_VISIBLE"), SetupText("IDS_CHANNELNAME"),
                        SetupText("IDS_UNITS"), SetupText("IDS_SMOOTHING"), SetupText("IDS_AXIS")};
    // Run 1 always gets a column, and later runs only when loaded. With runs 1 and 3 loaded, the
    // five fixed headers give Run 1 column 5 and Run 3 column 6, while FRunColumns[2] stays 0.
    for (int r = 1; r <= GraphRunCount; ++r) {
        if (r > 1 && !g.HasRun(r))
            continue;
        FRunColumns[size_t(r)] = int(headers.size());
        headers << SetupText("IDS_RUN") + QLatin1Char(' ') + QString::number(r);
    }
    Channel_Grid->setColumnCount(int(headers.size()));
    Channel_Grid->setHorizontalHeaderLabels(headers);
    Channel_Grid->setRowCount(GraphChannelCount + 1);

    // When GraphType is 2, the first row is titled and measured as distance, and its smoothing
    // cell is locked.
    const QString unit = g.GraphType == 2 ? g.Model.DistanceUnitName() : g.Model.SpeedUnitName();
    Channel_Grid->setItem(0, ColVisible, Check(FEdits.SpeedVisible));
    Channel_Grid->setItem(
        0, ColName, TextCell(SetupText(g.GraphType == 2 ? "IDS_DISTANCE" : "IDS_SPEED"), false));
    Channel_Grid->setItem(0, ColUnits, TextCell(unit, false));
    Channel_Grid->setItem(0, ColSmoothing, TextCell(FEdits.SpeedSmoothing, g.GraphType != 2));
    Channel_Grid->setItem(0, ColAxis, TextCell(SetupText("IDS_SPEED"), false));
    for (int r = 1; r <= GraphRunCount; ++r)
        ColourCell(0, r, FEdits.SpeedColours[size_t(r)]);

    // FLastChannelRow ends as the row of the last named channel, or 0 if none has a name;
    // FillAxisGrid sizes its grid from it.
    FLastChannelRow = 0;
    for (int i = 0; i < GraphChannelCount; ++i) {
        const TChannelRowEdit &e = FEdits.Channels[size_t(i)];
        const int row = RowOf(i);
        const bool user = i >= FirstUserGraphChannel;
        // Only user channels that already have a name can be renamed here; the other channels'
        // names are read-only.
        Channel_Grid->setItem(row, ColName, TextCell(e.Name, user && !e.Name.isEmpty()));
        // An unnamed channel gets a row of empty, locked cells and no axis choice. Collect passes
        // such channels over, so they keep their FEdits values.
        if (e.Name.isEmpty()) {
            for (int c = 0; c < Channel_Grid->columnCount(); ++c)
                if (c != ColName)
                    Channel_Grid->setItem(row, c, TextCell(QString(), false));
            continue;
        }
        FLastChannelRow = row;
        Channel_Grid->setItem(row, ColVisible, Check(e.Visible));
        Channel_Grid->setItem(row, ColUnits, TextCell(e.Units, user));
        Channel_Grid->setItem(row, ColSmoothing, TextCell(e.Smoothing, true));
        // The combo starts empty; RefreshAxisChoices fills every channel's choices in one pass
        // before the loop below selects each saved axis.
        auto *axis = new QComboBox(Channel_Grid);
        axis->setObjectName(QStringLiteral("Axis_Choice%1").arg(i));
        Channel_Grid->setCellWidget(row, ColAxis, axis);
        for (int r = 1; r <= GraphRunCount; ++r)
            ColourCell(row, r,
                       e.Visible ? std::optional<uint32_t>(e.Colours[size_t(r)]) : std::nullopt);
    }
    // At this point the axis grid has no rows yet, so the axis titles come from FEdits.Axes.
    RefreshAxisChoices();
    for (int i = 0; i < GraphChannelCount; ++i)
        if (QComboBox *axis = AxisChoice(i)) {
            const TChannelRowEdit &e = FEdits.Channels[size_t(i)];
            axis->setCurrentIndex(axis->findData(e.AxisIndex));
            axis->setEnabled(e.Visible);
        }
    Channel_Grid->resizeColumnsToContents();
    FFilling = false;
}

// Row 0 is the speed axis, and each channel axis k gets a row, up to the last named channel's row.
// FFilling is set while filling, as in the channel grid.
void TChannelSetupWindow::FillAxisGrid()
{
    FFilling = true;
    Axis_Grid->setColumnCount(AxPosition + 1);
    Axis_Grid->setHorizontalHeaderLabels({SetupText("IDS_VISIBLE"), SetupText("IDS_AXISTITLE"),
                                          SetupText("IDS_MIN"), SetupText("IDS_MAX"),
                                          SetupText("IDS_AUTOSCALE"), SetupText("IDS_SYMMETRICAL"),
                                          SetupText("IDS_POSITION")});
    Axis_Grid->setRowCount(FLastChannelRow + 1);
    const TAxisRowEdit &left = FEdits.LeftAxis;
    // The speed axis is always shown, so its Visible check is ticked and locked. Its Symmetric
    // check is locked and unticked, because that option applies only to channel axes.
    Axis_Grid->setItem(0, AxVisible, Check(true, false));
    Axis_Grid->setItem(0, AxTitle, TextCell(SetupText("IDS_SPEED"), false));
    Axis_Grid->setItem(0, AxMin, TextCell(left.Min, !left.Automatic));
    Axis_Grid->setItem(0, AxMax, TextCell(left.Max, !left.Automatic));
    Axis_Grid->setItem(0, AxAuto, Check(left.Automatic));
    Axis_Grid->setItem(0, AxSymmetric, Check(false, false));
    Axis_Grid->setItem(0, AxPosition, TextCell(SetupText("IDS_LEFT"), false));
    for (int k = 0; k < GraphChannelCount && RowOf(k) <= FLastChannelRow; ++k) {
        const int row = RowOf(k);
        const TAxisRowEdit &a = FEdits.Axes[size_t(k)];
        Axis_Grid->setItem(row, AxVisible, Check(a.Visible));
        Axis_Grid->setItem(row, AxTitle, TextCell(a.Title, true));
        Axis_Grid->setItem(row, AxMin, TextCell(a.Min, true));
        Axis_Grid->setItem(row, AxMax, TextCell(a.Max, true));
        Axis_Grid->setItem(row, AxAuto, Check(a.Automatic));
        Axis_Grid->setItem(row, AxSymmetric, Check(a.Symmetric));
        auto *side = new QComboBox(Axis_Grid);
        side->setObjectName(QStringLiteral("Side_Choice%1").arg(k));
        side->addItems({SetupText("IDS_LEFT"), SetupText("IDS_RIGHT")});
        side->setCurrentIndex(a.OtherSide ? 1 : 0);
        Axis_Grid->setCellWidget(row, AxPosition, side);
        // Runs after the row's checks exist, because it reads them to lock or unlock Min and Max.
        UpdateAxisEditable(row);
    }
    Axis_Grid->resizeColumnsToContents();
    FFilling = false;
}

QComboBox *TChannelSetupWindow::AxisChoice(int channel) const
{
    return qobject_cast<QComboBox *>(Channel_Grid->cellWidget(RowOf(channel), ColAxis));
}

// Axes past the axis grid's last row have no side choice, and the null lets Collect keep their
// FEdits side.
QComboBox *TChannelSetupWindow::SideChoice(int axis) const
{
    return RowOf(axis) < Axis_Grid->rowCount()
               ? qobject_cast<QComboBox *>(Axis_Grid->cellWidget(RowOf(axis), AxPosition))
               : nullptr;
}

// Refills every channel's axis combo: one entry for the speed axis with data -1, then one for each
// channel axis k with data k, titled from the axis grid where the row exists and from FEdits
// otherwise.
void TChannelSetupWindow::RefreshAxisChoices()
{
    // Entries carry the axis index, so a title typed in the axis view renames the entry and
    // the channels on it stay there.
    QStringList titles{SetupText("IDS_SPEED")};
    for (int k = 0; k < GraphChannelCount; ++k) {
        const int row = RowOf(k);
        titles << (row < Axis_Grid->rowCount() && Axis_Grid->item(row, AxTitle)
                       ? Axis_Grid->item(row, AxTitle)->text()
                       : FEdits.Axes[size_t(k)].Title);
    }
    for (int i = 0; i < GraphChannelCount; ++i) {
        QComboBox *axis = AxisChoice(i);
        if (!axis)
            continue;
        // The selected axis index is remembered before clearing, and the blocker keeps the clear
        // and refill from emitting index changes.
        const QVariant current = axis->currentData();
        const QSignalBlocker block(axis);
        axis->clear();
        for (int k = -1; k < GraphChannelCount; ++k)
            axis->addItem(titles[k + 1], k);
        // A combo with nothing selected, or whose axis is gone, falls back to entry 0, the speed
        // axis.
        axis->setCurrentIndex(
            std::max(0, axis->findData(current.isValid() ? current : QVariant(-1))));
    }
}

// Replaces a run's colour cell with a locked cell. A colour paints its background and is kept as a
// uint under UserRole; nullopt leaves no background and no data, which Collect reads as "keep the
// saved colour".
void TChannelSetupWindow::ColourCell(int row, int run, std::optional<uint32_t> colour)
{
    const int column = FRunColumns[size_t(run)];
    // Runs without a column are skipped, so callers may pass every run number.
    if (column == 0)
        return;
    auto *item = TextCell(QString(), false);
    if (colour) {
        item->setBackground(ColourOf(*colour));
        item->setData(Qt::UserRole, uint(*colour));
    }
    Channel_Grid->setItem(row, column, item);
}

// Reacts to the user's edits in the channel grid: capping the speed smoothing, and showing or
// hiding a channel's colours and axis choice as its Visible box is ticked.
void TChannelSetupWindow::ChannelItemChanged(QTableWidgetItem *item)
{
    if (FFilling)
        return;
    const int row = item->row();
    const int column = item->column();
    if (column == ColSmoothing && row == SpeedRow()) {
        // The stored width is one byte: a larger entry shows what will be kept.
        bool capped = false;
        SpeedSmoothingEntry(item->text(), &capped);
        if (capped) {
            FFilling = true;
            item->setText(QString::number(MaxSpeedSmoothing));
            FFilling = false;
        }
        return;
    }
    // Row 0's Visible tick changes nothing else here; its colours stay shown either way.
    if (column != ColVisible || row < 1)
        return;
    // Unticking clears the run colours and locks the axis choice. Ticking again restores the
    // colours and axis saved in FEdits, or the speed axis if that axis entry is missing.
    const int channel = row - 1;
    const bool on = item->checkState() == Qt::Checked;
    const TChannelRowEdit &saved = FEdits.Channels[size_t(channel)];
    FFilling = true;
    for (int r = 1; r <= GraphRunCount; ++r)
        ColourCell(row, r, on ? std::optional<uint32_t>(saved.Colours[size_t(r)]) : std::nullopt);
    FFilling = false;
    if (QComboBox *axis = AxisChoice(channel)) {
        if (on)
            axis->setCurrentIndex(std::max(0, axis->findData(saved.AxisIndex)));
        axis->setEnabled(on);
    }
}

// Opens the colour picker for a run cell of a ticked row. A column that belongs to no run leaves
// run at 0, and the click is ignored.
void TChannelSetupWindow::ChannelCellClicked(int row, int column)
{
    int run = 0;
    for (int r = 1; r <= GraphRunCount; ++r)
        if (FRunColumns[size_t(r)] == column)
            run = r;
    if (run == 0 || !Checked(Channel_Grid, row, ColVisible))
        return;
    const QTableWidgetItem *cell = Channel_Grid->item(row, column);
    // A cell with no stored colour offers 0 as the starting colour.
    const uint32_t current = cell ? cell->data(Qt::UserRole).toUInt() : 0;
    if (const std::optional<uint32_t> picked = PickColour(current)) {
        FFilling = true;
        ColourCell(row, run, picked);
        FFilling = false;
        // Unticking and ticking the row again brings the newest colour back.
        if (row == SpeedRow())
            FEdits.SpeedColours[size_t(run)] = *picked;
        else
            FEdits.Channels[size_t(row - 1)].Colours[size_t(run)] = *picked;
    }
}

// Min and Max can be typed only when the axis is not automatic and, for channel axes, not
// symmetric. Otherwise they lose ItemIsEnabled and show greyed but selectable.
void TChannelSetupWindow::UpdateAxisEditable(int row)
{
    const bool automatic = Checked(Axis_Grid, row, AxAuto);
    const bool symmetric = Checked(Axis_Grid, row, AxSymmetric);
    const bool typed = row == 0 ? !automatic : !automatic && !symmetric;
    for (int c : {int(AxMin), int(AxMax)})
        if (QTableWidgetItem *item = Axis_Grid->item(row, c))
            item->setFlags(typed ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                 : Qt::ItemIsSelectable);
}

// Keeps the rule that symmetric implies automatic: ticking Symmetric ticks AutoScale, and
// unticking AutoScale on a channel axis unticks Symmetric. FFilling stops those two programmatic
// changes from re-entering this handler.
void TChannelSetupWindow::AxisItemChanged(QTableWidgetItem *item)
{
    if (FFilling)
        return;
    const int row = item->row();
    FFilling = true;
    if (item->column() == AxSymmetric && item->checkState() == Qt::Checked)
        Axis_Grid->item(row, AxAuto)->setCheckState(Qt::Checked);
    if (item->column() == AxAuto && item->checkState() == Qt::Unchecked && row > 0)
        Axis_Grid->item(row, AxSymmetric)->setCheckState(Qt::Unchecked);
    UpdateAxisEditable(row);
    FFilling = false;
}

void TChannelSetupWindow::ShowChannelView()
{
    setWindowTitle(SetupText("IDS_CAPTION"));
    // Axis titles may have been edited in the axis view, so the channel view's axis choices are
    // renamed before it shows.
    RefreshAxisChoices();
    FViews->setCurrentWidget(Channel_Grid);
    FChannelView->setChecked(true);
}

void TChannelSetupWindow::ShowAxisView()
{
    setWindowTitle(SetupText("IDS_AXISCAPTION"));
    Channel_Grid->setCurrentItem(nullptr);
    FViews->setCurrentWidget(Axis_Grid);
    FAxisView->setChecked(true);
}

// Reads both grids back into a copy of FEdits. Anything the grids don't show, such as unnamed
// channels, axes past the last row or colours of hidden channels, keeps its FEdits value.
TChannelSetupEdits TChannelSetupWindow::Collect() const
{
    TChannelSetupEdits e = FEdits;
    e.SpeedVisible = Checked(Channel_Grid, 0, ColVisible);
    e.SpeedSmoothing = CellText(Channel_Grid, 0, ColSmoothing);
    for (int r = 1; r <= GraphRunCount; ++r)
        if (const int c = FRunColumns[size_t(r)]; c && Channel_Grid->item(0, c))
            e.SpeedColours[size_t(r)] = Channel_Grid->item(0, c)->data(Qt::UserRole).toUInt();
    for (int i = 0; i < GraphChannelCount; ++i) {
        TChannelRowEdit &row = e.Channels[size_t(i)];
        const int r = RowOf(i);
        // A channel without a name has no row to change it in: it stays as it is, plotted
        // or not.
        if (r > FLastChannelRow || FEdits.Channels[size_t(i)].Name.isEmpty())
            continue;
        // The name is read back even from read-only cells; ApplyChannelSetup decides what a name
        // may become and lists the names it refuses.
        row.Visible = Checked(Channel_Grid, r, ColVisible);
        row.Name = CellText(Channel_Grid, r, ColName);
        row.Units = CellText(Channel_Grid, r, ColUnits);
        row.Smoothing = CellText(Channel_Grid, r, ColSmoothing);
        if (const QComboBox *axis = AxisChoice(i))
            row.AxisIndex = axis->currentData().toInt();
        // Only cells holding a colour overwrite the copy, so a channel switched off here still
        // keeps its run colours.
        for (int run = 1; run <= GraphRunCount; ++run)
            if (const int c = FRunColumns[size_t(run)]; c && Channel_Grid->item(r, c))
                if (const QVariant v = Channel_Grid->item(r, c)->data(Qt::UserRole); v.isValid())
                    row.Colours[size_t(run)] = v.toUInt();
    }
    e.LeftAxis.Automatic = Checked(Axis_Grid, 0, AxAuto);
    e.LeftAxis.Min = CellText(Axis_Grid, 0, AxMin);
    e.LeftAxis.Max = CellText(Axis_Grid, 0, AxMax);
    // Axis rows end at the last named channel, so the loop stops at the first axis without a row.
    for (int k = 0; k < GraphChannelCount; ++k) {
        const int r = RowOf(k);
        if (r >= Axis_Grid->rowCount())
            break;
        TAxisRowEdit &a = e.Axes[size_t(k)];
        a.Visible = Checked(Axis_Grid, r, AxVisible);
        a.Title = CellText(Axis_Grid, r, AxTitle);
        a.Min = CellText(Axis_Grid, r, AxMin);
        a.Max = CellText(Axis_Grid, r, AxMax);
        a.Automatic = Checked(Axis_Grid, r, AxAuto);
        a.Symmetric = Checked(Axis_Grid, r, AxSymmetric);
        if (const QComboBox *side = SideChoice(k))
            a.OtherSide = side->currentIndex() == 1;
    }
    return e;
}

// Applies the collected edits, parsing Min and Max with the platform's decimal separator. Each
// axis whose range fails and each refused name gets its own error box, while the rest of the edits
// still take effect.
void TChannelSetupWindow::Apply()
{
    TGraphModel &g = FMenu.Graph();
    const TChannelSetupResult result = ApplyChannelSetup(g, Collect(), DecimalSeparator());
    for (const QString &title : result.RangeErrors)
        Notifier().ShowError(SetupText("IDS_RANGEERROR") + QLatin1Char(' ') + title +
                             QLatin1Char('\n') + SetupText("IDS_MAXMIN"));
    for (const QString &name : result.RefusedNames)
        Notifier().ShowError(QLatin1Char('"') + name + QStringLiteral("\" ") +
                             SetupText("IDS_RESERVEDNAME"));
    // The speed smoothing accepted by ApplyChannelSetup is set on the speed channel itself, so the
    // rebuilt runs below are smoothed with it.
    g.Model.StandardChannel.Speed.SetSmoothing(g.SpeedSmoothing);
    // The runs are drawn again on axes made on their channels' sides; the axes' visibility is
    // what Apply decided, not what drawing a series would make of it.
    std::array<bool, GraphChannelCount> axisVisible{};
    for (int k = 0; k < GraphChannelCount; ++k)
        axisVisible[size_t(k)] = g.ChannelInfos[size_t(k)].AxisVisible;
    if (TGraphChart *chart = FMenu.Chart()) {
        chart->ResetCustomAxes();
        for (int r = 1; r <= GraphRunCount; ++r)
            chart->RebuildRun(r);
        // The saved visibility is put back after every run is rebuilt and before ApplyAxes shows
        // or hides the axes from it.
        for (int k = 0; k < GraphChannelCount; ++k)
            g.ChannelInfos[size_t(k)].AxisVisible = axisVisible[size_t(k)];
        // The speed axis then takes the range just applied, in place of whatever range the rebuild
        // left.
        chart->ApplyAxes();
        chart->Plot()->yAxis->setRange(g.SpeedAxis.Minimum, g.SpeedAxis.Maximum);
        chart->Plot()->replot();
    }
    // The map's tracks are drawn in the runs' speed colours, and only with the speed trace.
    if (TGraphCircuit *map = FMenu.Circuit())
        map->RestyleTracks();
    // With "Show Selected Channels Only" on, the grid's rows follow the channels just
    // switched on or off: a channel ticked here needs a row for its values.
    TGraphCommands *commands = FMenu.Commands();
    if (commands && FMenu.Grid())
        commands->ShowSelected(false); // labels the rows and fills them at the cursor
    else
        FMenu.ShowCursorValues();
    // Open measure results were read from the channels as they were smoothed and shown before.
    if (commands)
        commands->RunValuesChanged();
    // Stores the settings only after the chart, map and grid have been updated; accept then closes
    // the dialog with the edits kept.
    FMenu.StoreChannelSettings();
    accept();
}

// Ctrl+F4 closes the dialog like Cancel, dropping the edits. Every other key goes to QDialog's
// usual handling.
void TChannelSetupWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 && event->modifiers() & Qt::ControlModifier) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Adds the menu item that opens the set-up dialog. The dialog is created on the stack and run
// modally, so it is destroyed as soon as it closes.
void AddChannelSetupItem(QMenu &menu, TGraphMenu &graphMenu)
{
    auto *item = new QAction(SetupText("IDS_MENUITEM"), &menu);
    item->setObjectName(QStringLiteral("ChannelSetup_Item"));
    menu.addAction(item);
    QObject::connect(item, &QAction::triggered, item, [&graphMenu] {
        // Without run 1 loaded, the item does nothing.
        if (!graphMenu.Graph().HasRun(1))
            return;
        TChannelSetupWindow dialog(graphMenu, graphMenu.Shell().MainWidget());
        dialog.exec();
    });
    // The connection's context is the item, so the menu text follows language changes only while
    // the item exists.
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::LanguageChanged, item,
                     [item] { item->setText(SetupText("IDS_MENUITEM")); });
}
