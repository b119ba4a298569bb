#pragma once
// The channel dialogs of the module types that keep settings of their own beside the channel
// frame: the frequency module's input range (type 4, channels 9 and 10), the thermocouple
// module's temperature units (type 5) and the input module's temperature units, pulse modes
// and pulses per revolution (type 40). Each encodes its controls into the channel's
// parameters before the frame writes the channel.
#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class THalvernChannelFrame;
class TLoggerSetup;
class TModuleChannel;

class TModuleSetupDialog : public QDialog
{
    Q_OBJECT
public:
    TModuleSetupDialog(TLoggerSetup &setup, QWidget *parent);
    THalvernChannelFrame *Frame() const { return FFrame; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // The dialog's own controls from the channel, after the frame showed its four values.
    virtual void LoadExtras() {}
    TModuleChannel *Channel() const;

    TLoggerSetup &FSetup;
    THalvernChannelFrame *FFrame;
    QWidget *FExtras;
};

// Degrees Celsius, Fahrenheit, Kelvin or the user's own units, scale and offset.
class TTemperatureUnits : public QObject
{
    Q_OBJECT
public:
    TTemperatureUnits(THalvernChannelFrame *frame, QWidget *parent);
    QComboBox *Box() const { return FBox; }
    // The choice for stored units (up to the first blank); its handler runs, then the stored
    // values go back into the frame.
    void Load(const TModuleChannel &channel);
    void Choose(int index);

private:
    THalvernChannelFrame *FFrame;
    QComboBox *FBox;
};

class TQIN02Setup : public TModuleSetupDialog
{
    Q_OBJECT
public:
    TQIN02Setup(TLoggerSetup &setup, QWidget *parent = nullptr);

protected:
    void LoadExtras() override;

private:
    QComboBox *FRange;
    QLabel *FNote;
};

class TPX8Setup : public TModuleSetupDialog
{
    Q_OBJECT
public:
    TPX8Setup(TLoggerSetup &setup, QWidget *parent = nullptr);

protected:
    void LoadExtras() override;

private:
    TTemperatureUnits *FUnits;
};

class TInputModuleSetup : public TModuleSetupDialog
{
    Q_OBJECT
public:
    TInputModuleSetup(TLoggerSetup &setup, QWidget *parent = nullptr);

protected:
    void LoadExtras() override;

private:
    void ModeChanged();
    int ChannelIndex() const;

    TTemperatureUnits *FUnits = nullptr;
    QComboBox *FMode = nullptr;
    QLabel *FEdgeLabel = nullptr;
    QComboBox *FEdge = nullptr;
    QLineEdit *FPPR = nullptr;
    bool FLoading = false;
};

QString ModuleSetupText(const char *id);
