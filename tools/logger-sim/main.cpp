// logger-sim: serves a simulated logger on a pseudo-terminal and prints the port name to
// choose in the program. Runs until interrupted; a link left behind is replaced
// by the next start.
//
//   logger-sim [--link PATH] [--locked] [--edition N] [--header CODE] [--rate HZ]
//              [--can-mask HEX] [--no-stream]
#include "LoggerSim.h"
#include "StreamGenerator.h"

#include "core/model/Constants.h"
#include "link/SerialPort.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("logger-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated DAXO logger on a pseudo-terminal"));
    parser.addHelpOption();
    const QCommandLineOption link(
        QStringLiteral("link"),
        QStringLiteral("Stable symbolic link to the port (default: announced to the program)."),
        QStringLiteral("path"));
    const QCommandLineOption locked(QStringLiteral("locked"),
                                    QStringLiteral("Start with the memory write-locked."));
    const QCommandLineOption edition(
        QStringLiteral("edition"),
        QStringLiteral("Edition whose loggers to play (0 standard, 1 Tarvik, ...): sets the CRC."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption header(QStringLiteral("header"),
                                    QStringLiteral("Main packet header code (1, 3, 4, 6-9, 11)."),
                                    QStringLiteral("code"), QStringLiteral("1"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("Samples per second."),
                                  QStringLiteral("hz"), QStringLiteral("20"));
    const QCommandLineOption canMask(QStringLiteral("can-mask"),
                                     QStringLiteral("CAN channels sent (hex mask)."),
                                     QStringLiteral("hex"), QStringLiteral("F"));
    const QCommandLineOption noStream(QStringLiteral("no-stream"),
                                      QStringLiteral("Only answer commands."));
    parser.addOptions({link, locked, edition, header, rate, canMask, noStream});
    parser.process(app);

    // The same polynomial the program takes for that edition.
    const uint16_t poly =
        uint16_t(TConstants::CRCPolynomialForEdition(uint8_t(parser.value(edition).toUInt())));
    TLoggerSim sim(poly);
    sim.SetLocked(parser.isSet(locked));
    if (!parser.isSet(noStream)) {
        TStreamFormat format;
        const uint8_t code = uint8_t(parser.value(header).toUInt());
        const TStreamHeader *known = StreamHeaderByCode(code);
        if (!known || known->Kind != TStreamPacketKind::Main) {
            QTextStream(stderr) << "logger-sim: not a main packet header: " << code << "\n";
            return 1;
        }
        format.HeaderCode = code;
        format.RateHz = qBound(1.0, parser.value(rate).toDouble(), 100.0);
        format.CANMask = parser.value(canMask).toUInt(nullptr, 16);
        format.Polynomial = poly;
        sim.SetStreamSource(std::make_unique<TStreamGenerator>(format));
    }
    QString linkPath = parser.value(link);
    if (linkPath.isEmpty()) {
        // Announced where the program's port list looks, so the port can simply be chosen.
        QDir().mkpath(AnnouncedPortsFolder());
        linkPath = AnnouncedPortsFolder() + QStringLiteral("/logger-sim");
    }
    if (!sim.Start(linkPath)) {
        QTextStream(stderr) << "logger-sim: cannot open a pseudo-terminal\n";
        return 1;
    }
    QTextStream(stdout) << sim.PortName() << Qt::endl;
    return app.exec();
}
