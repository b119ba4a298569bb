/*
 * A dialog that edits the custom graph's axis ranges. The constructor builds one tab per Y axis,
 * the first also holding the X axis, and fills each pair of edits from the plot's current range as
 * ShowRange formats it, keeping those texts in FShown. Any typing enables Apply. Apply gathers the
 * visible tabs, passes them to ApplyRanges, sets the axes it returns and replots. Every close
 * except Ctrl+F4 goes through TryClose, which asks while edits are not applied.
 */
#include "graph/ui/CustomRange.h"

#include "graph/model/CustomGraph.h"
#include "graph/ui/CustomGraph.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/widgets/AccessKeys.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValidator>

#include <qcustomplot.h>

namespace
{
// Digits, one decimal separator, a leading minus: anything else never reaches the edit.
class TRangeValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Intermediate is never returned, so each keystroke's whole text is accepted or refused
    // outright; the separator is read on every call and follows the current number format.
    State validate(QString &input, int &) const override
    {
        return AcceptableRangeText(input, QLatin1Char(DecimalSeparator())) ? Acceptable : Invalid;
    }
};
} // namespace

TCustomRange::TCustomRange(TCustomGraph &graph) : QDialog(&graph), FGraph(graph)
{
    setObjectName(QStringLiteral("CustomRange"));
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QToolBar(this);
    Apply_Item = tools->addAction(CustomGraphText("IDS_APPLY"));
    Apply_Item->setObjectName(QStringLiteral("Apply_Item"));
    Apply_Item->setEnabled(false);
    QAction *close = tools->addAction(CustomGraphText("IDS_CLOSE"));
    close->setObjectName(QStringLiteral("Close_Item"));
    connect(Apply_Item, &QAction::triggered, this, &TCustomRange::Apply);
    connect(close, &QAction::triggered, this, [this] { TryClose(); });
    layout->addWidget(tools);
    FPages = new QTabWidget(this);
    layout->addWidget(FPages);
    // Labels and group boxes are retitled from the "textId" property set when they were built; a
    // label without one is left as it is.
    connect(&TMessageHub::Instance(), &TMessageHub::LanguageChanged, this, [this, close] {
        Apply_Item->setText(CustomGraphText("IDS_APPLY"));
        close->setText(CustomGraphText("IDS_CLOSE"));
        for (QGroupBox *box : findChildren<QGroupBox *>())
            box->setTitle(CustomGraphText(box->property("textId").toByteArray().constData()));
        for (QLabel *label : findChildren<QLabel *>())
            if (const QByteArray id = label->property("textId").toByteArray(); !id.isEmpty())
                label->setText(CustomGraphText(id.constData()));
    });

    // One validator serves every edit. Only textEdited, a change the user made, enables Apply;
    // text set by code does not.
    auto *validator = new TRangeValidator(this);
    auto edit = [&](QFormLayout *form, const char *name, const char *caption, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setValidator(validator);
        connect(e, &QLineEdit::textEdited, this, [this] { Apply_Item->setEnabled(true); });
        auto *label = new QLabel(CustomGraphText(caption), this);
        label->setProperty("textId", QByteArray(caption));
        form->addRow(label, e);
    };
    // Page n shows Y axis n at tab index n - 1, which Apply relies on. The first tab is always
    // visible; the others only while their axis is shown.
    for (int n = 1; n <= CustomYAxisCount; ++n) {
        auto *page = new QWidget(FPages);
        auto *pageLayout = new QVBoxLayout(page);
        if (n == 1) {
            auto *x = new QGroupBox(CustomGraphText("IDS_XAXIS"), page);
            x->setProperty("textId", QByteArray("IDS_XAXIS"));
            auto *form = new QFormLayout(x);
            const QCPRange r = graph.Plot()->xAxis->range();
            FShown[0] = ShowRange({r.lower, r.upper});
            edit(form, "MaxX", "IDS_MAXIMUM", FShown[0].Max);
            edit(form, "MinX", "IDS_MINIMUM", FShown[0].Min);
            pageLayout->addWidget(x);
        }
        auto *y = new QGroupBox(CustomGraphText("IDS_YAXIS"), page);
        y->setProperty("textId", QByteArray("IDS_YAXIS"));
        auto *form = new QFormLayout(y);
        const QCPRange r = graph.YAxis(n)->range();
        // Slot 0 of FShown is the X axis, so Y axis n uses slot n.
        TRangeTexts &shown = FShown[static_cast<size_t>(n)];
        shown = ShowRange({r.lower, r.upper});
        const QByteArray maxName = "MaxY" + QByteArray::number(n);
        const QByteArray minName = "MinY" + QByteArray::number(n);
        edit(form, maxName.constData(), "IDS_MAXIMUM", shown.Max);
        edit(form, minName.constData(), "IDS_MINIMUM", shown.Min);
        pageLayout->addWidget(y);
        const QString &title = graph.Logic().Axes[static_cast<size_t>(n)].Title;
        // The tab shows the title with its "&"s doubled; messages name the axis as it is.
        page->setProperty("axisTitle", title);
        const int index = FPages->addTab(page, AccessKeys::Plain(title));
        FPages->setTabVisible(index, n == 1 || graph.YAxisShown(n));
    }
}

QLineEdit *TCustomRange::Edit(const char *name) const
{
    return findChild<QLineEdit *>(QLatin1String(name));
}

void TCustomRange::Apply()
{
    // Hidden tabs are skipped, so axes[i] records which Y axis pages[i] came from. For example,
    // with axis 2 hidden the pages hold axes 1, 3 and 4, and applied.Y[1] sets axis 3.
    std::vector<TRangePage> pages;
    std::vector<int> axes;
    for (int n = 1; n <= CustomYAxisCount; ++n) {
        if (!FPages->isTabVisible(n - 1))
            continue;
        TRangePage page;
        page.Caption = FPages->widget(n - 1)->property("axisTitle").toString();
        if (n == 1) {
            // Each page starts from the texts its axis opened with, then takes the edits' current
            // text as its Max and Min.
            page.X = FShown[0];
            page.X->Max = Edit("MaxX")->text();
            page.X->Min = Edit("MinX")->text();
        }
        const QByteArray maxName = "MaxY" + QByteArray::number(n);
        const QByteArray minName = "MinY" + QByteArray::number(n);
        page.Y = FShown[static_cast<size_t>(n)];
        page.Y.Max = Edit(maxName.constData())->text();
        page.Y.Min = Edit(minName.constData())->text();
        pages.push_back(page);
        axes.push_back(n);
    }
    const TRangeApplied applied = ApplyRanges(pages);
    // Only the ranges ApplyRanges returns are set; the other axes keep theirs. The messages come
    // after the replot, and Apply is disabled even when some values were refused.
    if (applied.X)
        FGraph.Plot()->xAxis->setRange(applied.X->Min, applied.X->Max);
    for (size_t i = 0; i < applied.Y.size(); ++i)
        if (applied.Y[i])
            FGraph.YAxis(axes[i])->setRange(applied.Y[i]->Min, applied.Y[i]->Max);
    FGraph.Plot()->replot();
    for (const QString &message : applied.Messages)
        Notifier().ShowInfo(message);
    Apply_Item->setEnabled(false);
}

bool TCustomRange::TryClose()
{
    // The question is asked only while Apply is enabled, which means some edit is not applied.
    // Cancel is the default, and any answer other than Ok keeps the dialog open.
    if (Apply_Item->isEnabled() &&
        Notifier().Ask(CustomGraphText("IDS_WARNINGDATACHANGED"), TQuestionButtons::OkCancel,
                       TAnswer::Cancel) != TAnswer::Ok)
        return false;
    // Marks the close as decided, so closeEvent lets it through without asking a second time.
    FForceClose = true;
    reject();
    return true;
}

void TCustomRange::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+F4 closes at once and drops unapplied edits. Escape asks through TryClose instead of
    // the dialog's plain reject.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::ControlModifier)) {
        FForceClose = true;
        reject();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        TryClose();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCustomRange::closeEvent(QCloseEvent *event)
{
    // A close that was not forced asks through TryClose; if the user stays, the event is ignored
    // and the window remains.
    if (!FForceClose && !TryClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
