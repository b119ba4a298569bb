// The DX3 log conditions: the logging page's three choices and the advanced-conditions window
// with its unit conversions, its row editing and its refusal to close on a value that does
// not read.
#include "setup/ui/DX3LogOptions.h"

#include "core/model/UnitsOfMeasurement.h"
#include "platform/Notifier.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTableWidget>

#include <bit>

#include <gtest/gtest.h>

namespace
{

TDAXO3LogOptions Options(std::initializer_list<TDAXO3LogSettings> rows)
{
    TDAXO3LogOptions options;
    size_t i = 0;
    for (const TDAXO3LogSettings &row : rows)
        options.FSettings[i++] = row;
    return options;
}

TDAXO3LogSettings Row(uint8_t channel, uint8_t condition, float value)
{
    TDAXO3LogSettings s;
    s.FChannel = channel;
    s.FCondition = condition;
    s.FValue = value;
    return s;
}

TEST(DX3LogConditions, ChoicesSetTheConditionsTheyStandFor)
{
    const TDAXO3LogOptions advanced = Options({Row(6, 3, 100), Row(16, 1, 2)});
    TDAXO3LogOptions options = advanced;
    LogConditions::ApplyChoice(options, 2, 0.27);
    EXPECT_EQ(options.FSettings[0].FChannel, 6) << "Advanced keeps the conditions";
    EXPECT_EQ(options.FSettings[1].FChannel, 16);

    LogConditions::ApplyChoice(options, 0, 0.27);
    EXPECT_EQ(options.FSettings[0].FChannel, 4);
    EXPECT_EQ(options.FSettings[0].FCondition, 2);
    EXPECT_FLOAT_EQ(options.FSettings[0].FValue, 0.27f);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ(options.FSettings[i].FCondition, 0) << i;

    LogConditions::ApplyChoice(options, 1, 0.27);
    for (const TDAXO3LogSettings &s : options.FSettings)
        EXPECT_EQ(s.FCondition, 0);
}

TEST(DX3LogConditions, ValuesShowAndStoreInTheUsersUnits)
{
    TUnitsOfMeasurement kmh;
    TUnitsOfMeasurement feet;
    feet.SetDistanceUnit(DistanceFeet);
    EXPECT_EQ(LogConditions::ValueText(Row(4, 2, 0.27f), kmh), QStringLiteral("0.500"));
    EXPECT_EQ(LogConditions::ValueText(Row(6, 2, 100), feet), QStringLiteral("328.084"));
    EXPECT_EQ(LogConditions::ValueText(Row(6, 2, 100), kmh), QStringLiteral("100.000"));
    EXPECT_EQ(LogConditions::ValueText(Row(16, 1, 12.5f), feet), QStringLiteral("12.500"));

    EXPECT_NEAR(*LogConditions::StoredValue(4, QStringLiteral("18.52"), kmh), 10.0, 1e-5);
    EXPECT_NEAR(*LogConditions::StoredValue(6, QStringLiteral("328.084"), feet), 100.0, 1e-3);
    EXPECT_FALSE(LogConditions::StoredValue(6, QStringLiteral("abc"), feet));
}

class DX3LogOptionsWindow : public ::testing::Test
{
protected:
    DX3LogOptionsWindow() : Scope(Notes) {}
    TRecordingNotifier Notes;
    TNotifierScope Scope;
    TUnitsOfMeasurement Units;
    QWidget Owner;
};

TEST_F(DX3LogOptionsWindow, ClosingStoresRowByRowAndStopsAtAValueThatDoesNotRead)
{
    TDAXO3LogOptions options = Options({Row(4, 2, 0.27f), Row(6, 3, 0), Row(1, 4, 0)});
    Owner.show();
    auto *window = new TDX3LogOptions(options, {QStringLiteral("AD1")}, {}, Units, &Owner);
    window->show();
    EXPECT_FALSE(Owner.isVisible()) << "the set-up window waits while conditions are edited";
    EXPECT_EQ(window->Grid->item(1, 3)->text(), QStringLiteral("0.500"));
    EXPECT_EQ(window->ComparisonBox(1)->currentText(), QStringLiteral(">="));
    EXPECT_EQ(window->ChannelBox(2)->currentIndex(), 6);

    window->SetValueText(1, QStringLiteral("36"));
    window->SetValueText(2, QStringLiteral("250"));
    window->SetValueText(3, QStringLiteral("abc"));
    EXPECT_FALSE(window->close());
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("Value for option 3 is not a valid number")});
    EXPECT_NEAR(options.FSettings[0].FValue, 36 / 1.852, 1e-4) << "row 1 is stored";
    EXPECT_FLOAT_EQ(options.FSettings[1].FValue, 250);
    EXPECT_EQ(TDX3LogOptions::Current(), window);

    window->SetValueText(3, QStringLiteral("120000"));
    EXPECT_TRUE(window->close());
    EXPECT_FLOAT_EQ(options.FSettings[2].FValue, 120000);
    EXPECT_TRUE(Owner.isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TDX3LogOptions::Current(), nullptr);
}

// Escape closes as the Close item does: the typed values are stored, or the close is refused at
// a value that does not read, and the set-up window comes back only with a close that is made.
TEST_F(DX3LogOptionsWindow, EscapeStoresTheRowsAndShowsTheSetupWindowAgain)
{
    const struct {
        const char *Typed;
        bool Closes;
        float Stored;
    } cases[] = {
        {"36", true, float(36 / 1.852)},
        {"abc", false, 0.27f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        Notes.Notices.clear();
        TDAXO3LogOptions options = Options({Row(4, 2, 0.27f)});
        Owner.show();
        QPointer<TDX3LogOptions> window =
            new TDX3LogOptions(options, {QStringLiteral("AD1")}, {}, Units, &Owner);
        window->open();
        window->SetValueText(1, QString::fromLatin1(c.Typed));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_NEAR(options.FSettings[0].FValue, c.Stored, 1e-4);
        EXPECT_EQ(Owner.isVisible(), c.Closes);
        EXPECT_EQ(window.isNull(), c.Closes);
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info).size(), c.Closes ? 0 : 1);
        delete window;
    }
}

// A value is shown rounded to three decimals; a window only looked at must still give the
// logger back the very single it read, or thresholds drift and small ones vanish.
TEST_F(DX3LogOptionsWindow, OpeningAndClosingKeepsEveryStoredValue)
{
    struct TCase {
        uint8_t Channel;
        float Value;
        bool Feet;
    };
    const TCase cases[] = {
        {4, 0.27f, false},       // speed: knots shown as "0.500" km/h
        {20, 0.0004f, false},    // a module channel: shown "0.000"
        {2, 3012.34567f, false}, // latitude in minutes: shown "3012.346"
        {6, 100.0f, true},       // height: metres shown as "328.084" feet
        {6, 0.1f, false},
    };
    for (const TCase &c : cases) {
        TUnitsOfMeasurement units;
        if (c.Feet)
            units.SetDistanceUnit(DistanceFeet);
        TDAXO3LogOptions options = Options({Row(c.Channel, 2, c.Value)});
        auto *window = new TDX3LogOptions(options, {}, {QStringLiteral("TC 1")}, units, nullptr);
        EXPECT_TRUE(window->close());
        EXPECT_EQ(std::bit_cast<uint32_t>(options.FSettings[0].FValue),
                  std::bit_cast<uint32_t>(c.Value))
            << int(c.Channel) << " " << c.Value;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The same text under another channel means another value: it is read in that channel's
    // units.
    TDAXO3LogOptions options = Options({Row(4, 2, 0.27f)});
    auto *window = new TDX3LogOptions(options, {}, {}, Units, nullptr);
    emit window->ChannelBox(1)->activated(LogConditions::HeightChannel);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(options.FSettings[0].FValue, 0.5f);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DX3LogOptionsWindow, RowsChangeTheModelAsTheyAreEdited)
{
    TDAXO3LogOptions options = Options({Row(4, 2, 0.27f), Row(40, 1, 5)});
    TDX3LogOptions window(options, {}, {QStringLiteral("TC 1")}, Units, nullptr);
    // The module channel after the 17 fixed entries.
    EXPECT_EQ(window.ChannelBox(1)->count(), 18);
    // A stored channel the list no longer has is shown as such and kept.
    EXPECT_EQ(window.ChannelBox(2)->currentText(), QStringLiteral("Channel 40 (not logged)"));
    EXPECT_EQ(options.FSettings[1].FChannel, 40);
    // Choosing that entry again keeps it too.
    emit window.ChannelBox(2)->activated(window.ChannelBox(2)->count() - 1);
    EXPECT_EQ(options.FSettings[1].FChannel, 40);

    // Choosing stores at once: the channel's index, the comparison's index + 1.
    window.SetUsed(3, true);
    EXPECT_EQ(options.FSettings[2].FCondition, 0) << "ticking alone changes nothing";
    emit window.ChannelBox(3)->activated(17);
    emit window.ComparisonBox(3)->activated(3);
    EXPECT_EQ(options.FSettings[2].FChannel, 17);
    EXPECT_EQ(options.FSettings[2].FCondition, 4);

    // Clearing a row empties it and its condition.
    window.SetUsed(1, false);
    EXPECT_EQ(options.FSettings[0].FChannel, 0);
    EXPECT_EQ(options.FSettings[0].FCondition, 0);
    EXPECT_EQ(options.FSettings[0].FValue, 0);
    EXPECT_TRUE(window.Grid->item(1, 3)->text().isEmpty());
    EXPECT_FALSE(window.ChannelBox(1)->isEnabled());
}

} // namespace
