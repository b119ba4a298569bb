#pragma once
// The terminal: raw bytes of the logger's line, sending text and ready-made commands to the
// logger and its GPS engine, timed sending, a log of what arrives, counters, a per-byte column,
// the diagnostic packet view and the ASCII chart.
//
// TTerminalSession is the terminal without a window: what a receive shows, what a send does,
// the transmit list and the log file. TTerminalForm is the window; while it exists it owns the
// port's input (the command layer's receive route), and gives it back to the stream receiver
// when it closes.
#include <QByteArray>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "live/TerminalFormat.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class TShell;

class TTerminalSession
{
public:
    TTerminalSession();
    ~TTerminalSession();

    // Where sent bytes and GPS lines go; a GPS send answers with the engine's reply, or nothing
    // when nothing went out. A line goes to the logger's second engine (as a device string)
    // when `toDevice` is set.
    std::function<bool(const QByteArray &bytes)> SendBytes;
    std::function<std::optional<QString>(const QString &text, bool toDevice)> SendToGPS;
    // Loggers with two GPS engines: asks which one a line is for (true: the second); empty for
    // loggers with one.
    std::function<bool()> AskSecondEngine;
    uint16_t Polynomial = 0x1021;

    // ---- Receiving ----
    bool HexOutput = false;
    TByteColumn Column = TByteColumn::None;
    bool MiniDebug = false;
    TTerminalCounters Counters;
    struct TShown {
        QString Screen; // for the received-text memo
        QString Column; // for the per-byte column
    };
    // What the bytes show; written to the log file when one is open.
    TShown Receive(QByteArrayView bytes);

    // ---- Sending ----
    QStringList TransmitList;
    TLineEnding Ending = TLineEnding::None;
    int LinesSent = 0;
    enum class TSent { Sent, Nothing, EscapeError, PortFailed };
    // `sentLine` gets what the sent-lines memo shows, `shown` what the received memo shows for
    // a GPS line (the marker and the answer).
    TSent Send(const QString &text, QString *sentLine = nullptr, QString *shown = nullptr);
    // "Add to List": false when the text is empty or already there.
    bool AddToList(const QString &text);
    // The list file: each line not yet in the list is added; the saved file holds the whole
    // list. Save reports a failure in `error`; a file that exists but could not be read is
    // never written over.
    void LoadList(const QString &path);
    bool SaveList(const QString &path, QString *error = nullptr) const;

    // ---- The log file ----
    // Written straight to the chosen file (replacing one the user agreed to overwrite) and
    // flushed after each write. A write that fails is reported by StopLog; the error text says
    // what went wrong.
    bool StartLog(const QString &path, const QString &startLabel, QString *error);
    bool StopLog(const QString &endLabel, QString *error);
    bool Logging() const { return FLog != nullptr; }
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

private:
    TMiniDebugView FDebug;
    std::unique_ptr<QFile> FLog;
    QString FLogError;
    QString FListUnread; // the file and why, when the list file could not be read
};

// "TERMINAL.TXT" in the program's data folder for this user.
QString TerminalListPath();

struct TTerminalHost {
    // The port layer: reading what arrives, sending, opening and closing.
    std::function<QByteArray()> ReadAll;
    std::function<bool(const QByteArray &bytes)> SendBytes;
    std::function<std::optional<QString>(const QString &text, bool toDevice)> SendToGPS;
    // Set for loggers with two GPS engines (see TTerminalSession).
    std::function<bool()> AskSecondEngine;
    std::function<bool()> PortOpen;
    std::function<bool()> PortChosen;
    std::function<bool()> OpenPort;
    std::function<void()> ClosePort;
    // Takes the port's receive route (a handler) or, with null, gives it back to the stream.
    std::function<void(std::function<void()> handler)> TakeInput;
    // Stops PC logging and blocks the other live windows while open; lifts it on close (and
    // asks PC logging to start again).
    std::function<void(bool open)> Blocking;
    // Shows the main window's "Baud Rate" items while open (true); on close hides them and puts
    // the port back to the logger's 115,200 baud.
    std::function<void(bool open)> BaudRates;
    // The main window's source status line ("Connected", "Not connected", "No serial data").
    std::function<void(const QString &text, const QColor &colour)> ShowStatus;
    uint16_t Polynomial = 0x1021;
    QString ListPath;
};

class TAsciiChart;

class TTerminalForm final : public QWidget
{
    Q_OBJECT
public:
    TTerminalForm(TShell *shell, TTerminalHost host, QWidget *parent = nullptr);
    ~TTerminalForm() override;

    // Lines each memo keeps: a stream left running for hours would otherwise fill the memory,
    // and the log file, not the screen, is the record of everything received.
    static constexpr int MemoLines = 10000;
    // Received bytes per screen line in hex output, which has no line break of its own.
    static constexpr int HexBytesPerLine = 16;

    TTerminalSession &Session() { return FSession; }
    // The log file choice; tests answer it themselves (empty: cancelled).
    std::function<QString()> ChooseLogFile;

    void ReceiveTerminalData();
    void Send_TransmitClick();
    void Log_ItemClick();
    void Connect_ItemClick();
    void TBItem2Click();
    void UpdatePortState();
    TAsciiChart *AsciiChart() const { return FChart; }

    // Components.
    QPlainTextEdit *Memo1 = nullptr;
    QRadioButton *Ascii_Radio = nullptr;
    QRadioButton *Hex_Radio = nullptr;
    QRadioButton *ColumnRadios[4] = {};
    QPlainTextEdit *Char_Memo = nullptr;
    QLabel *Comms_LED = nullptr;
    QCheckBox *Counter_CheckBox = nullptr;
    QLabel *Char_Label = nullptr;
    QLabel *SpecialChar_Label = nullptr;
    QSpinBox *SpecialChar_Edit = nullptr;
    QPushButton *Button1 = nullptr;
    QComboBox *Transmit_Edit = nullptr;
    QPushButton *Send_Transmit = nullptr;
    QPushButton *Clear_Transmit = nullptr;
    QPushButton *SaveTxText_Btn = nullptr;
    QRadioButton *EndingRadios[4] = {};
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QSpinBox *Repeat_Edit = nullptr;
    QSlider *TrackBar1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *TxCount = nullptr;
    QPlainTextEdit *Transmit_Memo = nullptr;
    QTimer Timer1;
    QMenu *Terminal_Menu = nullptr;
    QAction *Connect_Item = nullptr;
    QAction *Clear_Item = nullptr;
    QAction *Log_Item = nullptr;
    QAction *TBItem2 = nullptr;
    QAction *Close_Item = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Timer1Timer();
    void CheckBox1Click(bool on);
    void CheckBox2Click(bool on);
    void ShowCounters();
    void SetEnding();

    TShell *FShell;
    TTerminalHost FHost;
    TTerminalSession FSession;
    QPointer<TAsciiChart> FChart;
    TTransmitSchedule FSchedule;
    bool FClosed = false;
};

// "Select GPS Engine": which of a logger's two GPS engines a terminal line is for; true for the
// second. Cancelling keeps the first, as the dialog opens with it chosen.
bool AskSecondGPSEngine(QWidget *parent);

// The ASCII code chart: codes 0 to 127 by row and column, coloured by kind; a right click
// lists the control characters' names.
class TAsciiChart final : public QWidget
{
    Q_OBJECT
public:
    explicit TAsciiChart(QWidget *parent = nullptr);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The terminal's text table.
QString TerminalText(const char *id);
