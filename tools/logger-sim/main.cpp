// logger-sim: serves a simulated logger on a pseudo-terminal and prints the port name to
// choose in the program. Runs until interrupted; a link left behind is replaced
// by the next start.
//
//   logger-sim [--link PATH] [--locked] [--edition N] [--header CODE] [--rate HZ]
//              [--can-mask HEX] [--no-stream] [--looped-track] [--baud RATE]
//              [--bad-crc N] [--garbage HEX] [--silent] [--unplug-after S [--replug-after S]]
//
// The last group injects the faults the tests use, so the program can be tried against them.
#include "LoggerSim.h"
#include "LoopedTrack.h"
#include "MemoryModuleSim.h"
#include "RamCardSim.h"
#include "StreamGenerator.h"

#include "core/model/Constants.h"
#include "link/SerialPort.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QTimer>

// Builds the simulator from the command line in a fixed order: the edition's CRC polynomial, the
// personality and modules, line speeds, RAM contents, reply faults, then the stream source. After
// that it opens the port, prints its name and runs the event loop. Every invalid option returns 1
// before the port is opened, so a caller never sees a port name for a misconfigured logger.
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
    const QCommandLineOption badCRC(QStringLiteral("bad-crc"),
                                    QStringLiteral("The first N replies carry a wrong CRC."),
                                    QStringLiteral("n"));
    const QCommandLineOption garbage(
        QStringLiteral("garbage"),
        QStringLiteral("Bytes (hex) sent just before the first reply, e.g. 07 or 03F0."),
        QStringLiteral("hex"));
    const QCommandLineOption silent(QStringLiteral("silent"),
                                    QStringLiteral("Answer nothing and stream nothing."));
    const QCommandLineOption unplugAfter(
        QStringLiteral("unplug-after"),
        QStringLiteral("Hang the line up this many seconds after the start."), QStringLiteral("s"));
    const QCommandLineOption replugAfter(
        QStringLiteral("replug-after"),
        QStringLiteral("Plug it back in this many seconds after the unplug."), QStringLiteral("s"));
    // Options are registered in groups, and every group must be added before parser.process below,
    // which handles --help and unknown options by exiting.
    parser.addOptions({link, locked, edition, header, rate, canMask, noStream, badCRC, garbage,
                       silent, unplugAfter, replugAfter});
    // The set-up side: which logger answers, its modules, and the line's speed.
    const QCommandLineOption family(
        QStringLiteral("family"),
        QStringLiteral("Logger family whose set-up it answers with (0, 1, 3-6, 8, 9)."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption modules(QStringLiteral("modules"),
                                     QStringLiteral("Thermocouple modules on its CAN bus (0-16)."),
                                     QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption wireSpeed(
        QStringLiteral("wire-speed"),
        QStringLiteral("Answer as fast as a line of that many bytes/s (11520 for 115200 baud)."),
        QStringLiteral("bytes"), QStringLiteral("0"));
    const QCommandLineOption baud(
        QStringLiteral("baud"),
        QStringLiteral("The logger's line rate (2400-115200): a port set to another rate reads "
                       "and sends garbage, as on a real line."),
        QStringLiteral("rate"), QStringLiteral("115200"));
    parser.addOptions({family, modules, wireSpeed, baud});
    const QCommandLineOption loopedTrack(
        QStringLiteral("looped-track"),
        QStringLiteral("Stream a closed circuit for lap timing: a 50 m circle at 90 km/h, an hour "
                       "of it, then again from the start."));
    parser.addOption(loopedTrack);
    const QCommandLineOption ram(
        QStringLiteral("ram"),
        QStringLiteral("Samples in the internal RAM, logged with the logger's channel masks."),
        QStringLiteral("n"), QStringLiteral("0"));
    parser.addOption(ram);
    const QCommandLineOption firmware(
        QStringLiteral("firmware"),
        QStringLiteral("The firmware version text the logger reports instead of its family's "
                       "(e.g. \"DAXO3 V01.05 Build0003\" or \"DAXO3 V02.10 DX3SS\")."),
        QStringLiteral("text"));
    const QCommandLineOption displayModule(
        QStringLiteral("display-module"),
        QStringLiteral("A multi-function display module on the CAN bus (firmware 18)."));
    parser.addOptions({firmware, displayModule});
    parser.process(app);
    // Milliseconds of an option given in seconds; -1 when not given, -2 when not a time.
    const auto milliseconds = [&](const QCommandLineOption &option) {
        if (!parser.isSet(option))
            return -1;
        bool ok = false;
        const double value = parser.value(option).toDouble(&ok);
        if (!ok || value < 0 || value > 86400) {
            QTextStream(stderr) << "logger-sim: not a number of seconds: " << parser.value(option)
                                << "\n";
            return -2;
        }
        return int(value * 1000);
    };
    const int unplugMs = milliseconds(unplugAfter);
    const int replugMs = milliseconds(replugAfter);
    // The error has already been printed inside the lambda, so this only exits.
    if (unplugMs == -2 || replugMs == -2)
        return 1;
    // Unplug without replug is allowed and leaves the line hung up for good; replug alone has no
    // unplug to follow and is rejected.
    if (replugMs >= 0 && unplugMs < 0) {
        QTextStream(stderr) << "logger-sim: --replug-after needs --unplug-after\n";
        return 1;
    }

    // The same polynomial the program takes for that edition.
    const uint16_t poly =
        uint16_t(TConstants::CRCPolynomialForEdition(uint8_t(parser.value(edition).toUInt())));
    // The same poly goes into the stream format further down, so command replies and streamed
    // packets carry CRCs of one polynomial.
    TLoggerSim sim(poly);
    sim.SetLocked(parser.isSet(locked));
    TSimPersonality personality = TSimPersonality::ForFamily(parser.value(family).toInt());
    // The firmware text replaces the family's own only after ForFamily, and before
    // ApplyPersonality hands the result to the simulator.
    if (parser.isSet(firmware))
        personality.Firmware = parser.value(firmware).toLatin1();
    sim.ApplyPersonality(personality);
    // The count is clamped to 0..16, so --modules 20 adds 16 modules whose second argument runs
    // from 7000 to 7015, a distinct value for each module.
    for (int m = 0; m < qBound(0, parser.value(modules).toInt(), 16); ++m)
        sim.Setup().Modules.append(TSimModule::Make(5, 7000 + uint32_t(m)));
    // Added after the thermocouple modules, so it is always last on the bus list.
    if (parser.isSet(displayModule)) {
        TSimModule display = TSimModule::Make(18, 7100, 18, 0);
        display.Memory = std::make_shared<TMemoryModuleSim>(TMemoryModuleSim::Display(18));
        sim.Setup().Modules.append(display);
    }
    // A negative --wire-speed is clamped to 0, the default.
    sim.SetWireSpeed(qMax(0, parser.value(wireSpeed).toInt()));
    const int lineRate = parser.value(baud).toInt();
    // Text that is not a number converts to 0, which is not in the list, so it is rejected like
    // any other rate.
    if (!QList<int>{2400, 4800, 9600, 19200, 38400, 57600, 115200}.contains(lineRate)) {
        QTextStream(stderr) << "logger-sim: not a baud rate: " << parser.value(baud) << "\n";
        return 1;
    }
    sim.SetLineRate(lineRate);
    // Clamped to 100000 records; 0, the default, leaves the RAM as the simulator starts it.
    if (const int records = qBound(0, parser.value(ram).toInt(), 100000); records > 0) {
        // Reads the four bytes at `address` from the simulator's memory as a little-endian word;
        // the words at 66 and 70 become SimRamImage's two channel masks.
        auto mask = [&sim](uint32_t address) {
            const QByteArray b = sim.Memory(address, 4);
            return uint32_t(uint8_t(b[0])) | uint32_t(uint8_t(b[1])) << 8 |
                   uint32_t(uint8_t(b[2])) << 16 | uint32_t(uint8_t(b[3])) << 24;
        };
        // No more than the RAM holds below its logged-length word.
        const QByteArray image = SimRamImage(mask(66), mask(70), records).left(0x110801 - 0x021000);
        // Passes the size after the cut, so the logged length matches the bytes actually loaded.
        sim.LoadRAM(image, uint32_t(image.size()));
    }
    TSimFaults &faults = sim.Faults();
    if (parser.isSet(badCRC)) {
        bool ok = false;
        // Zero is accepted and means no bad replies; text or a negative count is an error.
        faults.BadCRCReplies = parser.value(badCRC).toInt(&ok);
        if (!ok || faults.BadCRCReplies < 0) {
            QTextStream(stderr) << "logger-sim: not a count: " << parser.value(badCRC) << "\n";
            return 1;
        }
    }
    if (parser.isSet(garbage)) {
        const QByteArray text = parser.value(garbage).toLatin1();
        // fromHex skips characters that are not hex digits, so "zz" yields nothing and is rejected
        // here, while "03F0" yields two bytes.
        faults.GarbageBeforeReply = QByteArray::fromHex(text);
        if (faults.GarbageBeforeReply.isEmpty()) {
            QTextStream(stderr) << "logger-sim: not hex bytes: " << text << "\n";
            return 1;
        }
    }
    faults.Silent = parser.isSet(silent);
    // With --no-stream no source is set, so the simulator only answers commands.
    if (!parser.isSet(noStream)) {
        TStreamFormat format;
        const uint8_t code = uint8_t(parser.value(header).toUInt());
        // An unparsable header gives code 0, and the uint8_t cast wraps large codes. Each is
        // accepted only if the shared packet table knows it as a main-packet header.
        const TStreamHeader *known = StreamHeaderByCode(code);
        if (!known || known->Kind != TStreamPacketKind::Main) {
            QTextStream(stderr) << "logger-sim: not a main packet header: " << code << "\n";
            return 1;
        }
        format.HeaderCode = code;
        // A non-numeric rate reads as 0.0 and is clamped up to 1 Hz; anything above 100 Hz is
        // capped at 100.
        format.RateHz = qBound(1.0, parser.value(rate).toDouble(), 100.0);
        // Parsed as base 16, so the default "F" sets the low four CAN channels; invalid text gives
        // 0 and sends no CAN channels.
        format.CANMask = parser.value(canMask).toUInt(nullptr, 16);
        format.Polynomial = poly;
        auto generator = std::make_unique<TStreamGenerator>(format);
        // Replaces the synthetic track with 3600 seconds of the circuit sampled at the stream
        // rate.
        if (parser.isSet(loopedTrack))
            generator->SetRun(LoopedTrackRun(TLoopedTrack{}, format.RateHz, 3600));
        // The simulator takes ownership of the generator here.
        sim.SetStreamSource(std::move(generator));
    }
    QString linkPath = parser.value(link);
    if (linkPath.isEmpty()) {
        // Announced where the program's port list looks, so the port can simply be chosen.
        const QString folder = AnnouncedPortsFolder();
        if (folder.isEmpty()) {
            QTextStream(stderr) << "logger-sim: no private runtime folder to announce the port "
                                   "in; give one with --link\n";
            return 1;
        }
        linkPath = folder + QStringLiteral("/logger-sim");
    }
    // Start opens the pseudo-terminal and places the link at linkPath, replacing one left behind
    // by an earlier run.
    if (!sim.Start(linkPath)) {
        QTextStream(stderr) << "logger-sim: cannot open a pseudo-terminal\n";
        return 1;
    }
    // The port name is the first line on stdout, so a test harness can read it before sending
    // commands; the unplug and replug notices follow it on later lines.
    QTextStream(stdout) << sim.PortName() << Qt::endl;
    if (unplugMs >= 0) {
        // Using sim as the timer's context object drops the timer if sim is destroyed first. The
        // reference capture is valid because app.exec runs inside this scope. The replug delay is
        // counted from the unplug, not from the start.
        QTimer::singleShot(unplugMs, &sim, [&sim, replugMs] {
            sim.Unplug();
            QTextStream(stdout) << "unplugged" << Qt::endl;
            if (replugMs < 0)
                return;
            QTimer::singleShot(replugMs, &sim, [&sim] {
                QTextStream(stdout) << (sim.Replug() ? "replugged" : "cannot replug") << Qt::endl;
            });
        });
    }
    // Runs until interrupted; the exit code is whatever the event loop returns.
    return app.exec();
}
