#pragma once
// TLiveSetup: the dialog in which the user sets a live window's display range, its high and low
// levels with their colours, the default display colour and which level crossings beep. It
// edits the window's record: Load fills the controls, Store writes them back (only after the
// user confirmed). The numerical and text windows use it compact (no range, no colours).
#include "live/LiveWindowRecord.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TLiveSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TLiveSetup(QWidget *parent = nullptr);

    void Load(const TDAXOLiveData &record);
    // False, and nothing written, while an edit holds no number.
    bool Store(TDAXOLiveData &record) const;
    // Hides the range group and the colour buttons.
    void MakeCompact();
    bool Compact() const { return FCompact; }
    // Beep boxes follow their levels: enabled exactly when their level(s) are, unticked when not.
    void EnableBeepBoxes();
    // Whether a typed character may go into a number edit holding `text` with the caret at
    // `caret`.
    static bool NumberKeyAccepted(const QString &text, int caret, QChar key, QChar separator);

    QLineEdit *Max_Value, *Min_Value, *High_Value, *Low_Value;
    QCheckBox *High_Enabled, *low_Enabled, *BeepAbove, *BeepBelow, *BeepBetween;
    QPushButton *High_Colour, *Low_Colour, *Default_Colour, *OK_Button, *Cancel_Button;
    QGroupBox *Range_Group;
    uint32_t HighColour = 0, LowColour = 0, DefaultColour = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ColourButtonClick(int tag);
    void TryAccept();
    QLabel *FMessage;
    bool FCompact = false;
};
