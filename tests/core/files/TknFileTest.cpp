// The drift-logger file format: which header line is which field, and signed fields narrower than
// their 32-bit value.
#include <gtest/gtest.h>

#include <QByteArray>

#include "core/files/KvoReader.h"
#include "core/files/TknFile.h"

using namespace kvo;

namespace
{

TReadCallbacks TknAtTenHertz()
{
    TReadCallbacks c;
    c.AskLogRate = [] { return 10.0; };
    return c;
}

// A one-record drift-logger file whose height and vertical speed fields are of the widths given
// and hold the values given.
QByteArray TknWithHeightAndVerticalSpeed(int heightWidth, uint32_t height, int vertWidth,
                                         uint32_t vert)
{
    QByteArray file = "File created on x at y\r\n\r\n[HEADER]\r\nSATS(1)\r\nTIME(4)\r\n"
                      "LATITUDE(4)\r\nLONGITUDE(4)\r\nVELOCITY(2)\r\nHEADING(2)\r\nHEIGHT(" +
                      QByteArray::number(heightWidth) + ")\r\nVERT_SPEED(" +
                      QByteArray::number(vertWidth) +
                      ")\r\nYAW(2)\r\nSLIP(2)\r\nCHKSUM(2)\r\n\r\n[COMMENTS]\r\nclimb\r\n\r\n"
                      "[DATA]\r\n";
    QByteArray body;
    auto put = [&body](uint32_t v, int bytes) {
        for (int k = bytes - 1; k >= 0; --k)
            body.append(static_cast<char>((v >> (8 * k)) & 0xFF));
    };
    put(9, 1);
    put(3600000, 4);
    put(300000000u, 4);
    put(static_cast<uint32_t>(-6000000), 4);
    put(5000, 2);
    put(9000, 2);
    put(height, heightWidth);
    put(vert, vertWidth);
    put(0, 2);
    put(0, 2);
    const uint16_t crc = tkn::RecordCRC(
        std::string_view(body.constData(), static_cast<size_t>(body.size())), 0x8005);
    return file + '$' + body + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF) + "\r\n";
}

} // namespace

TEST(TknFile, NarrowSignedFieldsKeepTheirSign)
{
    // A descent, or a height below sea level, is stored as the low bytes of its two's
    // complement, however narrow the field: read unsigned, -0.50 m/s came back as a climb of
    // 654.86 m/s and -2.50 m as a height of 167 769.66 m.
    const struct {
        bool Height; // else the vertical speed
        int Width;
        uint32_t Stored;
        double Value; // metres, metres per second
    } cases[] = {
        {false, 2, 0xFFCE, -0.50},    {false, 2, 0x0032, 0.50},   {false, 2, 0x8000, -327.68},
        {false, 2, 0x7FFF, 327.67},   {false, 1, 0xCE, -0.50},    {false, 3, 0xFFFFCE, -0.50},
        {false, 3, 0x00FFCE, 654.86}, {true, 3, 0xFFFF06, -2.50}, {true, 2, 0xFF06, -2.50},
        {true, 1, 0x9C, -1.00},       {true, 2, 0x7FFF, 327.67},  {true, 3, 0x00FF06, 652.86},
        {true, 4, 0xFFFFFF06, -2.50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Height ? "height, " : "vertical speed, ") << c.Width
                                        << " bytes, " << std::hex << c.Stored);
        const QByteArray file = c.Height
                                    ? TknWithHeightAndVerticalSpeed(c.Width, c.Stored, 2, 50)
                                    : TknWithHeightAndVerticalSpeed(4, 10000, c.Width, c.Stored);
        TReadSettings settings;
        settings.Kind = TFileKind::Tkn;
        settings.Derived.Units.SpeedUnit = SpeedKmh;
        const TReadResult read =
            ReadLoggedData(std::string_view(file.constData(), static_cast<size_t>(file.size())),
                           settings, TknAtTenHertz());
        ASSERT_EQ(read.Status, TReadStatus::Ok);
        ASSERT_EQ(read.Run.SampleCount, 1);
        if (c.Height)
            EXPECT_NEAR(read.Run.Get(ChHeight, 0), c.Value, 1e-3);
        else
            EXPECT_NEAR(read.Run.Get(ChVerticalVelocity, 0), c.Value * 3.6, 1e-3);

        tkn::TTarvikWriteInput in;
        in.Run = &read.Run;
        in.Layout = &read.Layout;
        in.Units.SpeedUnit = SpeedKmh;
        in.WriteVertSpeed = true;
        in.Comments = read.Comments;
        const QByteArray again = tkn::BuildTarvikFile(in);
        const qsizetype header = file.indexOf("[HEADER]");
        const qsizetype comments = file.indexOf("[COMMENTS]");
        EXPECT_EQ(again.mid(again.indexOf("[HEADER]"), comments - header),
                  file.mid(header, comments - header));
        EXPECT_EQ(again.mid(again.indexOf("[DATA]")).toHex(' ').toStdString(),
                  file.mid(file.indexOf("[DATA]")).toHex(' ').toStdString());
    }
}

TEST(TknFile, ExtraChannelsWithoutAFieldOfTheirOwnReadBackAsWritten)
{
    // A drift-logger file with no extra fields gives the first maths or body-angle channel
    // made on its run number 1: written in two bytes of hundredths, 1000 came back as -310.72.
    const struct {
        int Extra;
        float Value;
    } cases[] = {{1, 1000.0f}, {2, -400.0f}, {1, 327.67f}, {1, 0.39f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "extra " << c.Extra << ": " << c.Value);
        TRunData run;
        run.SampleCount = 1;
        run.B[ChSatellites] = {9};
        run.D[ChTime] = {100000.0};
        for (int e = 1; e <= c.Extra; ++e)
            run.Extra[size_t(e)] = {e == c.Extra ? c.Value : 1.0f};
        const tkn::TTarvikLayout layout; // the file's own fields only
        tkn::TTarvikWriteInput in;
        in.Run = &run;
        in.Layout = &layout;
        for (int e = 1; e <= c.Extra; ++e)
            in.ExtraNames[size_t(e)] = QStringLiteral("Made%1").arg(e);
        const QByteArray file = tkn::BuildTarvikFile(in);
        EXPECT_TRUE(file.contains("\r\nMade" + QByteArray::number(c.Extra) + "(4)\r\n"));
        TReadSettings settings;
        settings.Kind = TFileKind::Tkn;
        const TReadResult read =
            ReadLoggedData(std::string_view(file.constData(), static_cast<size_t>(file.size())),
                           settings, TknAtTenHertz());
        ASSERT_EQ(read.Status, TReadStatus::Ok);
        ASSERT_EQ(read.Run.Extra[size_t(c.Extra)].size(), size_t(1 + 5));
        EXPECT_EQ(read.Run.Extra[size_t(c.Extra)][0], c.Value);
    }
}

TEST(TknFile, HeaderLineNamedAsAStandardFieldIsThatFieldWhereverItStands)
{
    // Extra channels 1 and 2 are written ahead of YAW and SLIP: an extra whose name holds a
    // field's word must not take that field from the line named for it. A field no line is
    // named for exactly is still found by its word.
    const QByteArray front = "SATS(1)\nTIME(4)\nLATITUDE(4)\nLONGITUDE(4)\nVELOCITY(2)\n"
                             "HEADING(2)\nHEIGHT(4)\n";
    const struct {
        const char *Rest; // the lines after HEIGHT
        int Yaw, Slip;    // columns
        std::vector<const char *> Extras;
    } cases[] = {
        {"YAW(2)\nSLIP(2)\nCHKSUM(2)", 7, 8, {}},
        {"Slip_Rear(4)\nYAW(2)\nSLIP(2)\nCHKSUM(2)", 8, 9, {"Slip_Rear"}},
        {"Oil(2)\nYaw(rear)(4)\nYAW(2)\nSLIP(2)\nCHKSUM(2)", 9, 10, {"Oil", "Yaw(rear)"}},
        {"Chksum_In(2)\nYAW(2)\nSLIP(2)\nCHKSUM(2)", 8, 9, {"Chksum_In"}},
        {"YAW(2)\nSLIP(2)\nSlip_Rear(4)\nCHKSUM(2)", 7, 8, {"Slip_Rear"}},
        {"YAW(2)\nSlip_Angle(2)\nSlip_Rear(4)\nCHKSUM(2)", 7, 8, {"Slip_Rear"}},
        {"Yaw(4)\nYAW(2)\nSLIP(2)\nCHKSUM(2)", 8, 9, {"Yaw"}},
        {"Body_Slip(2)\nYAW(2)\nslip(2)\nCHKSUM(2)", 8, 9, {"Body_Slip"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Rest);
        const QByteArray text = front + c.Rest;
        const QList<QByteArray> split = text.split('\n');
        std::vector<std::string_view> lines;
        for (const QByteArray &l : split)
            lines.emplace_back(l.constData(), static_cast<size_t>(l.size()));
        THeaderInfo info;
        tkn::TTarvikLayout layout;
        ASSERT_EQ(tkn::ReadTarvikHeader(lines, info, layout), int(lines.size()));
        EXPECT_EQ(layout.Fields[tkn::FYaw].Column, c.Yaw);
        EXPECT_EQ(layout.Fields[tkn::FSlip].Column, c.Slip);
        EXPECT_EQ(layout.Fields[tkn::FChecksum].Column, int(lines.size()) - 1);
        ASSERT_EQ(info.ExtraCount, int(c.Extras.size()));
        for (size_t e = 0; e < c.Extras.size(); ++e)
            EXPECT_EQ(info.ExtraNames[e + 1], QLatin1String(c.Extras[e]));
    }
}

TEST(TknFile, ExtraChannelsNamedLikeYawOrSlipSaveAndReadBackAsThemselves)
{
    // The writer puts extra channels 1 and 2 ahead of YAW and SLIP. Read by its word, an extra
    // called "Slip_Rear" there became the slip angle (1.06738e+07 degrees for 1.25) and SLIP
    // became an extra channel.
    const struct {
        std::vector<const char *> Names; // extra channels 1, 2, ...
    } cases[] = {
        {{"Slip_Rear"}},
        {{"Oil", "Yaw(rear)"}},
        {{"Chksum_In", "Slip", "Slip_Front"}},
        {{"Yaw", "Slip"}},
        {{"SLIP"}},
        {{"Oil", "YAW"}},
        {{"SLIP", "YAW"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Names.front());
        TRunData run;
        run.SampleCount = 1;
        run.B[ChSatellites] = {9};
        run.D[ChTime] = {100000.0};
        for (const auto &[id, value] : {std::pair{ChYawRate, -1.5}, std::pair{ChSlipAngle, 2.5}}) {
            run.Resize(id, 1);
            run.Set(id, 0, value);
        }
        tkn::TTarvikWriteInput in;
        for (size_t e = 1; e <= c.Names.size(); ++e) {
            run.Extra[e] = {1.25f * float(e)};
            in.ExtraNames[e] = QLatin1String(c.Names[e - 1]);
        }
        const tkn::TTarvikLayout layout;
        in.Run = &run;
        in.Layout = &layout;
        const QByteArray file = tkn::BuildTarvikFile(in);
        TReadSettings settings;
        settings.Kind = TFileKind::Tkn;
        const TReadResult read =
            ReadLoggedData(std::string_view(file.constData(), static_cast<size_t>(file.size())),
                           settings, TknAtTenHertz());
        ASSERT_EQ(read.Status, TReadStatus::Ok);
        ASSERT_EQ(read.Run.SampleCount, 1);
        EXPECT_EQ(read.Run.Get(ChYawRate, 0), -1.5);
        EXPECT_EQ(read.Run.Get(ChSlipAngle, 0), 2.5);
        ASSERT_EQ(read.Extras.Names.size(), qsizetype(c.Names.size()));
        for (size_t e = 1; e <= c.Names.size(); ++e) {
            EXPECT_EQ(read.Extras.Names[qsizetype(e) - 1], QLatin1String(c.Names[e - 1]));
            ASSERT_FALSE(read.Run.Extra[e].empty());
            EXPECT_EQ(read.Run.Extra[e][0], 1.25f * float(e)) << c.Names[e - 1];
        }
    }
}
