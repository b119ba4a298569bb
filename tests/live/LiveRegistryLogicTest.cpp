// Where new live windows open, the default layout, the channel menus' dynamic items and the
// re-binding of CAN windows after the logger's channel set changed.
#include <gtest/gtest.h>

#include "core/model/Channels.h"
#include "link/LiveValues.h"
#include "live/LiveChannels.h"
#include "live/LiveRegistryLogic.h"

#include <memory>

namespace
{

// A default-built cascade hands out places 40 right and 40 down at a time, and each run starts one
// step further in than the run before it.
TEST(LiveCascade, StepsWrapsBelowTheMainWindowAndRestarts)
{
    const QRect work(0, 0, 300, 300);
    const int mainBottom = 100;
    // A new cascade starts at the work area's left edge right under the main window, at (0, 100).
    TCascade c;
    std::vector<QPoint> got;
    // Twelve places make three runs of four; the next run would begin at (120, 100).
    for (int i = 0; i < 12; ++i)
        got.push_back(c.Next(work, mainBottom));
    // 100, 140, 180, 220 down; 260 reaches 300 - 40: the next opens below the main window,
    // 40 further right per wrap; once the left edge passes 260 the cascade starts again.
    const std::vector<QPoint> expected{{0, 100},  {40, 140},  {80, 180},  {120, 220},
                                       {40, 100}, {80, 140},  {120, 180}, {160, 220},
                                       {80, 100}, {120, 140}, {160, 180}, {200, 220}};
    EXPECT_EQ(got, expected);
    // These four places are (120, 100) to (240, 220); the fourth run ends here, so the wrap count
    // reads 4 and the next run starts 4 x 40 = 160 in.
    for (int i = 0; i < 4; ++i)
        c.Next(work, mainBottom);
    EXPECT_EQ(c.CascadeWraps, 4);
    EXPECT_EQ(c.Next(work, mainBottom), QPoint(160, 100));
    // These two take (200, 140) and (240, 180); the step after them would stand at a left edge of
    // 280.
    c.Next(work, mainBottom);
    c.Next(work, mainBottom);
    // 280 passes 260: back to the work area's left edge below the main window.
    EXPECT_EQ(c.NextCascadeLeft, 0);
    EXPECT_EQ(c.Next(work, mainBottom), QPoint(0, 100));
}

// A new window opens on top of the others: it steps on along the cascade past any open
// window whose title bar it would cover, and takes the plain next place only when every
// place would.
TEST(LiveCascade, ANewWindowLeavesTheOpenWindowsTitleBarsUncovered)
{
    const QRect work(0, 0, 300, 300);
    const QSize size(100, 60);
    // The default layout's first window stands where the cascade starts.
    TCascade c;
    // The first place (0, 100) with the 100 by 60 size overlaps that title bar, so NextClear steps
    // on to (40, 140), whose top lies below the bar's rows 100 to 119.
    EXPECT_EQ(c.NextClear(work, 100, size, {QRect(0, 100, 150, 20)}), QPoint(40, 140));
    // (80, 180) is clear as well: it starts below the second bar's rows 140 to 159.
    EXPECT_EQ(c.NextClear(work, 100, size, {QRect(0, 100, 150, 20), QRect(40, 140, 100, 20)}),
              QPoint(80, 180));

    // After a wrap the plain cascade would open on the second window's title bar.
    TCascade plain;
    QList<QRect> bars;
    // The four plain places (0, 100) to (120, 220) each get a title bar 20 high and as wide as the
    // window.
    for (int i = 0; i < 4; ++i) {
        const QPoint at = plain.Next(work, 100);
        bars << QRect(at, QSize(size.width(), 20));
    }
    // The copy carries the same wrapped state, so NextClear starts where plain's next place (40,
    // 100) would reach down over the bar at (40, 140).
    TCascade clear = plain;
    const QPoint at = clear.NextClear(work, 100, size, bars);
    // The whole window at the chosen place must miss every bar, not just its top-left corner.
    for (const QRect &bar : bars)
        EXPECT_FALSE(QRect(at, size).intersects(bar)) << at.x() << "," << at.y();

    // Nowhere clear: the plain next place, as before.
    TCascade full;
    // One rectangle the size of the work area meets every place, so NextClear falls back to the
    // first place, (0, 100).
    EXPECT_EQ(full.NextClear(work, 100, size, {work}), QPoint(0, 100));
    // After that fallback the cascade has moved on as a plain Next would, so the following place
    // is (40, 140).
    EXPECT_EQ(full.Next(work, 100), QPoint(40, 140));
}

TEST(LiveDefaultLayout, FourWindowsWithTheirRectangles)
{
    // The main window's rectangle ends at row 59, so the layout's first row opens at top 60.
    const QRect main(10, 0, 800, 60);
    QList<TDAXOLiveData> opened;
    QList<QRect> registered;
    // The bar and the numerical window take their own fixed sizes.
    const QSize fixed[] = {{273, 50}, {253, 45}};
    // Each new record goes to the first callback, and the second returns the rectangle of the i-th
    // window registered so far, so later windows are placed against the sizes the earlier ones
    // actually took.
    OpenDefaultLayout(
        main,
        [&](const TDAXOLiveData &r) {
            opened << r;
            QRect rect = r.WindowRect;
            // The first two windows take the fixed sizes; the others keep the rectangle their
            // record asked for.
            if (registered.size() < 2)
                rect.setSize(fixed[registered.size()]);
            registered << rect;
        },
        [&](int i) { return registered.value(i); });
    ASSERT_EQ(opened.size(), 4);
    EXPECT_EQ(opened[0].Caption, QStringLiteral("Satellites"));
    EXPECT_EQ(opened[0].DisplayType, DisplayLevelBar);
    EXPECT_EQ(opened[0].ElementCount, 15);
    EXPECT_EQ(opened[0].RangeMax, 15);
    EXPECT_EQ(opened[0].HighValue, 4);
    EXPECT_EQ(opened[0].LowValue, 3);
    EXPECT_EQ(opened[0].HighColour, ColourLime);
    // The bar opens at the main window's left edge.
    EXPECT_EQ(opened[0].WindowRect.topLeft(), QPoint(10, 60));
    EXPECT_EQ(opened[1].DisplayType, DisplayNumerical);
    EXPECT_EQ(opened[1].Channel, 1);
    EXPECT_EQ(opened[1].DigitFormat, 0u);
    // The numerical window stands to the right of the 273-wide bar: 10 + 273 = 283.
    EXPECT_EQ(opened[1].WindowRect.topLeft(), QPoint(283, 60));
    EXPECT_EQ(opened[2].DisplayType, DisplayLineGraph);
    // 110 is the bar's top 60 plus its height 50, and the side repeats the bar's width, 273.
    EXPECT_EQ(opened[2].WindowRect, QRect(10, 110, 273, 273)) << "a square under the bar";
    EXPECT_EQ(opened[3].DisplayType, DisplayCompass);
    // The compass's top 105 is the numerical window's top 60 plus its height 45, and 536 is that
    // window's right edge, 283 + 253.
    EXPECT_EQ(opened[3].Channel, 5);
    // Side: 0.8 x (536 - 283) = 202.4 -> 202, under the Time window.
    EXPECT_EQ(opened[3].WindowRect, QRect(283, 105, 202, 202));
}

TEST(LiveChannelMenus, StandardExtrasFollowMaskAndFamily)
{
    // The caption lookup gives back the id it was asked for, so each caption shows which id was
    // used.
    auto text = [](const char *id) { return QString::fromLatin1(id); };
    auto codes = [&](uint32_t mask, int family) {
        std::vector<int> out;
        for (const TChannelItem &i : StandardChannelExtras(mask, family, text))
            out.push_back(i.Code);
        return out;
    };
    // Bits 8, 9, 16, 17, 21, 22, 23 and 26 are all set, so the family alone decides what is
    // listed.
    const uint32_t all = (1u << 8) | (1u << 9) | (1u << 16) | (1u << 17) | (1u << 21) | (1u << 22) |
                         (1u << 23) | (1u << 26);
    // Family 1 lists 23 first and leaves out 21 and 22; family 8 lists 21 and then 18, though bit
    // 18 is not in the mask, and leaves out 22 and 23.
    EXPECT_EQ(codes(all, 1), (std::vector<int>{23, 8, 9, 16, 17, 26}));
    EXPECT_EQ(codes(all, 8), (std::vector<int>{21, 18, 8, 9, 16, 17, 26}));
    EXPECT_EQ(codes(0, 1), std::vector<int>{});
    // With family 0, bit 26 alone gives that item first, and the id asked for its caption is "CF
    // Buffer".
    EXPECT_EQ(StandardChannelExtras(1u << 26, 0, text)[0].Caption, QStringLiteral("CF Buffer"));
}

TEST(LiveChannelMenus, CANItemsFromTheLoggerOrTheLoadedFile)
{
    QVector<TAvailableCAN> announced{
        {QStringLiteral("Oil"), QStringLiteral("bar"), QStringLiteral("0x120"), 33}};
    std::vector<std::unique_ptr<TCANChannelData>> extra;
    for (const char *name : {"RPM", "Gear", ""}) {
        // The three file channels are numbered 301 to 303, and the third has an empty name.
        extra.push_back(std::make_unique<TCANChannelData>(uint16_t(301 + extra.size())));
        extra.back()->Name = QString::fromLatin1(name);
        extra.back()->Units = QStringLiteral("u");
    }
    // The lookup takes a 1-based index and returns null past the last channel.
    auto lookup = [&](int j) -> const TCANChannelData * {
        return j <= int(extra.size()) ? extra[size_t(j - 1)].get() : nullptr;
    };
    // In live mode the announced list alone gives the items: each entry's own code with "name
    // (units) - id".
    EXPECT_EQ(CANChannelItems(announced, true, lookup),
              (std::vector<TChannelItem>{{33, QStringLiteral("Oil (bar) - 0x120")}}));
    // Outside live mode the file's channels are listed from code 32 on as "name (units)"; the
    // channel with no name gives no item.
    EXPECT_EQ(CANChannelItems({}, false, lookup),
              (std::vector<TChannelItem>{{32, QStringLiteral("RPM (u)")},
                                         {33, QStringLiteral("Gear (u)")}}));
    EXPECT_TRUE(CANChannelItems({}, true, lookup).empty()) << "live without announced channels";
}

TEST(LiveChannelMenus, MathsAndMemoryStores)
{
    // The lookup ignores its id; only the count and the fifth item, code 125 with " 5" after the
    // caption, are checked.
    const auto maths =
        MathsChannelItems([](const char *) { return QStringLiteral("maths channel"); });
    ASSERT_EQ(maths.size(), 5u);
    EXPECT_EQ(maths[4], (TChannelItem{125, QStringLiteral("maths channel 5")}));
    // Each store's caption is "M" and its number, then " - " and the lookup's text; the tenth has
    // code 1010.
    const auto stores = MemoryStoreItems([](int n) { return QStringLiteral("S%1").arg(n); });
    ASSERT_EQ(stores.size(), 10u);
    EXPECT_EQ(stores[9], (TChannelItem{1010, QStringLiteral("M10 - S10")}));
}

TEST(LiveResolveCAN, ThreeOutcomes)
{
    // A match by code takes the caption "Water (C)", without the " - id" part that the announced
    // menu item shows.
    const QVector<TAvailableCAN> now{
        {QStringLiteral("Oil"), QStringLiteral("bar"), QStringLiteral("0x120"), 40},
        {QStringLiteral("Water"), QStringLiteral("C"), QStringLiteral("0x121"), 35}};
    // In every case here, a lost channel comes back as tag 100 with an empty caption.
    struct TCase {
        const char *Why;
        TChannelBinding Window;
        QVector<TAvailableCAN> Available;
        bool Live;
        int Family;
        TChannelBinding Expected;
    } cases[] = {
        {"caption still matches: takes the entry's new code",
         {33, QStringLiteral("Oil (bar) - 0x120")},
         now,
         true,
         0,
         {40, QStringLiteral("Oil (bar) - 0x120")}},
        {"code still announced: takes its caption",
         {35, QStringLiteral("old")},
         now,
         true,
         0,
         {35, QStringLiteral("Water (C)")}},
        {"neither: channel lost", {36, QStringLiteral("gone")}, now, true, 0, {100, QString()}},
        {"nothing announced in live mode: lost",
         {36, QStringLiteral("x")},
         {},
         true,
         0,
         {100, QString()}},
        {"nothing announced with a file: kept",
         {36, QStringLiteral("x")},
         {},
         false,
         0,
         {36, QStringLiteral("x")}},
        {"not a CAN window: untouched",
         {4, QStringLiteral("Speed")},
         {},
         true,
         0,
         {4, QStringLiteral("Speed")}},
        {"an internal analogue input of family 1",
         {13, QStringLiteral("A2")},
         {},
         true,
         1,
         {100, QString()}},
        {"an analogue input of another family",
         {13, QStringLiteral("A2")},
         {},
         true,
         2,
         {13, QStringLiteral("A2")}},
    };
    // In the first case, code 33 is not announced but the caption matches the Oil entry, so the
    // caption wins and the tag moves to 40.
    for (const TCase &c : cases) {
        const TChannelBinding got = ResolveCANChannel(c.Window, c.Available, c.Live, c.Family);
        EXPECT_EQ(got.Tag, c.Expected.Tag) << c.Why;
        EXPECT_EQ(got.Caption, c.Expected.Caption) << c.Why;
    }
}

} // namespace
