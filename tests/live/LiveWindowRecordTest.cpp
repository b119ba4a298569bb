// The desktop's "Live Data - {...}" lines: what a saved desktop writes must come back as the
// same window, captions with parentheses included, and older desktops must still open.
#include <gtest/gtest.h>

#include "live/LiveWindowRecord.h"
#include "platform/Win1252.h"

namespace
{

// Builds a line graph record whose fields are mostly away from the defaults, so a round trip that
// dropped one of them would show.
TDAXOLiveData GraphRecord()
{
    TDAXOLiveData r;
    r.DisplayType = DisplayLineGraph;
    r.Channel = 103;
    r.Caption = QStringLiteral("Longacc (g)");
    r.WindowRect = QRect(120, 300, 320, 240);
    r.ElementCount = 400;
    r.RangeMin = -1.25;
    r.RangeMax = 0.333333333333333; // the file keeps 15 significant digits
    r.OnlyWhenMoving = 1;
    r.AutoRange = 0;
    // 5 sits in the upper byte and 2 in the lower, the layout that WithDigits and WithDecimals
    // build.
    r.DigitFormat = 0x0502;
    r.DisplayColour = 0x123456; // no name: written in hexadecimal
    r.BackgroundColour = ColourBlack;
    r.HighAlertOn = 1;
    r.HighColour = ColourLime;
    r.HighValue = 0.8;
    r.LowAlertOn = 1;
    r.LowColour = ColourRed;
    r.LowValue = -0.8;
    r.SmoothLevel = 4;
    // Two beep flags at once, so more than one flag's place on the line is set.
    r.BeepFlags = BeepAbove | BeepBetween;
    // The second name starts with a bracket and holds two spaces, so trace names cannot be split
    // at spaces or at the first ")".
    r.ExtraTraces = {{QStringLiteral("Latacc (g)"), 104}, {QStringLiteral("(odd) name  two"), 5}};
    return r;
}

TEST(LayoutLine, RoundTripKeepsEveryField)
{
    TDAXOLiveData allBits;
    allBits.DigitFormat = 0xFFFFFFFFu; // written signed, as the reader takes it
    // A default record and one whose digit format has every bit set must round-trip as well as the
    // full graph record does.
    for (const TDAXOLiveData &r : {GraphRecord(), TDAXOLiveData{}, allBits}) {
        const QString line = WriteLayoutLine(r);
        SCOPED_TRACE(line.toStdString());
        const TLayoutLineResult back = ReadLayoutLine(line, LayoutLineVersion);
        ASSERT_TRUE(back.Record) << back.Error.toStdString();
        EXPECT_TRUE(back.Record->SameSettings(r));
        // Caption and trace names are compared separately, alongside SameSettings.
        EXPECT_EQ(back.Record->Caption, r.Caption);
        EXPECT_EQ(back.Record->ExtraTraces, r.ExtraTraces);
    }
}

TEST(LayoutLine, RoundTripKeepsCaptionsWithUnpairedBrackets)
{
    // Captions are free text: a memory store's name, a CAN channel's name and units.
    const QString captions[] = {QStringLiteral("M1 - Best :-)"),
                                QStringLiteral("Temp (oil (C) - 0x123"), QStringLiteral("a) b"),
                                QStringLiteral(")("), QStringLiteral("((x)")};
    for (const QString &caption : captions) {
        TDAXOLiveData numerical;
        numerical.Caption = caption;
        // A numerical window has no extra traces, so only the caption's brackets are tried on it.
        numerical.Channel = 1001;
        TDAXOLiveData graph = GraphRecord();
        // The graph takes the same caption and adds trace names with an unpaired ")" and with
        // brackets at both ends.
        graph.Caption = caption;
        // The balanced name is kept whole, though "(x" 5 and "y)" 7 would read as well.
        graph.ExtraTraces = {{QStringLiteral("M2 - x)"), 1002},
                             {QStringLiteral("Latacc (g)"), 104},
                             {QStringLiteral("(x) 5 (y)"), 7}};
        for (const TDAXOLiveData &r : {numerical, graph}) {
            const QString line = WriteLayoutLine(r);
            SCOPED_TRACE(line.toStdString());
            const TLayoutLineResult back = ReadLayoutLine(line, LayoutLineVersion);
            ASSERT_TRUE(back.Record) << back.Error.toStdString();
            EXPECT_TRUE(back.Record->SameSettings(r));
            EXPECT_EQ(back.Record->Caption, r.Caption);
            EXPECT_EQ(back.Record->ExtraTraces, r.ExtraTraces);
        }
    }
}

// A report column's header may hold line breaks, and the desktop file is read line by line: a
// break written raw cut the window's line in two, and the desktop stopped loading there. Each
// break form is written as one "¬", which the file's code page holds, and reads back as a line
// feed, the break the column set-up's editor gives.
TEST(LayoutLine, LineBreaksInCaptionsAndTraceNamesStayOnTheLine)
{
    const struct {
        QString Written;
        QString Read;
    } cases[] = {
        {QStringLiteral("Brake\nDist"), QStringLiteral("Brake\nDist")},
        {QStringLiteral("A\r\nB"), QStringLiteral("A\nB")},
        {QStringLiteral("A\rB"), QStringLiteral("A\nB")},
        {QStringLiteral("(x)\n\n(y)\r\n"), QStringLiteral("(x)\n\n(y)\n")},
    };
    for (const auto &c : cases) {
        TDAXOLiveData numerical;
        numerical.Caption = c.Written;
        numerical.Channel = 205;
        TDAXOLiveData graph = GraphRecord();
        graph.Caption = c.Written;
        graph.ExtraTraces = {{c.Written, 206}, {QStringLiteral("Latacc (g)"), 104}};
        for (const TDAXOLiveData &r : {numerical, graph}) {
            const QString line = WriteLayoutLine(r);
            SCOPED_TRACE(line.toStdString());
            // The written line holds neither break character, whichever form the caption and trace
            // name used.
            EXPECT_FALSE(line.contains(QLatin1Char('\n')));
            EXPECT_FALSE(line.contains(QLatin1Char('\r')));
            // Encoding to Windows-1252 and back is what saving and loading the desktop does to the
            // line, so the line must come back unchanged.
            const QString fromFile = FromWin1252(ToWin1252(line));
            ASSERT_EQ(fromFile, line) << "the code page holds every character of the line";
            const TLayoutLineResult back = ReadLayoutLine(fromFile, LayoutLineVersion);
            ASSERT_TRUE(back.Record) << back.Error.toStdString();
            // Every break form reads back as a line feed: "A\r\nB" and "A\rB" both become "A\nB".
            EXPECT_EQ(back.Record->Caption, c.Read);
            EXPECT_EQ(back.Record->Channel, r.Channel);
            // Only the line graph writes trace names, so only it is checked for them.
            if (r.DisplayType == DisplayLineGraph)
                EXPECT_EQ(back.Record->ExtraTraces,
                          (QList<TExtraData>{{c.Read, 206}, {QStringLiteral("Latacc (g)"), 104}}));
        }
    }
}

TEST(LayoutLine, WritesTheFieldsInTheirOrder)
{
    TDAXOLiveData r;
    // The other fields keep their defaults: 250 elements, a range of 0 to 100, digit format 1025
    // (0x0401 in decimal), clLime on clBlack, a high level of 100 in clGreen and a low level of 0
    // in clRed.
    r.Caption = QStringLiteral("Speed");
    r.Channel = 4;
    // The rectangle is written as top, left, height and width: 20 10 80 273.
    r.WindowRect = QRect(10, 20, 273, 80); // left, top, width, height
    EXPECT_EQ(WriteLayoutLine(r),
              QStringLiteral("Live Data - {20 10 80 273 (Speed) 4 0 250 0 100 0 -1 1025 clLime "
                             "clBlack 0 clGreen 100 0 clRed 0 0 0 0 0}"));
}

TEST(LayoutLine, OlderVersionsLackTheLaterFields)
{
    // Version 3: background colour, no beep booleans; version 2: neither.
    struct TCase {
        // Version 3 holds the background as hexadecimal "$00102030"; version 2 has no background
        // field and reads as ColourBlack.
        int Version;
        QString Line;
        uint32_t Background;
    } cases[] = {
        {3,
         QStringLiteral(
             "Live Data - {20 10 80 273 (Speed) 4 0 250 0 100 0 -1 1025 clLime $00102030 "
             "-1 clGreen 100 0 clRed 0 2}"),
         0x102030},
        {2,
         QStringLiteral(
             "Live Data - {20 10 80 273 (Speed) 4 0 250 0 100 0 -1 1025 clLime -1 clGreen 100 0 "
             "clRed 0 2}"),
         ColourBlack},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Version);
        // The version passed in, not the line itself, decides how many fields are expected.
        const TLayoutLineResult r = ReadLayoutLine(c.Line, c.Version);
        ASSERT_TRUE(r.Record) << r.Error.toStdString();
        // Neither older version has the beep booleans, so BeepFlags reads as 0.
        EXPECT_EQ(r.Record->BeepFlags, 0);
        EXPECT_EQ(r.Record->BackgroundColour, c.Background);
        // The -1 in the high alert's on field reads as 1.
        EXPECT_EQ(r.Record->HighAlertOn, 1);
        // In both older versions the last field, 2, is the smoothing level.
        EXPECT_EQ(r.Record->SmoothLevel, 2);
        EXPECT_EQ(r.Record->WindowRect, QRect(10, 20, 273, 80));
    }
}

TEST(LayoutLine, RefusesWhatItCannotRead)
{
    TDAXOLiveData graph = GraphRecord();
    // Each bad line below is this good line with a single change.
    const QString good = WriteLayoutLine(graph);
    struct TCase {
        const char *Why;
        QString Line;
        int Version;
        bool Error;
    } cases[] = {
        {"a later format", good, 5, true},
        {"no frame", good.mid(2), 4, true},
        {"a field missing", QStringLiteral("Live Data - {20 10 80 273 (Speed) 4 0}"), 4, true},
        {"a number that is not one",
         QString(good).replace(QStringLiteral(" 400 "), QStringLiteral(" 4x0 ")), 4, true},
        {"an unknown colour name",
         QString(good).replace(QStringLiteral("clLime"), QStringLiteral("clPink")), 4, true},
        {"a rectangle beyond any screen",
         QString(good).replace(QStringLiteral("{300 120"), QStringLiteral("{2000000000 120")), 4,
         true},
        // "(Longacc (g)" would be the caption "Longacc (g": only a caption no ")" can end is lost.
        {"a caption nothing closes",
         QString(good).replace(QStringLiteral("(Longacc (g))"), QStringLiteral("(Longacc (g")), 4,
         true},
        {"a trace name nothing closes",
         QString(good).replace(QStringLiteral("two)"), QStringLiteral("two")), 4, true},
    };
    // The graph's rectangle is written top first, so "{300 120" is where the top of 300 gets
    // replaced.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Why);
        const TLayoutLineResult r = ReadLayoutLine(c.Line, c.Version);
        // For each of these lines the reader gives no record and a non-empty error text.
        EXPECT_FALSE(r.Record);
        EXPECT_EQ(!r.Error.isEmpty(), c.Error);
    }
}

TEST(LayoutLine, TheHeadIsFoundWhateverItsCase)
{
    // Lowercasing the whole line also lowers the colour names and the hexadecimal, which the
    // reader takes in any case; only the caption is put back as written.
    const QString line = WriteLayoutLine(GraphRecord());
    for (const QString &variant :
         {line.toLower().replace(QStringLiteral("(longacc (g))"), QStringLiteral("(Longacc (g))")),
          QStringLiteral("  ") + line + QStringLiteral("\r")}) {
        const TLayoutLineResult r = ReadLayoutLine(variant, LayoutLineVersion);
        ASSERT_TRUE(r.Record) << variant.toStdString();
        EXPECT_EQ(r.Record->Channel, 103);
    }
}

TEST(LayoutLine, UnknownDisplayTypesOpenNothingWithoutError)
{
    // Types 4, 5 and 9 come back with no record and no error, so a caller can tell a window to
    // skip apart from a line that could not be read.
    for (int type : {4, 5, 9}) {
        TDAXOLiveData r;
        r.DisplayType = uint8_t(type);
        const TLayoutLineResult back = ReadLayoutLine(WriteLayoutLine(r), 4);
        EXPECT_FALSE(back.Record) << type;
        EXPECT_TRUE(back.Error.isEmpty()) << type;
    }
}

TEST(LayoutLine, ColourNamesAndHexadecimal)
{
    // A colour that has a name is written by its name; any other is written as "$" and eight
    // hexadecimal digits.
    EXPECT_EQ(ColourText(0x00FF00), QStringLiteral("clLime"));
    EXPECT_EQ(ColourText(0x00ABCDEF), QStringLiteral("$00ABCDEF"));
    // Colours hold red in the low byte, so "clred" reads as 0x0000FF while lime is 0x00FF00; plain
    // decimal is accepted, and bad hexadecimal gives no value.
    EXPECT_EQ(ParseColourText(QStringLiteral("clred")), 0x0000FFu);
    EXPECT_EQ(ParseColourText(QStringLiteral("$00abcdef")), 0xABCDEFu);
    EXPECT_EQ(ParseColourText(QStringLiteral("255")), 255u);
    EXPECT_FALSE(ParseColourText(QStringLiteral("$xyz")));
}

TEST(LayoutLine, ALineWithSystemColoursLoadsAndKeepsTheirNames)
{
    const QString line = QStringLiteral("Live Data - {100 50 120 200 (Speed) 4 0 250 0 100 0 -1 "
                                        "1025 clWindowText clBtnFace 0 clRed 100 0 clNone 0 0 "
                                        "0 0 0}");
    const TLayoutLineResult r = ReadLayoutLine(line, LayoutLineVersion);
    ASSERT_TRUE(r.Record) << r.Error.toStdString();
    // The system colour names read into values above 0xFFFFFF, outside any plain RGB colour, and
    // writing the record gives the same names back, so the line comes out character for character.
    EXPECT_EQ(r.Record->DisplayColour, 0xFF000008u);
    EXPECT_EQ(r.Record->BackgroundColour, 0xFF00000Fu);
    EXPECT_EQ(r.Record->LowColour, 0x1FFFFFFFu);
    EXPECT_EQ(WriteLayoutLine(*r.Record), line);
}

TEST(LiveRecord, CopyRangeAndAlertsFromARecordOrTheDefaults)
{
    TDAXOLiveData from = GraphRecord();
    TDAXOLiveData to;
    to.DisplayColour = 0x111111;
    // The copy takes the range, levels, alert colours and beep flags from the record but leaves
    // the display colour alone.
    CopyRangeAndAlerts(&from, to);
    EXPECT_EQ(to.HighValue, from.HighValue);
    EXPECT_EQ(to.LowColour, from.LowColour);
    EXPECT_EQ(to.RangeMin, from.RangeMin);
    EXPECT_EQ(to.BeepFlags, from.BeepFlags);
    EXPECT_EQ(to.DisplayColour, 0x111111u) << "a copy keeps the display colour";
    // A null source resets those fields to the defaults: a high level and range top of 100, no
    // beep flags, and here the display colour also becomes lime.
    CopyRangeAndAlerts(nullptr, to);
    EXPECT_EQ(to.HighValue, 100);
    EXPECT_EQ(to.RangeMax, 100);
    EXPECT_EQ(to.BeepFlags, 0);
    EXPECT_EQ(to.DisplayColour, ColourLime) << "the defaults bring the default colour";
}

} // namespace
