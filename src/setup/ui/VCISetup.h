#pragma once
// The vehicle CAN channel dialog: where the selected channel's value lies in a message of the
// vehicle's own CAN bus (identifier, start bit, length, byte order, data format), the bits it
// covers drawn over the 8 data bytes, and, for the DX3's built-in interface, the message's
// data length and identifier width. Name, units, scale, offset, the live value and Apply come
// from the shared channel frame; signals can be picked from a .vci or .dbc file.
#include "setup/VCIChannel.h"

#include <QDialog>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableWidget;
class THalvernChannelFrame;
class TModuleChannel;
class TLoggerSetup;
class TVCI_Database;
struct TLoadedCanDatabase;

class TVCISetup : public QDialog
{
    Q_OBJECT
public:
    // builtIn: the channel belongs to the logger's own vehicle CAN interface; loaded: the
    // signal file the set-up window keeps for its vehicle CAN dialogs (none: the dialog's own).
    TVCISetup(TLoggerSetup &setup, bool builtIn, QWidget *parent = nullptr,
              std::shared_ptr<TLoadedCanDatabase> loaded = {});
    ~TVCISetup() override;

    // The model's selected channel into the dialog; Apply disabled.
    void LoadVCIChannel();
    // The dialog's definition into the parameters of the channel about to be written.
    void EncodeVCIChannel(TModuleChannel &channel) const;
    // The definition as the fields say; nothing when the identifier does not read.
    std::optional<TVCIChannel> Definition() const;

    // The "Load Database" command; the file comes from ChooseFile (an open dialog unless
    // replaced), the picker is shown through ShowPicker (modal unless replaced).
    void LoadDatabase();
    std::function<QString()> ChooseFile;
    std::function<void(TVCI_Database &)> ShowPicker;
    void CopySignalToVCISetup(int index);

    THalvernChannelFrame *Frame() const { return FFrame; }
    TVCI_Database *Picker() const { return FPicker; }
    QMenu *DatabaseMenu() const { return FDatabaseMenu; }
    // Whether a bit cell is drawn as part of the signal.
    bool CellDrawn(int cell) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void Redraw();
    void FormatChanged();
    // Start and length as far as the chosen format fixes them are not the user's to edit.
    void LockFormatFields();
    void Step(QLineEdit *edit, int delta);
    TVCIFormat Format() const;
    void SetFormat(TVCIFormat format);
    int Number(QLineEdit *edit, bool *ok = nullptr) const;

    TLoggerSetup &FSetup;
    bool FBuiltIn;
    bool FReady = false;
    bool FSignalFits = true;
    THalvernChannelFrame *FFrame;
    QLineEdit *FIdentifier;
    QLineEdit *FStart;
    QLineEdit *FLength;
    QTableWidget *FGrid;
    QButtonGroup *FFormats;
    QButtonGroup *FOrders;
    QLabel *FFormatLabel;
    QLabel *FMessage;
    QGroupBox *FInternal;
    QLineEdit *FDLC;
    QRadioButton *FId11;
    QRadioButton *FId29;
    QMenu *FDatabaseMenu;
    TVCI_Database *FPicker;
};

QString VCISetupText(const char *id);
