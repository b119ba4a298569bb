#pragma once
// The report of a logger's health check: the lines the check gathered, printed through the
// print dialog or mailed through the desktop's mail program. One report window at a time;
// it frees itself when closed.
#include <QDialog>
#include <QStringList>

#include <functional>

class QAction;
class QPrinter;
class QTextEdit;
class QUrl;

class TResults_Form : public QDialog
{
    Q_OBJECT
public:
    // qorBox: edition 3 offers only Print and Close.
    TResults_Form(QWidget *parent, bool qorBox);
    ~TResults_Form() override;

    // The one report window, null when none is open.
    static TResults_Form *Current();

    void SetLines(const QStringList &lines);
    QStringList Lines() const;
    // The report on any printer, the document named "DAXO Test Report".
    void PrintTo(QPrinter &printer) const;
    QString MailUrl() const;

    // Where the mail link goes; by default the desktop's own handler.
    std::function<bool(const QUrl &url)> OpenUrl;

    QTextEdit *Memo1 = nullptr;
    QAction *TBItem1 = nullptr; // Close
    QAction *TBItem2 = nullptr; // Print
    QAction *TBItem3 = nullptr; // email

private:
    void Print();
    void Mail();
};
