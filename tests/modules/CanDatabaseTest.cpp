// The CAN signal file readers: what a signal becomes (start bit numbering, byte order, sign,
// float declarations, limits), files that stop part-way, and agreement with canmatrix on a
// generated corpus.
#include "modules/CanDatabase.h"
#include "DbcCorpus.h"
#include "setup/VCIChannel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace
{
const char *const kSmallDbc = R"(VERSION ""

NS_ :
	SIG_VALTYPE_
	BO_TX_BU_

BU_: ECU

BO_ 100 Msg1: 8 ECU
 SG_ Speed : 7|16@0+ (0.01,0) [0|655.35] "km/h" Vector__XXX
 SG_ Temp : 8|8@1- (1,-40) [-40|215] "degC" Vector__XXX

BO_ 2566844672 Ext: 12 ECU
 SG_ Fl : 0|32@1- (1,0) [0|0] "" Vector__XXX
 SG_ Db : 0|64@1- (1,0) [0|0] "" Vector__XXX

CM_ SG_ 100 Speed "BO_ in a comment";
SIG_VALTYPE_ 2566844672 Fl : 1;
SIG_VALTYPE_ 2566844672 Db : 2;
SIG_VALTYPE_ 999 Nobody : 1;
)";

const TDataBaseInfo *Find(const TCanDatabase &db, const char *name)
{
    for (const TDataBaseInfo &s : db.Signals)
        if (s.Name == QLatin1String(name))
            return &s;
    return nullptr;
}
} // namespace

TEST(CanDatabase, DbcSignalsTakeTheChannelsNumberingAndTheirMessagesFacts)
{
    const TCanDatabase db = ReadDBCFile(QByteArrayView(kSmallDbc));
    ASSERT_TRUE(db.Complete) << db.FailedLine;
    ASSERT_EQ(db.Messages.size(), 2u);
    ASSERT_EQ(db.Signals.size(), 4u);
    EXPECT_EQ(db.Messages[0].Name, QStringLiteral("Msg1"));
    EXPECT_EQ(db.Messages[1].Signals, (std::vector<int>{2, 3}));

    struct Case {
        const char *Name;
        const char *Start, *Length, *Scale, *Offset, *Units, *Identifier;
        bool Intel, Signed;
        int Float32, Float64, DataLength;
    };
    const Case cases[] = {
        // Motorola: most significant bit 7 of byte 0, least significant bit 0 of byte 1 = 48.
        {"Speed", "48", "16", "0.01", "0", "km/h", "100", false, false, 0, 0, 8},
        {"Temp", "8", "8", "1", "-40", "degC", "100", true, true, 0, 0, 8},
        // Data length 12 is limited to 8; the identifier keeps its extended bit.
        {"Fl", "0", "32", "1", "0", "", "2566844672", true, true, 1, 0, 8},
        {"Db", "0", "64", "1", "0", "", "2566844672", true, true, 0, 1, 8},
    };
    for (const Case &c : cases) {
        const TDataBaseInfo *s = Find(db, c.Name);
        ASSERT_NE(s, nullptr) << c.Name;
        EXPECT_EQ(s->StartBit, QLatin1String(c.Start)) << c.Name;
        EXPECT_EQ(s->Length, QLatin1String(c.Length)) << c.Name;
        EXPECT_EQ(s->Scale, QLatin1String(c.Scale)) << c.Name;
        EXPECT_EQ(s->Offset, QLatin1String(c.Offset)) << c.Name;
        EXPECT_EQ(s->Units, QLatin1String(c.Units)) << c.Name;
        EXPECT_EQ(s->Identifier, QLatin1String(c.Identifier)) << c.Name;
        EXPECT_EQ(s->IsIntel(), c.Intel) << c.Name;
        EXPECT_EQ(s->IsSigned(), c.Signed) << c.Name;
        EXPECT_EQ(s->Float32, c.Float32) << c.Name;
        EXPECT_EQ(s->Float64, c.Float64) << c.Name;
        EXPECT_EQ(s->DataLength, c.DataLength) << c.Name;
    }
    EXPECT_EQ(Find(db, "Speed")->Minimum, QStringLiteral("0"));
    EXPECT_EQ(Find(db, "Speed")->Maximum, QStringLiteral("655.35"));
}

// A long message's Motorola signal beyond its first 8 bytes must not land on bytes 6-7, where a
// channel would log another byte's bits: it lies outside what a module reads.
TEST(CanDatabase, DbcMotorolaSignalsPastByte7AreTooLargeNotMovedIntoTheMessage)
{
    struct Case {
        const char *Layout;
        TVCISignalCheck Expected;
        const char *Start; // checked where the signal fits
    };
    const Case cases[] = {
        {"69|4@0+", TVCISignalCheck::TooLarge, nullptr}, // byte 8, bits 2-5
        {"64|1@0+", TVCISignalCheck::TooLarge, nullptr}, // byte 8, bit 0
        {"70|7@0+", TVCISignalCheck::TooLarge, nullptr}, // byte 8, all but its top bit
        {"71|8@0+", TVCISignalCheck::TooLarge, nullptr}, // byte 8 whole
        {"78|2@0+", TVCISignalCheck::TooLarge, nullptr}, // byte 9
        {"72|1@0-", TVCISignalCheck::TooLarge, nullptr}, // byte 9, bit 0
        {"87|8@0+", TVCISignalCheck::TooLarge, nullptr}, // byte 10
        {"64|8@1+", TVCISignalCheck::TooLarge, nullptr}, // Intel, byte 8
        // Byte 7 is the last a module reads: its bits 2-5 stay where they are.
        {"61|4@0+", TVCISignalCheck::Fits, "2"},
        {"63|8@0+", TVCISignalCheck::Fits, "0"},
    };
    for (const Case &c : cases) {
        const TCanDatabase db = ReadDBCFile(QByteArray("BO_ 100 Fd: 64 X\n SG_ s : ") + c.Layout +
                                            " (1,0) [0|1] \"\" X\n");
        ASSERT_TRUE(db.Complete) << c.Layout;
        ASSERT_EQ(db.Signals.size(), 1u) << c.Layout;
        const TDataBaseInfo &s = db.Signals[0];
        const TVCIFormat format = s.IsSigned() ? TVCIFormat::Signed : TVCIFormat::Unsigned;
        EXPECT_EQ(CheckVCISignal(s.StartBit.toInt(), s.Length.toInt(), format), c.Expected)
            << c.Layout << " start " << s.StartBit.toStdString();
        if (c.Start) {
            EXPECT_EQ(s.StartBit, QLatin1String(c.Start)) << c.Layout;
        }
    }
}

TEST(CanDatabase, VciFileTakesElevenLinesPerSignalAndKeepsWhatPrecedesACutSignal)
{
    QByteArray two;
    for (const char *line :
         {"Speed", "256", "km/h", "0", "16", "0",   "0.01", "655", "0",   "unsigned", "intel",
          "Temp",  "257", "degC", "8", "8",  "-40", "1",    "215", "-40", "SIGNED",   "Motorola"})
        two += QByteArray(line) + "\r\n";
    const TCanDatabase db = ReadVCIFile(two);
    ASSERT_TRUE(db.Complete);
    ASSERT_EQ(db.Signals.size(), 2u);
    EXPECT_TRUE(db.Messages.empty());
    const TDataBaseInfo &temp = db.Signals[1];
    EXPECT_EQ(temp.Name, QStringLiteral("Temp"));
    EXPECT_EQ(temp.Identifier, QStringLiteral("257"));
    EXPECT_EQ(temp.Offset, QStringLiteral("-40"));
    EXPECT_TRUE(temp.IsSigned());
    EXPECT_FALSE(temp.IsIntel());
    EXPECT_EQ(temp.DataLength, 8);
    EXPECT_EQ(temp.Message, -1);

    // Empty lines after the last signal are what editors leave, not a signal cut short.
    struct Case {
        QByteArray Bytes;
        size_t Signals;
        bool Complete;
        int FailedLine;
        const char *Why;
    };
    const Case cases[] = {
        {two + "\r\n", 2, true, 0, "one empty line at the end"},
        {two + " \r\n\t\n\n", 2, true, 0, "blank lines at the end"},
        {two + "Extra\n", 2, false, 23, "a line of a further signal"},
        {two + "\r\nExtra\r\n", 2, false, 23, "an empty line, then text"},
        {two.left(two.indexOf("Temp")) + "Temp\n257\n", 1, false, 12, "second signal cut short"},
        {"Speed\n256\n", 0, false, 1, "first signal cut short"},
    };
    for (const Case &c : cases) {
        const TCanDatabase read = ReadVCIFile(c.Bytes);
        EXPECT_EQ(read.Complete, c.Complete) << c.Why;
        EXPECT_EQ(read.Signals.size(), c.Signals) << c.Why;
        EXPECT_EQ(read.FailedLine, c.FailedLine) << c.Why;
    }
    EXPECT_TRUE(ReadVCIFile(QByteArray()).Complete);
}

// A line that cannot be read stops the reading there; the signals before it stay.
TEST(CanDatabase, DbcLineThatCannotBeReadStopsWithWhatWasRead)
{
    const QByteArray good = "BO_ 1 A: 8 X\n SG_ a : 0|8@1+ (1,0) [0|1] \"\" X\n";
    struct Case {
        const char *Line;
        const char *Why;
    };
    const Case cases[] = {
        {" SG_ b : 7|16@", "layout without byte order and sign"},
        {" SG_ b : 7|x@1+ (1,0) [0|1] \"\" X", "length not a number"},
        {" SG_ b : (1,0) [0|1] \"\" X", "no layout at all"},
        {" SG_ b", "signal with nothing after its name"},
        {"BO_ 12 M:", "message without data length"},
        {"BO_ x M: 8 X", "identifier not a number"},
        {"BO_ 4294967296 M: 8 X", "identifier beyond 32 bits"},
        {"BO_ 5 M: -1 X", "negative data length"},
    };
    for (const Case &c : cases) {
        const TCanDatabase db =
            ReadDBCFile(good + c.Line + "\n SG_ later : 0|1@1+ (1,0) [0|1] \"\" X\n");
        EXPECT_FALSE(db.Complete) << c.Why;
        EXPECT_EQ(db.FailedLine, 3) << c.Why;
        ASSERT_EQ(db.Signals.size(), 1u) << c.Why;
        EXPECT_EQ(db.Signals[0].Name, QStringLiteral("a"));
    }
    // A signal before any message has nothing to belong to.
    const TCanDatabase orphan = ReadDBCFile(" SG_ a : 0|8@1+ (1,0) [0|1] \"\" X\n" + good);
    EXPECT_FALSE(orphan.Complete);
    EXPECT_EQ(orphan.FailedLine, 1);
    EXPECT_TRUE(orphan.Signals.empty());
}

// A channel has no multiplexer: a signal that is there only on some pages of its message would
// be read from every message as if it always were.
TEST(CanDatabase, MultiplexedDbcSignalsAreLeftOutAndTheirMultiplexorKept)
{
    const TCanDatabase db = ReadDBCFile("BO_ 300 Pages: 8 X\n"
                                        " SG_ Mux M : 0|8@1+ (1,0) [0|255] \"\" X\n"
                                        " SG_ Page1 m1 : 8|8@1+ (1,0) [0|255] \"\" X\n"
                                        " SG_ Sub m2M : 16|8@1+ (1,0) [0|255] \"\" X\n"
                                        " SG_ Plain : 24|32@1- (1,0) [0|1] \"\" X\n"
                                        "SIG_VALTYPE_ 300 Page1 : 1;\n"
                                        "SIG_VALTYPE_ 300 Plain : 1;\n");
    ASSERT_TRUE(db.Complete) << db.FailedLine;
    ASSERT_EQ(db.Signals.size(), 2u);
    EXPECT_EQ(db.Signals[0].Name, QStringLiteral("Mux"));
    EXPECT_EQ(db.Signals[0].StartBit, QStringLiteral("0"));
    EXPECT_EQ(db.Signals[1].Name, QStringLiteral("Plain"));
    EXPECT_EQ(db.Signals[1].Float32, 1);
    EXPECT_EQ(db.Messages.at(0).Signals, (std::vector<int>{0, 1}));

    // Left out is not unread: a broken multiplexed line still stops the reading.
    EXPECT_FALSE(ReadDBCFile("BO_ 300 Pages: 8 X\n SG_ Page1 m1 : 8|x@1+\n").Complete);
}

// The colon is a token of its own in these files: written against a name or apart from the
// layout, it must neither rename a signal (its float declaration would then miss it, and the
// float's bits be logged as an integer) nor stop the reading.
TEST(CanDatabase, DbcColonsReadAloneWhereverTheyStand)
{
    const struct {
        const char *Spelling;
        const char *File;
    } cases[] = {
        {"colon after a blank", "BO_ 100 Msg: 8 X\n"
                                " SG_ F : 0|32@1- (1,0) [0|1] \"V\" X\n"
                                " SG_ P m1 : 32|8@1+ (1,0) [0|1] \"\" X\n"
                                "SIG_VALTYPE_ 100 F : 1;\n"},
        {"colon against the name", "BO_ 100 Msg : 8 X\n"
                                   " SG_ F: 0|32@1- (1,0) [0|1] \"V\" X\n"
                                   " SG_ P m1: 32|8@1+ (1,0) [0|1] \"\" X\n"
                                   "SIG_VALTYPE_ 100 F: 1;\n"},
        {"colon against the layout", "BO_ 100 Msg :8 X\n"
                                     " SG_ F :0|32@1- (1,0) [0|1] \"V\" X\n"
                                     " SG_ P m1 :32|8@1+ (1,0) [0|1] \"\" X\n"
                                     "SIG_VALTYPE_ 100 F :1;\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Spelling);
        const TCanDatabase db = ReadDBCFile(QByteArrayView(c.File));
        ASSERT_TRUE(db.Complete) << db.FailedLine;
        ASSERT_EQ(db.Messages.size(), 1u);
        EXPECT_EQ(db.Messages[0].Name, QStringLiteral("Msg"));
        EXPECT_EQ(db.Messages[0].DataLength, 8);
        // The multiplexed signal is left out, the other taken whole.
        ASSERT_EQ(db.Signals.size(), 1u);
        const TDataBaseInfo &f = db.Signals[0];
        EXPECT_EQ(f.Name, QStringLiteral("F"));
        EXPECT_EQ(f.Float32, 1);
        EXPECT_EQ(f.StartBit, QStringLiteral("0"));
        EXPECT_EQ(f.Length, QStringLiteral("32"));
        EXPECT_TRUE(f.IsIntel());
        EXPECT_TRUE(f.IsSigned());
        EXPECT_EQ(f.Units, QStringLiteral("V"));
    }
}

TEST(CanDatabase, TextsAreUtf8OrElseSingleByte)
{
    const QByteArray utf8 = "BO_ 1 A: 8 X\n SG_ t : 0|8@1+ (1,0) [0|1] \"\xc2\xb0"
                            "C\" X\n";
    const QByteArray latin1 = "BO_ 1 A: 8 X\n SG_ t : 0|8@1+ (1,0) [0|1] \"\xb0"
                              "C\" X\n";
    EXPECT_EQ(ReadDBCFile(utf8).Signals.at(0).Units, QStringLiteral("°C"));
    EXPECT_EQ(ReadDBCFile(latin1).Signals.at(0).Units, QStringLiteral("°C"));
}

TEST(CanDatabase, ProgressCanStopAReading)
{
    TDbcCorpus corpus(7);
    const QByteArray file = corpus.Make(200, 8);
    int calls = 0;
    const TCanDatabase db = ReadDBCFile(file, [&calls](qsizetype done, qsizetype total) {
        EXPECT_LE(done, total);
        return ++calls < 2;
    });
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(db.Complete);
    EXPECT_EQ(db.FailedLine, 1024);
    EXPECT_FALSE(db.Signals.empty());
}

// Start bit, length, byte order, sign, scale, offset, float type and identifier of every signal
// of generated files that is not multiplexed, against what canmatrix reads from the same files.
TEST(CanDatabase, GeneratedCorpusAgreesWithCanmatrix)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<TCanDatabase> ours;
    QStringList files;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const QByteArray bytes = TDbcCorpus(seed).Make(40, int(1 + seed % 12));
        const QString path = dir.filePath(QStringLiteral("corpus%1.dbc").arg(seed));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        files << path;
        ours.push_back(ReadDBCFile(bytes));
        ASSERT_TRUE(ours.back().Complete) << seed << ": line " << ours.back().FailedLine;
    }
    static const char script[] = R"(
import sys, json, logging
logging.disable(logging.CRITICAL)
import canmatrix.formats
out = []
for path in sys.argv[1:]:
    db = canmatrix.formats.loadp_flat(path)
    sigs = []
    for f in db.frames:
        for s in f.signals:
            if s.mux_val is not None:
                continue  # multiplexed: no channel can take it
            sigs.append({'id': f.arbitration_id.id, 'ext': bool(f.arbitration_id.extended),
                         'name': s.name, 'intel': bool(s.is_little_endian),
                         'lsb': s.get_startbit(bit_numbering=1, start_little=True),
                         'size': int(s.size), 'signed': bool(s.is_signed), 'float': bool(s.is_float),
                         'factor': str(s.factor), 'offset': str(s.offset)})
    out.append(sigs)
print(json.dumps(out))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + files);
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // canmatrix prints notes of its own on loading; the answer is the last line.
    const QList<QByteArray> out = python.readAllStandardOutput().trimmed().split('\n');
    const QJsonArray all = QJsonDocument::fromJson(out.last()).array();
    ASSERT_EQ(all.size(), files.size());
    int compared = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const TCanDatabase &db = ours[size_t(i)];
        std::map<std::pair<uint32_t, QString>, const TDataBaseInfo *> byKey;
        for (const TDataBaseInfo &s : db.Signals)
            byKey[{uint32_t(s.Identifier.toULongLong()) & 0x1FFFFFFF, s.Name}] = &s;
        const QJsonArray theirs = all[i].toArray();
        EXPECT_EQ(size_t(theirs.size()), db.Signals.size());
        for (const QJsonValue &v : theirs) {
            const QJsonObject o = v.toObject();
            const auto it = byKey.find({uint32_t(o["id"].toDouble()), o["name"].toString()});
            ASSERT_NE(it, byKey.end()) << o["name"].toString().toStdString();
            const TDataBaseInfo &s = *it->second;
            const std::string where = files[i].toStdString() + " " + s.Name.toStdString();
            const int lsb = o["lsb"].toInt();
            const int start = o["intel"].toBool() ? lsb : 8 * (7 - lsb / 8) + lsb % 8;
            EXPECT_EQ(s.StartBit.toInt(), start) << where;
            EXPECT_EQ(s.Length.toInt(), o["size"].toInt()) << where;
            EXPECT_EQ(s.IsIntel(), o["intel"].toBool()) << where;
            EXPECT_EQ(s.IsSigned(), o["signed"].toBool()) << where;
            EXPECT_EQ(s.Float32 || s.Float64, o["float"].toBool()) << where;
            EXPECT_EQ((s.Identifier.toULongLong() >> 31) != 0, o["ext"].toBool()) << where;
            EXPECT_EQ(s.Scale.toDouble(), o["factor"].toString().toDouble()) << where;
            EXPECT_EQ(s.Offset.toDouble(), o["offset"].toString().toDouble()) << where;
            ++compared;
        }
    }
    EXPECT_GT(compared, 500);
}
