#pragma once
// The set-up window of the speed sensors (families 5 and 6): only the GPS page with its
// engine commands and the information page. The output configuration is reached from the
// navigator's "Output Configure" item, which stays disabled until the output dialogs exist.
#include "setup/ui/DAXOSetupBase.h"

#include <QString>

class TGPS_Frame;

// The firmware-age test of the speed sensors: the last word of the version text as a number
// and a letter ("2.0e"), against 2.0 "e" for the 100 Hz sensor; the 5 Hz sensor is never old.
// A text of one word counts as version 0 (old); a last word whose number does not read tells
// no age and is not old.
bool SpeedSensorFirmwareOld(const QString &versionText, uint8_t family);

class TSpeedSensorSetup_Form : public TDAXOSetupBase
{
    Q_OBJECT
public:
    TSpeedSensorSetup_Form(TLoggerSetup &setup, TDAXOType &type, QWidget *parent = nullptr);
    ~TSpeedSensorSetup_Form() override;

    TGPS_Frame *GPSFrame() const { return FGPS; }

protected:
    void FirstShow() override {}
    void ReloadFromModel() override {}
    bool HasUnreadableFields() const override { return false; }
    void showEvent(QShowEvent *event) override;

private:
    void BuildForm();

    TGPS_Frame *FGPS = nullptr;
};
