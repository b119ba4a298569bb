// The SX/SL output dialog's logic without the dialog: what the fields show in each speed unit,
// the recalculation as fields change, refused fields, the analogue fields across a source
// change, and Apply's checks.
#include "modules/outputs/SpeedSensorOutputEditor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace SpeedSensorOutputs;
using TCheck = TSpeedSensorOutputEditor::TApplyCheck;
using TField = TSpeedSensorOutputEditor::TField;

namespace
{
constexpr uint32_t Clock = 40000000;

TUnitsOfMeasurement EditorTestUnits(uint8_t speed)
{
    TUnitsOfMeasurement units;
    units.SetSpeedUnit(speed);
    return units;
}

TSpeedSensorOutputEditor Editor(uint8_t speedUnit = SpeedKmh)
{
    return TSpeedSensorOutputEditor(Clock, EditorTestUnits(speedUnit),
                                    Sources(QStringLiteral("V01.02 B0001"), false, 36));
}

// 400 pulses per metre up to 200 km/h; analogue 1 speed 0..100 km/h, analogue 2 slip angle.
TOutputImage Stored()
{
    TOutputImage image;
    image.Frequency[0] = {0, 0, 4294800000.0, 23860, 200, 0.50004, 0};
    image.Frequency[1] = {0, 0, 4294944000.0, 59652, 90, 0.01, 3};
    image.Analogue[0] = {100, -100, 0};
    image.Analogue[1] = {180, -180, 3};
    return image;
}

std::array<TSpeedSensorOutputEditor::TAnalogueTexts, 2> Shown(const TSpeedSensorOutputEditor &e)
{
    return {e.AnalogueTexts(1), e.AnalogueTexts(2)};
}
} // namespace

TEST(SpeedSensorOutputEditor, LoadShowsTheStoredOutputsInTheUsersUnitOnce)
{
    struct Case {
        uint8_t Unit;
        const char *Max, *Min, *High5V;
    };
    const Case cases[] = {
        {SpeedKmh, "200.0000", "0.50", "100.0000"},
        {SpeedMph, "124.2742", "0.31", "62.1371"},
        {SpeedKnots, "107.9914", "0.27", "53.9957"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Unit));
        TSpeedSensorOutputEditor editor = Editor(c.Unit);
        EXPECT_TRUE(editor.Load(Stored())) << "no frequency was stored with the records";
        const auto texts = editor.FrequencyTexts(1);
        EXPECT_EQ(texts.PulsesPerMetre, QStringLiteral("400.00"));
        EXPECT_EQ(texts.MaxValue, QLatin1String(c.Max));
        EXPECT_EQ(texts.MaxFrequency, QStringLiteral("22.2222"));
        EXPECT_EQ(texts.MinValue, QLatin1String(c.Min));
        // Off speed nothing converts.
        EXPECT_EQ(editor.FrequencyTexts(2).MaxValue, QStringLiteral("90.0000"));
        EXPECT_EQ(editor.AnalogueTexts(1).AtPlus5V, QLatin1String(c.High5V));
        EXPECT_EQ(editor.AnalogueTexts(1).Second, QStringLiteral("0.0000"));
        EXPECT_EQ(editor.AnalogueTexts(2).Second, QStringLiteral("-180.0000"));

        // Written back untouched, every value is what was read: converted to the user's unit
        // for showing and never again on the way back.
        ASSERT_EQ(editor.CheckApply(Shown(editor)), TCheck::Ok);
        const TOutputImage &written = editor.Image();
        EXPECT_EQ(written.Frequency[0].MaxValue, 200.0);
        EXPECT_EQ(written.Frequency[0].MinValue, 0.50004);
        EXPECT_EQ(written.Analogue[0].AtPlus5V, 100.0);
        EXPECT_EQ(written.Analogue[0].AtMinus5V, -100.0);
        EXPECT_EQ(written.Analogue[1].AtMinus5V, -180.0);
    }
}

TEST(SpeedSensorOutputEditor, PulseFieldsRecalculateEachOther)
{
    TSpeedSensorOutputEditor editor = Editor();
    editor.Load(Stored());
    ASSERT_TRUE(editor.SetPulsesPerMetre(1, QStringLiteral("1000")));
    EXPECT_EQ(editor.Image().Frequency[0].Scale, 59652);
    EXPECT_EQ(editor.Image().Frequency[0].Divisor, 4294944000.0);
    EXPECT_EQ(editor.FrequencyTexts(1).MaxFrequency, QStringLiteral("55.5556"));
    ASSERT_TRUE(editor.SetPulsesPerMetre(1, QStringLiteral("400")));
    ASSERT_TRUE(editor.SetMaxValue(1, QStringLiteral("400")));
    EXPECT_EQ(editor.FrequencyTexts(1).MaxFrequency, QStringLiteral("44.4444"));
    EXPECT_EQ(editor.FrequencyTexts(1).MinValue, QStringLiteral("0.50"));

    // In mph the typed maximum is taken in mph and kept in km/h.
    TSpeedSensorOutputEditor mph = Editor(SpeedMph);
    mph.Load(Stored());
    ASSERT_TRUE(mph.SetMaxValue(1, QStringLiteral("100")));
    EXPECT_DOUBLE_EQ(mph.Image().Frequency[0].MaxValue, 160.9344);
    EXPECT_EQ(mph.FrequencyTexts(1).MaxValue, QStringLiteral("100.0000"));

    // Off speed the frequency at the maximum is typed and the pulse rate follows it.
    ASSERT_TRUE(editor.SetMaxFrequency(2, QStringLiteral("10")));
    const TFrequencyWork &slip = editor.Image().Frequency[1];
    EXPECT_NEAR(slip.PulsesPerMetre, 10000.0 / 90 * 3.6, 1e-9);
    EXPECT_EQ(slip.Scale, EncodePulseRate(slip.PulsesPerMetre, Clock)->Scale);
    EXPECT_NEAR(slip.MinValue, MinimumValue(slip.PulsesPerMetre, Clock, false), 1e-12);
    ASSERT_TRUE(editor.SetMaxValue(2, QStringLiteral("45")));
    EXPECT_NEAR(editor.Image().Frequency[1].PulsesPerMetre, 10000.0 / 45 * 3.6, 1e-9);
    EXPECT_EQ(editor.FrequencyTexts(2).MaxFrequency, QStringLiteral("10.0000"));
}

TEST(SpeedSensorOutputEditor, RefusedFieldsBlockApplyUntilCorrected)
{
    struct Case {
        const char *What;
        TField Field;
        int Output;
        const char *Text;
    };
    const Case cases[] = {
        {"pulse rate zero", TField::PulsesPerMetre, 1, "0"},
        {"pulse rate not a number", TField::PulsesPerMetre, 1, "4x"},
        {"pulse rate beyond the fields", TField::PulsesPerMetre, 1, "100000000"},
        {"maximum empty", TField::MaxValue, 1, ""},
        {"maximum zero", TField::MaxValue, 2, "0"},
        {"frequency zero", TField::MaxFrequency, 2, "0.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TSpeedSensorOutputEditor editor = Editor();
        editor.Load(Stored());
        const TOutputImage before = editor.Image();
        const QString text = QLatin1String(c.Text);
        const bool taken = c.Field == TField::PulsesPerMetre
                               ? editor.SetPulsesPerMetre(c.Output, text)
                           : c.Field == TField::MaxValue ? editor.SetMaxValue(c.Output, text)
                                                         : editor.SetMaxFrequency(c.Output, text);
        EXPECT_FALSE(taken);
        EXPECT_FALSE(editor.FieldValid(c.Output, c.Field));
        EXPECT_FALSE(editor.FrequencyValid());
        EXPECT_EQ(editor.Image().Frequency[size_t(c.Output - 1)].Divisor,
                  before.Frequency[size_t(c.Output - 1)].Divisor);
        EXPECT_EQ(editor.CheckApply(Shown(editor)), TCheck::FrequencyInvalid);
        const bool fixed = c.Field == TField::PulsesPerMetre
                               ? editor.SetPulsesPerMetre(c.Output, QStringLiteral("400"))
                           : c.Field == TField::MaxValue
                               ? editor.SetMaxValue(c.Output, QStringLiteral("90"))
                               : editor.SetMaxFrequency(c.Output, QStringLiteral("5"));
        EXPECT_TRUE(fixed);
        EXPECT_TRUE(editor.FrequencyValid());
    }
}

TEST(SpeedSensorOutputEditor, OffSpeedMaximumAndFrequencyAreKeptUntilTheyGiveARate)
{
    // A lateral-acceleration output stored with no maximum (0, or erased memory) has no
    // frequency either, so whichever of the two is typed first gives no pulse rate. It must be
    // kept all the same: the other one typed next makes 10 kHz at 2 G, 18000 pulses per metre.
    struct TCase {
        const char *What;
        double StoredMax;
        bool FrequencyFirst;
    } const cases[] = {
        {"maximum 0, maximum typed first", 0.0, false},
        {"maximum 0, frequency typed first", 0.0, true},
        {"erased maximum, maximum typed first", std::numeric_limits<double>::quiet_NaN(), false},
        {"erased maximum, frequency typed first", std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TSpeedSensorOutputEditor editor = Editor();
        TOutputImage image = Stored();
        image.Frequency[0].Source = 1;
        image.Frequency[0].MaxValue = c.StoredMax;
        editor.Load(image);
        const TFrequencyWork &f = editor.Image().Frequency[0];
        const double divisorBefore = f.Divisor;

        if (c.FrequencyFirst) {
            EXPECT_TRUE(editor.SetMaxFrequency(1, QStringLiteral("10")));
            EXPECT_TRUE(editor.FieldValid(1, TField::MaxFrequency));
            EXPECT_EQ(editor.FrequencyTexts(1).MaxFrequency, QStringLiteral("10.0000"));
        } else {
            EXPECT_TRUE(editor.SetMaxValue(1, QStringLiteral("2")));
            EXPECT_TRUE(editor.FieldValid(1, TField::MaxValue));
            EXPECT_EQ(editor.FrequencyTexts(1).MaxValue, QStringLiteral("2.0000"));
        }
        // No rate yet: nothing of the old one changes, and nothing can be written.
        EXPECT_FALSE(editor.FieldValid(1, TField::PulsesPerMetre));
        EXPECT_EQ(f.Divisor, divisorBefore);
        EXPECT_EQ(editor.CheckApply(Shown(editor)), TCheck::FrequencyInvalid);

        ASSERT_TRUE(c.FrequencyFirst ? editor.SetMaxValue(1, QStringLiteral("2"))
                                     : editor.SetMaxFrequency(1, QStringLiteral("10")));
        EXPECT_DOUBLE_EQ(f.PulsesPerMetre, 18000.0);
        EXPECT_EQ(f.Divisor, EncodePulseRate(18000.0, Clock)->Divisor);
        EXPECT_EQ(f.Scale, EncodePulseRate(18000.0, Clock)->Scale);
        EXPECT_EQ(f.MaxValue, 2.0);
        EXPECT_EQ(f.MaxFrequency, 10000.0);
        EXPECT_TRUE(editor.FrequencyValid());
        ASSERT_EQ(editor.CheckApply(Shown(editor)), TCheck::Ok);
        // What is written reloads as typed.
        TSpeedSensorOutputEditor reloaded = Editor();
        reloaded.Load(DecodeImage(EncodeImage(editor.Image()).value_or(QByteArray()), Clock));
        EXPECT_EQ(reloaded.FrequencyTexts(1).PulsesPerMetre, QStringLiteral("18000.00"));
        EXPECT_EQ(reloaded.FrequencyTexts(1).MaxValue, QStringLiteral("2.0000"));
        EXPECT_EQ(reloaded.FrequencyTexts(1).MaxFrequency, QStringLiteral("10.0000"));
    }
}

TEST(SpeedSensorOutputEditor, AnalogueSecondFieldFollowsTheSource)
{
    TSpeedSensorOutputEditor editor = Editor();
    editor.Load(Stored());
    TSpeedSensorOutputEditor::TAnalogueTexts texts = editor.AnalogueTexts(1);
    ASSERT_EQ(texts.Second, QStringLiteral("0.0000"));
    // Speed to slip angle: the value at 0 V becomes the value at -5 V, and back.
    texts.Second = editor.ChangeAnalogueSource(1, 3, texts);
    EXPECT_EQ(texts.Second, QStringLiteral("-100.0000"));
    EXPECT_EQ(editor.AnalogueSource(1), 3);
    // Between two sources that are not speed nothing changes.
    EXPECT_EQ(editor.ChangeAnalogueSource(1, 4, texts), QStringLiteral("-100.0000"));
    texts.Second = editor.ChangeAnalogueSource(1, 0, texts);
    EXPECT_EQ(texts.Second, QStringLiteral("0.0000"));
    // Choosing speed again while on speed does not take the 0 V value for a -5 V one.
    EXPECT_EQ(editor.ChangeAnalogueSource(1, 0, texts), QStringLiteral("0.0000"));
    // Texts that do not read stay as typed.
    EXPECT_EQ(editor.ChangeAnalogueSource(1, 3, {QStringLiteral("abc"), QStringLiteral("0")}),
              QStringLiteral("0"));
    EXPECT_TRUE(TSpeedSensorOutputEditor::AnalogueFieldValid(QStringLiteral("-1.5")));
    EXPECT_FALSE(TSpeedSensorOutputEditor::AnalogueFieldValid(QString()));
    EXPECT_FALSE(TSpeedSensorOutputEditor::AnalogueFieldValid(QStringLiteral("1.2.3")));
}

TEST(SpeedSensorOutputEditor, ApplyChecksRangesThenPulseFieldsThenAnalogueFields)
{
    struct Case {
        const char *What;
        const char *High1, *Second1, *High2, *Second2;
        bool BreakPulse;
        TCheck Expected;
    };
    const Case cases[] = {
        {"all good", "100", "0", "180", "-180", false, TCheck::Ok},
        {"analogue 1 equal", "100", "100", "180", "-180", false, TCheck::Analogue1Range},
        {"analogue 2 reversed", "100", "0", "-180", "180", true, TCheck::Analogue2Range},
        {"pulse field red", "100", "0", "180", "-180", true, TCheck::FrequencyInvalid},
        {"analogue empty", "100", "", "180", "-180", false, TCheck::AnalogueInvalid},
        {"pulse before analogue", "100", "x", "180", "-180", true, TCheck::FrequencyInvalid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TSpeedSensorOutputEditor editor = Editor();
        editor.Load(Stored());
        if (c.BreakPulse)
            editor.SetPulsesPerMetre(1, QStringLiteral("0"));
        const TCheck check =
            editor.CheckApply({{{QLatin1String(c.High1), QLatin1String(c.Second1)},
                                {QLatin1String(c.High2), QLatin1String(c.Second2)}}});
        EXPECT_EQ(check, c.Expected);
    }
    // On speed the second field is the value at 0 V: the output is read as -5 V = 2Z - H.
    TSpeedSensorOutputEditor editor = Editor(SpeedMph);
    editor.Load(Stored());
    ASSERT_EQ(editor.CheckApply({{{QStringLiteral("50"), QStringLiteral("10")},
                                  {QStringLiteral("90"), QStringLiteral("-90")}}}),
              TCheck::Ok);
    EXPECT_DOUBLE_EQ(editor.Image().Analogue[0].AtPlus5V, 50 * 1.609344);
    EXPECT_DOUBLE_EQ(editor.Image().Analogue[0].AtMinus5V, -30 * 1.609344);
    EXPECT_EQ(editor.Image().Analogue[1].AtMinus5V, -90.0);
}

TEST(SpeedSensorOutputEditor, SpeedOnlyUnitsShowEveryStoredSourceAsSpeed)
{
    TSpeedSensorOutputEditor editor(Clock, EditorTestUnits(SpeedKmh),
                                    Sources(QStringLiteral("V01.01 B0001"), false, 48));
    TOutputImage image = Stored();
    image.Frequency[0].Source = 2;
    image.Analogue[1].Source = 4;
    editor.Load(image);
    EXPECT_EQ(editor.FrequencySource(1), 0);
    EXPECT_EQ(editor.FrequencySource(2), 0);
    EXPECT_EQ(editor.AnalogueSource(2), 0);
    ASSERT_EQ(editor.Sources().size(), 1u);
    // A source beyond the list of a full unit shows as speed too.
    TSpeedSensorOutputEditor full = Editor();
    image.Frequency[1].Source = 9;
    full.Load(image);
    EXPECT_EQ(full.FrequencySource(2), 0);
    EXPECT_EQ(full.FrequencySource(1), 2);
}

TEST(SpeedSensorOutputEditor, SpeedOnlyUnitKeepsAChosenAcceleration)
{
    // On newer firmware a speed-only unit offers speed and the two accelerations; what the user
    // picks from the list is what is written, and an index beyond it is speed.
    struct TCase {
        int Index;
        int Source;
    } const cases[] = {{1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Index);
        TSpeedSensorOutputEditor editor(Clock, EditorTestUnits(SpeedMph),
                                        Sources(QStringLiteral("V01.02 Bld.0001"), false, 48));
        ASSERT_EQ(editor.Sources().size(), 3u);
        editor.Load(Stored());
        editor.SetFrequencySource(1, c.Index);
        EXPECT_EQ(editor.FrequencySource(1), c.Source);
        ASSERT_TRUE(editor.SetMaxValue(1, QStringLiteral("1.5")));
        ASSERT_TRUE(editor.SetMaxFrequency(1, QStringLiteral("2")));
        TSpeedSensorOutputEditor::TAnalogueTexts analogue = editor.AnalogueTexts(2);
        analogue.Second = editor.ChangeAnalogueSource(2, c.Index, analogue);
        EXPECT_EQ(editor.AnalogueSource(2), c.Source);
        ASSERT_EQ(editor.CheckApply({{editor.AnalogueTexts(1), analogue}}), TCheck::Ok);
        const TFrequencyWork &f = editor.Image().Frequency[0];
        EXPECT_EQ(f.Source, c.Source);
        // 1.5 G stays 1.5; only on speed is the typed 1.5 mph held as km/h.
        EXPECT_DOUBLE_EQ(f.MaxValue, c.Source == 0 ? 1.5 * 1.609344 : 1.5);
        EXPECT_EQ(editor.Image().Analogue[1].Source, c.Source);
    }
}

TEST(SpeedSensorOutputEditor, SpeedOnlyUnitOnNewerFirmwareKeepsAStoredAcceleration)
{
    // What the user picked and wrote on such a unit comes back as picked, and an Apply that
    // only touches another output writes it back unchanged: 1.5 G is not 1.5 km/h.
    struct TCase {
        int Frequency;
        int Analogue;
    } const cases[] = {{1, 1}, {2, 2}, {1, 2}, {2, 1}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Frequency << "/" << c.Analogue);
        TSpeedSensorOutputEditor editor(Clock, EditorTestUnits(SpeedMph),
                                        Sources(QStringLiteral("V01.02 Bld.0001"), false, 48));
        TOutputImage image = Stored();
        image.Frequency[0].Source = c.Frequency;
        image.Frequency[0].MaxValue = 1.5;
        image.Analogue[1] = {2, -2, c.Analogue};
        editor.Load(image);
        EXPECT_EQ(editor.FrequencySource(1), c.Frequency);
        EXPECT_EQ(editor.FrequencyTexts(1).MaxValue, QStringLiteral("1.5000"));
        EXPECT_EQ(editor.AnalogueSource(2), c.Analogue);

        TSpeedSensorOutputEditor::TAnalogueTexts first = editor.AnalogueTexts(1);
        first.AtPlus5V = QStringLiteral("80");
        ASSERT_EQ(editor.CheckApply({{first, editor.AnalogueTexts(2)}}), TCheck::Ok);
        const TOutputImage &written = editor.Image();
        EXPECT_EQ(written.Frequency[0].Source, c.Frequency);
        EXPECT_EQ(written.Frequency[0].MaxValue, 1.5);
        EXPECT_EQ(written.Analogue[1].Source, c.Analogue);
        EXPECT_EQ(written.Analogue[1].AtPlus5V, 2.0);
        EXPECT_EQ(written.Analogue[1].AtMinus5V, -2.0);
    }
}

TEST(SpeedSensorOutputEditor, SourceChangeKeepsWhatTheFieldsShow)
{
    // In mph the maximum shows 124.2742; on slip angle the same number means degrees, so the
    // 400 pulses per metre now reach 13.8082 kHz at it. Off speed the minimum has neither the
    // moving-speed floor nor the knot factor, in any speed unit. What the fields show after the
    // switch is what is written, and a reload of the written outputs shows it again.
    struct TCase {
        uint8_t Unit;
        const char *Max, *SpeedKHz, *OffSpeedKHz, *SpeedMin;
        double MaxStored;
    } const cases[] = {
        {SpeedKmh, "200.0000", "22.2222", "22.2222", "0.50", 200.0},
        {SpeedMph, "124.2742", "22.2222", "13.8082", "0.31", 124.2742},
        {SpeedKnots, "107.9914", "22.2222", "11.9990", "0.27", 107.9914},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Unit));
        TSpeedSensorOutputEditor editor = Editor(c.Unit);
        editor.Load(Stored());
        auto writtenShows = [&] {
            TSpeedSensorOutputEditor reloaded = Editor(c.Unit);
            const auto bytes = EncodeImage(editor.Image());
            EXPECT_TRUE(bytes);
            reloaded.Load(DecodeImage(bytes.value_or(QByteArray()), Clock));
            return reloaded.FrequencyTexts(1);
        };
        auto expectShown = [&](const char *kHz, const char *min) {
            const auto shown = editor.FrequencyTexts(1);
            EXPECT_EQ(shown.PulsesPerMetre, QStringLiteral("400.00"));
            EXPECT_EQ(shown.MaxValue, QLatin1String(c.Max));
            EXPECT_EQ(shown.MaxFrequency, QLatin1String(kHz));
            EXPECT_EQ(shown.MinValue, QLatin1String(min));
            const auto written = writtenShows();
            EXPECT_EQ(written.PulsesPerMetre, shown.PulsesPerMetre);
            EXPECT_EQ(written.MaxValue, shown.MaxValue);
            EXPECT_EQ(written.MaxFrequency, shown.MaxFrequency);
            EXPECT_EQ(written.MinValue, shown.MinValue);
        };
        expectShown(c.SpeedKHz, c.SpeedMin);

        editor.SetFrequencySource(1, 3);
        const TFrequencyWork &f = editor.Image().Frequency[0];
        EXPECT_NEAR(f.MaxValue, c.MaxStored, 1e-4);
        EXPECT_NEAR(f.MinValue, 0.0107, 1e-4);
        expectShown(c.OffSpeedKHz, "0.01");

        editor.SetFrequencySource(1, 0);
        EXPECT_NEAR(f.MaxValue, 200.0, 1e-9);
        EXPECT_NEAR(f.MinValue, 0.50004, 1e-9);
        expectShown(c.SpeedKHz, c.SpeedMin);
    }
}
