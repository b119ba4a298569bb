#pragma once
// The pages the DX II and Lite set-up windows share: the channels page with its standard grid
// and a tab per module, the logging page's log rate, stop delay and serial output, and the CAN
// page's bus role, bit rate and transmit identifiers. The controls are found by their object
// names in the window's form, so each family's form only has to carry them.
#include "setup/ui/SetupWindowLogic.h"

#include <QObject>

#include <array>
#include <memory>

class QLineEdit;
class TModuleMessenger;
class QTabWidget;
class TChannelGridModel;
class TDAXOSetupBase;
class TDAXOType;
class TLoggerSetup;
struct TLoadedCanDatabase;

class TSetupPages : public QObject
{
    Q_OBJECT
public:
    // internalSlipPage: module type 43 has a page of its own (the DX II window only).
    TSetupPages(TDAXOSetupBase &window, TLoggerSetup &setup, TDAXOType &type,
                bool internalSlipPage);
    ~TSetupPages() override;

    // Captions, the module family tabs (hidden), the rate lists and the controls' handlers.
    void Create(const std::vector<TRateItem> &logRates);
    // The model's log, CAN and serial-output settings into the controls.
    void FillLoggingAndCAN();
    // The time/date group: the PC's time as given and the logger's as last read.
    void ShowClocks(const QString &pc);
    // Sets the logger's clock to the PC's and shows both.
    void Synchronise();
    void InitialiseChannelGrids();
    // The CAN log slots, then a tab for every module slot with a type or a logged channel.
    void BuildModuleTabs();
    // After the model changed underneath: the logged-channel count follows the new standard
    // mask, and every control and grid shows the model again.
    void Reload();

    TChannelGridModel *StandardModel() const { return FStandard; }
    TChannelGridModel *ModuleModel(int slot) const;
    TChannelGridModel *YawModel() const { return FYaw; }
    QLineEdit *TxEdit(int index) const;
    QTabWidget *CANPages() const;
    // Re-reads an identifier field into the model (after its 29-bit flag changed).
    void TxIdentChanged(int index);
    bool HasUnreadableFields() const;
    // The Tx identifiers typed in decimal (or hexadecimal); every edit is converted, the
    // model is left as it is.
    void SetTxFormat(bool decimal);
    // The module slots emptied and scanned again, their tabs rebuilt.
    void RescanModules();
    // Clears the logger's CAN log slots and every logged module channel, then rescans.
    void DeleteCANSettings();
    // The Tx identifiers' own bit-rate menu, for the loggers whose configuration page is
    // hidden; it ticks the model's rate either way.
    void SetTxBaudRateOffered(bool offered);

signals:
    // The log rate's number changed (after the model, the warning and the gauge followed).
    void LogRateChanged(int number);

private:
    template <class T> T *Child(const QString &name) const;
    void InitialiseModuleTab(int slot);
    void CreateYawSensorGrid();
    void CreateFileManagerTab(int slot);
    // The display modules' page: one button that opens the editor on the first of them.
    void CreateDisplayTab(int slot);
    void OpenDisplayEditor();
    void OnLogRate(int index);
    void OnBaudRate(int index);
    void ShowOtherBaudCaption();
    class QToolButton *CreateTxBaudRateItem(QWidget *parent);
    void OnTxBaudRate(int tag);
    void ShowTxBaudRate();
    void MarkTxUnreadable(int index, bool unreadable);

    TDAXOSetupBase &FWindow;
    TLoggerSetup &FSetup;
    TDAXOType &FType;
    bool FInternalSlipPage;
    TChannelGridModel *FStandard = nullptr;
    std::array<TChannelGridModel *, 16> FModuleModels{};
    TChannelGridModel *FYaw = nullptr;
    std::unique_ptr<TModuleMessenger> FMessenger;
    std::array<bool, 7> FTxUnreadable{};
    // The standard mask the logged-channel count was last brought in line with.
    uint32_t FCountedMask = 0;
    bool FBaudJustChanged = false;
    // While the fill shows the model's log rate, the handler leaves the model as it is.
    bool FKeepModelLogRate = false;
    class TCANConfigTools *FCANTools = nullptr;
    bool FTxDecimal = false;
    std::array<class QAction *, 2> FTxFormatItems{};
    class QToolButton *FTxBaud = nullptr;
    // The CAN signal file read last in a vehicle CAN dialog, offered to every later one.
    std::shared_ptr<TLoadedCanDatabase> FSignalFile;
};
