#pragma once
// "Format Disk": lists the removable cards, asks before it erases one, and formats it with a
// running bar while mkfs.fat works.
#include <QDialog>

#include <functional>
#include <vector>

#include "config/exports/CardFormatter.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QStackedWidget;

class TFormatDiskDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFormatDiskDialog(QWidget *parent = nullptr);

    // The cards offered and the tools used; tests replace them.
    std::function<std::vector<TCardDevice>()> ListCards = [] { return ListRemovablePartitions(); };
    TFormatTools Tools;

    // Fills the list (ShowRemovableDrives does so and then shows the dialog modally).
    void ListDrives();
    void ShowRemovableDrives();
    // Formats the card of the row, after the confirmation.
    void FormatRow(int row);

    // "Card Reader, 1.9 GB" as the list and the question name a card.
    static QString Describe(const TCardDevice &card);

    QListWidget *ListBox1 = nullptr;
    QLabel *Label3 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

private:
    std::vector<TCardDevice> FCards;
    QStackedWidget *FPages = nullptr;
};
