#include "platform/chart/LodGraph.h"

#include "platform/PoolWork.h"

#include <QImage>
#include <QPaintEngine>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace
{
// Pixel columns of the key axis as last laid out.
int Columns(const QCPAxis &keyAxis)
{
    const QCPAxisRect *rect = keyAxis.axisRect();
    return keyAxis.orientation() == Qt::Horizontal ? rect->width() : rect->height();
}

// int(std::floor(v)) for a v well inside int's range (the canvas clamps its points to a few
// pixels around the device): the general floor the compiler emits costs several times this,
// at every point and join of every trace.
inline int FloorToInt(double v)
{
    const int t = int(v); // towards zero: one too high for a negative fraction
    return t - int(double(t) > v);
}

const char kFeederName[] = "daxo-lod-feeder";
const char kLayerName[] = "daxo-lod-traces";

// Where the plot's traces are drawn during one replot, one pixel column after the other.
//
// A 1-pixel polyline through the minimum and maximum of every column strokes each column top to
// bottom and then runs diagonally to the next column's extreme: twice the pixels the trace
// covers, each set by the line rasteriser on its own and a whole image row apart from the
// next. Once the traces fill their axes that is most of the chart, several times over. Here
// each column's span (its lowest to its highest point, plus the share of the segments joining
// it to its neighbours up to where they cross the column's edge) is
// one run of consecutive bytes, since the canvas is held column by column, one byte a pixel
// naming the trace's colour in a small palette (a quarter of the memory to write, and the
// canvas stays in the cache); segments that
// cross several columns (sparse data, a zoomed view) are split into their columns' spans the
// same way, so spikes one column wide and flat stretches show as the line showed them. After
// the last trace the canvas is turned the right way round once and laid over the layer.
//
// The traces only say what they show while the layer is drawn; the work is done when the
// canvas is laid over it, straight from the graphs' points (no list of line points is made
// for them), in the traces' drawing order, so where traces cross, the one drawn last shows.
class TLodCanvas
{
public:
    // The painter's device pixels (covers any device pixel ratio); false when the painter
    // cannot be served here (then the trace is drawn as the chart kit draws it).
    bool Begin(QCPPainter &painter)
    {
        const QTransform t = painter.deviceTransform();
        if (t.type() > QTransform::TxScale || painter.antialiasing() || !painter.device())
            return false;
        const int w = painter.device()->width(), h = painter.device()->height();
        if (w <= 0 || h <= 0)
            return false;
        if (!FTraces.empty() && (t != FTransform || w != FWidth || h != FHeight))
            return false; // one device a replot; anything else takes the kit's way
        FTransform = t;
        FIdentity = t.type() == QTransform::TxNone;
        if (w != FWidth || h != FHeight) {
            FWidth = w;
            FHeight = h;
            FPixels.assign(std::size_t(w) * std::size_t(h), 0u);
        }
        FDpr = painter.device()->devicePixelRatioF();
        return true;
    }

    // The palette entry of a colour for this replot; 0 when the palette is full (the trace is
    // then drawn as the chart kit draws it).
    quint8 Colour(quint32 argb)
    {
        for (std::size_t i = 1; i < FPalette.size(); ++i)
            if (FPalette[i] == argb)
                return quint8(i);
        if (FPalette.size() > 255)
            return 0;
        FPalette.push_back(argb);
        return quint8(FPalette.size() - 1);
    }

    // A trace to draw at the flush: the graph's visible points as they are then (the plot
    // holds them through the replot), placed as the chart kit's own line places them.
    // `points` names those points (0: not known to be any drawn before).
    void Add(const QCPGraph &graph, const QRect &clip, quint8 colour, quint64 points)
    {
        FTraces.push_back(TTrace{graph.keyAxis(),
                                 graph.valueAxis(),
                                 graph.data().data(),
                                 {},
                                 MapClip(clip),
                                 colour,
                                 points});
    }
    // A trace given as the chart kit's line points (logical pixels).
    void Add(const QVector<QPointF> &lines, const QRect &clip, quint8 colour)
    {
        FTraces.push_back(TTrace{nullptr, nullptr, nullptr, lines, MapClip(clip), colour, 0});
    }

    // Lays what was drawn over the painter's layer and clears it for the next replot.
    //
    // The traces' points are placed side by side (each trace on its own), then the canvas is
    // filled in vertical strips side by side, each strip taking every trace in drawing order
    // but only its own columns: every column ends up as one pass over the traces would leave
    // it, whoever fills it.
    void Flush(QCPPainter &painter)
    {
        if (FTraces.empty()) {
            FPalette.resize(1);
            return;
        }
        std::vector<TTraceColumns *> gathered;
        std::vector<std::size_t> toGather;
        Look(gathered, toGather);
        QImage *target = Writable(painter);
        // Taken here, once: reaching an image's pixels for writing counts a detach.
        quint32 *bits = target ? reinterpret_cast<quint32 *>(target->bits()) : nullptr;
        const qsizetype stride = target ? target->bytesPerLine() / 4 : 0;
        // Strips a few hundred columns wide: enough to share, each still long runs of work.
        const int strips =
            Plain.load(std::memory_order_relaxed) ? 1 : std::clamp(FWidth / 256, 1, 8);
        std::vector<TBounds> bounds(std::size_t(strips), TBounds{});
        // One batch for both steps (each helper woken costs): the strips come after every
        // trace, and a strip taken while the last traces are still placed waits for them.
        const std::size_t traces = FTraces.size();
        const std::size_t placing = toGather.size();
        std::atomic<std::size_t> placed{0};
        pool_work::Share(placing + std::size_t(strips), [&](std::size_t i) {
            if (i < placing) {
                Gather(FTraces[toGather[i]], *gathered[toGather[i]]);
                placed.fetch_add(1, std::memory_order_release);
                return;
            }
            while (placed.load(std::memory_order_acquire) < placing)
                std::this_thread::yield();
            const std::size_t k = i - placing;
            const int left = int(qint64(FWidth) * qint64(k) / strips);
            const int right = int(qint64(FWidth) * qint64(k + 1) / strips) - 1;
            for (std::size_t t = 0; t < traces; ++t)
                Fill(FTraces[t], *gathered[t], left, right, bounds[k]);
            if (target && bounds[k].Left <= bounds[k].Right)
                Lay(Rect(bounds[k]), bits, stride);
        });
        FTraces.clear();
        ++FFrame;
        TBounds all;
        for (const TBounds &b : bounds) {
            all.Left = std::min(all.Left, b.Left);
            all.Right = std::max(all.Right, b.Right);
            all.Top = std::min(all.Top, b.Top);
            all.Bottom = std::max(all.Bottom, b.Bottom);
        }
        if (!target && all.Left <= all.Right) {
            const QRect d = Rect(all);
            if (FImage.width() != FWidth || FImage.height() != FHeight)
                FImage = QImage(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
            Turn(d);
            FImage.setDevicePixelRatio(FDpr);
            painter.save();
            painter.setWorldTransform(QTransform());
            painter.setClipping(false);
            painter.drawImage(QPointF(d.left() / FDpr, d.top() / FDpr), FImage, QRectF(d));
            painter.restore();
        }
        FPalette.resize(1);
    }

    // On, the canvas is filled in one strip and laid over the layer as an image whatever the
    // device.
    static inline std::atomic<bool> Plain{false};

private:
    // The points come from the data between the axes or, without data, from Lines.
    struct TTrace {
        const QCPAxis *Key, *Value;
        const QCPGraphDataContainer *Data;
        QVector<QPointF> Lines;
        QRect Clip; // device pixels
        quint8 Colour;
        quint64 Points;
    };

    QRect MapClip(const QRect &r) const
    {
        return FTransform.mapRect(QRectF(r)).toAlignedRect() & QRect(0, 0, FWidth, FHeight);
    }

    // One pixel column of the line: its extent and where the line enters and leaves it.
    struct TColumn {
        int X, Top, Bottom;
        QPointF FirstAt, LastAt;
        bool Break; // the line broke (a missing value) before this column
    };
    struct TTraceColumns {
        std::vector<TColumn> Columns; // reused from frame to frame: a few thousand a trace
        bool Broken = true;           // the next point starts a new piece of line
        bool Ordered = true;          // every column is right of or at the one before
    };

    // Everything a trace's columns follow from: its points, where the axes put them, the clip
    // and the device. Equal keys give equal columns, to the last bit.
    struct TPlaceKey {
        quint64 Points = 0; // 0: never equal
        double KeyLower = 0, KeyUpper = 0, ValueLower = 0, ValueUpper = 0;
        int KeyOrigin = 0, KeyLength = 0, ValueOrigin = 0, ValueLength = 0;
        bool KeyHorizontal = false, ValueHorizontal = false;
        QRect Clip;
        QTransform Transform;
        int Width = 0, Height = 0;
        bool operator==(const TPlaceKey &o) const
        {
            return Points != 0 && Points == o.Points && KeyLower == o.KeyLower &&
                   KeyUpper == o.KeyUpper && ValueLower == o.ValueLower &&
                   ValueUpper == o.ValueUpper && KeyOrigin == o.KeyOrigin &&
                   KeyLength == o.KeyLength && ValueOrigin == o.ValueOrigin &&
                   ValueLength == o.ValueLength && KeyHorizontal == o.KeyHorizontal &&
                   ValueHorizontal == o.ValueHorizontal && Clip == o.Clip &&
                   Transform == o.Transform && Width == o.Width && Height == o.Height;
        }
    };
    struct TPlaced {
        TPlaceKey Key;
        TTraceColumns Columns;
        quint64 UsedIn = 0; // the frame that last drew it
    };

    // The key of a trace's columns, or one that equals none when they are not to be kept: a
    // trace given as line points, or an axis mapped other than linearly.
    TPlaceKey KeyOf(const TTrace &t) const
    {
        TPlaceKey k;
        if (!t.Data || t.Points == 0)
            return k;
        for (const QCPAxis *axis : {t.Key, t.Value})
            if (axis->scaleType() != QCPAxis::stLinear || axis->rangeReversed())
                return k;
        const QCPAxisRect &kr = *t.Key->axisRect(), &vr = *t.Value->axisRect();
        const bool kh = t.Key->orientation() == Qt::Horizontal;
        const bool vh = t.Value->orientation() == Qt::Horizontal;
        k.Points = t.Points;
        k.KeyLower = t.Key->range().lower;
        k.KeyUpper = t.Key->range().upper;
        k.ValueLower = t.Value->range().lower;
        k.ValueUpper = t.Value->range().upper;
        // What TAxisMap takes from each axis.
        k.KeyOrigin = kh ? kr.left() : kr.bottom();
        k.KeyLength = kh ? kr.width() : kr.height();
        k.ValueOrigin = vh ? vr.left() : vr.bottom();
        k.ValueLength = vh ? vr.width() : vr.height();
        k.KeyHorizontal = kh;
        k.ValueHorizontal = vh;
        k.Clip = t.Clip;
        k.Transform = FTransform;
        k.Width = FWidth;
        k.Height = FHeight;
        return k;
    }

    // Each trace's columns: those of an earlier frame when the trace drew the same points the
    // same way then (a zoom reset, a cursor or a marker redrawn over unmoved traces), else a
    // slot to gather them into, listed in toGather. The columns of the two views drawn last
    // are kept, so going back and forth between them places nothing again.
    void Look(std::vector<TTraceColumns *> &gathered, std::vector<std::size_t> &toGather)
    {
        const std::size_t traces = FTraces.size();
        gathered.assign(traces, nullptr);
        std::vector<TPlaceKey> keys(traces);
        for (std::size_t t = 0; t < traces; ++t) {
            keys[t] = KeyOf(FTraces[t]);
            for (const std::unique_ptr<TPlaced> &p : FPlaced)
                if (p->UsedIn != FFrame + 1 && p->Key == keys[t]) {
                    p->UsedIn = FFrame + 1;
                    gathered[t] = &p->Columns;
                    break;
                }
        }
        // The rest take the slots drawn longest ago; room for two frames' traces.
        std::vector<TPlaced *> free;
        for (const std::unique_ptr<TPlaced> &p : FPlaced)
            if (p->UsedIn != FFrame + 1)
                free.push_back(p.get());
        std::sort(free.begin(), free.end(),
                  [](const TPlaced *a, const TPlaced *b) { return a->UsedIn < b->UsedIn; });
        std::size_t next = 0;
        for (std::size_t t = 0; t < traces; ++t) {
            if (gathered[t])
                continue;
            TPlaced *slot = nullptr;
            if (FPlaced.size() < 2 * traces || next >= free.size()) {
                FPlaced.push_back(std::make_unique<TPlaced>());
                slot = FPlaced.back().get();
            } else {
                slot = free[next++];
            }
            slot->Key = keys[t];
            slot->UsedIn = FFrame + 1;
            gathered[t] = &slot->Columns;
            toGather.push_back(t);
        }
        // Slots beyond two frames' worth (a plot that drew more traces before) are let go.
        if (FPlaced.size() > 2 * traces)
            std::erase_if(FPlaced, [this, traces, excess = FPlaced.size() - 2 * traces](
                                       const std::unique_ptr<TPlaced> &p) mutable {
                if (excess == 0 || p->UsedIn == FFrame + 1)
                    return false;
                --excess;
                return true;
            });
    }

    struct TBounds {
        int Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;
    };

    // The trace's points in device pixels, exactly as the chart kit's own line would place
    // them (its visible data bounds, its axis mapping), gathered into pixel columns.
    void Gather(const TTrace &t, TTraceColumns &out) const
    {
        out.Columns.clear();
        out.Broken = true;
        out.Ordered = true;
        if (!t.Data) {
            for (const QPointF &p : t.Lines)
                Put(p, t.Clip, out);
            return;
        }
        const QCPAxis &key = *t.Key, &value = *t.Value;
        const auto end = t.Data->findEnd(key.range().upper);
        const TAxisMap x(key), y(value);
        for (auto it = t.Data->findBegin(key.range().lower); it != end; ++it)
            Put(QPointF(x(it->key), y(it->value)), t.Clip, out);
    }

    // An axis's coordToPixel, taken apart once a trace instead of called twice a point: the
    // same operations in the same order for a linear axis the right way round, so the same
    // doubles; any other axis is asked point by point.
    class TAxisMap
    {
    public:
        explicit TAxisMap(const QCPAxis &axis) : FAxis(axis)
        {
            const QCPAxisRect &rect = *axis.axisRect();
            FLinear = axis.scaleType() == QCPAxis::stLinear && !axis.rangeReversed();
            FHorizontal = axis.orientation() == Qt::Horizontal;
            FLower = axis.range().lower;
            FSize = axis.range().size();
            FOrigin = FHorizontal ? rect.left() : rect.bottom();
            FLength = FHorizontal ? rect.width() : rect.height();
        }
        double operator()(double v) const
        {
            if (!FLinear)
                return FAxis.coordToPixel(v);
            return FHorizontal ? (v - FLower) / FSize * FLength + FOrigin
                               : FOrigin - (v - FLower) / FSize * FLength;
        }

    private:
        const QCPAxis &FAxis;
        bool FLinear, FHorizontal;
        double FLower, FSize;
        int FOrigin, FLength;
    };

    // One point of the line (logical pixels) into the trace's columns.
    void Put(const QPointF &logical, const QRect &clip, TTraceColumns &out) const
    {
        std::vector<TColumn> &columns = out.Columns;
        if (std::isnan(logical.x()) || std::isnan(logical.y())) {
            out.Broken = true;
            return;
        }
        // An untransformed device (the plot's own buffers) spares an out-of-line call a point.
        QPointF p = FIdentity ? logical : FTransform.map(logical);
        // Rows far off the axis add nothing but pixels the clipping throws away.
        p.setY(std::clamp(p.y(), clip.top() - 2.0, clip.bottom() + 2.0));
        const double xLimit = 1e6; // far outside any device
        p.setX(std::clamp(p.x(), -xLimit, xLimit));
        const int x = FloorToInt(p.x());
        const int y = FloorToInt(p.y() + 0.5);
        if (!out.Broken && !columns.empty() && columns.back().X == x) {
            TColumn &c = columns.back();
            c.Top = std::min(c.Top, y);
            c.Bottom = std::max(c.Bottom, y);
            c.LastAt = p;
            return;
        }
        if (!columns.empty() && x < columns.back().X)
            out.Ordered = false;
        columns.push_back(TColumn{x, y, y, p, p, out.Broken});
        out.Broken = false;
    }

    // The trace's spans into the canvas, in the columns left to right only.
    void Fill(const TTrace &trace, const TTraceColumns &columns, int left, int right,
              TBounds &bounds)
    {
        const std::vector<TColumn> &c = columns.Columns;
        const bool ordered = columns.Ordered;
        QRect clip = trace.Clip;
        clip.setLeft(std::max(clip.left(), left));
        clip.setRight(std::min(clip.right(), right));
        if (clip.left() > clip.right())
            return;
        const std::size_t n = c.size();
        // Columns in order of X (a horizontal key axis) are looked up: the strip's own, and
        // the one before it, which may join into it. Others are all gone through.
        std::size_t i = 0;
        if (ordered) {
            i = std::size_t(std::lower_bound(c.begin(), c.end(), clip.left(),
                                             [](const TColumn &col, int x) { return col.X < x; }) -
                            c.begin());
            i = i > 0 ? i - 1 : 0;
        }
        for (; i < n && !(ordered && c[i].X > clip.right()); ++i) {
            int top = c[i].Top, bottom = c[i].Bottom;
            // The share of a joining segment that lies in this column: up to where it
            // crosses into the next column (or from where it came in from the previous one).
            auto reach = [&](const QPointF &from, const QPointF &to, double boundary) {
                const double dx = to.x() - from.x();
                const double s = dx > 0 ? std::clamp((boundary - from.x()) / dx, 0.0, 1.0) : 0.5;
                const int y = FloorToInt(from.y() + s * (to.y() - from.y()) + 0.5);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            };
            if (i > 0 && !c[i].Break && c[i - 1].X == c[i].X - 1)
                reach(c[i - 1].LastAt, c[i].FirstAt, c[i].X);
            if (i + 1 < n && !c[i + 1].Break) {
                if (c[i + 1].X == c[i].X + 1)
                    reach(c[i].LastAt, c[i + 1].FirstAt, c[i].X + 1);
                else
                    Segment(c[i].LastAt, c[i + 1].FirstAt, clip, trace.Colour, bounds);
            }
            Span(c[i].X, top, bottom, clip, trace.Colour, bounds);
        }
    }

    static QRect Rect(const TBounds &b)
    {
        return QRect(QPoint(b.Left, b.Top), QPoint(b.Right, b.Bottom));
    }

    void Span(int x, int top, int bottom, const QRect &clip, quint8 colour, TBounds &bounds)
    {
        if (x < clip.left() || x > clip.right())
            return;
        top = std::max(top, clip.top());
        bottom = std::min(bottom, clip.bottom());
        if (top > bottom)
            return;
        quint8 *column = FPixels.data() + std::size_t(x) * std::size_t(FHeight);
        std::fill(column + top, column + bottom + 1, colour);
        bounds.Left = std::min(bounds.Left, x);
        bounds.Right = std::max(bounds.Right, x);
        bounds.Top = std::min(bounds.Top, top);
        bounds.Bottom = std::max(bounds.Bottom, bottom);
    }

    // The segment's share of each column it crosses.
    void Segment(QPointF a, QPointF b, const QRect &clip, quint8 colour, TBounds &bounds)
    {
        if (a.x() > b.x())
            std::swap(a, b);
        const int x0 = FloorToInt(a.x()), x1 = FloorToInt(b.x());
        const double slope = b.x() > a.x() ? (b.y() - a.y()) / (b.x() - a.x()) : 0.0;
        for (int x = std::max(x0, clip.left()); x <= std::min(x1, clip.right()); ++x) {
            const double from = std::max(a.x(), double(x)), to = std::min(b.x(), double(x + 1));
            const double y0 = a.y() + (from - a.x()) * slope, y1 = a.y() + (to - a.x()) * slope;
            Span(x, FloorToInt(std::min(y0, y1) + 0.5), FloorToInt(std::max(y0, y1) + 0.5), clip,
                 colour, bounds);
        }
    }

    // The raster image the painter writes into, when the canvas can be laid straight onto
    // it: every palette colour is opaque, so laying an inked pixel over the layer is writing
    // it, and a blank one leaves the layer as it is. That spares an image of the chart's size
    // written and then blended pixel by pixel. Anything else (a printer, a vector device, a
    // translucent or combining painter, a scaled device) takes the image and its blend.
    QImage *Writable(QCPPainter &painter) const
    {
        if (Plain.load(std::memory_order_relaxed) || FDpr != 1.0 || painter.opacity() != 1.0 ||
            painter.compositionMode() != QPainter::CompositionMode_SourceOver)
            return nullptr;
        // A widget's painter writes into a window's backing store, at an offset and within
        // the region being repainted: only images and pixmaps of their own.
        const int type = painter.device() ? painter.device()->devType() : 0;
        if (type != QInternal::Image && type != QInternal::Pixmap)
            return nullptr;
        QPaintEngine *engine = painter.paintEngine();
        if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
            engine->paintDevice()->devType() != QInternal::Image || !engine->systemClip().isEmpty())
            return nullptr;
        auto *image = static_cast<QImage *>(engine->paintDevice());
        // Shared pixels would be copied by the first write, away from where the painter
        // draws; the painter holds them unshared, so this is only a guard.
        if (image->width() != FWidth || image->height() != FHeight || !image->isDetached())
            return nullptr;
        switch (image->format()) {
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_ARGB32:
        case QImage::Format_RGB32:
            return image; // an opaque colour is the same four bytes in each
        default:
            return nullptr;
        }
    }

    // The drawn rectangle's inked pixels straight into the image, the canvas cleared behind.
    // Bands of rows keep the rows written in the cache while every column is read through
    // them; a column's share of a band is gone through eight bytes at a time, and eight blank
    // ones (most, away from the traces) are passed over whole.
    void Lay(const QRect &d, quint32 *bits, qsizetype stride)
    {
        const quint32 *palette = FPalette.data();
        constexpr int B = 32;
        for (int y0 = d.top(); y0 <= d.bottom(); y0 += B) {
            const int n = std::min(B, d.bottom() + 1 - y0);
            quint32 *band = bits + qsizetype(y0) * stride;
            for (int x = d.left(); x <= d.right(); ++x) {
                quint8 *column = FPixels.data() + std::size_t(x) * std::size_t(FHeight) + y0;
                quint32 *out = band + x;
                int y = 0;
                for (; y + 8 <= n; y += 8) {
                    quint64 word;
                    std::memcpy(&word, column + y, sizeof word);
                    if (!word)
                        continue;
                    for (int k = y; k < y + 8; ++k)
                        if (const quint8 c = column[k])
                            out[k * stride] = palette[c];
                    word = 0;
                    std::memcpy(column + y, &word, sizeof word);
                }
                for (; y < n; ++y)
                    if (const quint8 c = column[y]) {
                        out[y * stride] = palette[c];
                        column[y] = 0;
                    }
            }
        }
    }

    // The drawn rectangle's columns into the image's rows, the canvas cleared behind.
    void Turn(const QRect &d)
    {
        const int left = d.left(), right = d.right();
        const quint32 *palette = FPalette.data();
        // Blocks of 32 x 32 keep both the columns read and the rows written in the cache.
        constexpr int B = 32;
        for (int x0 = left; x0 <= right; x0 += B)
            for (int y0 = d.top(); y0 <= d.bottom(); y0 += B)
                for (int y = y0; y < std::min(y0 + B, d.bottom() + 1); ++y) {
                    auto *row = reinterpret_cast<quint32 *>(FImage.scanLine(y));
                    for (int x = x0; x < std::min(x0 + B, right + 1); ++x) {
                        quint8 &px = FPixels[std::size_t(x) * std::size_t(FHeight) + y];
                        row[x] = palette[px];
                        px = 0u;
                    }
                }
    }

    std::vector<quint8> FPixels; // column by column: x * height + y; 0 nothing drawn
    std::vector<quint32> FPalette{0u};
    int FWidth = 0, FHeight = 0;
    qreal FDpr = 1.0;
    QTransform FTransform;
    bool FIdentity = true;
    std::vector<TTrace> FTraces;
    // Traces' columns as placed in the frames drawn last, reused from frame to frame.
    std::vector<std::unique_ptr<TPlaced>> FPlaced;
    quint64 FFrame = 0; // frames flushed so far
    QImage FImage; // the device's size, kept: an image this size costs its pages every frame
};

// Last on the traces' layer: lays the canvas over it once every trace has drawn.
class TLodComposite : public QCPLayerable
{
public:
    TLodComposite(QCustomPlot &plot, TLodCanvas &canvas)
        : QCPLayerable(&plot, QLatin1String(kLayerName)), FCanvas(canvas)
    {
    }
    // Keeps this after every trace added since.
    void MoveLast() { setLayer(QLatin1String(kLayerName)); }

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override
    {
        painter->setAntialiasing(false);
    }
    void draw(QCPPainter *painter) override { FCanvas.Flush(*painter); }

private:
    TLodCanvas &FCanvas;
};

// A trace drawn into the plot's canvas; pens the canvas does not draw (wider than a pixel,
// styled, translucent, antialiased), fills, scatters, selections and vector output (printing,
// PDF) take the chart kit's own way, straight onto the layer.
class TEnvelopeGraph : public QCPGraph
{
public:
    TEnvelopeGraph(QCPAxis *key, QCPAxis *value, TLodCanvas &canvas)
        : QCPGraph(key, value), FCanvas(canvas)
    {
    }

    // The points just handed to the graph are the ones `stamp` names (0: none in particular).
    void NamePoints(quint64 stamp)
    {
        FStamp = stamp;
        FStampedAt = mDataContainer->isEmpty() ? nullptr : &*mDataContainer->constBegin();
        FStampedSize = mDataContainer->size();
    }

protected:
    void draw(QCPPainter *painter) override
    {
        const QCPAxis *key = keyAxis(), *value = valueAxis();
        if (!key || !value || key->range().size() <= 0 || mDataContainer->isEmpty())
            return; // the chart kit draws nothing either
        const QPen &pen = mPen;
        if (lineStyle() != lsLine || !scatterStyle().isNone() ||
            (brush().style() != Qt::NoBrush && brush().color().alpha() != 0) || selected() ||
            key->orientation() != Qt::Horizontal || key->rangeReversed() ||
            pen.style() != Qt::SolidLine || pen.widthF() > 1.0 || pen.color().alpha() != 255 ||
            painter->modes().testFlag(QCPPainter::pmVectorized) || !FCanvas.Begin(*painter)) {
            QCPGraph::draw(painter);
            return;
        }
        const quint8 colour = FCanvas.Colour(pen.color().rgba());
        if (colour == 0) {
            QCPGraph::draw(painter);
            return;
        }
        FCanvas.Add(*this, clipRect(), colour, Stamp());
    }

    // What the chart kit's own drawing leaves to the line (a selected trace's segments, for
    // one): still drawn into the canvas when its pen allows.
    void drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const override
    {
        const QPen pen = painter->pen();
        if (lineStyle() != lsLine || pen.style() != Qt::SolidLine || pen.widthF() > 1.0 ||
            pen.color().alpha() != 255 || painter->modes().testFlag(QCPPainter::pmVectorized) ||
            !FCanvas.Begin(*painter)) {
            QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        const quint8 colour = FCanvas.Colour(pen.color().rgba());
        if (colour == 0) {
            QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        FCanvas.Add(lines, clipRect(), colour);
    }

private:
    // The name of the points the graph holds, while they are still the ones named: points set
    // by anyone else lie in a block of their own (the adapter keeps the named block alive), or
    // are another number of them.
    quint64 Stamp() const
    {
        const QCPGraphData *at =
            mDataContainer->isEmpty() ? nullptr : &*mDataContainer->constBegin();
        return at == FStampedAt && mDataContainer->size() == FStampedSize ? FStamp : 0;
    }

    TLodCanvas &FCanvas;
    quint64 FStamp = 0;
    const QCPGraphData *FStampedAt = nullptr;
    int FStampedSize = 0;
};

// A name no set of points had before, for the canvas to know them again.
quint64 NewStamp()
{
    static std::atomic<quint64> last{0};
    return ++last;
}
} // namespace

// One per plot (a child of it): after the layout step, feeds every graph of the plot that is
// due, the envelopes side by side.
class TLodFeeder : public QObject
{
public:
    static TLodFeeder &Of(QCustomPlot &plot)
    {
        QObject *found =
            plot.findChild<QObject *>(QLatin1String(kFeederName), Qt::FindDirectChildrenOnly);
        return found ? *static_cast<TLodFeeder *>(found) : *new TLodFeeder(plot);
    }

    void Add(TLodGraph *graph)
    {
        FGraphs.push_back(graph);
        FComposite->MoveLast();
    }
    TLodCanvas &Canvas() { return FCanvas; }

private:
    explicit TLodFeeder(QCustomPlot &plot) : QObject(&plot)
    {
        setObjectName(QLatin1String(kFeederName));
        // The traces share a layer of their own under the plot's main one, so what is added
        // to the plot later (markers, lines) stays above them, and nothing else is drawn
        // between the first trace and the canvas laid over the layer.
        if (!plot.layer(QLatin1String(kLayerName)))
            plot.addLayer(QLatin1String(kLayerName), plot.layer(QStringLiteral("main")),
                          QCustomPlot::limBelow);
        FComposite = new TLodComposite(plot, FCanvas);
        // After the layout step the axes know their pixel lengths for this frame, and nothing
        // has been drawn yet: the one moment a resize and a range change can both be honoured.
        connect(&plot, &QCustomPlot::afterLayout, this, &TLodFeeder::FeedDue);
        connect(&plot, &QCustomPlot::beforeReplot, this, [&plot] { PlaceOverlay(plot); });
    }

    // The chart kit's overlay layer holds the zoom rectangle, drawn only while it is dragged,
    // yet as a buffered layer it costs a clear and a blend of a whole plot-sized buffer at
    // every replot. While nothing on it can draw it shares the layers' buffer below; a drag
    // replots the whole plot as it starts (the layer is not buffered yet), and from then on
    // only its own buffer.
    static void PlaceOverlay(QCustomPlot &plot)
    {
        QCPLayer *overlay = plot.layer(QStringLiteral("overlay"));
        if (!overlay)
            return;
        const QCPSelectionRect *rect = plot.selectionRect();
        const auto &children = overlay->children();
        const bool blank = std::all_of(children.begin(), children.end(), [&](QCPLayerable *l) {
            return !l->realVisibility() || (l == rect && !rect->isActive());
        });
        const QCPLayer::LayerMode mode = blank ? QCPLayer::lmLogical : QCPLayer::lmBuffered;
        if (overlay->mode() != mode)
            overlay->setMode(mode);
    }

    void FeedDue()
    {
        std::erase_if(FGraphs, [](const QPointer<TLodGraph> &g) { return g.isNull(); });
        std::vector<TLodGraph *> due;
        for (const QPointer<TLodGraph> &g : FGraphs)
            if (g->Due())
                due.push_back(g);
        if (due.empty())
            return;
        std::vector<TLodGraph::TJob> jobs;
        for (TLodGraph *g : due)
            if (TLodGraph::TJob job = g->BeginFeed(); job.series)
                jobs.push_back(job);
        pool_work::Share(jobs.size(), [&](std::size_t i) { jobs[i].Envelope(); });
        for (TLodGraph *g : due)
            g->EndFeed();
    }

    std::vector<QPointer<TLodGraph>> FGraphs;
    TLodCanvas FCanvas;
    TLodComposite *FComposite = nullptr; // the plot's child
};

TLodGraph::TLodGraph(QCPAxis *keyAxis, QCPAxis *valueAxis, QObject *parent)
    : QObject(parent), FPlot(keyAxis->parentPlot())
{
    TLodFeeder &feeder = TLodFeeder::Of(*FPlot);
    // Registers itself with the plot, as addGraph() would.
    FGraph = new TEnvelopeGraph(keyAxis, valueAxis, feeder.Canvas());
    FGraph->setLayer(QLatin1String(kLayerName));
    FGraph->setAdaptiveSampling(false);
    connect(keyAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            [this] { FStale = true; });
    feeder.Add(this);
}

TLodGraph::~TLodGraph()
{
    if (FPlot && FGraph)
        FPlot->removeGraph(FGraph);
}

void TLodGraph::SetSeries(std::shared_ptr<const TLodSeries> series)
{
    FSeries = std::move(series);
    FStale = true;
    FBufferKey = FSpareKey = TFeedKey{};
    FBufferStamp = FSpareStamp = 0;
}

bool TLodGraph::Due() const
{
    // A hidden trace costs nothing; what changed meanwhile is still told apart when it shows.
    if (!FGraph || !FGraph->keyAxis() || !FGraph->realVisibility())
        return false;
    const QCPAxis &axis = *FGraph->keyAxis();
    return FStale || Columns(axis) != FFedColumns || axis.range() != FFedRange;
}

void TLodGraph::Refeed()
{
    if (!FGraph || !FGraph->keyAxis())
        return;
    BeginFeed().Envelope();
    EndFeed();
}

void TLodGraph::TJob::Envelope() const
{
    if (series)
        series->Envelope(range.lower, range.upper, columns, *out);
}

TLodGraph::TJob TLodGraph::BeginFeed()
{
    const QCPAxis &axis = *FGraph->keyAxis();
    int columns = Columns(axis);
    if (columns <= 0 && FPlot) // not laid out yet
        columns = axis.orientation() == Qt::Horizontal ? FPlot->width() : FPlot->height();
    // Let go of the points the graph holds first: the buffers are then ours alone and are
    // refilled in place instead of copied.
    FGraph->data()->set(QVector<QCPGraphData>(), true);
    FFedRange = axis.range();
    FFedColumns = Columns(axis);
    FStale = false;
    const TFeedKey key{FSeries.get(), FFedRange, columns};
    // The points shown now become the spare either way.
    std::swap(FBuffer, FSpare);
    std::swap(FBufferKey, FSpareKey);
    std::swap(FBufferStamp, FSpareStamp);
    if (FBufferKey == key)
        return TJob{}; // the view just left: its points are back, nothing to work out
    FBuffer.clear();
    // Two points a column is what a trace takes at most without gaps, and exactly with one
    // sample a column: the first frame grows the buffer once, not a dozen times.
    FBuffer.reserve(2 * qsizetype(std::max(columns, 0)) + 4);
    FBufferKey = key;
    FBufferStamp = NewStamp();
    return TJob{FSeries, FFedRange, columns, &FBuffer};
}

void TLodGraph::EndFeed()
{
    if (FGraph) {
        FGraph->data()->set(FBuffer, true);
        static_cast<TEnvelopeGraph *>(FGraph.data())->NamePoints(FBufferStamp);
    }
}

void TLodGraph::SetPlainCanvas(bool plain)
{
    TLodCanvas::Plain.store(plain);
}
