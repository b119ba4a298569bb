#pragma once
// A whole set-up exchange against the simulated logger: the engine on the real command layer
// and serial port, its set-up log in a program folder of the test's own, and the frames of
// that log read back as short tokens, so a test states the exact command sequence.
#include "../../link/integration/SimFixture.h"

#include "link/FrameBuilders.h"
#include "link/LiveValues.h"
#include "setup/LoggerSetup.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <string>

class ExchangeFixture : public SimFixture
{
protected:
    ExchangeFixture()
    {
        ::Comms = &Live;
        // A whole exchange is thousands of replies: a loaded machine must not turn one slow
        // reply into a failure.
        Comms.SetReplyTimeout(600);
        Program = daxoTestHome() + QStringLiteral("/program");
        QDir().mkpath(Program);
        Host.DataFolder = Program;
        Host.CreateSetupForm = [this](uint8_t family) {
            Forms.append(family);
            return true;
        };
        Host.BlockWindows = [this](bool block) { Blocked = block; };
        Comms.SetupLog = [this](const QString &line) { Seams.WriteSetupLog(line); };
        Comms.Setup = &Seams;
        MakeSetup();
    }
    ~ExchangeFixture() override
    {
        Comms.Setup = nullptr;
        Setup.reset();
        ::Comms = nullptr;
    }

    // The user starts a set-up once the logger is back from the restart the last one announced
    // (a bus change). Started inside the restart, the quiet command reaches a deaf logger, which
    // comes back streaming beside the whole exchange, and now and then a packet is read as a
    // reply.
    void MakeSetup()
    {
        EXPECT_TRUE(WaitUntil([this] { return !Sim.Setup().Rebooting; },
                              Sim.Setup().RebootMs + 10000))
            << "the logger never came back from its restart";
        Seams.LoggerSetup = nullptr;
        Setup = std::make_unique<TLoggerSetup>(Comms, &Live, Type, Host);
        Seams.LoggerSetup = Setup.get();
    }

    // Modules on the simulated bus and the CAN log slots naming their channels.
    void AddModule(const TSimModule &module) { Sim.Setup().Modules.append(module); }
    void SetLogSlot(int i, const QByteArray &name, uint32_t serial, uint8_t channel)
    {
        QByteArray record =
            name.left(10).leftJustified(10, '\0') + QByteArray("V").leftJustified(9, '\0');
        for (int b = 0; b < 4; ++b)
            record.append(char((serial >> (8 * b)) & 0xFF));
        record.append(char(channel));
        record.append('\0');
        record.append(char(4));
        Sim.SetMemory(1536 + 26 * i, record);
    }
    void SetCANMasks(uint32_t log, uint32_t serial)
    {
        QByteArray b;
        for (uint32_t v : {log, serial})
            for (int i = 0; i < 4; ++i)
                b.append(char((v >> (8 * i)) & 0xFF));
        Sim.SetMemory(70, b.left(4));
        Sim.SetMemory(78, b.mid(4));
    }

    QStringList LogFile(uint8_t mode = 0) const
    {
        QFile file(TSetupLogFile::FolderFor(Program) + QLatin1Char('/') +
                   TSetupLogFile::FileName(mode));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }

    // The frames of log lines "PC - $07 $05 ..." as they went out.
    static QList<QByteArray> FramesOf(const QStringList &lines)
    {
        QList<QByteArray> frames;
        for (const QString &line : lines) {
            if (!line.startsWith(QStringLiteral("PC - ")))
                continue;
            QByteArray bytes;
            for (const QString &part : line.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                bytes.append(char(part.mid(1).toInt(nullptr, 16)));
            frames.append(bytes);
        }
        return frames;
    }

    // One token per frame: Q/N quiet and noise, C<n> a command (+ / - set or read where
    // it has both), R<address>/<count> and W<address>/<count> memory, S seed, K key,
    // G<text> text to the GPS engine; a module message (listen and send) is M, and a run of
    // them M*<n>.
    static std::string Tokens(const QList<QByteArray> &frames)
    {
        QStringList out;
        auto address = [](const QByteArray &f) {
            return QString::number((uint8_t(f[2]) << 16) | (uint8_t(f[3]) << 8) | uint8_t(f[4]));
        };
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QByteArray &f = frames[i];
            const uint8_t type = uint8_t(f[0]);
            QString token;
            if (type == 0x07) {
                const uint8_t sub = uint8_t(f[2]);
                if (sub == 32 && i + 1 < frames.size() && uint8_t(frames[i + 1][2]) == 33) {
                    ++i;
                    token = QStringLiteral("M");
                } else if (sub == 2) {
                    token = uint8_t(f[3]) == 0xFF ? QStringLiteral("Q") : QStringLiteral("N");
                } else if (sub == 8 || sub == 35 || sub == 36) {
                    token = QStringLiteral("C%1%2").arg(sub).arg(uint8_t(f[3]) == 0xFF ? '+' : '-');
                } else {
                    token = QStringLiteral("C%1").arg(sub);
                }
            } else if (type == 0x03) {
                token = QStringLiteral("W%1/%2").arg(address(f)).arg(f.size() - 7);
            } else if (type == 0x04) {
                const int count = uint8_t(f[5]);
                token = QStringLiteral("R%1/%2").arg(address(f)).arg(count == 0 ? 256 : count);
            } else if (type == 0x12) {
                token = QStringLiteral("S");
            } else if (type == 0x13) {
                token = QStringLiteral("K");
            } else if (type == 0x06 && f.mid(2, 2) == QByteArray("\xB5\x62", 2)) {
                // A binary engine message by its class and id.
                token = QStringLiteral("GUBX-%1-%2")
                            .arg(uint8_t(f[4]), 2, 16, QLatin1Char('0'))
                            .arg(uint8_t(f[5]), 2, 16, QLatin1Char('0'));
            } else if (type == 0x06) {
                token = QStringLiteral("G") + QString::fromLatin1(f.mid(2, f.size() - 4)).trimmed();
            } else {
                token = QStringLiteral("?%1").arg(type);
            }
            // Runs of CAN log slot reads: R1536/26*<n>.
            if (type == 0x04 && uint8_t(f[5]) == 26 && !out.isEmpty() &&
                out.last().startsWith(QStringLiteral("R1536/26"))) {
                const QString last = out.last();
                const qsizetype slash = last.indexOf(QLatin1Char('/'));
                const qsizetype star = last.indexOf(QLatin1Char('*'));
                const int first = last.mid(1, slash - 1).toInt();
                const int count = last.mid(slash + 1, star < 0 ? -1 : star - slash - 1).toInt();
                const int n = star < 0 ? 1 : last.mid(star + 1).toInt();
                const int here = (uint8_t(f[2]) << 16) | (uint8_t(f[3]) << 8) | uint8_t(f[4]);
                const int hereCount = uint8_t(f[5]) == 0 ? 256 : uint8_t(f[5]);
                if (hereCount == count && here == first + n * count) {
                    out.last() = QStringLiteral("R%1/%2*%3").arg(first).arg(count).arg(n + 1);
                    continue;
                }
            }
            if (token == QStringLiteral("M") && !out.isEmpty() &&
                out.last().startsWith(QStringLiteral("M"))) {
                const int n = out.last() == QStringLiteral("M") ? 1 : out.last().mid(2).toInt();
                out.last() = QStringLiteral("M*%1").arg(n + 1);
                continue;
            }
            out.append(token);
        }
        return out.join(QLatin1Char(' ')).toStdString();
    }

    TComms Live;
    TSetupSeams Seams;
    TLoggerSetupHost Host;
    std::unique_ptr<TLoggerSetup> Setup;
    QString Program;
    QList<uint8_t> Forms;
    bool Blocked = false;
};
