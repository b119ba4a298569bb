#pragma once
// The summary window: the connected logger's summary in expandable sections, or the comment
// lines of the working file; printed, or sent by e-mail through the desktop's mail program.
#include <QWidget>

#include <optional>
#include <vector>

#include "config/exports/LoggerSummary.h"

class QAction;
class QMenu;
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

    // Texts in the current interface language (also when it changes).
    void Retranslate();
    void Email_ItemClick();
    void Print_ItemClick();
    // Prints the lines with the caption as title (no dialog).
    void PrintTo(QPrinter &printer) const;

    QTextEdit *RichEdit1 = nullptr;
    QToolBox *SectionListBox2 = nullptr;

private:
    TShell &FShell;
    void FillPages();

    bool FFileMode = false;
    std::optional<TSummaryFacts> FFacts;
    std::vector<TSummarySection> FSections;
    QMenu *FMenu = nullptr;
    QAction *FEmail = nullptr;
    QAction *FPrint = nullptr;
    QAction *FClose = nullptr;
};
