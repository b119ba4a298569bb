#pragma once
// The bit rate of a vehicle CAN module's own bus: configuration bytes 1 and 2 of the module
// are its controller's two bit-timing registers. Choosing a rate writes the module's eight
// configuration bytes at once and closes once the module took them; "Other" asks the bit-timing
// calculator.
#include <QDialog>

#include <cstdint>
#include <functional>

class QButtonGroup;
class QRadioButton;
class TLoggerSetup;

class TVehicleBaudRate : public QDialog
{
    Q_OBJECT
public:
    TVehicleBaudRate(TLoggerSetup &setup, int slot, QWidget *parent = nullptr);

    // Index 0..3 the preset rates, 4 "Other".
    int Choice() const;
    // Runs the choice's path: sets the bytes (the calculator for "Other"), writes, and closes
    // when the module took them.
    void Choose(int index);
    // "Change": to "Other" without its click, then the "Other" path.
    void Change();

    // Asks the calculator for a pair (modal unless replaced); false when nothing was chosen.
    std::function<bool(uint8_t deviceCode, uint8_t &btr0, uint8_t &btr1)> AskCalculator;

private:
    void ShowChoice();
    bool ConfigKnown();

    TLoggerSetup &FSetup;
    int FSlot;
    QButtonGroup *FGroup;
    QRadioButton *FOther;
};

QString VehicleBaudRateText(const char *id);
