#pragma once
// The KYR speed and fuel modules' channel dialog (types 17, 19, 32): output mode, pulses per
// revolution, wheel diameter (typed or worked out from the tyre wall), counter reset on the
// brake trigger, and on channels 2 and 3 fuel used and fuel flow with their units. Everything
// goes into the channel's five parameters; in fuel mode the stored scale also carries the
// pulses per cc.
#include "setup/ui/ModuleSetupDialogs.h"

class QCheckBox;
class QWidget;

// Fuel factor of a units choice (0 litres, 1 UK gallons, 2 US gallons) for fuel used
// (channel index 1) or fuel flow (channel index 2).
double KYRFuelFactor(int channelIndex, int units);
// The units choice a stored units text stands for.
int KYRFuelUnitsOf(const QString &unitsText);
// Wheel diameter in mm from the tyre wall: 2 x width x height / 100 + rim x 25.4, to the
// nearest whole number (halves to even).
int KYRWheelDiameter(int widthMm, int heightPercent, double rimInches);
// Pulses per cc from a stored scale: F / (1000 x scale), to the nearest whole number (halves
// up); 0 for a scale of 0.
int KYRPulsesPerCC(double factor, double storedScale);

class TKYRSetup : public TModuleSetupDialog
{
    Q_OBJECT
public:
    TKYRSetup(TLoggerSetup &setup, uint8_t moduleType, QWidget *parent = nullptr);

    // The tyre picker (modal unless replaced): width, height, rim text; false on Cancel.
    std::function<bool(int &width, int &height, QString &rim)> PickTyre;
    void SelectDefaultWheel();

protected:
    void LoadExtras() override;

private:
    enum TMode { Frequency, RPM, SpeedKmh, SpeedMph, PulseCounter, Fuel };
    int ChannelIndex() const;
    int Mode() const;
    bool FuelMode() const { return Mode() == Fuel; }
    void ModeChanged();
    void FuelUnitsChanged();
    void Encode(TModuleChannel &c) const;
    // The fuel flow's two flow-rate channels; false when the module refused a write.
    bool WriteFlowRateChannels();

    uint8_t FType;
    QComboBox *FMode;
    QWidget *FPPRPanel;
    QLineEdit *FPPR;
    QWidget *FWheelPanel;
    QLineEdit *FWheel;
    QLabel *FWheelDescription;
    QWidget *FResetPanel;
    QCheckBox *FReset;
    QWidget *FFuelPanel;
    QComboBox *FSpeedSource;
    QLabel *FSpeedSourceLabel;
    QLineEdit *FPulsesPerCC;
    QLineEdit *FSmoothing;
    QLabel *FSmoothingLabel;
    QComboBox *FFuelUnits;
    QString FStoredUnits;
    bool FLoading = false;
};
