#pragma once
// "Output Configure" of the older loggers (the DX II, Lite and speed-sensor families): the
// pulse output's pulses per metre and maximum speed, and the analogue output's speed at 5 V.
// A thin view over TOlderOutputEditor; Apply writes both blocks and has the logger reload its
// settings, Test opens the output test window after an Apply of what is pending.
//
// One dialog at a time. It hides the set-up window that opened it while it is shown and
// shows that window again when it closes.
#include "modules/outputs/OlderOutputs.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QLineEdit;
class TDAXOSetupBase;

// The output dialogs' texts in the interface language.
QString OutputConfigText(const char *id);
// The line break between two texts of one message.
QString OutputMessageBreak();
// Marks an edit whose text is refused, or clears the mark.
void MarkRefused(QLineEdit *edit, bool refused);
bool MarkedRefused(const QLineEdit *edit);

class TOPConfig : public QDialog
{
    Q_OBJECT
public:
    // Shows the dialog for the set-up window, made on first use.
    static TOPConfig *Open(TDAXOSetupBase &setupWindow);
    static TOPConfig *Current();
    ~TOPConfig() override;

    // Shows the model again after a configuration file replaced it.
    void UpdateFromSetup();
    // Apply: true when both blocks were written.
    bool WriteSettings();

    QLineEdit *F_PPM_Edit = nullptr;
    QLineEdit *F_MaxVel_Edit = nullptr;
    QLineEdit *F_KHZ_Edit = nullptr;
    QLineEdit *F_MinSpeed_Edit = nullptr;
    QLineEdit *A_MaxVel_Edit = nullptr;
    QLineEdit *A_Volts_Edit = nullptr;
    QLineEdit *A_MinSpeed_Edit = nullptr;
    QAction *Test_Item = nullptr;
    QAction *Apply_Item = nullptr;
    QAction *Close_Item = nullptr;

    // Escape closes through the same question as the Close item.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit TOPConfig(TDAXOSetupBase &setupWindow);
    void ShowSettings();
    void PulsesPerMetreChanged(const QString &text);
    void MaxSpeedChanged(const QString &text);
    void AnalogueMaxSpeedChanged(const QString &text);
    // The kHz edit after a pulse change, and Apply as the entries now allow.
    void PulseShown(bool accepted);
    void Test();

    QPointer<TDAXOSetupBase> FSetupWindow;
    TOlderOutputEditor FEditor;
};
