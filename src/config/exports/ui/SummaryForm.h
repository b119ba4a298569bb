#pragma once
// The summary window: the connected logger's summary in expandable sections, or the comment
// lines of the working file; printed, or sent by e-mail through the desktop's mail program.
#include <QWidget>

#include <vector>

#include "config/exports/LoggerSummary.h"

class QPrinter;
class QTextEdit;
class QToolBox;
class TShell;

class TSummaryForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSummaryForm(TShell &shell, QWidget *parent = nullptr);

    // File mode: the working file's comment lines; closes at once without a file.
    void ShowFileSummary();
    // Logger mode: the sections of a summary read.
    void FillSections(const TSummaryFacts &facts);

    bool FileMode() const { return FFileMode; }
    const std::vector<TSummarySection> &Sections() const { return FSections; }
    // The lines printed and mailed.
    QStringList Lines() const;

    void Email_ItemClick();
    void Print_ItemClick();
    // Prints the lines with the caption as title (no dialog).
    void PrintTo(QPrinter &printer) const;

    QTextEdit *RichEdit1 = nullptr;
    QToolBox *SectionListBox2 = nullptr;

private:
    TShell &FShell;
    bool FFileMode = false;
    std::vector<TSummarySection> FSections;
};
