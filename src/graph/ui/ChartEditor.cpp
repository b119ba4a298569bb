/*
 * Builds the chart and axis set-up dialogs and the helpers they share. RunChartEditor gathers the
 * current look into a TChartProperties (background from the advanced graph panel, grid from the
 * bottom axis, widest trace pen, margins from the module settings), shows a modal form that edits
 * that struct, and only on OK writes each value back to the panel, the settings, the plot's
 * plottables and the map's curves before replotting. RunAxisEditor shows one axis at a time
 * through ReadAxis and writes it back through ApplyAxis on Apply or OK. All visible texts come
 * from the translation table registered under "TChartEditor".
 */
#include "graph/ui/ChartEditor.h"

#include "core/model/GlobalVariables.h"
#include "graph/model/GraphModel.h"
#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphCircuit.h"
#include "graph/ui/GraphMenu.h"
#include "graph/ui/GraphSections.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "platform/chart/ChartExport.h"
#include "platform/widgets/ColourChoice.h"
#include "platform/widgets/Shell.h"
#include "platform/widgets/ThemeColours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <qcustomplot.h>

#include <array>

namespace
{
// Each entry is a text id followed by the same text in each language the table offers; EditorText
// looks entries up by that id.
const TTranslationEntry EditorTexts[] = {
    {"IDS_CHARTEDITOR", "Chart Set-up", "Configuration du diagramme", "Diagramm-Einrichtung",
     "Impostazione diagramma"},
    {"IDS_AXISEDITOR", "Axis Set-up", "Configuration des axes", "Achsen-Einrichtung",
     "Impostazione assi"},
    {"IDS_BACKGROUND", "Background", "Fond", "Hintergrund", "Sfondo"},
    {"IDS_GRIDLINES", "Grid lines", "Quadrillage", "Gitterlinien", "Griglia"},
    {"IDS_LINEWIDTH", "Line width", "Épaisseur de trait", "Linienbreite", "Spessore linea"},
    {"IDS_MARGINLEFT", "Left margin", "Marge gauche", "Linker Rand", "Margine sinistro"},
    {"IDS_MARGINRIGHT", "Right margin", "Marge droite", "Rechter Rand", "Margine destro"},
    {"IDS_MARGINTOP", "Top margin", "Marge haute", "Oberer Rand", "Margine superiore"},
    {"IDS_MARGINBOTTOM", "Bottom margin", "Marge basse", "Unterer Rand", "Margine inferiore"},
    {"IDS_AXIS", "Axis", "Axe", "Achse", "Asse"},
    {"IDS_BOTTOMAXIS", "Bottom axis", "Axe du bas", "Untere Achse", "Asse inferiore"},
    {"IDS_LEFTAXIS", "Left axis", "Axe de gauche", "Linke Achse", "Asse sinistro"},
    {"IDS_TITLE", "Title", "Titre", "Titel", "Titolo"},
    {"IDS_MINIMUM", "Minimum", "Minimum", "Minimum", "Minimo"},
    {"IDS_MAXIMUM", "Maximum", "Maximum", "Maximum", "Massimo"},
    {"IDS_COLOUR", "Colour", "Couleur", "Farbe", "Colore"},
    {"IDS_VISIBLE", "Visible", "Visible", "Sichtbar", "Visibile"},
    {"IDS_PRINTPREVIEW", "Print Preview", "Aperçu avant impression", "Druckvorschau",
     "Anteprima di stampa"},
    {"IDS_BADRANGE", "The maximum must be a number greater than the minimum",
     "Le maximum doit être un nombre supérieur au minimum",
     "Das Maximum muss eine Zahl größer als das Minimum sein",
     "Il massimo deve essere un numero maggiore del minimo"},
};
// A namespace-scope object, so the table is registered under the same context name that EditorText
// passes to Tr.
const TTranslationRegistrar EditorRegistrar("TChartEditor", EditorTexts);

QString EditorText(const char *id)
{
    return Tr("TChartEditor", id);
}

// A button showing a colour that opens the colour dialog.
QPushButton *ColourButton(QWidget *parent, QColor &colour)
{
    // The colour is held by reference, so the caller's QColor must outlive the button; a choice
    // writes straight into it (p.Background in the chart editor, the local colour in the axis
    // editor).
    auto *b = new QPushButton(parent);
    auto paint = [b, &colour] {
        b->setStyleSheet(QStringLiteral("background-color: %1").arg(colour.name()));
    };
    paint();
    QObject::connect(b, &QPushButton::clicked, b, [b, &colour, paint] {
        const QColor chosen = ChooseColour(colour, b);
        // An invalid colour from the dialog leaves both the caller's colour and the swatch as they
        // were.
        if (chosen.isValid()) {
            colour = chosen;
            paint();
        }
    });
    return b;
}
} // namespace

TAxisProperties ReadAxis(const QCPAxis &axis)
{
    // Only the base pen's colour is read; ApplyAxis writes that one colour to the ticks, sub-ticks
    // and both label colours as well.
    return {axis.label(), axis.range().lower, axis.range().upper, axis.basePen().color(),
            axis.visible()};
}

bool ApplyAxis(QCPAxis &axis, const TAxisProperties &p)
{
    axis.setLabel(p.Title);
    axis.setVisible(p.Visible);
    axis.setBasePen(QPen(p.Colour));
    axis.setTickPen(QPen(p.Colour));
    axis.setSubTickPen(QPen(p.Colour));
    axis.setLabelColor(p.Colour);
    axis.setTickLabelColor(p.Colour);
    // The negated test also rejects a NaN bound; a minimum of 5 with a maximum of 5 returns false
    // here.
    if (!(p.Maximum > p.Minimum))
        return false;
    axis.setRange(p.Minimum, p.Maximum);
    return true;
}

QColor ChartBackgroundOf(const TAdvancedGraph &graph)
{
    // As the chart draws it: a theme colour is the palette's.
    return DrawnColour(graph.PanelColour, QPalette::Window);
}

bool SetChartBackground(TAdvancedGraph &graph, const QColor &chosen)
{
    // Compared by rgb(), so alpha is ignored: taking back the offered colour is no change and
    // keeps the panel's gradient and theme colour.
    if (!chosen.isValid() || chosen.rgb() == ChartBackgroundOf(graph).rgb())
        return false;
    // Red goes in the low byte, then green, then blue: red 0x10, green 0x20, blue 0x30 stores
    // 0x302010; the gradient is switched off so the plain colour is what shows.
    graph.PanelColour =
        uint32_t(chosen.red()) | (uint32_t(chosen.green()) << 8) | (uint32_t(chosen.blue()) << 16);
    graph.PanelGradientVisible = false;
    return true;
}

void RunChartEditor(TGraphMenu &menu, QCustomPlot &plot)
{
    // A reference into the graph's settings: the margins written after OK go straight into them.
    TGraphModuleData &settings = menu.Graph().Settings;
    // The panel a file loaded and a save writes; without the graph's settings keeper (never
    // while the graph is installed) the editor works on the defaults.
    TGraphSettingsKeeper *keeper = TGraphSettingsKeeper::Of(menu.Shell());
    // A local fallback, so a background chosen without a keeper reaches the plot but is dropped
    // when the function returns.
    TAdvancedGraph unkept;
    TAdvancedGraph &look = keeper ? keeper->Advanced : unkept;
    TChartProperties p;
    p.Background = ChartBackgroundOf(look);
    p.Grid = plot.xAxis->grid()->visible();
    // The width offered is the widest graph pen, never below 1: pens of width 0, 2 and 3 offer 3.
    p.LineWidth = 1;
    for (int i = 0; i < plot.graphCount(); ++i)
        p.LineWidth = std::max(p.LineWidth, static_cast<int>(plot.graph(i)->pen().width()));
    p.Margins = QMargins(settings.ChartMarginLeft, settings.ChartMarginTop,
                         settings.ChartMarginRight, settings.ChartMarginBottom);

    QDialog dialog(menu.Shell().MainWidget());
    dialog.setWindowTitle(EditorText("IDS_CHARTEDITOR"));
    auto *form = new QFormLayout(&dialog);
    QPushButton *background = ColourButton(&dialog, p.Background);
    background->setObjectName(QStringLiteral("Background"));
    form->addRow(EditorText("IDS_BACKGROUND"), background);
    auto *grid = new QCheckBox(&dialog);
    grid->setChecked(p.Grid);
    form->addRow(EditorText("IDS_GRIDLINES"), grid);
    // Each spin box gets range 0..max, the given value and its own labelled form row.
    auto spin = [&](const char *label, int value, int max) {
        auto *s = new QSpinBox(&dialog);
        s->setRange(0, max);
        s->setValue(value);
        form->addRow(EditorText(label), s);
        return s;
    };
    QSpinBox *width = spin("IDS_LINEWIDTH", p.LineWidth, 10);
    // Raising the minimum after the value is set narrows the line width to 1..10; the value read
    // above is already at least 1.
    width->setMinimum(1);
    width->setObjectName(QStringLiteral("LineWidth"));
    // The margins are kept as percentages of the chart's size, as the chart applies them.
    const struct {
        const char *Label, *Name;
        int Value;
    } margins[] = {{"IDS_MARGINLEFT", "MarginLeft", p.Margins.left()},
                   {"IDS_MARGINRIGHT", "MarginRight", p.Margins.right()},
                   {"IDS_MARGINTOP", "MarginTop", p.Margins.top()},
                   {"IDS_MARGINBOTTOM", "MarginBottom", p.Margins.bottom()}};
    // Indexes follow margins[] (left, right, top, bottom), the order the unpacking after exec
    // relies on.
    std::array<QSpinBox *, 4> margin{};
    for (size_t k = 0; k < margin.size(); ++k) {
        margin[k] = spin(margins[k].Label, margins[k].Value, MaxChartMarginPercent);
        margin[k]->setObjectName(QLatin1String(margins[k].Name));
        margin[k]->setSuffix(QStringLiteral(" %"));
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton *preview =
        buttons->addButton(EditorText("IDS_PRINTPREVIEW"), QDialogButtonBox::ActionRole);
    preview->setObjectName(QStringLiteral("PrintPreview"));
    // The preview prints the plot as it is now; the dialog's unapplied values are not in it.
    QObject::connect(preview, &QPushButton::clicked, &dialog,
                     [&plot, &dialog] { PrintChartWithDialog(plot, &dialog, true, true); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // On Cancel nothing is applied, including a background already picked through the colour
    // button, since p is local.
    if (dialog.exec() != QDialog::Accepted)
        return;
    QSpinBox *left = margin[0], *right = margin[1], *top = margin[2], *bottom = margin[3];

    if (SetChartBackground(look, p.Background))
        plot.setBackground(ChartBackgroundOf(look));
    // Grid lines change on every bottom axis and on the primary left axis only; other left axes
    // keep their grid setting.
    for (QCPAxis *axis : plot.axisRect()->axes())
        if (axis->axisType() == QCPAxis::atBottom || axis == plot.yAxis)
            axis->grid()->setVisible(grid->isChecked());
    settings.ChartMarginLeft = left->value();
    settings.ChartMarginRight = right->value();
    settings.ChartMarginTop = top->value();
    settings.ChartMarginBottom = bottom->value();
    // The margins reach the chart at once only when the edited plot is the menu's chart; otherwise
    // they are only stored in the settings.
    if (TGraphChart *chart = menu.Chart(); chart && chart->Plot() == &plot)
        chart->ApplyMargins();
    // One line width for every trace: the chart's series and the map's tracks.
    for (int i = 0; i < plot.plottableCount(); ++i) {
        QCPAbstractPlottable *s = plot.plottable(i);
        QPen pen = s->pen();
        pen.setWidth(width->value());
        s->setPen(pen);
    }
    // The map's curves take the new width whichever plot was edited; only QCPCurve plottables
    // there are changed.
    if (TGraphCircuit *map = menu.Circuit()) {
        QCustomPlot *mapPlot = map->Plot();
        for (int i = 0; i < mapPlot->plottableCount(); ++i)
            if (auto *curve = qobject_cast<QCPCurve *>(mapPlot->plottable(i))) {
                QPen pen = curve->pen();
                pen.setWidth(width->value());
                curve->setPen(pen);
            }
        mapPlot->replot();
    }
    plot.replot();
}

void RunAxisEditor(TGraphMenu &menu, QCustomPlot &plot)
{
    QDialog dialog(menu.Shell().MainWidget());
    dialog.setWindowTitle(EditorText("IDS_AXISEDITOR"));
    auto *form = new QFormLayout(&dialog);
    auto *which = new QComboBox(&dialog);
    // The list and the combo's items share indexes: 0 is the bottom axis, 1 the left, then each
    // visible extra axis of the axis rect other than the four built-in ones.
    QList<QCPAxis *> axes;
    axes << plot.xAxis << plot.yAxis;
    which->addItem(EditorText("IDS_BOTTOMAXIS"));
    which->addItem(EditorText("IDS_LEFTAXIS"));
    for (QCPAxis *axis : plot.axisRect()->axes())
        if (axis != plot.xAxis && axis != plot.yAxis && axis != plot.xAxis2 &&
            axis != plot.yAxis2 && axis->visible()) {
            axes << axis;
            which->addItem(axis->label());
        }
    form->addRow(EditorText("IDS_AXIS"), which);
    auto *title = new QLineEdit(&dialog);
    auto *minimum = new QLineEdit(&dialog);
    auto *maximum = new QLineEdit(&dialog);
    auto *visible = new QCheckBox(&dialog);
    QColor colour;
    QPushButton *colourButton = ColourButton(&dialog, colour);
    form->addRow(EditorText("IDS_TITLE"), title);
    form->addRow(EditorText("IDS_MINIMUM"), minimum);
    form->addRow(EditorText("IDS_MAXIMUM"), maximum);
    form->addRow(EditorText("IDS_COLOUR"), colourButton);
    form->addRow(EditorText("IDS_VISIBLE"), visible);
    // Fills every field from the chosen axis; the swatch is repainted here because the button's
    // own paint step only runs after a colour dialog.
    auto show = [&](int index) {
        const TAxisProperties p = ReadAxis(*axes[index]);
        title->setText(p.Title);
        minimum->setText(FormatGeneral(p.Minimum, 10));
        maximum->setText(FormatGeneral(p.Maximum, 10));
        visible->setChecked(p.Visible);
        colour = p.Colour;
        colourButton->setStyleSheet(QStringLiteral("background-color: %1").arg(colour.name()));
    };
    show(0);
    // Switching axis refills the fields, discarding edits not yet applied to the previous axis.
    QObject::connect(which, &QComboBox::currentIndexChanged, &dialog, show);
    auto *buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, &dialog);
    // If either bound fails to parse, the short-circuit skips the first ApplyAxis, so the second
    // call still applies title, colour and visibility; its 0..0 range fails the check and leaves
    // the range as it was. Minimum "10" with maximum "5" takes the same path after the first call
    // returns false.
    auto apply = [&]() -> bool {
        TAxisProperties p;
        p.Title = title->text();
        p.Visible = visible->isChecked();
        p.Colour = colour;
        const std::optional<double> lo = ParseDouble(QStringView(minimum->text()).trimmed());
        const std::optional<double> hi = ParseDouble(QStringView(maximum->text()).trimmed());
        p.Minimum = lo.value_or(0.0);
        p.Maximum = hi.value_or(0.0);
        const bool ranged = lo && hi && ApplyAxis(*axes[which->currentIndex()], p);
        if (!ranged) {
            ApplyAxis(*axes[which->currentIndex()], {p.Title, 0, 0, p.Colour, p.Visible});
            Notifier().ShowInfo(EditorText("IDS_BADRANGE"));
        }
        plot.replot();
        return ranged;
    };
    // Apply keeps the dialog open whether or not the range was accepted.
    QObject::connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, &dialog,
                     [&] { apply(); });
    // OK closes the dialog only when the range was applied; otherwise it stays open after the
    // notice.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (apply())
            dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // The result is not needed: every accepted change was already applied by the apply step.
    dialog.exec();
}
