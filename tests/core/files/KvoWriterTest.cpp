// Value formats, comment rewriting, columns and pieces of the text writer, its block writer,
// and the drift-logger record format.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/files/BlockWriter.h"
#include "core/files/KvoReader.h"
#include "core/files/KvoWriter.h"
#include "core/files/TknFile.h"
#include "platform/SaveFile.h"

using namespace kvo;

namespace
{
// Callbacks that answer the log-rate question with `ask`.
TReadCallbacks WriterAskingRate(std::function<double()> ask)
{
    TReadCallbacks c;
    c.AskLogRate = std::move(ask);
    return c;
}
} // namespace

TEST(KvoWriter, FormatFixed)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        int Int, Dec;
        double Value;
        bool Signed;
        const char *Expected;
    } const cases[] = {
        {3, 0, 9, false, "009 "},
        {3, 3, 12.5, false, "012.500 "},
        {5, 5, -1.23, true, "-00001.23000 "},
        {2, 2, nan, true, "+00.00 "},
        {1, 2, 12.3456, false, "12.30 "},         // three significant digits, then zeros
        {3, 3, 1234.567, false, "1234.570 "},     // not cut to its last three integer digits
        {3, 1, 123456789.0, false, "1.235E+08 "}, // too long for the column: exponent form
        {3, 2, 359.996, false, "360.00 "},
        {3, 2, -5.0, false, "-005.00 "}, // a negative value in an unsigned column keeps its sign
        {6, 2, 102030.1, false, "102030.10 "},
        // Rounding to the column's digits never carries past the largest double, and an
        // infinity is the largest value: what is written reads back.
        {5, 6, 1.7976931348623157e308, true, "+1.7976931348E+308 "},
        {3, 3, -std::numeric_limits<double>::infinity(), true, "-1.79769E+308 "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFixed(c.Int, c.Dec, c.Value, c.Signed, false, ' ').toStdString(),
                  c.Expected)
            << c.Value;
    EXPECT_EQ(FormatFixed(3, 3, 12.5, false, true, ',', ','), QStringLiteral("\"012,500\","));
    // Too long for its column with "," as separator: the exponent form uses it as well, or a
    // reader of the file with "," would refuse the line.
    EXPECT_EQ(FormatFixed(3, 1, 123456789.0, false, false, ' ', ','), QStringLiteral("1,235E+08 "));
}

TEST(KvoWriter, FormatExponent)
{
    EXPECT_EQ(FormatExponent(12.5, false, ' '), QStringLiteral("+1.25000E+01 "));
    EXPECT_EQ(FormatExponent(-0.00125, false, ' '), QStringLiteral("-1.25000E-03 "));
    EXPECT_EQ(FormatExponent(0.0, true, ','), QStringLiteral("\"+0.00000E+00\","));
    EXPECT_EQ(FormatExponent(std::nan(""), false, ' '), QStringLiteral("+0.00000E+00 "));
    EXPECT_EQ(FormatExponent(-0.0, false, ' '), QStringLiteral("+0.00000E+00 "));
    EXPECT_EQ(FormatExponent(1.5, false, ' ', ','), QStringLiteral("+1,50000E+00 "));
    // Six digits of the largest doubles round to a text beyond them; the largest that reads
    // back instead.
    EXPECT_EQ(FormatExponent(1.797695e308, false, ' '), QStringLiteral("+1.79769E+308 "));
    EXPECT_EQ(FormatExponent(-std::numeric_limits<double>::infinity(), false, ' '),
              QStringLiteral("-1.79769E+308 "));
}

TEST(KvoWriter, GreatCircleDistance)
{
    // One minute of latitude is one nautical mile on this sphere, near enough.
    EXPECT_NEAR(GreatCircleDistance(0.0, 0.0, 0.0, 1.0), 1853.3, 0.1);
    EXPECT_DOUBLE_EQ(GreatCircleDistance(12.0, 3000.0, 12.0, 3000.0), 0.0);

    // Along a meridian the distance is the sphere's radius times the angle between the two
    // latitudes; across a parallel at 50 degrees, short distances are that parallel's arc. The
    // positions are written to the centimetre, so a car a few centimetres off its origin, or
    // off the line it drives along, must come out as far off as it is.
    constexpr double MetresPerMinute = 6371315.0 * std::numbers::pi / 180.0 / 60.0;
    const double parallel = MetresPerMinute * std::cos(50.0 * std::numbers::pi / 180.0);
    for (double metres : {0.01, 0.02, 0.05, 0.1, 0.15, 0.5, 2.0, 100.0}) {
        SCOPED_TRACE(metres);
        EXPECT_NEAR(GreatCircleDistance(60.0, 3000.0, 60.0, 3000.0 + metres / MetresPerMinute),
                    metres, 1e-4);
        EXPECT_NEAR(GreatCircleDistance(60.0, 3000.0, 60.0 - metres / parallel, 3000.0), metres,
                    1e-4);
    }
}

TEST(KvoWriter, CommentsKeepOneTrackOffsetAndRenewTheStamp)
{
    const QStringList plain = PrepareSaveComments({QStringLiteral("a")}, QStringLiteral("STAMP"),
                                                  QStringLiteral("metres"), 1.5, -2, '.');
    EXPECT_EQ(plain, (QStringList{QStringLiteral("a"),
                                  QStringLiteral("Track Offset (metres):1.50;-2.00")}));
    const QStringList both = PrepareSaveComments(
        {QStringLiteral("Security Code : OLDOLDOLDOLDOL"), QStringLiteral("b"),
         QStringLiteral("Track Offset (feet):1;2"), QStringLiteral("track offset (feet):3;4")},
        QStringLiteral("NEW"), QStringLiteral("metres"), 0, 0, ',');
    EXPECT_EQ(both, (QStringList{QStringLiteral("b"), QStringLiteral("Security Code : NEW"),
                                 QStringLiteral("Track Offset (metres):0,00;0,00")}));
}

TEST(KvoWriter, SecurityStampIsFourteenPrintableCharacters)
{
    const QString a = SecurityStamp(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 8)), 0x5D, 0x1021);
    const QString b = SecurityStamp(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 10)), 0x5D, 0x1021);
    EXPECT_EQ(a.size(), 14);
    for (QChar c : a)
        EXPECT_TRUE(c.isPrint()) << a.toStdString();
    EXPECT_NE(a, b);
    // 05:06:08 in the packed time layout: 0x28C4.
    EXPECT_EQ(a.left(4), QStringLiteral("CIME"));
}

namespace
{
QByteArray Write(const TRunData &run, const TSaveSelection &sel, TWriteSettings s = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(WriteRunText(buffer, run, sel, s, {}), TWriteStatus::Ok);
    return buffer.data();
}
} // namespace

TEST(KvoWriter, AbsoluteHeadingAndSatelliteFlags)
{
    TRunData run;
    run.SampleCount = 3;
    run.D[ChHeading] = {359, 1, 3};
    run.B[ChSatellites] = {7, 7, 7};
    run.B[ChSoundNote] = {1, 0, 0};
    run.B[ChBit7Flag] = {1, 1, 0};
    run.B[ChTriggerFlag] = {0, 0, 0};
    run.B[ChBit5Flag] = {0, 0, 1};
    TSaveSelection sel;
    sel.Box[BoxSats] = sel.Box[BoxAbsHead] = true;
    const QByteArray text = Write(run, sel);
    EXPECT_TRUE(text.contains("[data]\r\n167 +000.00 \r\n135 +002.00 \r\n039 +004.00 \r\n"))
        << text.toStdString();
}

TEST(KvoWriter, EmptyRangeWritesTheSectionsOnly)
{
    TRunData run;
    run.SampleCount = 10;
    run.D[ChTime].assign(10, 1.0);
    TSaveSelection sel;
    sel.Box[BoxTime] = true;
    TWriteSettings s;
    s.First = 5;
    s.Last = 3;
    const QByteArray text = Write(run, sel, s);
    EXPECT_TRUE(text.endsWith("[column names]\r\ntime \r\n[data]\r\n"));
    // With speed unit knots the header says so and the values stay as held.
    TRunData speed;
    speed.SampleCount = 1;
    speed.D[ChSpeed] = {12.5};
    TSaveSelection v;
    v.Box[BoxVel] = true;
    TWriteSettings knots;
    knots.Units.SpeedUnit = 2;
    const QByteArray k = Write(speed, v, knots);
    EXPECT_TRUE(k.contains("\r\nvelocity knots\r\n"));
    EXPECT_TRUE(k.endsWith("[data]\r\n012.500 \r\n"));
}

TEST(TknFile, HeaderCountsAndWidths)
{
    struct {
        std::vector<std::string_view> Lines;
        int Columns;
    } const cases[] = {
        {{"SATS(1)", "TIME(4)", "LATITUDE(4)", "LONGITUDE(4)", "VELOCITY(2)", "HEADING(2)",
          "HEIGHT(4)", "YAW(2)", "SLIP(2)", "CHKSUM(2)"},
         10},
        {{"SATS(1)", "TIME(4)", "LATITUDE(4)", "LONGITUDE(4)", "VELOCITY(2)", "HEADING(2)",
          "HEIGHT(4)", "VERT_SPEED(2)", "YAW(2)", "SLIP(2)", "CHKSUM(2)"},
         11},
        // one standard line missing
        {{"SATS(1)", "TIME(4)", "LATITUDE(4)", "LONGITUDE(4)", "VELOCITY(2)", "HEADING(2)",
          "YAW(2)", "SLIP(2)", "CHKSUM(2)"},
         0},
        // a vertical speed line makes eleven expected: ten plus an extra is not enough
        {{"SATS(1)", "TIME(4)", "LATITUDE(4)", "LONGITUDE(4)", "VELOCITY(2)", "HEADING(2)",
          "HEIGHT(4)", "VERT_SPEED(2)", "YAW(2)", "CHKSUM(2)", "Extra(4)"},
         0},
    };
    for (const auto &c : cases) {
        THeaderInfo info;
        tkn::TTarvikLayout layout;
        EXPECT_EQ(tkn::ReadTarvikHeader(c.Lines, info, layout), c.Columns);
    }
}

TEST(TknFile, YawRateRoundTripsThroughTwoBytes)
{
    TRunData run;
    run.SampleCount = 1;
    run.F[ChYawRate] = {-1.5f};
    run.B[ChSatellites] = {9};
    run.D[ChTime] = {102030.5};
    run.D[ChLatitude] = {-1234.56789};
    tkn::TTarvikLayout layout;
    tkn::TTarvikWriteInput in;
    in.Run = &run;
    in.Layout = &layout;
    const QByteArray file = tkn::BuildTarvikFile(in);
    const qsizetype data = file.indexOf("[DATA]\r\n") + 8;
    // Body: sats 1, time 4, lat 4, long 4, speed 4, heading 2, height 4, then yaw 2.
    const qsizetype yaw = data + 1 + 1 + 4 + 4 + 4 + 4 + 2 + 4;
    EXPECT_EQ(static_cast<uint8_t>(file[yaw]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(file[yaw + 1]), 0x6A); // 65386
    TReadSettings settings;
    settings.Kind = TFileKind::Tkn;
    const TReadResult back =
        ReadLoggedData(std::string_view(file.constData(), static_cast<size_t>(file.size())),
                       settings, WriterAskingRate([] { return 10.0; }));
    ASSERT_EQ(back.Status, TReadStatus::Ok);
    EXPECT_FLOAT_EQ(back.Run.F[ChYawRate][0], -1.5f);
    EXPECT_NEAR(back.Run.Get(ChLatitude, 0), -1234.56789, 1e-9); // two's complement in 4 bytes

    // A run that did not come from a drift-logger file gets a vertical speed field wide enough
    // to keep its sign: a descent stays a descent.
    run.F[ChVerticalVelocity] = {-3.6f};
    in.WriteVertSpeed = true;
    const QByteArray withVertical = tkn::BuildTarvikFile(in);
    const TReadResult descent = ReadLoggedData(
        std::string_view(withVertical.constData(), static_cast<size_t>(withVertical.size())),
        settings, WriterAskingRate([] { return 10.0; }));
    ASSERT_EQ(descent.Status, TReadStatus::Ok);
    // -3.6 km/h is -1.00 m/s: -100 hundredths, although the single-precision -3.6 is a hair
    // nearer zero.
    const qsizetype vertical =
        withVertical.indexOf("[DATA]\r\n") + 8 + 1 + 1 + 4 + 4 + 4 + 4 + 2 + 4;
    EXPECT_EQ(withVertical.mid(vertical, 4), QByteArray("\xFF\xFF\xFF\x9C"));
    EXPECT_FLOAT_EQ(static_cast<float>(descent.Run.Get(ChVerticalVelocity, 0)), -3.6f);
}

TEST(TknFile, ResavedRecordsKeepEveryStoredHundredth)
{
    // Every 16-bit value in each hundredths field, read in each speed unit and written back
    // with the layout read: the channels held in single precision must give back the digits
    // they were read from, not the hundredth below.
    const struct {
        const char *Name;
        int Offset; // in the record body
    } fields[] = {{"VERT_SPEED", 21}, {"EXA", 23}, {"EXB", 25}, {"YAW", 27}, {"SLIP", 29}};
    QByteArray file = "File created on x at y\r\n\r\n[HEADER]\r\nSATS(1)\r\nTIME(4)\r\n"
                      "LATITUDE(4)\r\nLONGITUDE(4)\r\nVELOCITY(2)\r\nHEADING(2)\r\nHEIGHT(4)\r\n";
    for (const auto &f : fields)
        file += QByteArray(f.Name) + "(2)\r\n";
    file += "CHKSUM(2)\r\n\r\n[COMMENTS]\r\nresave\r\n\r\n[DATA]\r\n";
    const qsizetype data = file.size();
    const int bodyLength = 33; // the checksum included
    const int count = 65536;
    for (int i = 0; i < count; ++i) {
        QByteArray body;
        auto put = [&body](uint32_t v, int width) {
            for (int k = width - 1; k >= 0; --k)
                body.append(static_cast<char>((v >> (8 * k)) & 0xFF));
        };
        put(9, 1);
        put(static_cast<uint32_t>(3600000 + i * 10), 4);
        put(300000000u, 4);
        put(static_cast<uint32_t>(-6000000), 4);
        put(5000, 2);
        put(9000, 2);
        put(10000, 4);
        for (size_t k = 0; k < std::size(fields); ++k)
            put(static_cast<uint32_t>(i), 2);
        const uint16_t crc = tkn::RecordCRC(
            std::string_view(body.constData(), static_cast<size_t>(body.size())), 0x8005);
        file += '$' + body + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF) + "\r\n";
    }
    for (int unit : {0, 1, 2}) {
        SCOPED_TRACE(unit);
        TReadSettings settings;
        settings.Kind = TFileKind::Tkn;
        settings.Derived.Units.SpeedUnit = unit;
        const TReadResult read =
            ReadLoggedData(std::string_view(file.constData(), static_cast<size_t>(file.size())),
                           settings, WriterAskingRate([] { return 10.0; }));
        ASSERT_EQ(read.Status, TReadStatus::Ok);
        ASSERT_EQ(read.Run.SampleCount, count);
        tkn::TTarvikWriteInput in;
        in.Run = &read.Run;
        in.Layout = &read.Layout;
        in.Units.SpeedUnit = unit;
        in.WriteVertSpeed = true;
        in.ExtraNames = read.Scan.Header.ExtraNames;
        in.Comments = read.Comments;
        const QByteArray again = tkn::BuildTarvikFile(in);
        const qsizetype againData = again.indexOf("[DATA]\r\n") + 8;
        ASSERT_EQ(again.size() - againData, file.size() - data);
        for (const auto &f : fields) {
            int changed = 0, first = -1;
            for (int i = 0; i < count; ++i) {
                const qsizetype at = 1 + qsizetype(i) * (bodyLength + 3) + f.Offset;
                if (file.mid(data + at, 2) != again.mid(againData + at, 2)) {
                    ++changed;
                    first = first < 0 ? i : first;
                }
            }
            EXPECT_EQ(changed, 0) << f.Name << ", first at stored value " << first;
        }
    }
}

TEST(TknFile, ValuesBetweenHundredthsAreTruncated)
{
    // Only a sample that is a hundredth's own float is taken for that hundredth; its
    // neighbour below, and anything between hundredths, is cut towards zero.
    const float below39 = std::nextafter(0.39f, 0.0f);
    const struct {
        float Extra;       // extra channel 1, two bytes
        float VerticalKmh; // vertical speed, four bytes of hundredths of m/s
        int32_t Stored;
    } cases[] = {
        {0.39f, 1.404f, 39},     {below39, std::nextafter(1.404f, 0.0f), 38},
        {0.385f, 1.386f, 38},    {-0.39f, -1.404f, -39},
        {-0.385f, -1.386f, -38}, {0.0f, 0.0f, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Extra);
        TRunData run;
        run.SampleCount = 1;
        run.F[ChVerticalVelocity] = {c.VerticalKmh};
        run.Extra[1] = {c.Extra};
        tkn::TTarvikLayout layout; // the extra channel read from a two-byte field
        tkn::TExtraField field;
        field.Width = 2;
        field.Extra = 1;
        layout.Extras.push_back(field);
        tkn::TTarvikWriteInput in;
        in.Run = &run;
        in.Layout = &layout;
        in.WriteVertSpeed = true;
        in.ExtraNames[1] = QStringLiteral("EX1");
        const QByteArray file = tkn::BuildTarvikFile(in);
        // Body: sats 1, time 4, lat 4, long 4, speed 4, heading 2, height 4, vertical 4, extra 2.
        const qsizetype vertical = file.indexOf("[DATA]\r\n") + 8 + 1 + 23;
        auto stored = [&](qsizetype at, int width) {
            uint32_t v = 0;
            for (int k = 0; k < width; ++k)
                v = v << 8 | uint8_t(file[at + k]);
            return width == 2 ? int32_t(int16_t(v)) : int32_t(v);
        };
        EXPECT_EQ(stored(vertical, 4), c.Stored) << "vertical speed";
        EXPECT_EQ(stored(vertical + 4, 2), c.Stored) << "extra channel";
    }
}

TEST(TknFile, ExtraChannelUnitsFollowTheFieldsWritten)
{
    // The mini logger's units list: the vertical speed's line stands only where its field does,
    // and a channel saved without units must not hand its place to the next channel's.
    const struct {
        const char *Why;
        QStringList Units; // extra channels 1..n
        const char *Read;
    } cases[] = {
        {"all named", {"U1", "U2", "U3", "U4"}, "Deg/s|Deg/s|U3|U4"},
        {"third without units", {"U1", "U2", "", "degC"}, "Deg/s|Deg/s||degC"},
        {"two without units", {"U1", "U2", "", "", "U5"}, "Deg/s|Deg/s|||U5"},
        {"last without units", {"U1", "U2", "U3", ""}, "Deg/s|Deg/s|U3|"},
    };
    for (const auto &c : cases) {
        const auto extras = static_cast<size_t>(c.Units.size());
        TRunData run;
        run.SampleCount = 3;
        run.B[ChSatellites].assign(3, 9);
        run.D[ChTime] = {100000.0, 100000.1, 100000.2};
        run.F[ChVerticalVelocity].assign(3, 1.0f);
        for (size_t e = 1; e <= extras; ++e)
            run.Extra[e].assign(3, static_cast<float>(e));
        for (bool vertical : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.Why << (vertical ? ", vertical speed" : ""));
            tkn::TTarvikLayout layout;
            tkn::TTarvikWriteInput in;
            in.Run = &run;
            in.Layout = &layout;
            in.LoggerFamily = 8;
            in.WriteVertSpeed = vertical;
            in.Comments = {QStringLiteral("DAXO mini")};
            for (size_t e = 1; e <= extras; ++e) {
                in.ExtraNames[e] = QStringLiteral("EX%1").arg(e);
                in.ExtraUnits[e] = c.Units[static_cast<qsizetype>(e - 1)];
            }
            const QByteArray file = tkn::BuildTarvikFile(in);
            TReadSettings settings;
            settings.Kind = TFileKind::Tkn;
            const TReadResult back =
                ReadLoggedData(std::string_view(file.constData(), static_cast<size_t>(file.size())),
                               settings, WriterAskingRate([] { return 10.0; }));
            ASSERT_EQ(back.Status, TReadStatus::Ok);
            QStringList units;
            for (size_t e = 1; e <= extras; ++e)
                units << back.Scan.Header.ExtraUnits[e];
            EXPECT_EQ(units.join(u'|').toStdString(), c.Read);
        }
    }
}

TEST(TknFile, BracketTextReadsBack)
{
    // The text part is read with the same section rule as a text file: a "[" in a channel's
    // name left the header without its yaw, slip and checksum fields and the file would not
    // load, one in a unit lost the later units and one in a comment lost the comments after
    // it, the mini logger's name among them. A "(" in a name must not be taken for the width.
    const struct {
        const char *Name, *Unit, *Comment;
    } cases[] = {{"A[1]", "V", "plain"},
                 {"A", "[deg]", "plain"},
                 {"A", "V", "x [y]"},
                 {"Oil (bar)", "V", "plain"},
                 {"Gear(", "V", "plain"}};
    TRunData run;
    run.SampleCount = 3;
    run.B[ChSatellites].assign(3, 9);
    run.D[ChTime] = {100000.0, 100000.1, 100000.2};
    for (size_t e = 1; e <= 4; ++e)
        run.Extra[e].assign(3, static_cast<float>(e));
    auto braced = [](const char *text) {
        return QString::fromLatin1(text).replace(u'[', u'{').replace(u']', u'}');
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << " " << c.Unit << " " << c.Comment);
        tkn::TTarvikLayout layout;
        tkn::TTarvikWriteInput in;
        in.Run = &run;
        in.Layout = &layout;
        in.LoggerFamily = 8;
        in.Comments = {QString::fromLatin1(c.Comment), QStringLiteral("DAXO mini")};
        for (size_t e = 1; e <= 4; ++e) {
            in.ExtraNames[e] = QStringLiteral("EX%1").arg(e);
            in.ExtraUnits[e] = QStringLiteral("U%1").arg(e);
        }
        // Extra channel 3 is the first whose unit the file carries.
        in.ExtraNames[1] = in.ExtraNames[3] = QString::fromLatin1(c.Name);
        in.ExtraUnits[3] = QString::fromLatin1(c.Unit);
        const QByteArray file = tkn::BuildTarvikFile(in);
        TReadSettings settings;
        settings.Kind = TFileKind::Tkn;
        const TReadResult back =
            ReadLoggedData(std::string_view(file.constData(), static_cast<size_t>(file.size())),
                           settings, WriterAskingRate([] { return 10.0; }));
        EXPECT_EQ(back.Status, TReadStatus::Ok) << file.left(file.indexOf("[DATA]")).toStdString();
        EXPECT_EQ(back.Run.SampleCount, 3);
        const auto &header = back.Scan.Header;
        EXPECT_EQ(header.ExtraNames[1], braced(c.Name));
        EXPECT_EQ(header.ExtraNames[3], braced(c.Name));
        EXPECT_EQ(header.ExtraUnits[3], braced(c.Unit));
        EXPECT_EQ(header.ExtraUnits[4], QStringLiteral("U4"));
        // The field's width follows the name; read from a "(" inside the name, every field
        // after it lost its place in the record.
        for (size_t e = 1; e <= 4; ++e)
            EXPECT_EQ(std::vector<float>(back.Run.Extra[e].begin(), back.Run.Extra[e].begin() + 3),
                      run.Extra[e])
                << "extra " << e;
        EXPECT_EQ(back.Scan.Comments.join(u'|'), braced(c.Comment) + QStringLiteral("|DAXO mini"));
        EXPECT_EQ(back.Scan.Logger.LoggerFamily.value_or(0), 8);
    }
}

TEST(TknFile, LogRateFromRecordSteps)
{
    auto layoutWith = [] {
        tkn::TTarvikLayout l;
        l.Fields[tkn::FSats] = {1, 0, 0};
        l.Fields[tkn::FTime] = {4, 0, 1};
        l.Fields[tkn::FChecksum] = {2, 0, 2};
        l.ComputeOffsets();
        return l;
    };
    const tkn::TTarvikLayout layout = layoutWith();
    auto bodies = [](int stepHundredths, int count) {
        std::vector<std::string> v;
        for (int i = 0; i < count; ++i) {
            const uint32_t t = 3600000u + static_cast<uint32_t>(i * stepHundredths);
            std::string b = {char(9), char(t >> 24), char(t >> 16), char(t >> 8), char(t), 0, 0};
            v.push_back(b);
        }
        return v;
    };
    auto rate = [&](const std::vector<std::string> &records) {
        std::vector<std::string_view> views(records.begin(), records.end());
        return tkn::DetectTarvikLogRate(views, layout, 0x8005);
    };
    EXPECT_DOUBLE_EQ(rate(bodies(20, 25)), 5.0);
    EXPECT_DOUBLE_EQ(rate(bodies(20, 15)), 10.0); // too few equal steps
    EXPECT_DOUBLE_EQ(rate(bodies(5, 40)), 10.0);  // 20 Hz is not a drift-logger rate
}

TEST(TknFile, SatelliteFlagsSurviveResave)
{
    // The loader splits the logged satellites byte into the count and four flag channels; a
    // saved record must carry them again, or brake triggers and repair marks are lost.
    struct {
        const char *Name;
        uint8_t Sats, Trigger, Bit7, Bit5, SoundNote; // the channels as held in memory
        uint8_t Byte;                                 // the satellites byte of the record
        uint8_t Bit5Back; // a repair mark without a count is spent once read
    } const cases[] = {
        {"plain count", 9, 0, 0, 0, 0, 0x09, 0},
        {"brake trigger", 9, 1, 0, 0, 0, 0x49, 0},
        {"bit 7", 9, 0, 1, 0, 0, 0x89, 0},
        {"bit 5 with a count", 9, 0, 0, 1, 0, 0x29, 1},
        {"inserted by the repair", 0, 0, 0, 1, 0, 0x20, 0},
        {"bits 7 and 5", 9, 0, 0, 0, 1, 0xA9, 0},
        {"trigger, bits 7 and 5", 9, 1, 0, 0, 1, 0xE9, 0},
    };
    const size_t n = std::size(cases);
    TRunData run;
    run.SampleCount = static_cast<int>(n);
    for (int id : {ChSatellites, ChTriggerFlag, ChBit7Flag, ChBit5Flag, ChSoundNote, ChTime})
        run.Resize(id, n);
    for (size_t i = 0; i < n; ++i) {
        run.Set(ChSatellites, i, cases[i].Sats);
        run.Set(ChTriggerFlag, i, cases[i].Trigger);
        run.Set(ChBit7Flag, i, cases[i].Bit7);
        run.Set(ChBit5Flag, i, cases[i].Bit5);
        run.Set(ChSoundNote, i, cases[i].SoundNote);
        run.Set(ChTime, i, 100000.0 + 0.1 * static_cast<double>(i));
    }
    tkn::TTarvikLayout layout;
    tkn::TTarvikWriteInput in;
    in.Run = &run;
    in.Layout = &layout;
    const QByteArray file = tkn::BuildTarvikFile(in);
    const qsizetype data = file.indexOf("[DATA]\r\n") + 8;
    const qsizetype record = 1 + 1 + 4 + 4 + 4 + 4 + 2 + 4 + 2 + 2 + 2 + 2; // "$" .. CR LF

    TReadSettings settings;
    settings.Kind = TFileKind::Tkn;
    const TReadResult back =
        ReadLoggedData(std::string_view(file.constData(), static_cast<size_t>(file.size())),
                       settings, WriterAskingRate([] { return 10.0; }));
    ASSERT_EQ(back.Status, TReadStatus::Ok);
    ASSERT_EQ(back.Run.SampleCount, static_cast<int>(n));
    EXPECT_EQ(back.Dropouts, 0);
    for (size_t i = 0; i < n; ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(static_cast<uint8_t>(file[data + qsizetype(i) * record + 1]), c.Byte);
        EXPECT_EQ(back.Run.Get(ChSatellites, i), c.Sats);
        EXPECT_EQ(back.Run.Get(ChTriggerFlag, i), c.Trigger);
        EXPECT_EQ(back.Run.Get(ChBit7Flag, i), c.Bit7);
        EXPECT_EQ(back.Run.Get(ChBit5Flag, i), c.Bit5Back);
        EXPECT_EQ(back.Run.Get(ChSoundNote, i), c.SoundNote);
    }
}

TEST(KvoWriter, PositionColumnsFromTheFirstSampleWithAPosition)
{
    // Sample 0 has no position; sample 1 is the origin; sample 2 lies north-east of it
    // (longitudes are positive to the west, so east is a smaller longitude).
    TRunData run;
    run.SampleCount = 3;
    run.D[ChLatitude] = {0.0, 3000.0, 3000.01};
    run.D[ChLongitude] = {0.0, 60.0, 59.99};
    TSaveSelection sel;
    sel.Box[BoxXY] = sel.Box[BoxGPSDist] = true;
    auto lines = [](const QByteArray &text) {
        return text.mid(text.indexOf("[data]\r\n") + 8).split('\n');
    };
    const QList<QByteArray> normal = lines(Write(run, sel));
    EXPECT_EQ(normal[0], "+0000000.00 +0000000.00 +0000000.00 \r");
    EXPECT_EQ(normal[1], "+0000000.00 +0000000.00 +0000000.00 \r");
    EXPECT_TRUE(normal[2].startsWith("+0000022.03 +0000011.91 -0000018.53"))
        << normal[2].toStdString();
    const QList<QByteArray> fields = normal[2].split(' ');
    EXPECT_TRUE(fields[1].startsWith("+00000")) << "east is positive";
    EXPECT_TRUE(fields[2].startsWith("-00000")) << "north is negative";
    TWriteSettings video;
    video.VideoExport = true;
    EXPECT_TRUE(lines(Write(run, sel, video))[2].split(' ')[2].startsWith("+00000"));
}

TEST(KvoWriter, ValuesBeyondTheirStorageAreWrittenAsTheLargestThatReadsBack)
{
    // A file's extra-channel value beyond single precision is held as an infinity; near the
    // largest double, six digits round beyond it. Either way the saved line must load again.
    TRunData run;
    run.SampleCount = 2;
    run.Extra[1] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::max()};
    run.D[ChRadiusOfTurn] = {1.7976931348623157e308, -1.797695e308};
    run.F[ChVerticalVelocity] = {std::numeric_limits<float>::infinity(), 1.0f};
    TSaveSelection sel;
    sel.Box[BoxZVel] = sel.Box[BoxTurnRadius] = true;
    sel.Extra[1] = true;
    const QByteArray text = Write(run, sel);
    EXPECT_TRUE(text.endsWith("[data]\r\n+3.40282E+38 +1.79769E+308 +3.40282E+38 \r\n"
                              "+001.000 -1.79769E+308 -3.40282E+38 \r\n"))
        << text.toStdString();
    for (const QByteArray &field : text.mid(text.indexOf("[data]") + 8).simplified().split(' ')) {
        double value = 0.0;
        EXPECT_TRUE(
            ParseNumber(std::string_view(field.constData(), size_t(field.size())), '.', value))
            << field.toStdString();
    }
}

TEST(KvoWriter, UnitsAndLoggerFamiliesChooseNamesAndFormats)
{
    // One sample of every converted or family-dependent column; the text is compared exactly,
    // which a load-back within tolerance would not notice.
    TRunData run;
    run.SampleCount = 1;
    run.D[ChHeight] = {100.0};
    run.D[ChDistance] = {1000.0};
    run.F[ChRelativeHeight] = {2.5f};
    run.D[ChLatitude] = {3000.1234567};
    run.D[ChLongitude] = {-60.5};
    run.D[ChEventTime] = {0.123456};
    struct {
        const char *Name;
        int DistanceUnit, LoggerFamily, UnitType;
        const char *Headers;
        const char *Line;
    } const cases[] = {
        {"metres", 0, 0, 2,
         "latitude\r\nlongitude\r\nheight\r\ntrigger event time in clock counts\r\ndistance m\r\n"
         "relative height metres",
         "+03000.12346 -00060.50000 +00100.00 0.12346 0001000.00 +002.500 "},
        // Heights go back to metres; distance and relative height stay as held, named in feet.
        {"feet", 1, 0, 2,
         "latitude\r\nlongitude\r\nheight\r\ntrigger event time in clock counts\r\n"
         "distance feet\r\nrelative height feet",
         "+03000.12346 -00060.50000 +00030.48 0.12346 0001000.00 +002.500 "},
        {"logger family 1", 0, 1, 2, nullptr,
         "+03000.123457 -00060.500000 +00100.00 0.12346 0001000.00 +002.500 "},
        {"unit type 48", 0, 0, 48, nullptr,
         "+03000.12346 -00060.50000 +00100.00 0.12346 0001000.00 +002.500 "},
    };
    TSaveSelection sel;
    for (TSaveBox b : {BoxLat, BoxLong, BoxHeight, BoxEvent1, BoxDist, BoxRelHeight})
        sel.Box[b] = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TWriteSettings s;
        s.Units.DistanceUnit = c.DistanceUnit;
        s.LoggerFamily = c.LoggerFamily;
        s.UnitType = c.UnitType;
        const QByteArray text = Write(run, sel, s);
        if (c.Headers) {
            const qsizetype from = text.indexOf("[header]\r\n") + 10;
            EXPECT_EQ(text.mid(from, text.indexOf("\r\n\r\n", from) - from).toStdString(),
                      c.Headers);
        }
        EXPECT_TRUE(text.endsWith(QByteArray("[data]\r\n") + c.Line + "\r\n"))
            << text.toStdString();
    }

    // Computed distances: metres, or feet by 0.3048 under the feet names.
    TRunData moving;
    moving.SampleCount = 2;
    moving.D[ChLatitude] = {3000.0, 3001.0};
    moving.D[ChLongitude] = {60.0, 59.0};
    TSaveSelection computed;
    computed.Box[BoxGPSDist] = computed.Box[BoxXY] = true;
    auto lastLine = [&](int unit) {
        TWriteSettings s;
        s.Units.DistanceUnit = unit;
        const QByteArray text = Write(moving, computed, s);
        return std::pair{text, text.trimmed().split('\n').last().simplified().split(' ')};
    };
    const auto [metresText, metres] = lastLine(0);
    const auto [feetText, feet] = lastLine(1);
    EXPECT_TRUE(metresText.contains("\r\ngps distance from start point in metres\r\nx position in "
                                    "metres\r\ny position in metres\r\n"));
    EXPECT_TRUE(feetText.contains("\r\ngps distance from start point in feet\r\nx position in "
                                  "feet\r\ny position in feet\r\n"));
    ASSERT_EQ(metres.size(), 3);
    ASSERT_EQ(feet.size(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(feet[k].toDouble() * 0.3048, metres[k].toDouble(), 0.005) << k;
    EXPECT_NEAR(metres[2].toDouble(), -1853.3, 0.1); // one minute north
}

namespace
{
TReadResult ReadBack(const QByteArray &text, int slot = 1)
{
    TReadSettings settings;
    settings.Slot = slot;
    settings.DistanceUnitName = QStringLiteral("metres");
    return ReadLoggedData(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                          settings, WriterAskingRate([] { return 10.0; }));
}
} // namespace

// The field holds five bits of count under the flag bits: a larger count (a logger's RAM keeps
// seven) must not come back as flags the run never had.
TEST(KvoWriter, SatelliteCountsBeyondTheFieldReadBackWithoutFlags)
{
    const struct {
        uint8_t Count, Trigger;
        const char *Field;
        int Back;
    } cases[] = {
        {31, 0, "031", 31}, {32, 0, "031", 31},  {35, 0, "031", 31},
        {99, 0, "031", 31}, {127, 0, "031", 31}, {40, 1, "095", 31},
    };
    TRunData run;
    run.SampleCount = static_cast<int>(std::size(cases));
    for (const auto &c : cases) {
        run.D[ChTime].Mutable().push_back(100000.0 + 0.1 * run.D[ChTime].size());
        run.B[ChSatellites].Mutable().push_back(c.Count);
        run.B[ChTriggerFlag].Mutable().push_back(c.Trigger);
    }
    for (int id : {ChBit7Flag, ChBit5Flag, ChSoundNote})
        run.B[static_cast<size_t>(id)].Mutable().assign(std::size(cases), 0);
    TSaveSelection sel;
    sel.Box[BoxSats] = sel.Box[BoxTime] = true;
    const QByteArray text = Write(run, sel);
    const QList<QByteArray> lines = text.mid(text.indexOf("[data]\r\n") + 8).split('\n');
    const TReadResult back = ReadBack(text);
    ASSERT_EQ(back.Status, TReadStatus::Ok);
    ASSERT_EQ(back.Run.SampleCount, static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(testing::Message() << int(c.Count) << " trigger " << int(c.Trigger));
        EXPECT_TRUE(lines.value(static_cast<qsizetype>(i)).startsWith(c.Field));
        EXPECT_EQ(back.Run.Get(ChSatellites, i), c.Back);
        EXPECT_EQ(back.Run.Get(ChTriggerFlag, i), c.Trigger);
        for (int id : {ChBit7Flag, ChBit5Flag, ChSoundNote})
            EXPECT_EQ(back.Run.Get(id, i), 0.0) << id;
    }
}

TEST(KvoWriter, EventTimeInSecondsSurvivesSave)
{
    // A run loaded from a file no longer knows its logger's unit type, so the logger type
    // alone cannot decide the form: 0.03125 s written as clock counts came back as 0.
    TRunData run;
    run.SampleCount = 2;
    run.D[ChTime] = {100000.0, 100000.1};
    run.D[ChEventTime] = {0.0, 0.03125};
    TSaveSelection sel;
    sel.Box[BoxTime] = sel.Box[BoxEvent1] = true;
    const struct {
        int Family, UnitType;
    } loggers[] = {{0, 36}, {0, 50}, {8, 2}, {0, 2}};
    for (const auto &l : loggers) {
        SCOPED_TRACE(testing::Message() << "family " << l.Family << ", unit type " << l.UnitType);
        TWriteSettings s;
        s.LoggerFamily = l.Family;
        s.UnitType = l.UnitType;
        const TReadResult back = ReadBack(Write(run, sel, s));
        ASSERT_EQ(back.Status, TReadStatus::Ok);
        ASSERT_EQ(back.Run.SampleCount, 2);
        EXPECT_DOUBLE_EQ(back.Run.Get(ChEventTime, 1), 0.03125);
    }

    // Whole numbers keep the clock-count form of earlier saves, unless the logger counts in
    // seconds; a fraction outside the saved range does not count.
    const struct {
        int Family, UnitType;
        std::vector<double> Events;
        int First, Last;
        const char *Data;
    } texts[] = {
        {0, 2, {0.0, 11570.0}, -1, -1, "00000 \r\n11570 \r\n"},
        {8, 2, {0.0, 3.0}, -1, -1, "00000 \r\n00003 \r\n"},
        {0, 36, {0.0, 3.0}, -1, -1, "0.00000 \r\n3.00000 \r\n"},
        {0, 2, {3.0, 0.5}, -1, -1, "3.00000 \r\n0.50000 \r\n"},
        {0, 2, {3.0, 0.5}, 0, 0, "00003 \r\n"},
    };
    TSaveSelection eventOnly;
    eventOnly.Box[BoxEvent1] = true;
    for (const auto &c : texts) {
        SCOPED_TRACE(c.Data);
        TRunData events;
        events.SampleCount = static_cast<int>(c.Events.size());
        events.D[ChEventTime] = c.Events;
        TWriteSettings s;
        s.LoggerFamily = c.Family;
        s.UnitType = c.UnitType;
        s.First = c.First;
        s.Last = c.Last;
        const QByteArray text = Write(events, eventOnly, s);
        EXPECT_EQ(text.mid(text.indexOf("[data]\r\n") + 8).toStdString(), c.Data);
    }
}

TEST(KvoWriter, BracketTextReadsBack)
{
    // A "[" anywhere in a line starts a section when the file is read, so a bracket typed into
    // a channel's name or unit or into a comment cut its section short: the load failed, the
    // later units were lost or the track offset line was never reached.
    const struct {
        const char *Name, *Unit, *Comment;
    } cases[] = {{"A[1]", "V", "plain"}, {"A", "[deg]", "plain"}, {"A", "V", "x [y]"}};
    TRunData run;
    run.SampleCount = 3;
    run.D[ChTime] = {100000.0, 100000.1, 100000.2};
    run.Extra[1] = {1.0f, 2.0f, 3.0f};
    run.Extra[2] = {4.0f, 5.0f, 6.0f};
    TSaveSelection sel;
    sel.Box[BoxTime] = true;
    sel.Extra[1] = sel.Extra[2] = true;
    auto braced = [](const char *text) {
        return QString::fromLatin1(text).replace(u'[', u'{').replace(u']', u'}');
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << " " << c.Unit << " " << c.Comment);
        TWriteSettings s;
        s.ExtraNames[1] = QString::fromLatin1(c.Name);
        s.ExtraUnits[1] = QString::fromLatin1(c.Unit);
        s.ExtraNames[2] = QStringLiteral("B");
        s.ExtraUnits[2] = QStringLiteral("U2");
        s.Comments = PrepareSaveComments(
            {QStringLiteral("Log Rate (Hz) : 10"), QString::fromLatin1(c.Comment)}, QString(),
            QStringLiteral("metres"), 1.5, 2.25, '.');
        const QByteArray text = Write(run, sel, s);

        const TReadResult main = ReadBack(text, 1);
        EXPECT_EQ(main.Status, TReadStatus::Ok);
        EXPECT_EQ(main.Run.SampleCount, 3);
        const auto &header = main.Scan.Header;
        EXPECT_EQ(header.ExtraNames[1], braced(c.Name));
        EXPECT_EQ(header.ExtraUnits[1], braced(c.Unit));
        EXPECT_EQ(header.ExtraUnits[2], QStringLiteral("U2"));
        EXPECT_TRUE(main.Scan.Comments.contains(braced(c.Comment)))
            << main.Scan.Comments.join(u'|').toStdString();

        const TReadResult compare = ReadBack(text, 2);
        EXPECT_EQ(compare.Status, TReadStatus::Ok);
        EXPECT_EQ(compare.Run.SampleCount, 3);
        EXPECT_EQ(compare.Scan.TrackOffsetX.value_or(0.0), 1.5);
        EXPECT_EQ(compare.Scan.TrackOffsetY.value_or(0.0), 2.25);
    }
}

// A channel made in the program is saved as one more extra column, under the name the user gave
// it. A name that a header rule takes for a column of its own came back as that column: "LatAcc"
// as the yaw sensor's lateral acceleration converted from sensor counts, "Heading" as the
// heading. The name check says which names come back as they went.
TEST(KvoWriter, AChannelNameReadsBackAsItsChannelOnlyWhenNoRuleTakesIt)
{
    const struct {
        const char *Name;
        bool Back;
    } cases[] = {
        {"Drive", true},
        {"Lat_G", true},
        {"Yaw", true},
        {"Oil[1]", true},
        {"Distance_m", true},
        {"LatAcc", false},
        {"my_latacc", false},
        {"yaw_rate", false},
        {"Yaw_Rate2", false},
        {"Slip_Angle", false},
        {"Velocity", false},
        {"Heading", false},
        {"SATELLITES", false},
        {"distance m", false},
        {"Long acc calc", false},
        {"", true},
        {"  ", true},
    };
    TRunData run;
    run.SampleCount = 3;
    run.D[ChTime] = {100000.0, 100000.1, 100000.2};
    run.Extra[1] = {1.5f, 2.5f, 3.5f};
    TSaveSelection sel;
    sel.Box[BoxTime] = true;
    sel.Extra[1] = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QString::fromLatin1(c.Name);
        EXPECT_EQ(ReadsBackAsExtraChannel(name), c.Back);

        TWriteSettings s;
        s.ExtraNames[1] = name;
        s.ExtraUnits[1] = QStringLiteral("u");
        const TReadResult back = ReadBack(Write(run, sel, s));
        const std::vector<float> &values = back.Run.Extra[1].Vector();
        const bool cameBack =
            back.Status == TReadStatus::Ok && back.Run.SampleCount == 3 &&
            back.Scan.Header.ExtraCount == 1 && back.Scan.Header.ExtraNames[1] == UserLine(name) &&
            values.size() >= 3 &&
            std::equal(values.begin(), values.begin() + 3, run.Extra[1].begin()) &&
            !back.RawLatAccConverted && !back.RawYawConverted;
        EXPECT_EQ(cameBack, c.Back);
    }
}

TEST(TknFile, YawAndSlipRoundHalvesToEvenHundredths)
{
    struct {
        double Value;
        uint16_t Stored;
    } const cases[] = {
        {0.125, 12},                     // 12.5 hundredths: down to the even 12
        {0.375, 38},                     // 37.5: up to the even 38
        {-0.125, 65524},                 // -12 in two's complement
        {-1.5, 65386},   {400.0, 32767}, // beyond the field: its largest value
    };
    for (const auto &c : cases) {
        TRunData run;
        run.SampleCount = 1;
        run.F[ChYawRate] = {static_cast<float>(c.Value)};
        run.D[ChSlipAngle] = {c.Value};
        tkn::TTarvikLayout layout;
        tkn::TTarvikWriteInput in;
        in.Run = &run;
        in.Layout = &layout;
        const QByteArray file = tkn::BuildTarvikFile(in);
        // Body: sats 1, time 4, lat 4, long 4, speed 4, heading 2, height 4, yaw 2, slip 2.
        const qsizetype yaw = file.indexOf("[DATA]\r\n") + 8 + 1 + 1 + 4 + 4 + 4 + 4 + 2 + 4;
        auto at = [&](qsizetype k) {
            return uint16_t(uint8_t(file[k]) << 8 | uint8_t(file[k + 1]));
        };
        EXPECT_EQ(at(yaw), c.Stored) << "yaw " << c.Value;
        EXPECT_EQ(at(yaw + 2), c.Stored) << "slip " << c.Value;
    }
}

TEST(KvoWriter, PiecesWrittenOnSeveralThreadsMakeTheSameFile)
{
    // Long enough for several pieces; the absolute heading and the position origin carry from
    // piece to piece, the origin only appearing after the first piece, and the range starts
    // after sample 0.
    const int n = 40000;
    TRunData run;
    run.SampleCount = n;
    run.D[ChHeading].resize(n);
    run.D[ChLatitude].assign(n, 0.0);
    run.D[ChLongitude].assign(n, 0.0);
    run.B[ChSatellites].assign(n, 9);
    run.Extra[3].resize(n);
    for (int i = 0; i < n; ++i) {
        const auto k = size_t(i);
        run.D[ChHeading][k] = std::fmod(i * 7.3, 360.0);
        if (i > 9000) {
            run.D[ChLatitude][k] = 3000.0 + i * 1e-5;
            run.D[ChLongitude][k] = 60.0 - i * 1e-5;
        }
        run.Extra[3][k] = static_cast<float>(std::sin(i * 0.01) * 1e4);
    }
    TSaveSelection sel;
    for (TSaveBox b : {BoxSats, BoxHead, BoxAbsHead, BoxGPSDist, BoxXY, BoxLat})
        sel.Box[b] = true;
    sel.Extra[3] = true;
    // Ranges of many pieces (more than the threads hold at once, so their buffers go round
    // several times), of one piece, of whole pieces, and across the first position.
    const struct {
        int First, Last;
    } ranges[] = {{5, n - 3}, {100, 900}, {0, 2047}, {1023, 9216}};
    for (const auto &r : ranges) {
        TWriteSettings one;
        one.Threads = 1;
        one.First = r.First;
        one.Last = r.Last;
        const QByteArray a = Write(run, sel, one);
        EXPECT_EQ(a.mid(a.indexOf("[data]\r\n") + 8).count('\n'), qsizetype(r.Last - r.First + 1));
        for (int threads : {2, 3, 8}) {
            TWriteSettings several = one;
            several.Threads = threads;
            EXPECT_TRUE(a == Write(run, sel, several))
                << r.First << ".." << r.Last << ", " << threads << " threads";
        }
    }
}

TEST(BlockWriter, LongFileThroughTheSafeSaveKeepsEveryByte)
{
    // Long enough for the disk to be asked to sync several times before the end, on a thread
    // and a descriptor of the writer's own; none of them may stay open after it.
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    const bool countable = descriptors.exists();
    const auto openDescriptors = [&] { return descriptors.entryList(QDir::Files).size(); };
    const qsizetype openBefore = countable ? openDescriptors() : 0;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.kvo"));
    QByteArray expected;
    {
        TSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        {
            TBlockWriter out(file, 64);
            QByteArray block(3 << 20, '\0');
            for (int round = 0; round < 9; ++round) {
                for (qsizetype k = 0; k < block.size(); ++k)
                    block[k] = static_cast<char>('a' + (k * 7 + round) % 26);
                // Both ways in: copied into the writer's blocks, and handed over as they are.
                const qsizetype half = block.size() / 2 + round;
                ASSERT_TRUE(out.Append(block.constData(), half));
                ASSERT_TRUE(out.Write(block.constData() + half, block.size() - half));
                expected += block;
            }
            ASSERT_TRUE(out.Finish());
            if (countable) {
                EXPECT_GT(out.EarlySyncs(), 0);
            }
        }
        ASSERT_TRUE(file.commit());
    }
    if (countable) {
        EXPECT_EQ(openDescriptors(), openBefore);
    }
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == expected);
}

TEST(KvoWriter, EveryColumnKeepsTheBytesOfEarlierSaves)
{
    // Other programs read these files, so the text of every value in every column is part of
    // the format. The digests are of the files this writer made before its rows were spread
    // over threads in small pieces; hard values (ties at each column's decimals, values at the
    // edge of a column's width, signed zeros, NaN, infinities, huge and tiny magnitudes) and a
    // sweep of magnitudes over every column kind, long enough for several pieces. Two columns
    // have changed since: the event time column of the first file, whose values hold fractions
    // it now keeps instead of rounding them to whole clock counts, and the satellites of both,
    // whose counts above 31 are now written as 31 rather than spilling into the flag bits (the
    // files are the same byte for byte when every count is 31 or less).
    const double inf = std::numeric_limits<double>::infinity();
    const double hard[] = {0.0,          -0.0,
                           std::nan(""), inf,
                           -inf,         0.125,
                           0.005,        0.015,
                           2.675,        9.9995,
                           9.99949999,   99999.995,
                           -0.004,       -0.0049,
                           0.5,          1.5,
                           2.5,          -2.5,
                           1e-300,       5e-324,
                           1e300,        1.7976931348623157e308,
                           123456789.0,  -123456.789,
                           359.996,      1e15,
                           65535.0,      32768.0,
                           32767.5,      4294967296.0,
                           1e-5,         999.9995,
                           -999.9995,    0.9999995,
                           1234567.125,  99.995,
                           -99.995,      3.4028234e38,
                           3.5e38};
    const int n = 3500;
    TRunData run;
    run.SampleCount = n;
    uint64_t seed = 0x9E3779B97F4A7C15u;
    auto next = [&seed] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return seed >> 11;
    };
    auto sweep = [&] {
        // A tie at 0..6 decimals half the time, any value of 1..9 digits the other half.
        const double sign = next() % 2 ? -1.0 : 1.0;
        const int exponent = static_cast<int>(next() % 19) - 8;
        if (next() % 2) {
            const int decimals = static_cast<int>(next() % 7);
            return sign * (static_cast<double>(next() % 100000) + 0.5) / std::pow(10.0, decimals);
        }
        return sign * static_cast<double>(next() % 1000000000) * std::pow(10.0, exponent - 4);
    };
    int column = 0;
    for (int id : StandardIds()) {
        const auto i = size_t(id);
        ++column;
        for (int k = 0; k < n; ++k) {
            const double v = k < 400 ? hard[size_t(k + 7 * column) % std::size(hard)] : sweep();
            switch (StorageOf(id)) {
            case TStorage::Double:
                run.D[i].push_back(v);
                break;
            case TStorage::Single:
                run.F[i].push_back(std::isfinite(v) && std::fabs(v) > 3.4028234e38
                                       ? std::copysign(std::numeric_limits<float>::infinity(), v)
                                       : static_cast<float>(v));
                break;
            case TStorage::Byte:
                run.B[i].push_back(static_cast<uint8_t>(next() % 3 == 0 ? next() : k % 2));
                break;
            case TStorage::None:
                break;
            }
        }
    }
    // Positions from a point on, so the distance and x/y columns start at their origin.
    for (int k = 0; k < n; ++k) {
        run.D[ChLatitude][size_t(k)] = k < 100 ? 0.0 : 3000.0 + std::sin(k * 0.01) * 3.0;
        run.D[ChLongitude][size_t(k)] = k < 100 ? 0.0 : 60.0 + std::cos(k * 0.013) * 3.0;
    }
    for (size_t e : {1u, 5u, 32u}) {
        for (int k = 0; k < n; ++k) {
            const double v = k < 400 ? hard[size_t(k + 3 * e) % std::size(hard)] : sweep();
            run.Extra[e].push_back(std::isfinite(v) && std::fabs(v) > 3.4028234e38
                                       ? std::copysign(std::numeric_limits<float>::infinity(), v)
                                       : static_cast<float>(v));
        }
    }
    TSaveSelection sel;
    sel.Box.fill(true);
    sel.Extra[1] = sel.Extra[5] = sel.Extra[32] = true;
    TWriteSettings kvo;
    kvo.Comments = {QStringLiteral("Log Rate (Hz) : 100")};
    TWriteSettings csv = kvo;
    csv.Kind = TFileKind::Csv;
    csv.DecimalSeparator = ',';
    csv.Units.DistanceUnit = 1;
    csv.Units.SpeedUnit = 0;
    csv.LoggerFamily = 1;
    csv.First = 17;
    csv.Last = n - 2;
    const struct {
        const TWriteSettings &Settings;
        const char *Digest;
    } cases[] = {{kvo, "6ff6bb7cb02ad38dcd315cfa04894db73ef736be022a1d87ad4f0e0ad55d8358"},
                 {csv, "02396b377135e50ecc20937b44cbe5037946d400607d01d46b3fac004254ef73"}};
    for (const auto &c : cases) {
        for (int threads : {0, 1, 3}) {
            TWriteSettings s = c.Settings;
            s.Threads = threads;
            const QByteArray text = Write(run, sel, s);
            EXPECT_EQ(
                QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().toStdString(),
                c.Digest)
                << threads << " threads";
        }
    }
}
