// Bit-timing search and decode of both CAN controllers, checked against exact cases, the
// register arithmetic of each controller, and an independent calculator's choices.
#include "setup/CanBitTiming.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace
{
TBitTimingQuery Query(TCanController controller, const char *rate, const char *tolerance,
                      bool three = false)
{
    TBitTimingQuery q;
    q.Controller = controller;
    q.ClockHz = int64_t(CanControllerClockMHz(controller)) * 1000000;
    q.RateKbit = *ParseExactDecimal(QString::fromLatin1(rate));
    q.TolerancePercent = *ParseExactDecimal(QString::fromLatin1(tolerance));
    q.ThreeSamples = three;
    return q;
}

std::set<std::pair<int, int>> Pairs(const std::vector<TBitTiming> &rows)
{
    std::set<std::pair<int, int>> pairs;
    for (const TBitTiming &t : rows)
        pairs.insert({t.BTR0, t.BTR1});
    return pairs;
}

// |rate - wanted| < wanted x tol / 100, or equal, in doubles with generous slack: only used to
// catch a row that is plainly outside, never to decide a boundary.
bool RoughlyWithin(double rate, double wanted, double tol)
{
    return std::abs(rate - wanted) <= wanted * tol / 100 * (1 + 1e-9) + 1e-6;
}
} // namespace

TEST(CanBitTiming, DeviceCodesChooseTheController)
{
    for (int code : {36, 39, 41, 48, 50, 58, 62})
        EXPECT_EQ(CanControllerForDevice(uint8_t(code)), TCanController::Clock48MHz) << code;
    for (int code : {0, 11, 35, 37, 40, 49, 63, 255})
        EXPECT_EQ(CanControllerForDevice(uint8_t(code)), TCanController::Clock16MHz) << code;
}

TEST(CanBitTiming, StoredRegisterPairsDecodeToTheirRate)
{
    struct Case {
        TCanController Controller;
        uint8_t BTR0, BTR1;
        const char *Text;
    };
    const Case cases[] = {
        {TCanController::Clock16MHz, 0x81, 0x32, "500.000"},
        {TCanController::Clock16MHz, 0x80, 0x32, "1000.000"},
        {TCanController::Clock16MHz, 0x83, 0x32, "250.000"},
        {TCanController::Clock16MHz, 0x87, 0x32, "125.000"},
        {TCanController::Clock16MHz, 64, 20, "1000.000"},
        {TCanController::Clock16MHz, 0x3F, 0x7F, "5.000"},   // slowest: 64 x 2 x 25 quanta
        {TCanController::Clock16MHz, 0x00, 0x1B, "533.333"}, // 15 quanta: rounds down
        {TCanController::Clock16MHz, 0x02, 0x14, "333.333"},
        {TCanController::Clock48MHz, 58, 194, "1000.000"},
        {TCanController::Clock48MHz, 58, 197, "500.000"},
        {TCanController::Clock48MHz, 58, 203, "250.000"},
        {TCanController::Clock48MHz, 58, 215, "125.000"},
        {TCanController::Clock48MHz, 0x00, 0x00, "16000.000"},
        {TCanController::Clock48MHz, 0x15, 0x06, "761.905"}, // 48e6 / (9 x 7): rounds up
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeBTRText(c.Controller,
                                int64_t(CanControllerClockMHz(c.Controller)) * 1000000, c.BTR0,
                                c.BTR1),
                  QLatin1String(c.Text))
            << int(c.BTR0) << "/" << int(c.BTR1);
}

TEST(CanBitTiming, DecimalTextsReadExactlyOrNotAtAll)
{
    struct Case {
        const char *Text;
        bool Ok;
        int64_t Mantissa;
        int Scale;
    };
    const Case cases[] = {
        {"500", true, 500, 0},
        {"0.0", true, 0, 1},
        {"33,333", true, 33333, 3},
        {" 12.5 ", true, 125, 1},
        {"-1", true, -1, 0},
        {"007", true, 7, 0},
        {"", false, 0, 0},
        {".", false, 0, 0},
        {"1.2.3", false, 0, 0},
        {"1e3", false, 0, 0},
        {"12a", false, 0, 0},
        {"0.1234567", false, 0, 0},
        {"1234567890123456", false, 0, 0},
    };
    for (const Case &c : cases) {
        const auto d = ParseExactDecimal(QString::fromLatin1(c.Text));
        ASSERT_EQ(d.has_value(), c.Ok) << c.Text;
        if (d) {
            EXPECT_EQ(d->Mantissa, c.Mantissa) << c.Text;
            EXPECT_EQ(d->Scale, c.Scale) << c.Text;
        }
    }
}

TEST(CanBitTiming, FiveHundredKbitOn16MHzListsTheJumpWidthsTheSegmentsAllow)
{
    const auto rows = SearchBitTimings(Query(TCanController::Clock16MHz, "500", "0"));
    const auto pairs = Pairs(rows);
    EXPECT_TRUE(pairs.count({0x00, 0x1C}));
    EXPECT_TRUE(pairs.count({0x40, 0x1C}));
    // A jump width of 3 quanta is longer than the 2-quantum second segment.
    EXPECT_FALSE(pairs.count({0x80, 0x1C}));
    for (const TBitTiming &t : rows)
        if (t.BTR0 == 0x00 && t.BTR1 == 0x1C) {
            EXPECT_EQ(t.SJW, 0);
            EXPECT_EQ(t.RateText(), QLatin1String("500.000"));
            EXPECT_EQ(t.SamplePointText(), QLatin1String("87.50%"));
        }
}

// The 48 MHz search asks the whole number of quanta in a wanted bit to equal the bit time:
// at 1 Mbit that is exactly 12 quanta of 4 clocks or 16 of 3, which a division in doubles puts
// just under the whole number.
TEST(CanBitTiming, ExactQuantaCountKeepsEveryRowAt48MHz)
{
    const auto rows = SearchBitTimings(Query(TCanController::Clock48MHz, "1000", "0"));
    std::set<std::pair<int, int>> expected;
    for (auto [brp, n] : {std::pair{4, 12}, std::pair{3, 16}})
        for (int j = 1; j <= 4; ++j) {
            const int k = n - 8 - j;
            if (k >= j && k <= 8)
                expected.insert({((k - 1) << 4) | (j + 6), ((j - 1) << 6) | (brp - 1)});
        }
    EXPECT_EQ(expected.size(), 6u);
    EXPECT_EQ(Pairs(rows), expected);
}

// Both controllers, the usual rates, exact and with half the rate either side: every row
// decodes back to its own rate, lies within the tolerance, and obeys the controller's segment
// rules; exact searches list only exact rates.
TEST(CanBitTiming, EveryListedRowKeepsTheControllersRules)
{
    for (TCanController controller : {TCanController::Clock16MHz, TCanController::Clock48MHz}) {
        for (const char *rate : {"1000", "500", "250", "125", "100", "10"}) {
            for (const char *tol : {"0", "50"}) {
                for (bool three : {false, true}) {
                    if (three && controller == TCanController::Clock48MHz)
                        continue;
                    const TBitTimingQuery q = Query(controller, rate, tol, three);
                    const auto rows = SearchBitTimings(q);
                    const double wanted = QByteArray(rate).toDouble() * 1000;
                    SCOPED_TRACE(std::string(rate) + " kbit/s, " + tol + " %, " +
                                 (controller == TCanController::Clock48MHz ? "48" : "16"));
                    // 48 MHz cannot go below 48e6 / (32 x 20) = 75 kbit/s.
                    const bool reachable =
                        controller == TCanController::Clock16MHz || QByteArray(rate) != "10";
                    if (QByteArray(tol) == "0" && !three && reachable) {
                        EXPECT_FALSE(rows.empty());
                    }
                    for (const TBitTiming &t : rows) {
                        EXPECT_EQ(DecodeBTRText(controller, q.ClockHz, t.BTR0, t.BTR1),
                                  t.RateText());
                        const double r = double(t.RateNum) / double(t.RateDen);
                        EXPECT_TRUE(RoughlyWithin(r, wanted, QByteArray(tol).toDouble()));
                        if (QByteArray(tol) == "0") {
                            EXPECT_EQ(t.RateNum % t.RateDen, 0);
                        }
                        if (controller == TCanController::Clock16MHz) {
                            EXPECT_EQ(BTRThreeSamples(t.BTR1), three);
                            EXPECT_EQ(t.SJW, t.BTR0 >> 6);
                            const int tseg2 = (t.BTR1 >> 4) & 7, tseg1 = t.BTR1 & 0x0F;
                            EXPECT_GE(tseg1, 2);
                            EXPECT_GE(tseg1 + tseg2, 5);
                            EXPECT_LE(t.SJW + 1, tseg2 + 1);
                        } else {
                            const int j = (t.BTR1 >> 6) + 1, k = (t.BTR0 >> 4) + 1;
                            const int brp = (t.BTR1 & 0x3F) + 1;
                            const int n = 8 + j + k;
                            EXPECT_EQ(t.SJW, j);
                            EXPECT_GE(k, j);
                            EXPECT_TRUE(n >= 10 && n <= 20);
                            // whole quanta in one wanted bit, counted in integers
                            EXPECT_EQ(int64_t(q.ClockHz / brp / int64_t(wanted)), n);
                        }
                    }
                }
            }
        }
    }
}

// A rate exactly on the tolerance edge is outside ("strictly between"), a hair more tolerance
// takes it in: 500 kbit/s is exactly 25 % above 400.
TEST(CanBitTiming, ToleranceEdgeIsDecidedExactly)
{
    auto has500 = [](const char *tol) {
        for (const TBitTiming &t : SearchBitTimings(Query(TCanController::Clock16MHz, "400", tol)))
            if (t.RateText() == QLatin1String("500.000"))
                return true;
        return false;
    };
    EXPECT_FALSE(has500("25"));
    EXPECT_TRUE(has500("25.000001"));
    // Neither a zero nor a negative wanted rate lists anything.
    EXPECT_TRUE(SearchBitTimings(Query(TCanController::Clock16MHz, "0", "50")).empty());
    EXPECT_TRUE(SearchBitTimings(Query(TCanController::Clock48MHz, "-500", "50")).empty());
}

// The SJA1000-style controller runs its CAN clock at half the 16 MHz oscillator, which is
// what the independent calculator means by its clock. Each of its choices must be one of ours,
// at its recommended sample point and at 75 % (asked for 80 % or more it picks bits of fewer than
// 8 quanta, which this controller's firmware does not take).
TEST(CanBitTiming, IndependentCalculatorsChoicesAreAllListed)
{
    QRegularExpression row(QStringLiteral(
        R"(^\s*(\d+)\s+\d+\s+\d+\s+\d+\s+\d+\s+\d+\s+\d+\s+(\d+)\s+([\d.]+)%.*0x([0-9a-f]{2})\s+0x([0-9a-f]{2})\s*$)"));
    int checked = 0;
    for (const char *rate : {"1000", "500", "250", "125", "100", "10"}) {
        for (const char *samplePoint : {"0", "750"}) {
            QProcess tool;
            tool.start(QStringLiteral("can-calc-bit-timing"),
                       {QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("8000000"),
                        QStringLiteral("-b"), QString::number(QByteArray(rate).toInt() * 1000),
                        QStringLiteral("-s"), QLatin1String(samplePoint),
                        QStringLiteral("sja1000")});
            ASSERT_TRUE(tool.waitForFinished(30000)) << "can-calc-bit-timing did not run";
            ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
            const QStringList lines =
                QString::fromLatin1(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
            for (const QString &line : lines) {
                const auto m = row.match(line);
                if (!m.hasMatch())
                    continue;
                const bool exact = m.captured(3).toDouble() == 0.0;
                const auto rows =
                    SearchBitTimings(Query(TCanController::Clock16MHz, rate, exact ? "0" : "50"));
                const std::pair<int, int> pair{m.captured(4).toInt(nullptr, 16),
                                               m.captured(5).toInt(nullptr, 16)};
                EXPECT_TRUE(Pairs(rows).count(pair)) << rate << " kbit/s, sample point "
                                                     << samplePoint << ": " << line.toStdString();
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 12);
}
