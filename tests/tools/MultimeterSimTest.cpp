// The simulated bench multimeter: its command lines, the 18-character reading line of what its
// probes touch in the range selected, and the faults a production test must survive.
#include "MultimeterSim.h"

#include <gtest/gtest.h>

TEST(MultimeterSim, ReadsWhatItsProbesTouchInTheFunctionAndRangeSelected)
{
    TMultimeterSim meter;
    double volts = 1.25;
    meter.Probe = [&volts] { return volts; };
    EXPECT_EQ(meter.Receive("READ?\n"), QByteArray("     0.0000 VAC \r\n")) << "AC at power-up";
    EXPECT_EQ(meter.Receive("VDC\nRANGE 2\n"), QByteArray());
    EXPECT_EQ(meter.Function(), QByteArray("VDC"));
    // A command may arrive in pieces.
    EXPECT_EQ(meter.Receive("RE"), QByteArray());
    const QByteArray line = meter.Receive("AD?\n");
    EXPECT_EQ(line, QByteArray("     1.2500 VDC \r\n"));
    EXPECT_EQ(line.size(), 18);
    EXPECT_EQ(line[11], ' ');

    const struct {
        double Volts;
        int Range;
        QByteArray Line;
    } cases[] = {
        {-4.5, 2, "    -4.5000 VDC \r\n"},  {0.123456, 0, "   0.123456 VDC \r\n"},
        {4.0, 1, "    4.00000 VDC \r\n"},   {4.01, 1, "   OVERLOAD VDC \r\n"},
        {999.0, 4, "     999.00 VDC \r\n"},
    };
    for (const auto &c : cases) {
        volts = c.Volts;
        meter.Receive("RANGE " + QByteArray::number(c.Range) + "\n");
        EXPECT_EQ(meter.Receive("READ?\n"), c.Line) << c.Volts;
    }
    EXPECT_EQ(meter.Commands().mid(0, 4), (QList<QByteArray>{"READ?", "VDC", "RANGE 2", "READ?"}));
}

TEST(MultimeterSim, SilenceAndShortRepliesOnRequest)
{
    TMultimeterSim meter;
    meter.Probe = [] { return 2.0; };
    meter.Receive("VDC\n");
    meter.Silent = true;
    EXPECT_EQ(meter.Receive("READ?\n"), QByteArray());
    meter.Silent = false;
    meter.ShortReplies = 1;
    EXPECT_EQ(meter.Receive("READ?\n").size(), 17);
    EXPECT_EQ(meter.Receive("READ?\n").size(), 18);
    // A range it does not have leaves the one selected.
    meter.Receive("RANGE 9\n");
    EXPECT_EQ(meter.Range(), 2);
}
