#pragma once
// A bench multimeter on a pseudo-terminal of its own, as the factory's production test drives
// it: commands are lines ending in a line feed ("VDC", "RANGE n", "READ?"); "READ?" is answered
// with one reading line of 18 characters: the number in the first 11, a blank, the function's
// name in 4, CR and LF. What its probes touch is a function the test gives (one of the
// simulated logger's outputs), so the readings follow what the program forced.
//
// Ranges of the DC volts function: n = 0..4 for 0.4, 4, 40, 400 and 1000 V; a reading beyond
// the range reads "OVERLOAD".
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class TPty;

class TMultimeterSim : public QObject
{
    Q_OBJECT
public:
    explicit TMultimeterSim(QObject *parent = nullptr);
    ~TMultimeterSim() override;

    bool Start(const QString &linkPath = QString());
    QString PortName() const;

    // What the probes measure, in volts.
    std::function<double()> Probe;
    // The function selected ("VAC" at power-up) and the range (2 at power-up).
    QByteArray Function() const { return FFunction; }
    int Range() const { return FRange; }
    // Every command line taken, in order, without its line feed.
    const QList<QByteArray> &Commands() const { return FCommands; }

    // Faults: no answer at all, or the next answers cut short by this many bytes.
    bool Silent = false;
    int ShortReplies = 0;

    // The answer to bytes arriving from the program (empty for none).
    QByteArray Receive(const QByteArray &bytes);
    // One reading line of the DC volts function at a range.
    static QByteArray ReadingLine(double volts, int range, const QByteArray &function = "VDC");

private:
    QByteArray Answer(const QByteArray &command);

    TPty *FPty;
    QByteArray FInput;
    QByteArray FFunction = "VAC";
    int FRange = 2;
    QList<QByteArray> FCommands;
};
