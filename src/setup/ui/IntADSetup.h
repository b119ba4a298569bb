#pragma once
// The dialog of one internal A/D input of the DX3 family: its name, units, scale and offset as
// stored in the logger, its live value (with the enlarged live-value window on request), and
// Apply, which writes the record at once.
//
// The logger exchange pumps events while it waits, so Apply and Close only raise requests and
// the poll timer (stopped during its own tick) serves them: no exchange starts inside another.
#include "platform/widgets/ClosingDialog.h"
#include "setup/IntADChannels.h"

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TLiveData;

class TIntADSetup : public TClosingDialog
{
    Q_OBJECT
public:
    TIntADSetup(TSetupLink &link, int channel, const TIntADChannel &record,
                QWidget *parent = nullptr);
    ~TIntADSetup() override;

    // Reads the input's record and shows its dialog (modal unless `run` is given, which tests
    // use); nothing is shown when the record cannot be read. `written` is told each name
    // written to the logger.
    static void EditChannel(TSetupLink &link, int channel, QWidget *parent,
                            const std::function<void(const QString &name)> &written,
                            const std::function<void(TIntADSetup &)> &run = {});

    QLineEdit *Name_Edit = nullptr;
    QLineEdit *Units_Edit = nullptr;
    QLineEdit *Scale_Edit = nullptr;
    QLineEdit *Offset_Edit = nullptr;
    QLineEdit *LiveData_Edit = nullptr;
    QToolButton *ZoomLiveData_Btn = nullptr;
    QPushButton *Apply_Btn = nullptr;
    QPushButton *Cancel_Btn = nullptr;

    void RequestApply() { FApplyRequested = true; }
    void RequestClose() { FCloseRequested = true; }
    // The poll: pending requests, then the live value.
    void Tick();
    TLiveData *Zoom() const { return FZoom; }

signals:
    void NameWritten(const QString &name);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Changed();
    bool ConfirmClose();
    void WriteChannel();
    void SetZoom(bool on);

    TSetupLink &FLink;
    int FChannel;
    TIntADChannel FRecord; // as the logger holds it
    QTimer *FTimer;
    TLiveData *FZoom = nullptr;
    bool FApplyRequested = false;
    bool FCloseRequested = false;
    bool FClosing = false;
    bool FEdited = false; // since the dialog opened or the last write
};
