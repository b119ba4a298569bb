#pragma once
// Opening a module channel's dialog from its grid: the channel becomes the set-up model's
// selected channel, its live value is armed, and the dialog for the module's type is shown
// modally. Vehicle CAN modules (types 11 and 35) get the vehicle CAN dialog; the frequency,
// thermocouple, input and KYR speed and fuel modules (4, 5, 40; 17, 19, 32) dialogs with their
// own settings; display modules none; every other type the frame alone.
#include <QDialog>

#include <functional>
#include <memory>

class TLoggerSetup;
struct TLoadedCanDatabase;
class THalvernChannelFrame;

// Frame-only dialog of the module types without settings of their own.
class TQIN03Setup : public QDialog
{
    Q_OBJECT
public:
    TQIN03Setup(TLoggerSetup &setup, uint8_t moduleType, QWidget *parent = nullptr);
    THalvernChannelFrame *Frame() const { return FFrame; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    THalvernChannelFrame *FFrame;
};

bool HasModuleChannelDialog(uint8_t moduleType);
// The logger's own vehicle CAN interface: a DX3-family logger whose serial number is the
// module's, written with six digits.
bool IsBuiltInVCI(TLoggerSetup &setup, int slot);

// Shows the channel's dialog; false when the type has none, for a module that did not answer
// the scan, for the type-43 modules and for the type-32 counter's flow-rate channels (5 and
// 6). `run` shows a made dialog (modal unless replaced, which tests do). `signalFile` is the
// CAN signal file the set-up window keeps for its vehicle CAN dialogs.
bool OpenModuleChannelSetup(QWidget *parent, TLoggerSetup &setup, int slot, int channel,
                            const std::function<void(QDialog &)> &run = {},
                            const std::shared_ptr<TLoadedCanDatabase> &signalFile = {});
