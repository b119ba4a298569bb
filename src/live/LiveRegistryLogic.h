#pragma once
// The arithmetic and menu contents of the live-window registry, apart from its windows: where
// the next new window opens (the cascade), the default layout's four windows, the dynamic items of
// the channel menus and how a CAN window is bound again after the logger's channel set changed. The
// registry window (live/ui) applies them.
#include "live/LiveWindowRecord.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

struct TAvailableCAN;
class TCANChannelData;

// Where new numerical windows open: 40 pixels right and down from the last, wrapping below
// the main window when the work area's bottom is near.
class TCascade
{
public:
    // The position of the next window; `mainBottom` is the main window's Top + Height.
    QPoint Next(const QRect &workArea, int mainBottom);
    // The same, stepping on along the cascade while a window of `size` (its frame) there would
    // cover one of `titleBars` (the open windows' title bars): a new window opens on top, and
    // a window whose title bar is hidden can no longer be dragged. After a whole round of
    // the cascade it takes the plain next position.
    QPoint NextClear(const QRect &workArea, int mainBottom, QSize size,
                     const QList<QRect> &titleBars);
    void Reset() { *this = TCascade(); }

    int NextCascadeLeft = 0;
    int NextCascadeTop = 0;
    int CascadeWraps = 0;
};

// The four windows of the default layout, opened one after the other. `open` creates the
// window from the record and answers the rectangle it actually took; `registered(i)` answers
// the stored rectangle of the i-th registered window (0-based) after each opening, since the
// layout is placed against the first two registered windows, whichever they are.
void OpenDefaultLayout(const QRect &mainWindow,
                       const std::function<void(const TDAXOLiveData &)> &open,
                       const std::function<QRect(int index)> &registered);
// The default layout's records before their rectangles are set, in order.
QList<TDAXOLiveData> DefaultLayoutRecords();

// One dynamic item of a channel menu.
struct TChannelItem {
    int Code = 0;
    QString Caption;
    bool operator==(const TChannelItem &) const = default;
};
// Text look-ups of the registry's translation table, so the logic stays language-free.
using TTextLookup = std::function<QString(const char *id)>;

// Items after "Brake Trigger" in "Standard Channels", by the live channel mask and family.
std::vector<TChannelItem> StandardChannelExtras(uint32_t channelMask, int loggerFamily,
                                                const TTextLookup &text);
// "CAN Channels": the logger's announced channels, or in file mode the loaded extra channels.
std::vector<TChannelItem>
CANChannelItems(const QVector<TAvailableCAN> &available, bool realTimeMode,
                const std::function<const TCANChannelData *(int j)> &extra);
// The five maths channels after "Radius of Turn".
std::vector<TChannelItem> MathsChannelItems(const TTextLookup &text);
// "M1 - name" .. "M10 - name", codes 1001..1010.
std::vector<TChannelItem> MemoryStoreItems(const std::function<QString(int n)> &storeName);
// An announced channel's caption as the CAN menu and the re-binding write it.
QString CANCaption(const TAvailableCAN &entry);

struct TChannelBinding {
    int Tag = 0;
    QString Caption;
};
// A window showing a CAN or internal channel after the channel set changed: the binding it
// takes (its own when nothing changes).
TChannelBinding ResolveCANChannel(const TChannelBinding &window,
                                  const QVector<TAvailableCAN> &available, bool realTimeMode,
                                  int loggerFamily);
