// Radius-of-turn and centre-line deviation settings, and the live heading average fed sample by
// sample.
#include <gtest/gtest.h>

#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "graph/analysis/TurnSettings.h"
#include "platform/NumberFormat.h"

namespace
{

class TurnSettings : public ::testing::Test
{
protected:
    TurnSettings()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Model = std::make_unique<TGlobalVariables>(setup);
    }
    // Reads the stored value back with RegRead, so tests check what was written rather than only
    // the model field.
    static double Stored(QStringView section, QStringView name)
    {
        return TRegistryRoutines::ReadWriteFloat(section, name, false, RegRead, -1.0);
    }
    std::unique_ptr<TGlobalVariables> Model;
};

} // namespace

TEST(DeviationAverage, HeadingsAreAveragedOnTheCircle)
{
    struct TCase {
        std::vector<double> Headings;
        // Means are taken as vectors. For 350, 10 and 20, the sines sum to 0.34202 and the cosines
        // to 2.90931, and atan2 gives 6.705. Plain averaging would give 126.67, and for 359 and 1
        // it would give 180 instead of 0.
        double Mean;
    } const cases[] = {
        {{359, 1}, 0},  {{355, 359, 1, 5}, 0}, {{350, 10, 20}, 6.70495},
        {{90, 90}, 90}, {{179, 181}, 180},     {{270, 280}, 275},
    };
    for (const TCase &c : cases) {
        TDeviationAverager average(0.27);
        average.Feed(true, 10, 0); // the trigger starts sampling; this sample counts too
        // Clear(false) drops the trigger sample but keeps sampling on, since the headings fed next
        // are all counted.
        average.Clear(false);
        for (double h : c.Headings)
            average.Feed(false, 10, h);
        EXPECT_EQ(average.Count(), static_cast<int>(c.Headings.size()));
        EXPECT_NEAR(average.Average(), c.Mean, 1e-3) << c.Headings.front();
    }
}

TEST(DeviationAverage, AnAverageJustWestOfNorthShowsAsNorth)
{
    // What the dialog shows must be a heading its Apply takes: never "360.00".
    struct TCase {
        std::vector<double> Headings;
        const char *Shown;
    } const cases[] = {
        {{359.99, 0, 0}, "0.00"},
        {{359.99, 359.99, 0.0}, "359.99"},
        {{359.98, 0.0}, "359.99"},
        {{0.01, 0, 0}, "0.00"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Shown);
        TDeviationAverager average(0.27);
        // Starts sampling without feeding a sample, so only the listed headings count.
        average.Toggle();
        for (double h : c.Headings)
            average.Feed(false, 10, h);
        std::string shown;
        AppendFixed(shown, average.Average(), 2);
        EXPECT_EQ(shown, c.Shown);
        EXPECT_EQ(CheckDeviationHeading(QString::fromStdString(shown)), THeadingEntry::Valid);
    }
}

TEST(DeviationAverage, TheTriggerTogglesSamplingOfMovingSamplesOnly)
{
    TDeviationAverager average(0.27);
    average.Feed(false, 10, 40); // not sampling yet
    EXPECT_EQ(average.Count(), 0);
    EXPECT_EQ(average.Average(), 0.0);
    for (int i = 0; i < 5; ++i)
        average.Feed(true, 10, 30); // held down: one toggle
    EXPECT_TRUE(average.Sampling());
    // Speed 0.2 is under the 0.27 given to the constructor, so heading 200 is skipped. The next
    // sample at exactly 0.27 counts.
    average.Feed(false, 0.2, 200); // below the moving threshold
    average.Feed(false, 0.27, 30);
    EXPECT_EQ(average.Count(), 6);
    EXPECT_NEAR(average.Average(), 30, 1e-9);
    // A new press after a released sample toggles off, and that sample is not counted.
    average.Feed(true, 10, 90); // pressed again: stops before this sample
    EXPECT_FALSE(average.Sampling());
    EXPECT_EQ(average.Count(), 6);
    average.Clear(true);
    EXPECT_EQ(average.Count(), 0);
}

TEST_F(TurnSettings, ADeviationHeadingIsStoredOnlyBelow360)
{
    struct TCase {
        const char *Text;
        THeadingEntry Entry;
    } const cases[] = {{"abc", THeadingEntry::NotNumber}, {"", THeadingEntry::NotNumber},
                       {"360", THeadingEntry::TooLarge},  {"412.5", THeadingEntry::TooLarge},
                       {"359.99", THeadingEntry::Valid},  {"0", THeadingEntry::Valid}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        // Reset each case, so a refused entry can be seen leaving the heading at 12.5.
        Model->DeviationHeading = 12.5;
        EXPECT_EQ(CheckDeviationHeading(QString::fromLatin1(c.Text)), c.Entry);
        const bool valid = c.Entry == THeadingEntry::Valid;
        // Apply returns true only for an entry Check calls valid, and changes the model and
        // storage only then.
        EXPECT_EQ(ApplyDeviationHeading(*Model, QString::fromLatin1(c.Text)), valid);
        const double expected = valid ? QString::fromLatin1(c.Text).toDouble() : 12.5;
        EXPECT_EQ(Model->DeviationHeading, expected);
        if (valid) {
            EXPECT_EQ(Stored(Sections::Options, u"Deviation Heading"), expected);
        }
    }
}

TEST_F(TurnSettings, RadiusOfTurnLimitsAreKeptAcrossSessions)
{
    Model->MaxTurnRadius = 1000;
    Model->TurnRadiusSmoothBy = 1;

    // A smooth level of 0 refuses the whole entry, so the 500 radius is not applied either.
    TRadiusOfTurnOutcome zero =
        ApplyRadiusOfTurn(*Model, QStringLiteral("500"), QStringLiteral("0"));
    EXPECT_FALSE(zero.Accepted);
    EXPECT_EQ(Model->MaxTurnRadius, 1000);
    EXPECT_EQ(Stored(Sections::RadiusOfTurn, u"Max Turn Radius"), 1000.0);

    // Only the largest radius changed: it still reaches the settings.
    TRadiusOfTurnOutcome radius =
        ApplyRadiusOfTurn(*Model, QStringLiteral("750.5"), QStringLiteral("1"));
    EXPECT_TRUE(radius.Accepted);
    EXPECT_FALSE(radius.SmoothChanged);
    EXPECT_EQ(Model->MaxTurnRadius, 750.5);
    EXPECT_EQ(Stored(Sections::RadiusOfTurn, u"Max Turn Radius"), 750.5);

    // With a file loaded in slot 0, a changed smooth level reports that the run must be reloaded.
    Model->FileData.SetFileName(0, QStringLiteral("run.kvo"));
    TRadiusOfTurnOutcome smooth =
        ApplyRadiusOfTurn(*Model, QStringLiteral("750.5"), QStringLiteral("4"));
    EXPECT_TRUE(smooth.SmoothChanged);
    EXPECT_TRUE(smooth.ReloadNeeded);
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(Sections::RadiusOfTurn, u"Smooth By", false,
                                                  RegRead, -1),
              4);
}

// The dialog shows the largest radius to two decimals; OK with that text must keep the radius
// every later load caps the channel at, whether or not the smooth level changed.
TEST_F(TurnSettings, AnUntouchedLargestRadiusIsKeptExact)
{
    struct TCase {
        double Radius;
        const char *Shown;
    } const cases[] = {{123.456, "123.46"}, {0.004, "0.00"}, {99.995, "100.00"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Shown);
        Model->MaxTurnRadius = c.Radius;
        Model->TurnRadiusSmoothBy = 1;
        const double storedBefore = Stored(Sections::RadiusOfTurn, u"Max Turn Radius");

        // The text equals the shown rounding of the current radius, so the exact 123.456 is kept
        // rather than 123.46.
        const TRadiusOfTurnOutcome untouched =
            ApplyRadiusOfTurn(*Model, QString::fromLatin1(c.Shown), QStringLiteral("1"));
        EXPECT_TRUE(untouched.Accepted);
        EXPECT_EQ(Model->MaxTurnRadius, c.Radius);
        // Nothing changed, so nothing is written.
        EXPECT_EQ(Stored(Sections::RadiusOfTurn, u"Max Turn Radius"), storedBefore);

        // A changed smooth level writes the settings, and the exact radius goes with it.
        const TRadiusOfTurnOutcome smooth =
            ApplyRadiusOfTurn(*Model, QString::fromLatin1(c.Shown), QStringLiteral("3"));
        EXPECT_TRUE(smooth.SmoothChanged);
        EXPECT_EQ(Model->MaxTurnRadius, c.Radius);
        EXPECT_EQ(Stored(Sections::RadiusOfTurn, u"Max Turn Radius"), c.Radius);

        // A typed radius is still taken as typed.
        ApplyRadiusOfTurn(*Model, QStringLiteral("250.25"), QStringLiteral("3"));
        EXPECT_EQ(Model->MaxTurnRadius, 250.25);
        EXPECT_EQ(Stored(Sections::RadiusOfTurn, u"Max Turn Radius"), 250.25);
    }
}

TEST_F(TurnSettings, AnUnreadableLargestRadiusIsRefused)
{
    // Neither "" nor "." reads as a number. The smooth level 2 given with them is not applied and
    // nothing is written.
    for (const char *text : {"", "."}) {
        SCOPED_TRACE(text);
        Model->MaxTurnRadius = 1000;
        Model->TurnRadiusSmoothBy = 1;
        const TRadiusOfTurnOutcome outcome =
            ApplyRadiusOfTurn(*Model, QString::fromLatin1(text), QStringLiteral("2"));
        EXPECT_FALSE(outcome.Accepted);
        EXPECT_TRUE(outcome.RadiusUnreadable);
        EXPECT_EQ(Model->MaxTurnRadius, 1000);
        EXPECT_EQ(Model->TurnRadiusSmoothBy, 1);
        EXPECT_EQ(Stored(Sections::RadiusOfTurn, u"Max Turn Radius"), 1000.0);
    }
    // A smooth level of 0 is refused for its own reason.
    EXPECT_FALSE(
        ApplyRadiusOfTurn(*Model, QStringLiteral("500"), QStringLiteral("0")).RadiusUnreadable);
}
