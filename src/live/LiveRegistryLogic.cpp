/*
 * Places the live windows, opens the default layout and builds the channel lists the windows
 * choose from. TCascade moves each new window a fixed step down and right across the work area,
 * and can skip positions whose frame would cover a window's title bar. OpenDefaultLayout opens
 * four preset windows one at a time, placing each against the rectangles of those already open.
 * The list builders return code and caption pairs in the live windows' own numbering.
 * ResolveCANChannel rebinds a saved CAN window to the current CAN list, by caption first and by
 * code second.
 */
#include "live/LiveRegistryLogic.h"

#include <algorithm>

#include "core/model/Channels.h"
#include "link/LiveValues.h"
#include "live/LiveChannels.h"

namespace
{
// Pixels each new window moves right and down from the one before.
constexpr int CascadeStep = 40;

int RightOf(const QRect &r)
{
    return r.x() + r.width();
}
int BottomOf(const QRect &r)
{
    return r.y() + r.height();
}

// Settings shared by every default window before its own fields are set: a 0..100 range, auto
// range on, no alerts, no smoothing.
TDAXOLiveData LayoutBase()
{
    TDAXOLiveData r;
    r.RangeMin = 0;
    r.RangeMax = 100;
    r.OnlyWhenMoving = 0;
    r.DisplayColour = ColourGreen;
    r.BackgroundColour = ColourBlack;
    r.HighAlertOn = 0;
    r.HighColour = ColourGreen;
    r.HighValue = 100;
    r.LowAlertOn = 0;
    r.LowColour = ColourRed;
    r.LowValue = 0;
    r.AutoRange = 1;
    r.SmoothLevel = 0;
    r.DigitFormat = 0;
    r.BeepFlags = 0;
    return r;
}
} // namespace

QPoint TCascade::Next(const QRect &workArea, int mainBottom)
{
    // Zero in either position means unset: the first window starts at the work area's left edge,
    // just under the main window, and a top reset to 0 by a wrap starts there again.
    if (NextCascadeLeft == 0)
        NextCascadeLeft = workArea.left();
    if (NextCascadeTop == 0)
        NextCascadeTop = mainBottom;
    const QPoint at(NextCascadeLeft, NextCascadeTop);
    NextCascadeLeft += CascadeStep;
    NextCascadeTop += CascadeStep;
    // Once the top comes within a step of the work area's height, the next window goes back under
    // the main window, moved right one step per wrap: after two wraps it starts at x = 80.
    if (NextCascadeTop >= workArea.height() - CascadeStep) {
        NextCascadeTop = 0;
        ++CascadeWraps;
        NextCascadeLeft = CascadeWraps * CascadeStep;
    }
    // Past the right edge both positions reset to unset, so the cascade starts again at the left
    // edge; the wrap count is kept.
    if (NextCascadeLeft > workArea.width() - CascadeStep) {
        NextCascadeLeft = 0;
        NextCascadeTop = 0;
    }
    return at;
}

QPoint TCascade::NextClear(const QRect &workArea, int mainBottom, QSize size,
                          const QList<QRect> &titleBars)
{
    // The state is saved so that, if no clear spot turns up, the search leaves no trace and a
    // plain Next decides.
    const TCascade start = *this;
    // A round of the cascade cannot take more steps than there are 40-pixel steps across
    // and down the work area.
    const int limit = (std::max(workArea.width(), 1) / CascadeStep + 1) *
                      (std::max(workArea.height(), 1) / CascadeStep + 1);
    for (int step = 0; step < limit; ++step) {
        const QPoint at = Next(workArea, mainBottom);
        const QRect frame(at, size);
        if (std::none_of(titleBars.begin(), titleBars.end(),
                         [&frame](const QRect &bar) { return bar.intersects(frame); }))
            return at;
    }
    *this = start;
    return Next(workArea, mainBottom);
}

// The order is fixed: satellites bar, time, speed graph, heading compass. OpenDefaultLayout reads
// the records by these indexes.
QList<TDAXOLiveData> DefaultLayoutRecords()
{
    QList<TDAXOLiveData> out;
    TDAXOLiveData sats = LayoutBase();
    sats.Caption = QStringLiteral("Satellites");
    sats.DisplayType = DisplayLevelBar;
    sats.Channel = 0;
    sats.ElementCount = 15;
    sats.RangeMax = 15;
    sats.DisplayColour = ColourYellow;
    sats.HighAlertOn = 1;
    sats.HighValue = 4;
    sats.HighColour = ColourLime;
    sats.LowAlertOn = 1;
    sats.LowValue = 3;
    out << sats;

    TDAXOLiveData time = LayoutBase();
    time.Caption = QStringLiteral("Time");
    time.DisplayType = DisplayNumerical;
    time.Channel = 1;
    time.ElementCount = 100;
    out << time;

    TDAXOLiveData speed = LayoutBase();
    speed.Caption = QStringLiteral("Speed");
    speed.DisplayType = DisplayLineGraph;
    speed.Channel = 4;
    speed.ElementCount = 100;
    out << speed;

    TDAXOLiveData heading = LayoutBase();
    heading.Caption = QStringLiteral("Heading");
    heading.DisplayType = DisplayCompass;
    heading.Channel = 5;
    heading.ElementCount = 0;
    out << heading;
    return out;
}

// Each window is opened before the next one is placed, because placement reads the opened windows'
// rectangles through `registered(n)`, the n-th window opened.
void OpenDefaultLayout(const QRect &main, const std::function<void(const TDAXOLiveData &)> &open,
                       const std::function<QRect(int)> &registered)
{
    QList<TDAXOLiveData> records = DefaultLayoutRecords();
    const int mainBottom = BottomOf(main);

    // The bar and the numerical window size themselves; only their corner is given.
    records[0].WindowRect = QRect(main.x(), mainBottom, 0, 0);
    open(records[0]);

    records[1].WindowRect = QRect(RightOf(registered(0)), mainBottom, 0, 0);
    open(records[1]);

    // The bar is read again after the second window opens; the speed graph is a square as wide as
    // the span from the main window's left edge to the bar's right edge.
    const QRect first = registered(0);
    const int side = RightOf(first) - main.x();
    records[2].WindowRect = QRect(main.x(), BottomOf(first), side, side);
    open(records[2]);

    const QRect second = registered(1);
    const QRect firstNow = registered(0);
    // The compass is a square 0.8 as wide as the gap between the bar's right edge and the
    // numerical window's: edges at 300 and 500 give 160.
    const int compassSide = int(0.8 * (RightOf(second) - RightOf(firstNow)));
    records[3].WindowRect = QRect(RightOf(firstNow), BottomOf(second), compassSide, compassSide);
    open(records[3]);
}

// Each item needs its bit in `mask` set; solution type also needs family 1 or 2, and drift and yaw
// need family 8. Bit 22 adds code 18, so a bit and the code it adds need not match.
std::vector<TChannelItem> StandardChannelExtras(uint32_t mask, int family, const TTextLookup &text)
{
    auto bit = [mask](int b) { return (mask >> b) & 1u; };
    std::vector<TChannelItem> items;
    if ((family == 1 || family == 2) && bit(23))
        items.push_back({23, text("IDS_SOLUTIONTYPE")});
    if (family == 8 && bit(21))
        items.push_back({21, text("IDS_DRIFT")});
    if (family == 8 && bit(22))
        items.push_back({18, text("IDS_YAW")});
    if (bit(8))
        items.push_back({8, text("IDS_GPSLONGACC")});
    if (bit(9))
        items.push_back({9, text("IDS_GPSLATACC")});
    if (bit(16))
        items.push_back({16, text("IDS_GLONASSSATS")});
    if (bit(17))
        items.push_back({17, text("IDS_GPSSATS")});
    if (bit(26))
        items.push_back({26, QStringLiteral("CF Buffer")});
    return items;
}

QString CANCaption(const TAvailableCAN &e)
{
    return e.Name + QStringLiteral(" (") + e.Units + QStringLiteral(") - ") + e.Identifier;
}

// A non-empty CAN list decides on its own. Otherwise, outside real time only, the extra channels
// 1..32 are listed as codes 32..63, stopping at the first one missing or unnamed.
std::vector<TChannelItem> CANChannelItems(const QVector<TAvailableCAN> &available, bool realTime,
                                          const std::function<const TCANChannelData *(int)> &extra)
{
    std::vector<TChannelItem> items;
    if (!available.isEmpty()) {
        for (const TAvailableCAN &e : available)
            items.push_back({int(e.Bit), CANCaption(e)});
        return items;
    }
    if (realTime || !extra)
        return items;
    for (int j = 1; j <= 32; ++j) {
        const TCANChannelData *c = extra(j);
        if (!c || c->Name.isEmpty())
            break;
        items.push_back({31 + j, c->Name + QStringLiteral(" (") + c->Units + QLatin1Char(')')});
    }
    return items;
}

// Codes 121..125, the maths range that LiveChannelValue reads.
std::vector<TChannelItem> MathsChannelItems(const TTextLookup &text)
{
    std::vector<TChannelItem> items;
    for (int n = 1; n <= 5; ++n)
        items.push_back(
            {120 + n, text("IDS_MATHSCHANNEL") + QLatin1Char(' ') + QString::number(n)});
    return items;
}

// Codes 1001..1010, captioned through `storeName`.
std::vector<TChannelItem> MemoryStoreItems(const std::function<QString(int)> &storeName)
{
    std::vector<TChannelItem> items;
    for (int n = 1; n <= 10; ++n)
        items.push_back({1000 + n, QLatin1Char('M') + QString::number(n) + QStringLiteral(" - ") +
                                       storeName(n)});
    return items;
}

TChannelBinding ResolveCANChannel(const TChannelBinding &window,
                                  const QVector<TAvailableCAN> &available, bool realTime,
                                  int family)
{
    // Only CAN windows, and on family 1 the windows on codes 12..15, are rebound; every other
    // window comes back unchanged.
    const bool canWindow = IsCANCode(window.Tag);
    const bool internal = family == 1 && window.Tag >= 12 && window.Tag <= 15;
    if (!canWindow && !internal)
        return window;
    if (!available.isEmpty()) {
        // A match on the exact caption comes first: the window keeps its caption and takes that
        // entry's bit, so a channel moved to another bit is followed.
        for (const TAvailableCAN &e : available)
            if (CANCaption(e) == window.Caption)
                return {int(e.Bit), window.Caption};
        // Failing that, an entry on the window's own bit keeps the code, with a caption rebuilt
        // without the identifier.
        for (const TAvailableCAN &e : available)
            if (int(e.Bit) == window.Tag)
                return {window.Tag, e.Name + QStringLiteral(" (") + e.Units + QLatin1Char(')')};
        return {ChannelLostCode, QString()};
    }
    // With an empty list, a real-time window is lost; otherwise it stays as it was saved.
    if (realTime)
        return {ChannelLostCode, QString()};
    return window;
}
