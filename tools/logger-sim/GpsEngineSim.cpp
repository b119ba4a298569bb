/*
 * Answers the command texts a logger passes through to its GPS engine. Answer strips line ends,
 * records the text and prefers a scripted answer (an empty one meaning silence). Otherwise
 * DefaultAnswer picks a reply by the language set, keeping the engine's state between calls: the
 * smoothing value, the J application list and the correction source.
 */
#include "GpsEngineSim.h"

void TGpsEngineSim::Script(const QByteArray &command, const QByteArray &answer)
{
    // A second script for the same command replaces the first.
    FScript.insert(command, answer);
}

QByteArray TGpsEngineSim::UbxAckAck(uint8_t cls, uint8_t id)
{
    QByteArray ack("\xB5\x62\x05\x01\x02\x00", 6);
    ack.append(char(cls));
    ack.append(char(id));
    // Two running 8-bit sums over every byte after the two sync bytes, each wrapping at 256. For
    // class 0x06 and id 0x01 the first sum ends at 15 and the second at 56, so the last two bytes
    // are 0x0F and 0x38.
    uint8_t a = 0, b = 0;
    for (qsizetype i = 2; i < ack.size(); ++i) {
        a = uint8_t(a + uint8_t(ack[i]));
        b = uint8_t(b + a);
    }
    ack.append(char(a));
    ack.append(char(b));
    return ack;
}

std::optional<QByteArray> TGpsEngineSim::Answer(const QByteArray &text)
{
    QByteArray command = text;
    while (command.endsWith('\r') || command.endsWith('\n'))
        command.chop(1);
    // Recorded stripped, and before the script lookup, so commands scripted to silence still show
    // in Received.
    FReceived.append(command);
    const auto scripted = FScript.constFind(command);
    if (scripted != FScript.constEnd()) {
        if (scripted->isEmpty())
            return std::nullopt;
        return *scripted;
    }
    return DefaultAnswer(command);
}

std::optional<QByteArray> TGpsEngineSim::DefaultAnswer(const QByteArray &command)
{
    const bool ubx = command.startsWith("\xB5\x62");
    switch (FLanguage) {
    case TLanguage::Pash:
        if (command.startsWith("$PASHQ,DAP"))
            return QByteArray("$PASHR,DAP,0.") + QByteArray::number(FSmoothing) + "\r\n";
        // The value is read after the thirteen characters of this prefix: "$PASHS,DAP,0.7" stores
        // 7, and a later query answers "0.7".
        if (command.startsWith("$PASHS,DAP,0.")) {
            FSmoothing = command.mid(13).toInt();
            return QByteArray("$PASHR,ACK*3D\r\n");
        }
        if (command.startsWith("$PASHS,"))
            return QByteArray("$PASHR,ACK*3D\r\n");
        return std::nullopt;
    case TLanguage::Percent:
        if (command == "$PASHS,NME,POS,A,OFF")
            return QByteArray("STOP\r\n");
        if (command == "$PASHS,NME,POS,A,ON")
            return QByteArray("GO\r\n");
        if (command.startsWith("%%set,raw/dopp/smi,")) {
            FSmoothing = command.mid(19).toInt();
            return QByteArray("RE002%%\r\n");
        }
        if (command == "%%print,raw/dopp/smi")
            // The reader takes the characters from the ninth to the last twelve.
            return QByteArray("RE005%%:") + QByteArray::number(FSmoothing) + "\r\nRE0002%%\r\n";
        // For "  %GO%em..." the identifier is GO, and the reply gives its length plus two as three
        // hex digits: "RE004%GO%". With an empty identifier or no second '%', the text reaches the
        // end and gets no answer.
        if (command.startsWith("  %")) {
            // A command with an identifier, "%id%body": the reply names the identifier.
            const QByteArray id = command.mid(3, command.indexOf('%', 3) - 3);
            if (command.indexOf('%', 3) > 3)
                return QByteArray("RE") +
                       QByteArray::number(id.size() + 2, 16).rightJustified(3, '0') + '%' + id +
                       "%\r\n";
        }
        if (command.startsWith('%'))
            return QByteArray("RE002%%\r\n");
        return std::nullopt;
    case TLanguage::J:
        if (command == "$JAPP")
            return QByteArray("$>JAPP,") + FJApps.join(',') + "\r\n";
        // Swaps the first two entries, so the other application becomes the running one. With
        // fewer than two entries the list is left as it is.
        if (command == "$JAPP,OTHER") {
            if (FJApps.size() >= 2)
                FJApps.swapItemsAt(0, 1);
            return QByteArray("$>\r\n");
        }
        if (command == "$JDIFF")
            return QByteArray("$>JDIFF,") + FJDiff + "\r\n";
        if (command.startsWith("$JDIFF,")) {
            FJDiff = command.mid(7);
            return QByteArray("$>\r\n");
        }
        if (command.startsWith("$J") || command.startsWith("$PASHS,NME,POS"))
            return QByteArray("$>\r\n");
        return std::nullopt;
    case TLanguage::Ubx:
        if (ubx && command.size() >= 4 && uint8_t(command[2]) == 0x06)
            return UbxAckAck(0x06, uint8_t(command[3]));
        if (command.startsWith("$PASHS,NME,POS"))
            return UbxAckAck(0x06, 0x01);
        return std::nullopt;
    }
    return std::nullopt;
}
