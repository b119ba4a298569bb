#pragma once
// The set-up window of the DX3 family: the base's pages with the standard and module channel
// grids and the four internal A/D inputs (with their calibration), the DX3 log conditions,
// serial output rate and stop delay, the module-bus switch, bit rate and seven transmit
// identifiers with their 29-bit flags, and the Kalman levels that set how many CAN channels
// the logger can log.
#include "setup/ui/DAXOSetupBase.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace Ui
{
class DAXO3Setup_Form;
}
class QTableWidget;
class TChannelGridModel;
class TDX3Logging_Frame;
class TGPS_Frame;
class TIntADCalResults;
class TSetupPages;

class TDAXO3Setup_Form : public TDAXOSetupBase
{
    Q_OBJECT
public:
    TDAXO3Setup_Form(TLoggerSetup &setup, TDAXOType &type, QWidget *parent = nullptr);
    ~TDAXO3Setup_Form() override;

    TChannelGridModel *StandardModel() const;
    // The internal A/D grid (null before the first show).
    QTableWidget *IntADGrid() const { return FIntADGrid; }
    const QStringList &IntADNames() const { return FIntADNames; }
    // An internal input (0..3) renamed in the logger's memory by a configuration file.
    void ShowInternalInputName(int input, const QString &name);
    TDX3Logging_Frame *LoggingFrame() const { return FLogging; }

    // Asks for a number as text; nothing when cancelled. A dialog unless replaced.
    std::function<std::optional<QString>(const QString &prompt, const QString &defaultText)>
        AskValue;
    // Shows an input's dialog; modal unless replaced.
    std::function<void(class TIntADSetup &dialog)> RunChannelDialog;
    // Shows a calibration's results; modal unless replaced.
    std::function<void(TIntADCalResults &results)> ShowResults;

    // Measures the inputs at 5 and 12 volts and writes their gains and offsets.
    void CalibrateIntAD();

    // The receiver reports its speed quality (firmware 2.03 on, not on the ZOZ-UD).
    bool SpeedQualityAvailable() const { return FSpeedQualityAvailable; }
    // The receiver takes the DGPS commands of its own menu (a "JGG100GG" board).
    bool DX3DGPSMenuVisible() const;

protected:
    void FirstShow() override;
    void ReloadFromModel() override;
    bool HasUnreadableFields() const override;

private:
    // What the firmware named on the information page allows: the old-firmware message, the
    // DX3SS family and the groups and boxes of the newer versions.
    void ApplyFirmware();
    // The standard grid's DX3 rows; bit 22 leaves the masks on builds that do not log it.
    void PrepareStandardRows();
    void ShowTxEnables();
    bool IsSS() const;
    // The ZOZ-UD: two antennas, no channels of its own.
    bool IsDualAntenna() const;
    void ShowDualAntennaInfo();
    int SerialOffset() const;
    void ShowSerialRate();
    void ShowKalman();
    void KalmanChanged();
    void ShowBusSwitch();
    void BuildIntADGrid();
    void ReadIntADNames();
    void ShowIntADTicks();
    // False when the CAN-channel limit refused a Log tick.
    bool SetInternalADChannel(int row, bool serial, bool ticked);
    void IntADColumn(bool serial, bool ticked);
    void OpenLogOptions();
    // Asks the GPS receiver (engine 0); true when it answered.
    bool QueryGPSReceiver(QString &text);
    // 100 Hz is refused while the receiver runs RTK: the previous rate comes back.
    void LogRateChosen(int index);
    std::optional<double> AskVolts(const char *promptId, const QString &defaultText, bool &stop);

    std::unique_ptr<Ui::DAXO3Setup_Form> FForm;
    TSetupPages *FPages = nullptr;
    TGPS_Frame *FGPS = nullptr;
    TDX3Logging_Frame *FLogging = nullptr;
    QTableWidget *FIntADGrid = nullptr;
    QStringList FIntADNames{QString(), QString(), QString(), QString()};
    QString FGPSBoardText;
    int FLastLogRateIndex = -1;
    int FPreviousRateIndex = -1;
    bool FRateJustChanged = false;
    bool FFilling = false;
    bool FSpeedQualityAvailable = false;
};
