#pragma once
// The DX3 window's log conditions on its logging page: "Only When Moving", "Continuously" or
// "Advanced", the stop-logging delay, and the "Advanced" button that opens the conditions
// window. The choice rewrites the eight conditions of the model at once (the logger takes
// its log mode from them) and sets the model's log mode to the one they give; the log rate
// and serial output stay with the window.
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class TDAXO_Info;

class TDX3Logging_Frame : public QWidget
{
    Q_OBJECT
public:
    TDX3Logging_Frame(TDAXO_Info &info, double movingThresholdKnots, QWidget *parent = nullptr);

    // The model's log mode and stop delay into the controls, without changing the model.
    void Fill();
    // As the user's click on one of the three choices.
    void Choose(int choice);

    QGroupBox *LogConditions_RadioGroup = nullptr;
    QGroupBox *StopLogDelay_GroupBox = nullptr;
    QComboBox *StopLogDelay_ComboBox = nullptr;
    QPushButton *LogOptions_Btn = nullptr;

signals:
    // "Advanced" was pressed: the window opens the conditions window.
    void AdvancedClicked();

private:
    void ShowFor(int choice);

    TDAXO_Info &FInfo;
    double FMovingThreshold;
    QButtonGroup *FChoices = nullptr;
};
