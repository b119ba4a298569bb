#pragma once
// A generator of DBC files for tests and benchmarks: seeded, so a failure names its file.
// Messages with standard and extended identifiers and data lengths up to 64, signals of both
// byte orders and signs that fit their 64 bits, scales and offsets in the spellings tools
// write, quoted units with blanks, multiplexers, float declarations, and the lines a reader
// must pass over (comments, attributes, value tables, the node list).
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <set>

class TDbcCorpus
{
public:
    explicit TDbcCorpus(uint32_t seed) : FState(seed * 2654435761u + 1) {}

    QByteArray Make(int messages, int signalsPerMessage)
    {
        QByteArray out;
        out += "VERSION \"\"\n\nNS_ :\n\tNS_DESC_\n\tCM_\n\tBA_DEF_\n\tSIG_VALTYPE_\n\n"
               "BS_:\n\nBU_: ECU1 ECU2\n\n";
        QByteArray tail;
        for (int m = 0; m < messages; ++m) {
            // Identifiers are unique within a file, as a database's must be.
            uint32_t id;
            do {
                const bool extended = Next(4) == 0 || FUsed.size() >= 0x700;
                id = extended ? (0x80000000u | (Next(0x1FFFFFFF) + 1)) : uint32_t(Next(0x800));
            } while (!FUsed.insert(id).second);
            static const int dlcs[] = {8, 8, 8, 8, 0, 1, 2, 4, 6, 12, 64};
            const int dlc = dlcs[Next(sizeof dlcs / sizeof dlcs[0])];
            out += "BO_ " + QByteArray::number(id) + " Msg" + QByteArray::number(m) + ": " +
                   QByteArray::number(dlc) + " ECU1\n";
            for (int s = 0; s < signalsPerMessage; ++s)
                out += Signal(id, m, s, tail);
            out += "\n";
            if (Next(3) == 0)
                tail += "CM_ BO_ " + QByteArray::number(id) + " \"message " +
                        QByteArray::number(m) + " BO_ SG_ in a comment\";\n";
        }
        out += "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 10000;\n";
        out += tail;
        return out;
    }

private:
    uint32_t Next(uint32_t n)
    {
        FState = FState * 1664525u + 1013904223u;
        return uint32_t((uint64_t(FState >> 8) * n) >> 24);
    }

    QByteArray Signal(uint32_t id, int m, int s, QByteArray &tail)
    {
        const bool intel = Next(2) == 0;
        const bool isSigned = Next(2) == 0;
        int length;
        const uint32_t floatKind = Next(12);
        if (floatKind == 0)
            length = 32;
        else if (floatKind == 1)
            length = 64;
        else
            length = 1 + int(Next(Next(4) == 0 ? 32 : 16));
        int start;
        if (intel) {
            start = int(Next(uint32_t(64 - length + 1)));
        } else {
            // Counting from bit 7 of byte 0 onward, the most significant bit's place.
            const int p = int(Next(uint32_t(64 - length + 1)));
            start = 8 * (p / 8) + 7 - p % 8;
        }
        static const char *scales[] = {"1",  "0.1",  "0.01",     "0.0625", "2.5",
                                       "-1", "1E-3", "0.000125", "10",     "3.90625E-03"};
        static const char *offsets[] = {"0", "-40", "100.5", "-273.15", "0", "1E+2", "-0.5"};
        static const char *units[] = {"", "km/h", "degC", "rpm", "m / s^2", "%", "bar abs"};
        const QByteArray name = "Sig" + QByteArray::number(m) + "_" + QByteArray::number(s);
        QByteArray mux;
        if (s == 0 && Next(8) == 0)
            mux = " M";
        else if (s > 0 && Next(10) == 0)
            mux = " m" + QByteArray::number(Next(4));
        const QByteArray line = " SG_ " + name + mux + " : " + QByteArray::number(start) + "|" +
                                QByteArray::number(length) + "@" + (intel ? "1" : "0") +
                                (isSigned ? "-" : "+") + " (" + scales[Next(10)] + "," +
                                offsets[Next(7)] + ") [" + QByteArray::number(-int(Next(100))) +
                                "|" + QByteArray::number(Next(10000)) + "] \"" + units[Next(7)] +
                                "\" " + (Next(2) ? "Vector__XXX" : "ECU2,ECU1") + "\n";
        if (floatKind <= 1)
            tail += "SIG_VALTYPE_ " + QByteArray::number(id) + " " + name + " : " +
                    (floatKind == 0 ? "1" : "2") + ";\n";
        if (Next(6) == 0)
            tail += "VAL_ " + QByteArray::number(id) + " " + name + " 0 \"Off\" 1 \"On\" ;\n";
        return line;
    }

    uint32_t FState;
    std::set<uint32_t> FUsed;
};
