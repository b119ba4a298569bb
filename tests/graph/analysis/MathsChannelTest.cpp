// Maths channels: formulas cut into variables, channels generated into the working copy (plain,
// rate of change, accumulative), refusals that leave the file as it was, and the formula
// library.
#include <gtest/gtest.h>

#include "core/numeric/CalcExpress.h"
#include "graph/analysis/MathsChannel.h"
#include "link/LiveValues.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

class MathsChannel : public ::testing::Test
{
protected:
    MathsChannel()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Model = std::make_unique<TGlobalVariables>(setup);
    }
    // A 10 Hz working copy and main run whose speed is `speed`.
    void LoadSpeed(const std::vector<double> &speed)
    {
        for (int slot : {0, 1}) {
            Model->StandardChannel.Speed.Values[size_t(slot)] = speed;
            Model->FileData.SetSampleCount(slot, int(speed.size()));
            Model->FileData.SetLogRate(slot, 10.0);
            Model->FileData.SetFileName(slot, QStringLiteral("run.kvo"));
        }
    }
    TParsedFormula Parse(const QString &text) { return ParseMathsFormula(text, Evaluator, '.'); }
    // Generates to the end; the new channel's slot-0 samples.
    std::vector<float> Generate(const QString &text, bool accumulative = false,
                                bool mainRunIsSection = false)
    {
        TMathsChannelGenerator generator(*Model, Parse(text), accumulative, Evaluator);
        EXPECT_EQ(generator.Begin(mainRunIsSection), TMathsGenerationError::None);
        FirstSample = generator.FirstSampleText();
        while (!generator.Step(3)) {
        }
        generator.Finish(QStringLiteral("a[b] c"), QStringLiteral("sqrt km/h"));
        return Model->CANChannel(300 + generator.Channel())->GetData(0).Vector();
    }

    std::unique_ptr<TGlobalVariables> Model;
    TCalcExpress Evaluator;
    QString FirstSample; // what the last Generate asked the user to check
};

} // namespace

TEST(MathsVariables, NamesAndCodes)
{
    struct TCase {
        const char *Name;
        int Code;
    } const cases[] = {
        {"A", 0},    {"C", 2},    {"M", 11},    {"R", 28},   {"RA", 15},  {"RE", 19},
        {"PI", 21},  {"W", 25},   {"Y", 27},    {"YA", 101}, {"YZ", 126}, {"ZA", 127},
        {"ZF", 132}, {"M1", 201}, {"M10", 210}, {"H", -1},   {"P", -1},   {"MX", -1},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(MathsVariableCode(QLatin1String(c.Name)), c.Code) << c.Name;
    // The 27th extra channel is the first of the Z names.
    EXPECT_EQ(ExtraChannelVariable(26), QStringLiteral("YZ"));
    EXPECT_EQ(ExtraChannelVariable(27), QStringLiteral("ZA"));
    EXPECT_EQ(MathsVariableCode(ExtraChannelVariable(27)), 127);
}

TEST_F(MathsChannel, FormulasAreCutIntoVariables)
{
    struct TCase {
        const char *Text;
        QStringList Variables;
        bool Rate;
    } const cases[] = {
        {"c*2", {"C"}, false},
        {"sin(d)+ya*2.5-C", {"D", "YA", "C"}, false},
        {"\"m3\"*za+pi", {"M3", "ZA", "PI"}, false},
        {"sqrt(abs(k))^2/ra", {"K", "RA"}, false},
        // Every function the window's menu and buttons insert.
        {"sh(c)+ch(c)*th(c)-cth(c)+ln(e)+exp(1)^2", {"C", "E"}, false},
        {"arcsin(sin(d))+arccos(cos(d))+arctan(tan(d))", {"D"}, false},
        {"ROC C", {"C"}, true},
        {"roc \"M2\"", {"M2"}, true},
    };
    for (const TCase &c : cases) {
        const TParsedFormula p = Parse(QLatin1String(c.Text));
        EXPECT_TRUE(p.Ok()) << c.Text;
        EXPECT_EQ(p.Variables, c.Variables) << c.Text;
        EXPECT_EQ(p.RateOfChange, c.Rate) << c.Text;
        EXPECT_EQ(p.Display, QString::fromLatin1(c.Text).toUpper());
        EXPECT_FALSE(p.Formula.contains(u'"') && !c.Rate) << "quotes become blanks: " << c.Text;
    }
}

TEST_F(MathsChannel, BadFormulasAreRefusedWithTheReason)
{
    struct TCase {
        const char *Text;
        TMathsFormulaError::TKind Kind;
        const char *Token;
    } const cases[] = {
        {"", TMathsFormulaError::Empty, ""},
        {"c*(2", TMathsFormulaError::DoesNotParse, ""},
        {"0", TMathsFormulaError::DoesNotParse, ""},
        {"ROC SIN(C)", TMathsFormulaError::RateOfChange, ""},
        {"\"MX\"*2", TMathsFormulaError::MemoryStore, "\"MX\""},
        // Names the evaluator would read as 0: a store typed without its quotes, a word, and
        // names run into digits, which the evaluator keeps in one name.
        {"M1*C", TMathsFormulaError::DoesNotParse, ""},
        {"SPEED*2", TMathsFormulaError::DoesNotParse, ""},
        {"YA2", TMathsFormulaError::DoesNotParse, ""},
        {"c2+1", TMathsFormulaError::DoesNotParse, ""},
        {"pie*c", TMathsFormulaError::DoesNotParse, ""},
    };
    for (const TCase &c : cases) {
        const TParsedFormula p = Parse(QLatin1String(c.Text));
        EXPECT_EQ(p.Error.Kind, c.Kind) << c.Text;
        EXPECT_EQ(p.Error.Token, QLatin1String(c.Token)) << c.Text;
    }
    // More variables than the evaluator's value array holds.
    QString many;
    for (int n = 1; n <= MaxMathsVariables + 1; ++n)
        many += QStringLiteral("+\"M%1\"").arg(n);
    EXPECT_EQ(Parse(many).Error.Kind, TMathsFormulaError::TooManyVariables);

    // A refused formula keeps the stored one.
    TMathsData maths;
    StoreMathsFormula(maths, 1, Parse(QStringLiteral("c*2")), true, 3);
    StoreMathsFormula(maths, 1, Parse(QStringLiteral("c*(")), false, 0);
    EXPECT_EQ(maths.Formula[0], QStringLiteral("C*2"));
    EXPECT_EQ(maths.Accumulative[0], 1);
    StoreMathsFormula(maths, 1, Parse(QString()), false, 0);
    EXPECT_TRUE(maths.Formula[0].isEmpty()) << "an empty box removes the channel";
}

// A rate of change took any token of one character or starting with Y or Z as its variable:
// "ROC Y}" was stored, stood for no quantity, and its "}" ended the record of any test file it
// was saved into. Only a name that stands for a quantity is taken now.
TEST_F(MathsChannel, ARateOfChangeTakesOnlyAVariableThatNamesAQuantity)
{
    struct TCase {
        const char *Text;
        int Code;
    } const named[] = {
        {"ROC A", 0},    {"ROC C", 2},    {"roc m", 11},       {"ROC Q", 14},
        {"ROC R", 28},   {"ROC RA", 15},  {"ROC RE", 19},      {"ROC PI", 21},
        {"ROC X", 26},   {"ROC Y", 27},   {"ROC YA", 101},     {"roc yz", 126},
        {"ROC ZA", 127}, {"ROC ZF", 132}, {"ROC \"M1\"", 201}, {"ROC \"M10\"", 210},
    };
    for (const TCase &c : named) {
        const TParsedFormula p = Parse(QLatin1String(c.Text));
        EXPECT_TRUE(p.Ok()) << c.Text;
        EXPECT_TRUE(p.RateOfChange) << c.Text;
        EXPECT_EQ(p.Codes, std::vector<int>{c.Code}) << c.Text;
    }
    // Letters and pairs that stand for nothing, and names with something after them.
    for (const char *text : {"ROC Y}", "ROC YA}", "ROC ZZ9", "ROC ZG", "ROC ZZ", "ROC Z", "ROC H",
                             "ROC P", "ROC Y1", "ROC YA1", "ROC \"M11\""}) {
        const TParsedFormula p = Parse(QLatin1String(text));
        EXPECT_EQ(p.Error.Kind, TMathsFormulaError::RateOfChange) << text;
    }
    // A quoted store whose number does not read keeps its own reason.
    EXPECT_EQ(Parse(QStringLiteral("ROC \"MX\"")).Error.Kind, TMathsFormulaError::MemoryStore);

    // Refused, it leaves the stored rate of change as it was.
    TMathsData maths;
    StoreMathsFormula(maths, 2, Parse(QStringLiteral("ROC C")), false, 0);
    StoreMathsFormula(maths, 2, Parse(QStringLiteral("ROC Y}")), false, 0);
    EXPECT_EQ(maths.Formula[1], QStringLiteral("ROC C"));
    EXPECT_EQ(maths.RateOfChange[1], 1);
}

TEST_F(MathsChannel, GeneratesOrdinaryRateAndAccumulativeChannels)
{
    LoadSpeed({10, 12, 15, 15, 11});
    struct TCase {
        const char *Text;
        bool Accumulative;
        std::vector<float> Expected;
    } const cases[] = {
        {"c*2", false, {20, 24, 30, 30, 22}},
        // 10 Hz: the change per sample times ten.
        {"ROC C", false, {0, 20, 30, 0, -40}},
        {"1", true, {1, 2, 3, 4, 5}},
        {"c/(c-15)", false, {-2, -4, 0, 0, -2.75f}},
        {"\"M2\"+c", false, {17.5f, 19.5f, 22.5f, 22.5f, 18.5f}},
    };
    Model->MemoryStores[1].Value = 7.5;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        const int before = Model->FileData.ExtraChannelCount;
        const std::vector<float> values = Generate(QLatin1String(c.Text), c.Accumulative);
        ASSERT_EQ(values.size(), c.Expected.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_FLOAT_EQ(values[i], c.Expected[i]) << i;
        EXPECT_EQ(Model->FileData.ExtraChannelCount, before + 1);
        const TCANChannelData *channel = Model->CANChannel(300 + before + 1);
        EXPECT_EQ(channel->GetData(1).Vector(), values) << "the main run gets the same samples";
        EXPECT_EQ(channel->Name, QStringLiteral("a{b}_c"));
        EXPECT_EQ(channel->Units, QStringLiteral("sqrt km/h")) << "units are kept as typed";
    }
}

// A report section graphed as the main run holds the working copy's samples from the section's
// start, with distance and run time counted from 0 there. The new channel's main-run samples are
// worked out from the section's own values, sums and rates starting at its first sample, while
// the working copy keeps the channel worked out over the whole file.
TEST_F(MathsChannel, AMainRunThatIsASectionGetsTheSectionsSamples)
{
    // 10 Hz working copy: speed i^2, distance i metres, run time i/10 s.
    constexpr int Samples = 30;
    std::vector<double> speed(Samples), distance(Samples), time(Samples);
    for (int i = 0; i < Samples; ++i) {
        speed[size_t(i)] = double(i * i);
        distance[size_t(i)] = double(i);
        time[size_t(i)] = i / 10.0;
    }
    struct TRun {
        std::vector<double> Speed, Distance, Time;
    };
    // What the formula gives at sample k of a run holding these values.
    struct TFormula {
        const char *Text;
        bool Accumulative;
        double (*Expected)(const TRun &, size_t k);
    } const formulas[] = {
        {"c*2", false, [](const TRun &r, size_t k) { return 2 * r.Speed[k]; }},
        {"M", false, [](const TRun &r, size_t k) { return r.Distance[k]; }},
        {"L", false, [](const TRun &r, size_t k) { return r.Time[k]; }},
        {"1", true, [](const TRun &, size_t k) { return double(k + 1); }},
        {"ROC C", false,
         [](const TRun &r, size_t k) { return k == 0 ? 0.0 : (r.Speed[k] - r.Speed[k - 1]) * 10; }},
    };
    struct TSection {
        int Start;
        int Count;
    } const sections[] = {{20, 10}, {10, 10}, {0, 10}, {25, 5}};
    for (const TSection &s : sections) {
        // The main run as graphing the section leaves it.
        TRun section;
        for (int k = 0; k < s.Count; ++k) {
            section.Speed.push_back(speed[size_t(s.Start + k)]);
            section.Distance.push_back(distance[size_t(s.Start + k)] - distance[size_t(s.Start)]);
            section.Time.push_back(time[size_t(s.Start + k)] - time[size_t(s.Start)]);
        }
        LoadSpeed(speed);
        Model->StandardChannel.Distance.Values[0] = distance;
        Model->StandardChannel.RunTime.Values[0] = time;
        Model->StandardChannel.Speed.Values[1] = section.Speed;
        Model->StandardChannel.Distance.Values[1] = section.Distance;
        Model->StandardChannel.RunTime.Values[1] = section.Time;
        Model->FileData.SetSampleCount(1, s.Count);
        for (const TFormula &f : formulas) {
            SCOPED_TRACE(testing::Message() << f.Text << " on the section from " << s.Start);
            const std::vector<float> all = Generate(QLatin1String(f.Text), f.Accumulative, true);
            const std::vector<float> &main =
                Model->CANChannel(300 + Model->FileData.ExtraChannelCount)->GetData(1).Vector();
            ASSERT_EQ(main.size(), size_t(s.Count));
            for (size_t k = 0; k < main.size(); ++k)
                EXPECT_FLOAT_EQ(main[k], float(f.Expected(section, k))) << "main run " << k;
            ASSERT_EQ(all.size(), size_t(Samples));
            const TRun whole{speed, distance, time};
            for (size_t i = 0; i < all.size(); ++i)
                EXPECT_FLOAT_EQ(all[i], float(f.Expected(whole, i))) << "working copy " << i;
            // The user is asked to check the first sample of the run being graphed.
            if (QByteArray(f.Text) == "c*2") {
                EXPECT_EQ(FirstSample.toStdString(), QStringLiteral("C = %1\n\nC*2 = %2")
                                                         .arg(section.Speed[0])
                                                         .arg(2 * section.Speed[0])
                                                         .toStdString());
            }
        }
    }
}

// A rate of change is per second of the samples it reads, the working copy's: the report
// generator may have read a file of another rate than the main run's, or there is no main run.
TEST_F(MathsChannel, RateOfChangeIsPerSecondOfTheWorkingCopy)
{
    struct TCase {
        double WorkingRate, MainRate;
        std::vector<float> Expected;
    } const cases[] = {
        {10.0, 10.0, {0, 20, 30, 0, -40}},
        {20.0, 10.0, {0, 40, 60, 0, -80}},
        {5.0, 100.0, {0, 10, 15, 0, -20}},
        {20.0, 0.0, {0, 40, 60, 0, -80}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.WorkingRate << " Hz, main run " << c.MainRate);
        LoadSpeed({10, 12, 15, 15, 11});
        Model->FileData.SetLogRate(0, c.WorkingRate);
        Model->FileData.SetLogRate(1, c.MainRate);
        const std::vector<float> values = Generate(QStringLiteral("ROC C"));
        ASSERT_EQ(values.size(), c.Expected.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_FLOAT_EQ(values[i], c.Expected[i]) << i;
    }
}

// "ROC D" is the yaw rate of a file without a yaw sensor. Through north the heading's plain
// difference is the turn the long way round: 359 to 1 read -3580 degrees a second at 10 Hz.
TEST_F(MathsChannel, ARateOfChangeOfTheHeadingTurnsTheShortWayRoundNorth)
{
    struct TCase {
        double Rate;
        std::vector<double> Heading;
        std::vector<float> Expected;
    } const cases[] = {
        {10.0, {358, 359, 1, 3, 1, 359, 357}, {0, 10, 20, 20, -20, -20, -20}},
        {100.0, {358, 359, 1, 3, 1, 359, 357}, {0, 100, 200, 200, -200, -200, -200}},
        // Turning on past north, and a step of half a turn kept as it is.
        {10.0, {350, 10, 30, 210, 30}, {0, 200, 200, 1800, -1800}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rate << " Hz");
        LoadSpeed(std::vector<double>(c.Heading.size(), 50.0));
        for (int slot : {0, 1}) {
            Model->StandardChannel.Heading.Values[size_t(slot)] = c.Heading;
            Model->FileData.SetLogRate(slot, c.Rate);
        }
        const std::vector<float> values = Generate(QStringLiteral("ROC D"));
        ASSERT_EQ(values.size(), c.Expected.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_FLOAT_EQ(values[i], c.Expected[i]) << i;
    }
    // Only the heading goes round: a speed through the same numbers steps as it reads.
    LoadSpeed({358, 359, 1});
    const std::vector<float> speed = Generate(QStringLiteral("ROC C"));
    EXPECT_EQ(speed, (std::vector<float>{0, 10, -3580}));
}

// The report generator reads its file into the working copy alone, leaving the graph's main
// run as it was: a channel worked out from the working copy is that other file's, in number and
// values, and the main run must not be given it.
TEST_F(MathsChannel, AWorkingCopyReadAloneGivesTheMainRunNoChannel)
{
    LoadSpeed({10, 20, 30, 40});
    Model->StandardChannel.Speed.Values[0] = std::vector<double>{1, 2, 3};
    Model->FileData.SetSampleCount(0, 3);
    Model->FileData.SetFileName(0, QStringLiteral("other.kvo"));
    Model->FileData.WorkingCopyHoldsMainRun = false;

    TMathsChannelGenerator generator(*Model, Parse(QStringLiteral("C*2")), false, Evaluator);
    const TMathsGenerationError error = generator.Begin();
    if (error == TMathsGenerationError::None) {
        while (!generator.Step(3)) {
        }
        generator.Finish(QStringLiteral("double"), QStringLiteral("km/h"));
    }
    EXPECT_EQ(error, TMathsGenerationError::WorkingCopyIsAnotherFile);
    EXPECT_EQ(Model->FileData.ExtraChannelCount, 0);
    EXPECT_EQ(Model->CANChannel(301)->GetData(1).Vector(), std::vector<float>{})
        << "the main run got the other file's values";
    EXPECT_EQ(Model->CANChannel(301)->GetData(0).Vector(), std::vector<float>{});
    EXPECT_EQ(Model->StandardChannel.Speed.Values[1].Vector(),
              (std::vector<double>{10, 20, 30, 40}));
}

TEST_F(MathsChannel, FloatOverflowStoresZero)
{
    // The channel holds floats: a result that is finite as a double but beyond the float range
    // is stored as 0, and an accumulative sum carries on from there.
    struct TCase {
        const char *Text;
        bool Accumulative;
        std::vector<double> Speed;
        std::vector<float> Expected;
    } const cases[] = {
        // 90^20 = 1.2e39.
        {"c^20", false, {2, 90, 2}, {1048576, 0, 1048576}},
        {"c^20", true, {2, 90, 2}, {1048576, 0, 1048576}},
        // Each term fits, the sum does not.
        {"c", true, {3e38, 3e38, 1}, {3e38f, 0, 1}},
        // A step of 1e38 in a tenth of a second.
        {"ROC C", false, {1, 3, 1e38, 1e38}, {0, 20, 0, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Text << (c.Accumulative ? " accumulative" : ""));
        LoadSpeed(c.Speed);
        const std::vector<float> values = Generate(QLatin1String(c.Text), c.Accumulative);
        ASSERT_EQ(values.size(), c.Expected.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_FLOAT_EQ(values[i], c.Expected[i]) << i;
    }
}

// A sum kept in the stored float loses the small steps of a long run: a distance integrated
// from the speed drifted by tens of metres in an hour. The main run, when it is a report
// section, has its own sum from the section's first sample.
TEST_F(MathsChannel, AnAccumulativeSumKeepsItsPrecisionAndRestartsAtAFailedSample)
{
    struct TCase {
        const char *Why;
        const char *Text;
        std::vector<double> Speed;
        std::vector<std::pair<size_t, double>> Expected; // sample, value
        double Tolerance;
    } const cases[] = {
        // 100 km/h at 10 Hz: 2.78 m per sample.
        {"an hour at 100 km/h",
         "c/3.6/10",
         std::vector<double>(36000, 100.0),
         {{0, 2.7777778}, {3599, 10000.0}, {17999, 50000.0}, {35999, 100000.0}},
         0.01},
        // ln of a negative number fails: that sample is 0 and the sum starts again.
        {"a failed sample",
         "ln(c-15)",
         {20, 20, 10, 20, 20},
         {{0, 1.6094379}, {1, 3.2188758}, {2, 0.0}, {3, 1.6094379}, {4, 3.2188758}},
         1e-6},
    };
    for (const TCase &c : cases) {
        for (const bool section : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Why << (section ? " on a section" : ""));
            LoadSpeed(c.Speed);
            const std::vector<float> all = Generate(QLatin1String(c.Text), true, section);
            const std::vector<float> &main =
                Model->CANChannel(300 + Model->FileData.ExtraChannelCount)->GetData(1).Vector();
            ASSERT_EQ(all.size(), c.Speed.size());
            ASSERT_EQ(main.size(), c.Speed.size());
            for (const auto &[i, value] : c.Expected) {
                EXPECT_NEAR(all[i], value, c.Tolerance) << "working copy " << i;
                EXPECT_NEAR(main[i], value, c.Tolerance) << "main run " << i;
            }
        }
    }
}

TEST_F(MathsChannel, RefusedGenerationLeavesTheFileAsItWas)
{
    LoadSpeed({1, 2, 3});
    {
        TMathsChannelGenerator g(*Model, Parse(QStringLiteral("P*2")), false, Evaluator);
        EXPECT_EQ(g.Begin(), TMathsGenerationError::UnknownVariable) << "P names no quantity";
        TMathsChannelGenerator z(*Model, Parse(QStringLiteral("ZG+1")), false, Evaluator);
        EXPECT_EQ(z.Begin(), TMathsGenerationError::UnknownVariable) << "beyond the 32 channels";
        TMathsChannelGenerator m(*Model, Parse(QStringLiteral("\"M11\"")), false, Evaluator);
        EXPECT_EQ(m.Begin(), TMathsGenerationError::UnknownVariable) << "ten stores only";
    }
    EXPECT_EQ(Model->FileData.ExtraChannelCount, 0);

    // Stopped half-way (the user cancelled): the channel goes again.
    {
        TMathsChannelGenerator g(*Model, Parse(QStringLiteral("c+1")), false, Evaluator);
        ASSERT_EQ(g.Begin(), TMathsGenerationError::None);
        EXPECT_EQ(Model->FileData.ExtraChannelCount, 1);
        EXPECT_NE(g.FirstSampleText().indexOf(QStringLiteral("C = 1")), -1)
            << g.FirstSampleText().toStdString();
        EXPECT_NE(g.FirstSampleText().indexOf(QStringLiteral("C+1 = 2")), -1);
        g.Remove();
    }
    EXPECT_EQ(Model->FileData.ExtraChannelCount, 0);
    EXPECT_EQ(Model->CANChannel(301)->GetSampleCount(0), 0);

    Model->FileData.SetLogRate(0, 0.0);
    TMathsChannelGenerator noRate(*Model, Parse(QStringLiteral("c")), false, Evaluator);
    EXPECT_EQ(noRate.Begin(), TMathsGenerationError::NoLogRate);
    Model->FileData.SetLogRate(0, 10.0);
    Model->FileData.SetExtraChannelCount(MaxExtraChannels);
    TMathsChannelGenerator full(*Model, Parse(QStringLiteral("c")), false, Evaluator);
    EXPECT_EQ(full.Begin(), TMathsGenerationError::NoSpareChannel);
    EXPECT_EQ(Model->FileData.ExtraChannelCount, MaxExtraChannels);
}

// The pick list offers only what the file holds, but a formula can still name anything: typed,
// taken from the library, or left in the box from another file. A channel the file lacks would
// read 0 at every sample, and "C+V" would be the speed under the new channel's name.
TEST_F(MathsChannel, AVariableTheFileDoesNotHoldIsRefused)
{
    // Speed and one extra channel: no yaw rate, slip angle, speed quality, heading, relative
    // height or time, and no second extra channel.
    LoadSpeed({10, 12, 15});
    Model->FileData.SetExtraChannelCount(1);
    for (int slot : {0, 1})
        Model->CANChannel(301)->Values[size_t(slot)] = std::vector<float>{1, 2, 3};
    for (const char *text :
         {"c+v", "c/v", "c+s", "c+y", "c+r", "c+i", "ROC D", "w", "c+yb", "ROC YB"}) {
        SCOPED_TRACE(text);
        TMathsChannelGenerator g(*Model, Parse(QLatin1String(text)), false, Evaluator);
        EXPECT_EQ(g.Begin(), TMathsGenerationError::UnknownVariable);
        EXPECT_EQ(Model->FileData.ExtraChannelCount, 1) << "nothing made";
    }
    // Once the file holds it, the same formula is worked out.
    for (int slot : {0, 1})
        Model->StandardChannel.YawRate.Values[size_t(slot)] = std::vector<float>{1, -2, 0.5f};
    EXPECT_EQ(Generate(QStringLiteral("c+v")), (std::vector<float>{11, 10, 15.5f}));
    EXPECT_EQ(Generate(QStringLiteral("c*ya")), (std::vector<float>{10, 24, 45}));
}

// The name typed for a new channel is checked as the channel will hold it, mangled and cut to
// ten characters: the file's reader takes some names for columns of its own.
TEST(MathsChannelName, ANameTheFileKeepsForItsOwnColumnsIsRefused)
{
    const struct {
        const char *Typed;
        bool Allowed;
    } cases[] = {
        {"Drive", true},          {"a[b] c", true},     {"lat acc", true},
        {"12345678latacc", true}, // cut before "latacc" is complete
        {"LatAcc", false},        {"my latacc", false}, {"Yaw rate", false},
        {"Slip Angle", false},    {"velocityX", false}, {"HEIGHT", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChannelNameReadsBack(QLatin1String(c.Typed)), c.Allowed) << c.Typed;
}

TEST_F(MathsChannel, ExtraChannelsAreOfferedAndRead)
{
    LoadSpeed({1, 2});
    Model->FileData.SetExtraChannelCount(27);
    TCANChannelData *za = Model->CANChannel(327);
    za->Values[0] = std::vector<float>{4, 8};
    za->SetName(QStringLiteral("Oil"));
    za->SetUnits(QStringLiteral("bar"));
    bool listed = false;
    for (const TMathsVariableLine &line : MathsVariableLines(*Model))
        listed |=
            line.Name == QStringLiteral("ZA") && line.Text == QStringLiteral("ZA - Oil (bar)");
    EXPECT_TRUE(listed);
    const std::vector<float> values = Generate(QStringLiteral("za/c"));
    EXPECT_EQ(values, (std::vector<float>{4, 4}));
    EXPECT_EQ(Model->FileData.ExtraChannelCount, 28);
}

TEST_F(MathsChannel, LiveListNamesTheLiveChannels)
{
    // A file whose first extra channel is Oil is still loaded when the program goes live; the
    // live stream sends Brake first. A formula typed as YA reads the live channel 1.
    LoadSpeed({1, 2});
    Model->FileData.SetExtraChannelCount(1);
    TCANChannelData *oil = Model->CANChannel(301);
    oil->Values[0] = std::vector<float>{4, 8};
    oil->SetName(QStringLiteral("Oil"));
    oil->SetUnits(QStringLiteral("bar"));
    Model->RealTimeMode = 1;
    TComms comms;
    comms.AvailableCAN.append({QStringLiteral("Brake"), QStringLiteral("bar"), {}, 32});
    for (int k = 2; k <= 27; ++k)
        comms.AvailableCAN.append(
            {QStringLiteral("C%1").arg(k), QStringLiteral("V"), {}, uint8_t(31 + k)});
    auto texts = [](const std::vector<TMathsVariableLine> &lines) {
        QStringList out;
        for (const TMathsVariableLine &line : lines)
            out << line.Text;
        return out;
    };
    auto names = [](const std::vector<TMathsVariableLine> &lines) {
        QStringList out;
        for (const TMathsVariableLine &line : lines)
            out << line.Name;
        return out.join(u' ');
    };

    // The GPS accelerations are offered only when the stream carries them (bits 8 and 9).
    struct TCase {
        uint32_t Mask;
        const char *Fixed;
    } const cases[] = {
        {0, "A B C D E F G L M N O Q R RA RB RC RD RE T U V W X Y"},
        {1u << 8, "A B C D E F G J L M N O Q R RA RB RC RD RE T U V W X Y"},
        {1u << 9, "A B C D E F G K L M N O Q R RA RB RC RD RE T U V W X Y"},
        {(1u << 8) | (1u << 9), "A B C D E F G J K L M N O Q R RA RB RC RD RE T U V W X Y"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Mask);
        comms.ChannelMask = c.Mask;
        const std::vector<TMathsVariableLine> lines = MathsPickList(*Model, &comms);
        const QString all = names(lines);
        EXPECT_EQ(all.left(all.indexOf(QStringLiteral(" YA"))).toStdString(), c.Fixed);
        EXPECT_TRUE(all.endsWith(QStringLiteral(" Y YA YB YC YD YE YF YG YH YI YJ YK YL YM YN YO "
                                                "YP YQ YR YS YT YU YV YW YX YY YZ ZA")))
            << all.toStdString();
        const QStringList shown = texts(lines);
        EXPECT_TRUE(shown.contains(QStringLiteral("YA - Brake (bar)")));
        EXPECT_TRUE(shown.contains(QStringLiteral("ZA - C27 (V)")));
        if (c.Mask & (1u << 8)) {
            EXPECT_TRUE(shown.contains(QStringLiteral("J - GPS LongAcc")));
        }
        if (c.Mask & (1u << 9)) {
            EXPECT_TRUE(shown.contains(QStringLiteral("K - GPS LatAcc")));
        }
    }

    // Before the live values exist only the quantities every stream has are offered.
    EXPECT_EQ(names(MathsPickList(*Model, nullptr)).toStdString(),
              "A B C D E F G L M N O Q R RA RB RC RD RE T U V W X Y");

    // Back on the file, the file's channels again.
    Model->RealTimeMode = 0;
    const QStringList onFile = texts(MathsPickList(*Model, &comms));
    EXPECT_TRUE(onFile.contains(QStringLiteral("YA - Oil (bar)")));
    EXPECT_TRUE(onFile.contains(QStringLiteral("J - LongAcc Calc")));
}

TEST(FormulaLibrary, ReadsCurrentAndOlderLines)
{
    const QByteArray file = "Drive force [C*2][1,0]\r\nLap [C*3.6][0,-1]\r\n"
                            "Old - C*3.6\r\nA-B-C\r\n\r\nNoMode [C]\r\n";
    const std::vector<TLibraryFormula> f = ReadFormulaLibrary(file);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].Expression, QStringLiteral("C*2"));
    EXPECT_EQ(f[0].Degrees, true);
    EXPECT_EQ(f[0].Accumulative, false);
    EXPECT_EQ(f[1].Expression, QStringLiteral("C*3.6"));
    EXPECT_EQ(f[1].Degrees, false);
    EXPECT_EQ(f[1].Accumulative, true);
    EXPECT_EQ(f[2].Caption, QStringLiteral("Old [C*3.6]"));
    EXPECT_EQ(f[2].Expression, QStringLiteral("C*3.6"));
    EXPECT_FALSE(f[2].Degrees) << "no mode given: the window takes degrees";
    EXPECT_EQ(f[3].Expression, QStringLiteral("C"));
    EXPECT_TRUE(ReadFormulaLibrary(QByteArray(MaxFormulaLibraryBytes + 1, 'x')).empty());
}

TEST(FormulaLibrary, SavedLinesAreAppended)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Default Settings/MathsChannel.kmf");
    EXPECT_FALSE(LibraryLine(QStringLiteral("a[1]"), QStringLiteral("C"), true, false));
    const QString one =
        *LibraryLine(QStringLiteral("Drive force"), QStringLiteral("C*2"), true, false);
    EXPECT_EQ(one, QStringLiteral("Drive force [C*2][1,0]"));
    ASSERT_TRUE(AppendToFormulaLibrary(path, one));
    ASSERT_TRUE(AppendToFormulaLibrary(
        path, *LibraryLine(QStringLiteral("Sum"), QStringLiteral("1"), false, true)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<TLibraryFormula> f = ReadFormulaLibrary(file.readAll());
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1].Caption, QStringLiteral("Sum [1][0,-1]"));
}
