#pragma once
// The line graph's chart editor: the vertical axis range, the chart's title, whether the
// legend shows, and each trace's colour. It edits the chart directly once the user confirms;
// the window then starts its traces again.
#include <QDialog>
#include <QList>

class QCheckBox;
class QCustomPlot;
class QLineEdit;
class QPushButton;

class TLiveChartEditor : public QDialog
{
    Q_OBJECT
public:
    TLiveChartEditor(QCustomPlot &chart, QWidget *parent = nullptr);

    // Writes the dialog's settings into the chart; false (nothing written) while a range edit
    // holds no number or the minimum is not below the maximum.
    bool Apply();

    QLineEdit *Min_Value, *Max_Value, *Title_Edit;
    QCheckBox *Legend_Check;
    QList<QPushButton *> Colour_Buttons;
    QList<QColor> Colours;

private:
    QCustomPlot &FChart;
};
