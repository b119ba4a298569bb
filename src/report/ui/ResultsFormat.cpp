/*
 * Builds a modal chooser of five radio buttons, where a click on any of them ends the dialog at
 * once with that button's number, 1 to 5, through done. Choose runs it and turns any other result
 * into 0.
 */
#include "report/ui/ResultsFormat.h"

#include "report/ReportTexts.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

TResultsFormat::TResultsFormat(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ResultsFormat"));
    setWindowTitle(ReportText("ResultsFormat"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *group = new QGroupBox(ReportText("RadioGroup1"), this);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto *items = new QVBoxLayout(group);
    const char *ids[] = {"IDS_FORMAT_TXT", "IDS_FORMAT_CSV", "IDS_FORMAT_XLS", "IDS_FORMAT_HTML",
                         "IDS_FORMAT_DOC"};
    // The loop index sets both the object name Format1 to Format5 and the result code, so the
    // order of ids fixes the numbers Choose returns.
    for (int i = 0; i < 5; ++i) {
        auto *button = new QRadioButton(ReportText(ids[i]), group);
        button->setObjectName(QStringLiteral("Format%1").arg(i + 1));
        items->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this, i] { done(i + 1); });
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
}

int TResultsFormat::Choose(QWidget *parent)
{
    TResultsFormat dialog(parent);
    const int result = dialog.exec();
    // Any other exec result, such as the 0 of a rejected dialog, becomes 0.
    return result >= 1 && result <= 5 ? result : 0;
}
