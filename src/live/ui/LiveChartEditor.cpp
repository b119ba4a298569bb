/*
 * Edits a QCustomPlot in place: the constructor fills the dialog from the chart's vertical range,
 * title, legend and graph pen colours, and Apply writes the edited values back. Each graph gets a
 * colour button whose choice is held in Colours at the graph's own index until Apply sets the
 * pens. OK runs Apply and closes the dialog only when Apply succeeds; Cancel leaves the chart as
 * it was.
 */
#include "live/ui/LiveChartEditor.h"

#include "live/ui/LiveWindowTexts.h"
#include "platform/NumberFormat.h"
#include "platform/widgets/AccessKeys.h"
#include "platform/widgets/ColourChoice.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

namespace
{
// The chart's title, kept in the plot's first layout row when there is one.
QCPTextElement *TitleOf(QCustomPlot &chart)
{
    // A title row exists only once a row was inserted above the axis rect, so one row means no
    // title; element(0, 0) that is not a text element also gives null.
    if (chart.plotLayout()->rowCount() > 1)
        return qobject_cast<QCPTextElement *>(chart.plotLayout()->element(0, 0));
    return nullptr;
}

void ShowColour(QPushButton *button, const QColor &colour)
{
    button->setStyleSheet(QStringLiteral("background: %1").arg(colour.name()));
}
} // namespace

TLiveChartEditor::TLiveChartEditor(QCustomPlot &chart, QWidget *parent)
    : QDialog(parent), FChart(chart)
{
    setWindowTitle(LiveText("IDS_CHART"));
    // Fifteen significant digits keep the range exact enough that confirming without changes sets
    // the same range.
    Min_Value = new QLineEdit(FormatGeneral(chart.yAxis->range().lower, 15), this);
    Max_Value = new QLineEdit(FormatGeneral(chart.yAxis->range().upper, 15), this);
    const QCPTextElement *title = TitleOf(chart);
    Title_Edit = new QLineEdit(title ? title->text() : QString(), this);
    Legend_Check = new QCheckBox(LiveText("IDS_SHOWLEGEND"), this);
    Legend_Check->setChecked(chart.legend->visible());
    auto *form = new QFormLayout;
    form->addRow(LiveText("IDS_AXISMAXIMUM"), Max_Value);
    form->addRow(LiveText("IDS_AXISMINIMUM"), Min_Value);
    form->addRow(LiveText("IDS_CHARTTITLE"), Title_Edit);
    form->addRow(Legend_Check);
    // Button i, Colours[i] and graph i share one index, which the lambda captures by value.
    for (int i = 0; i < chart.graphCount(); ++i) {
        const QColor colour = chart.graph(i)->pen().color();
        Colours << colour;
        auto *button = new QPushButton(AccessKeys::Plain(chart.graph(i)->name()), this);
        ShowColour(button, colour);
        connect(button, &QPushButton::clicked, this, [this, i, button] {
            const QColor c = ChooseColour(Colours[i], this);
            if (c.isValid()) {
                Colours[i] = c;
                ShowColour(button, c);
            }
        });
        Colour_Buttons << button;
        form->addRow(button);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // When Apply refuses the range, the dialog stays open with no message and the user can correct
    // the edits.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Apply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool TLiveChartEditor::Apply()
{
    const auto min = ParseDouble(QStringView(Min_Value->text()));
    const auto max = ParseDouble(QStringView(Max_Value->text()));
    // Equal bounds are refused, as with 5 and 5, and so is a minimum above the maximum.
    if (!min || !max || !(*min < *max))
        return false;
    FChart.yAxis->setRange(*min, *max);
    QCPTextElement *title = TitleOf(FChart);
    const QString text = Title_Edit->text();
    // Empty text with no title adds no row; with a title, empty text only blanks it and keeps the
    // row.
    if (!text.isEmpty() && !title) {
        FChart.plotLayout()->insertRow(0);
        FChart.plotLayout()->addElement(0, 0, new QCPTextElement(&FChart, text));
    } else if (title) {
        title->setText(text);
    }
    FChart.legend->setVisible(Legend_Check->isChecked());
    // Bounded by both counts, so a chart that lost graphs while the dialog was open is not indexed
    // past its end.
    for (int i = 0; i < Colours.size() && i < FChart.graphCount(); ++i)
        FChart.graph(i)->setPen(QPen(Colours[i]));
    return true;
}
