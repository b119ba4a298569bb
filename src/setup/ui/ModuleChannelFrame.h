#pragma once
// The frame every module channel dialog embeds: name, units, scale and offset of the set-up
// model's selected channel, its live value polled every tenth of a second, and Apply/Close.
//
// A module exchange pumps events while it waits, so the buttons only raise requests and the
// timer (stopped during its own tick) serves them: at most one exchange runs at a time.
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TLoggerSetup;
class TModuleChannel;

class THalvernChannelFrame : public QWidget
{
    Q_OBJECT
public:
    explicit THalvernChannelFrame(TLoggerSetup &setup, QWidget *parent = nullptr);

    // Name, units, scale and offset from the model's selected channel; nothing changed yet.
    void ShowSelectedModuleChannel();
    void Lock(bool name, bool unitsScaleOffset);

    // Called by Apply before the write: the host's own fields into the parameters of a copy of
    // the selected channel. The copy's words are written; the model takes them only once the
    // module did.
    std::function<void(TModuleChannel &channel)> EncodeChannel;
    // The scale to write in place of the field's (a fuel channel stores its pulses per cc in
    // it); unset: the field's.
    std::function<double(double fieldScale)> ScaleToWrite;
    // After a successful write of the channel: the host's further writes (the fuel flow's
    // flow-rate channels). False when one failed: the Apply is not done.
    std::function<bool()> AfterWrite;
    // The host's own fields read and fit; Apply stays disabled while they do not.
    std::function<bool()> HostFieldsValid;

    // A field changed: Apply follows (enabled when something changed and everything reads).
    void Changed();
    void RefreshApply();
    bool HasChanges() const { return FChanged; }
    // The fields as they stand are the stored channel: Apply disabled, Close asks nothing.
    void ForgetChanges();

    void StartTimer();
    void StopTimer();
    // The timer's work, also callable directly.
    void Tick();
    void RequestApply();
    void RequestClose();

    // A tool of the host (the vehicle CAN dialog's Database menu) beside Apply and Close.
    void AddTool(QWidget *tool);

    // The enlarged live value: pressed shows it, released closes it.
    void SetZoom(bool on);
    class TLiveData *Zoom() const { return FZoom; }
    class QToolButton *ZoomButton() const { return FZoomButton; }

    QLineEdit *NameEdit() const { return FName; }
    QLineEdit *UnitsEdit() const { return FUnits; }
    QLineEdit *ScaleEdit() const { return FScale; }
    QLineEdit *OffsetEdit() const { return FOffset; }
    QPushButton *ApplyButton() const { return FApply; }
    QLineEdit *LiveEdit() const { return FLive; }

signals:
    // The user closed (after agreeing to lose unsaved changes).
    void CloseAccepted();

private:
    void Apply();
    bool CanClose();
    bool MarkNumber(QLineEdit *edit);

    TLoggerSetup &FSetup;
    QLineEdit *FName;
    QLineEdit *FUnits;
    QLineEdit *FScale;
    QLineEdit *FOffset;
    QLineEdit *FLive;
    QPushButton *FApply;
    QPushButton *FCancel;
    QLabel *FStatus;
    class QToolButton *FZoomButton;
    class TLiveData *FZoom = nullptr;
    QTimer *FTimer;
    class QHBoxLayout *FTools;
    // The singles shown by ShowSelectedModuleChannel and their texts: a field still showing
    // its text goes back as its single.
    float FShownScale = 0;
    float FShownOffset = 0;
    QString FShownScaleText;
    QString FShownOffsetText;
    bool FChanged = false;
    bool FApplyRequested = false;
    bool FCloseRequested = false;
    bool FLoading = false;
};

// The number in a scale or offset field ("." or "," as the decimal separator); nothing for a
// text that is not a finite number.
std::optional<double> ChannelNumber(const QString &text);
// A host's number field that goes into one of the channel's signed 16-bit parameters (a blank
// field gives 0): false for a number the word cannot hold, which would reach the module
// wrapped. The field is marked as an unreadable scale is.
bool MarkParameterWordField(QLineEdit *edit);
// Marks a host's field as an unreadable scale is marked, or clears the mark; `ok` back.
bool MarkChannelField(QLineEdit *edit, bool ok);
// The shortest plain decimal that reads back as the same single.
QString ChannelSingleText(float value);
// The texts of the module channel dialogs in the interface language.
QString ModuleChannelText(const char *id);
