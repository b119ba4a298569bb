#pragma once
// "Output Configure" of the older loggers (the DX II, Lite and speed-sensor families): the
// pulse output's pulses per metre and maximum speed, and the analogue output's speed at 5 V.
// A thin view over TOlderOutputEditor; Apply writes both blocks and has the logger reload its
// settings, Test opens the output test window after an Apply of what is pending.
//
// One dialog at a time. It hides the set-up window that opened it while it is shown and
// shows that window again when it closes.
#include "modules/outputs/OlderOutputs.h"
#include "modules/outputs/ui/OutputWindows.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QLineEdit;
class QVBoxLayout;
class TDAXOSetupBase;

// The output dialogs' texts in the interface language.
QString OutputConfigText(const char *id);
// The line break between two texts of one message.
QString OutputMessageBreak();
// Marks an edit whose text is refused, or clears the mark.
void MarkRefused(QLineEdit *edit, bool refused);
bool MarkedRefused(const QLineEdit *edit);

// What both pulse-output dialogs share: the toolbar (Test, Apply, Close), the pulse output's
// group with its edits, the set-up window hidden while the dialog shows, the question before
// unwritten changes are dropped, and the hand-off to the test window.
class TOutputConfigDialog : public QDialog
{
    Q_OBJECT
public:
    ~TOutputConfigDialog() override;

    // Shows the model again (at creation and after a configuration file replaced it).
    virtual void UpdateFromSetup() = 0;
    // Apply: true when what it writes was written.
    virtual bool WriteSettings() = 0;

    QLineEdit *F_PPM_Edit = nullptr;
    QLineEdit *F_MaxVel_Edit = nullptr;
    QLineEdit *F_KHZ_Edit = nullptr;
    QLineEdit *F_MinSpeed_Edit = nullptr;
    QAction *Test_Item = nullptr;
    QAction *Apply_Item = nullptr;
    QAction *Close_Item = nullptr;

    // Escape closes through the same question as the Close item.
    void reject() override;

protected:
    TOutputConfigDialog(TDAXOSetupBase &setupWindow, TOutputFamily family, const char *name,
                        const char *menuName, const char *captionId);
    QVBoxLayout *Layout() const { return FLayout; }

    // The family's editor: the pulse output's entries (false when refused), and whether
    // everything entered can be written.
    virtual bool SetPulsesPerMetre(QStringView text) = 0;
    virtual bool SetMaxSpeed(QStringView text) = 0;
    virtual const TPulseOutputEditor &Pulse() const = 0;
    virtual bool CanApply() const = 0;
    // Fills the pulse edits; their handlers run as typing would.
    void ShowPulse();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    QPointer<TDAXOSetupBase> FSetupWindow;
    // Where the set-up window stood when this dialog hid it.
    QRect FSetupPlace;

private:
    void PulsesPerMetreChanged(const QString &text);
    void MaxSpeedChanged(const QString &text);
    // The kHz edit after a pulse change, and Apply as the entries now allow.
    void PulseShown(bool accepted);
    void Test();

    TOutputFamily FFamily;
    QVBoxLayout *FLayout = nullptr;
};

class TOPConfig : public TOutputConfigDialog
{
    Q_OBJECT
public:
    // Shows the dialog for the set-up window, made on first use.
    static TOPConfig *Open(TDAXOSetupBase &setupWindow);
    static TOPConfig *Current();
    ~TOPConfig() override;

    void UpdateFromSetup() override;
    // Apply: true when both blocks were written.
    bool WriteSettings() override;

    QLineEdit *A_MaxVel_Edit = nullptr;
    QLineEdit *A_Volts_Edit = nullptr;
    QLineEdit *A_MinSpeed_Edit = nullptr;

protected:
    bool SetPulsesPerMetre(QStringView text) override { return FEditor.SetPulsesPerMetre(text); }
    bool SetMaxSpeed(QStringView text) override { return FEditor.SetMaxSpeed(text); }
    const TPulseOutputEditor &Pulse() const override { return FEditor.Pulse(); }
    bool CanApply() const override { return FEditor.CanApply(); }

private:
    explicit TOPConfig(TDAXOSetupBase &setupWindow);
    void ShowSettings();
    void AnalogueMaxSpeedChanged(const QString &text);

    TOlderOutputEditor FEditor;
};
