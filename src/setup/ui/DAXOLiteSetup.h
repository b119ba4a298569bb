#pragma once
// The set-up window of the Lite family (Lite and DadOrud loggers): the base's pages with the
// standard and module channel grids, the log rate, stop delay and serial output, and the CAN
// bus role, bit rate and five transmit identifiers.
#include "setup/ui/DAXOSetupBase.h"

namespace Ui
{
class DAXOLiteSetup_Form;
}
class TChannelGridModel;
class TSetupPages;
class TGPS_Frame;

class TDAXOLiteSetup_Form : public TDAXOSetupBase
{
    Q_OBJECT
public:
    TDAXOLiteSetup_Form(TLoggerSetup &setup, TDAXOType &type, QWidget *parent = nullptr);
    ~TDAXOLiteSetup_Form() override;

    TChannelGridModel *StandardModel() const;
    TChannelGridModel *ModuleModel(int slot) const;
    TGPS_Frame *GPSFrame() const { return FGPS; }

protected:
    void FirstShow() override;
    void ReloadFromModel() override;
    bool HasUnreadableFields() const override;

private:
    void InitialisePages();
    void InitialiseSetupTab();

    std::unique_ptr<Ui::DAXOLiteSetup_Form> FForm;
    TSetupPages *FPages;
    TGPS_Frame *FGPS = nullptr;
};
