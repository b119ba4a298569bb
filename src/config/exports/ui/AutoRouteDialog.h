#pragma once
// The small window of the text export for mapping software: choosing an export rate asks for
// the file name and writes the file at once, then the window closes.
#include <QDialog>

#include <functional>

class QComboBox;
class TShell;

class TAutoRouteDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TAutoRouteDialog(TShell &shell, QWidget *parent = nullptr);

    QComboBox *ExportRate_ComboBox = nullptr;
    // The save dialog; tests replace it. Empty: cancelled.
    std::function<QString()> ChooseFile;

    // The export for the chosen entry (what choosing it in the list does).
    void ExportRateChosen(int index);

private:
    TShell &FShell;
};
