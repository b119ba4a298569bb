#pragma once
// The set-up window of the DX II family (the SX/SL unit types among them): the base's pages
// with the standard and module channel grids, the log-rate, stop-delay and serial-output
// settings, the CAN bus role, bit rate and transmit identifiers, and the GPS optimisation and
// Kalman levels, each adjusted to the connected unit type and firmware.
#include "setup/ui/DAXOSetupBase.h"

namespace Ui
{
class DAXOIISetup_Form;
}
class TChannelGridModel;

class TSetupPages;
class TGPS_Frame;

class TDAXOIISetup_Form : public TDAXOSetupBase
{
    Q_OBJECT
public:
    TDAXOIISetup_Form(TLoggerSetup &setup, TDAXOType &type, QWidget *parent = nullptr);
    ~TDAXOIISetup_Form() override;

    // The grid of the standard channels and of a module slot (null before its tab exists).
    TChannelGridModel *StandardModel() const;
    TChannelGridModel *ModuleModel(int slot) const;
    TGPS_Frame *GPSFrame() const { return FGPS; }

protected:
    void FirstShow() override;
    void ReloadFromModel() override;
    bool HasUnreadableFields() const override;
    bool CloseQueryExtra() override;
    void BeforeWrite() override;

private:
    bool IsSXSL() const;
    void InitialisePages();
    void InitialiseSetupTab();
    // The serial box shows the model's rate; nothing is stored.
    void ShowModelSerialRate();
    // False (and the warning left as it is) while either rate is not a whole number.
    bool ShowSerialRateWarning();
    // SX/SL units: the seven "Xtd ID" boxes from the model, and the serial-rate warning.
    void ShowSXSLExtendedAndSerialRate();
    // The user's choice of serial or log rate: the warning, and the serial rate stored.
    void SerialRateChanged();
    // The engines of the dual-antenna units: offsets, separation, smoothing and versions.
    void ShowDualAntennaInfo();
    // The GPS engine's four smoothing bytes at 178 (the last two are the accelerations').
    void TransferSmoothing(bool read);
    void TxCheckBoxClicked(int index, bool ticked);
    void OptimisationClicked(int index);
    // The CAN channel limit and the gauge after a Kalman level changed.
    void KalmanChanged();

    std::unique_ptr<Ui::DAXOIISetup_Form> FForm;
    TSetupPages *FPages;
    TGPS_Frame *FGPS = nullptr;
    bool FFilling = false;
    // The smoothing bytes are written back only after they were read.
    bool FSmoothingRead = false;
};
