// logger-sim: serves a simulated logger on a pseudo-terminal and prints the port name to
// choose in the program. Runs until interrupted; a link left behind is replaced
// by the next start.
//
//   logger-sim [--link PATH] [--locked] [--edition-polynomial HEX]
#include "LoggerSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("logger-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated DAXO logger on a pseudo-terminal"));
    parser.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Stable symbolic link to the port."),
                                  QStringLiteral("path"));
    const QCommandLineOption locked(QStringLiteral("locked"),
                                    QStringLiteral("Start with the memory write-locked."));
    const QCommandLineOption polynomial(QStringLiteral("polynomial"),
                                        QStringLiteral("Frame CRC polynomial (hex)."),
                                        QStringLiteral("hex"), QStringLiteral("1021"));
    parser.addOptions({link, locked, polynomial});
    parser.process(app);

    bool ok = false;
    const uint16_t poly = uint16_t(parser.value(polynomial).toUInt(&ok, 16));
    TLoggerSim sim(ok ? poly : 0x1021);
    sim.SetLocked(parser.isSet(locked));
    // Stream generators plug in here (SetStreamSource); without one the logger only answers
    // commands.
    if (!sim.Start(parser.value(link))) {
        QTextStream(stderr) << "logger-sim: cannot open a pseudo-terminal\n";
        return 1;
    }
    QTextStream(stdout) << sim.PortName() << Qt::endl;
    return app.exec();
}
