/*
 * Plays a bench meter on its own pseudo-terminal. Bytes from the program arrive through the TPty's
 * Received signal, and Receive splits them into commands that end in a line feed. Answer then
 * switches function or range, or builds a reading, and any reply is written back through the same
 * TPty. Readings come from Probe only while the function is VDC, and Silent and ShortReplies shape
 * the replies for fault tests.
 */
#include "MultimeterSim.h"

#include "Pty.h"

#include <cmath>

namespace
{
constexpr int NumberWidth = 11;
constexpr double RangeFullScale[] = {0.4, 4.0, 40.0, 400.0, 1000.0};
constexpr int RangeCount = int(std::size(RangeFullScale));
} // namespace

TMultimeterSim::TMultimeterSim(QObject *parent) : QObject(parent), FPty(new TPty(this))
{
    connect(FPty, &TPty::Received, this, [this](const QByteArray &bytes) {
        const QByteArray answer = Receive(bytes);
        if (!answer.isEmpty())
            FPty->Write(answer);
    });
}

TMultimeterSim::~TMultimeterSim() = default;

bool TMultimeterSim::Start(const QString &linkPath)
{
    return FPty->Open(linkPath);
}

QString TMultimeterSim::PortName() const
{
    return FPty->PortName();
}

QByteArray TMultimeterSim::ReadingLine(double volts, int range, const QByteArray &function)
{
    const int r = qBound(0, range, RangeCount - 1);
    QByteArray number = "OVERLOAD";
    // Non-finite values, and anything past the range's full scale, read OVERLOAD. Decimals drop by
    // one per range, so 1.234 V at range 1 gives "1.23400", left-padded to 11 characters before
    // the blank, the function and CR LF.
    if (std::isfinite(volts) && std::fabs(volts) <= RangeFullScale[r])
        number = QByteArray::number(volts, 'f', 6 - r);
    return number.rightJustified(NumberWidth, ' ', true) + ' ' +
           function.leftJustified(4, ' ', true) + "\r\n";
}

QByteArray TMultimeterSim::Receive(const QByteArray &bytes)
{
    FInput.append(bytes);
    QByteArray answer;
    for (qsizetype end = FInput.indexOf('\n'); end >= 0; end = FInput.indexOf('\n')) {
        QByteArray command = FInput.left(end).trimmed();
        // A partial line stays in FInput until its line feed arrives, and trimmed() also strips a
        // CR before the line feed.
        FInput.remove(0, end + 1);
        FCommands.append(command);
        answer += Answer(command);
    }
    return answer;
}

QByteArray TMultimeterSim::Answer(const QByteArray &command)
{
    if (command == "VDC" || command == "VAC") {
        FFunction = command;
        return {};
    }
    if (command.startsWith("RANGE ")) {
        bool ok = false;
        const int range = command.mid(6).toInt(&ok);
        if (ok && range >= 0 && range < RangeCount)
            FRange = range;
        return {};
    }
    if (command != "READ?" || Silent)
        return {};
    // Only DC is wired to the probes; AC over a DC output reads nothing.
    const double volts = FFunction == "VDC" && Probe ? Probe() : 0.0;
    QByteArray line = ReadingLine(volts, FRange, FFunction);
    // ShortReplies counts down only on answered READ? commands, and dropping the first byte leaves
    // a 17-character line.
    if (ShortReplies > 0) {
        --ShortReplies;
        line.remove(0, 1);
    }
    return line;
}
