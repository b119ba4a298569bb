#pragma once
// The result-file format chooser: one click on a format closes it with that format's number.
#include <QDialog>

class TResultsFormat : public QDialog
{
    Q_OBJECT
public:
    explicit TResultsFormat(QWidget *parent = nullptr);
    // Shows the chooser modally: 1 text, 2 CSV, 3 Excel, 4 HTML, 5 Word; 0 when closed without
    // a choice.
    static int Choose(QWidget *parent);
};
