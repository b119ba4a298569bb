#include "graph/ui/ChartDecorations.h"

#include "platform/ColourNames.h"
#include "platform/widgets/ThemeColours.h"

#include <QContextMenuEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

#include <qcustomplot.h>

Q_LOGGING_CATEGORY(lcChartDecorations, "graph.chart.decorations")

namespace
{
const char *const TextNames[4] = {"daxo-chart-title", "daxo-chart-subtitle", "daxo-chart-subfoot",
                                  "daxo-chart-footnote"};
const char PanelLayerName[] = "daxo-panel";
const char MouseName[] = "daxo-chart-mouse";
// Fills and the panel take the background roles for "the default"; pens and text the text's.
QColor Colour(uint32_t bgr, QPalette::ColorRole byDefault = QPalette::Text)
{
    return DrawnColour(bgr, byDefault);
}

std::optional<int> DecorationOrdinal(int value, int count, const char *what)
{
    if (TGraphOrdinals::Valid(value, count))
        return value;
    qCWarning(lcChartDecorations) << "advanced graph:" << what << value
                                  << "is not one of ours; the setting is ignored";
    return std::nullopt;
}

const Qt::PenStyle PenStyles[TGraphOrdinals::PenStyleCount] = {
    Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
const Qt::BrushStyle BrushStyles[TGraphOrdinals::BrushStyleCount] = {
    Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
    Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
const Qt::PenCapStyle PenEnds[TGraphOrdinals::PenEndCount] = {Qt::RoundCap, Qt::SquareCap,
                                                              Qt::FlatCap};
const Qt::Alignment Alignments[TGraphOrdinals::AlignmentCount] = {Qt::AlignLeft, Qt::AlignRight,
                                                                  Qt::AlignHCenter};
const Qt::Orientations Directions[TGraphOrdinals::DirectionCount] = {Qt::Horizontal, Qt::Vertical,
                                                                     Qt::Horizontal | Qt::Vertical};
const Qt::Orientations Pannings[TGraphOrdinals::PanningCount] = {
    Qt::Orientations(), Qt::Horizontal, Qt::Vertical, Qt::Horizontal | Qt::Vertical};
const Qt::MouseButton Buttons[TGraphOrdinals::MouseButtonCount] = {Qt::LeftButton, Qt::RightButton,
                                                                   Qt::MiddleButton};

// The light and dark edges of a raised bevel (swapped for a lowered one), as the desktop's
// classic three-dimensional frames draw them.
const QColor BevelLight(255, 255, 255);
const QColor BevelDark(128, 128, 128);

// Draws a bevel `width` pixels wide along the inside of `r` (pixels left() to right() and
// top() to bottom(), both included) and returns what lies inside it. Bevel ordinals: 0 none,
// 1 lowered, 2 raised.
QRect DrawBevel(QPainter &painter, QRect r, int bevel, int width)
{
    if (bevel != 1 && bevel != 2)
        return r;
    const QColor topLeft = bevel == 2 ? BevelLight : BevelDark;
    const QColor bottomRight = bevel == 2 ? BevelDark : BevelLight;
    for (int i = 0; i < width && r.width() > 1 && r.height() > 1; ++i) {
        painter.setPen(QPen(topLeft, 1));
        painter.drawLine(r.left(), r.top(), r.right(), r.top());
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
        painter.setPen(QPen(bottomRight, 1));
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

// The panel's frame along the edge of the plot: a single black line (border style), the outer
// bevel, a band of the border width in the panel's colour, and the inner bevel.
//
// Drawn over everything else: the last thing drawn on the plot's top layer. A layer of its own
// above a buffered one (the cursor's) would cost a paint buffer of the plot's size, cleared
// and laid over the widget at every redraw, for a few lines; its pixels are opaque and not
// smoothed, so drawn last into the top layer's buffer they come out the same.
class TPanelFrame : public QCPLayerable
{
public:
    explicit TPanelFrame(QCustomPlot &plot) : QCPLayerable(&plot)
    {
        setObjectName(QLatin1String(PanelLayerName));
        KeepOnTop();
        // Layers and layerables added later would otherwise come above it.
        QObject::connect(&plot, &QCustomPlot::beforeReplot, this, [this] { KeepOnTop(); });
    }
    int BorderStyle = 0, BorderWidth = 0, InnerBevel = 0, OuterBevel = 0, BevelWidth = 1;

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override
    {
        painter->setAntialiasing(false);
    }
    void draw(QCPPainter *painter) override
    {
        QRect r = mParentPlot->viewport();
        // The plain painter's lines: whole pixels, as a frame needs.
        QPainter &p = *painter;
        p.setBrush(Qt::NoBrush);
        if (BorderStyle == 1) {
            p.setPen(QPen(Qt::black, 1));
            p.drawLine(r.left(), r.top(), r.right(), r.top());
            p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            p.drawLine(r.left(), r.top(), r.left(), r.bottom());
            p.drawLine(r.right(), r.top(), r.right(), r.bottom());
            r.adjust(1, 1, -1, -1);
        }
        const int bevel = std::max(1, BevelWidth);
        r = DrawBevel(*painter, r, OuterBevel, bevel);
        const int band = std::max(0, BorderWidth);
        r.adjust(band, band, -band, -band);
        DrawBevel(*painter, r, InnerBevel, bevel);
    }

private:
    // On the topmost layer that is drawn (a hidden one above it would hide the frame too).
    void KeepOnTop()
    {
        QCPLayer *top = nullptr;
        for (int i = mParentPlot->layerCount() - 1; i >= 0 && !top; --i)
            if (mParentPlot->layer(i)->visible())
                top = mParentPlot->layer(i);
        if (top && (layer() != top || top->children().constLast() != this))
            setLayer(top); // appended: drawn after the layer's other children
    }
};

// A chart text with the frame, bevel, shadow and fill its record gives. The box hugs the text
// when the frame is adjusted to it, otherwise it spans the chart's width.
class TChartTextElement : public QCPTextElement
{
public:
    TChartTextElement(QCustomPlot &plot, const TChartText &text, const QFont &font)
        : QCPTextElement(&plot, text.Lines.join(QLatin1Char('\n')), font), FText(text)
    {
        // Told once here, not at every replot: an ordinal outside our tables draws nothing
        // (or the plain line) for its part.
        FText.BrushStyle =
            DecorationOrdinal(text.BrushStyle, TGraphOrdinals::BrushStyleCount, "text brush style")
                .value_or(1);
        FText.FramePenStyle =
            DecorationOrdinal(text.FramePenStyle, TGraphOrdinals::PenStyleCount, "frame pen style")
                .value_or(0);
        FText.FrameEndStyle =
            DecorationOrdinal(text.FrameEndStyle, TGraphOrdinals::PenEndCount, "frame end style")
                .value_or(0);
        FText.Bevel =
            DecorationOrdinal(text.Bevel, TGraphOrdinals::BevelCount, "text bevel").value_or(0);
        if (text.OutlineVisible) {
            FText.OutlinePenStyle =
                DecorationOrdinal(text.OutlinePenStyle, TGraphOrdinals::PenStyleCount,
                                  "outline pen style")
                    .value_or(0);
            FText.OutlineEndStyle =
                DecorationOrdinal(text.OutlineEndStyle, TGraphOrdinals::PenEndCount,
                                  "outline end style")
                    .value_or(0);
        }
        const int pad = Padding();
        setMargins(QMargins(
            pad + std::max(0, -text.ShadowHorizontal), pad + std::max(0, -text.ShadowVertical),
            pad + std::max(0, text.ShadowHorizontal), pad + std::max(0, text.ShadowVertical)));
    }

    // A text at its own place (pixels from the chart's top left corner) stands over the chart
    // and takes no room from it.
    bool CustomPlaced() const { return FText.CustomPosition; }

protected:
    void draw(QCPPainter *painter) override
    {
        if (FText.CustomPosition) {
            // Outside the layout nobody else gives the element its place.
            const QRect viewport = mParentPlot->viewport();
            const QPoint at = viewport.topLeft() + QPoint(FText.Left, FText.Top);
            QSize size = minimumOuterSizeHint();
            if (!FText.AdjustFrame)
                size.setWidth(std::max(size.width(), viewport.right() + 1 - at.x()));
            setOuterRect(QRect(at, size));
        }
        painter->setFont(mFont);
        const QRect textRect = QFontMetrics(mFont).boundingRect(mRect, mTextFlags, mText);
        const int pad = Padding();
        QRect box = textRect.adjusted(-pad, -pad, pad, pad);
        if (!FText.AdjustFrame)
            box = QRect(mOuterRect.left() + 1, box.top(), mOuterRect.width() - 2, box.height());
        const bool rounded = FText.ShapeStyle == 1;
        const auto shape = [&](const QRect &r) {
            if (rounded)
                painter->drawRoundedRect(r, 4, 4);
            else
                painter->drawRect(r);
        };

        if (!FText.Transparent) {
            painter->setPen(Qt::NoPen);
            const int style = FText.BrushStyle; // 1: clear
            if (FText.GradientVisible) {
                QLinearGradient gradient(box.topLeft(), box.bottomLeft());
                gradient.setColorAt(0, Colour(FText.GradientStart, QPalette::Base));
                if (FText.GradientMiddle != ColourNone)
                    gradient.setColorAt(0.5, Colour(FText.GradientMiddle, QPalette::Base));
                gradient.setColorAt(1, Colour(FText.GradientEnd, QPalette::Base));
                painter->setBrush(gradient);
                shape(box);
            } else if (style != 1) {
                painter->setBrush(Colour(FText.FillColour, QPalette::Base));
                shape(box);
                if (style != 0) { // a pattern over the fill
                    painter->setBrush(QBrush(Colour(FText.BrushColour), BrushStyles[style]));
                    shape(box);
                }
            }
        }
        QRect inside = box;
        if (FText.FrameVisible) {
            QPen pen(Colour(FText.FrameColour), std::max(1, FText.FrameWidth));
            if (FText.FrameSmallDots) {
                pen.setStyle(Qt::DotLine);
                pen.setWidth(1);
            } else {
                pen.setStyle(PenStyles[FText.FramePenStyle]);
            }
            pen.setCapStyle(PenEnds[FText.FrameEndStyle]);
            pen.setJoinStyle(Qt::MiterJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // A wide pen is laid inside the box, so the frame never leaves the element.
            const int w = pen.width();
            const QRect line = box.adjusted(w / 2, w / 2, -(w - 1) / 2 - 1, -(w - 1) / 2 - 1);
            shape(line);
            inside = box.adjusted(w, w, -w, -w);
        }
        if (FText.Bevel != 0) {
            const bool aa = painter->antialiasing();
            painter->setAntialiasing(false);
            DrawBevel(*painter, inside, FText.Bevel, std::max(1, FText.BevelWidth));
            painter->setAntialiasing(aa);
        }
        const bool shadow = FText.ShadowHorizontal != 0 || FText.ShadowVertical != 0;
        if (FText.OutlineVisible) {
            // An outlined font is drawn as glyph shapes: stroked with the pen, then filled, so
            // that a wide outline rings the glyphs without eating into them.
            const QPainterPath glyphs = TextPath();
            painter->setAntialiasing(true);
            if (shadow)
                painter->fillPath(glyphs.translated(FText.ShadowHorizontal, FText.ShadowVertical),
                                  Colour(FText.ShadowColour));
            QPen pen(Colour(FText.OutlineColour), std::max(1, FText.OutlineWidth));
            pen.setStyle(PenStyles[FText.OutlinePenStyle]);
            pen.setCapStyle(PenEnds[FText.OutlineEndStyle]);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->strokePath(glyphs, pen);
            painter->fillPath(glyphs, mTextColor);
            mTextBoundingRect = glyphs.boundingRect().toAlignedRect();
            return;
        }
        if (shadow) {
            painter->setPen(Colour(FText.ShadowColour));
            painter->drawText(mRect.translated(FText.ShadowHorizontal, FText.ShadowVertical),
                              mTextFlags, mText);
        }
        painter->setPen(mTextColor);
        painter->drawText(mRect, mTextFlags, mText, &mTextBoundingRect);
    }

private:
    // The text's lines as glyph outlines, placed in the element as its alignment places them.
    QPainterPath TextPath() const
    {
        const QFontMetricsF metrics(mFont);
        const QStringList lines = mText.split(QLatin1Char('\n'));
        const double height = metrics.lineSpacing() * double(lines.size());
        double y = mRect.top() + (mRect.height() - height) / 2.0 + metrics.ascent();
        QPainterPath path;
        for (const QString &line : lines) {
            const double width = metrics.horizontalAdvance(line);
            double x = mRect.left() + (mRect.width() - width) / 2.0;
            if (mTextFlags & Qt::AlignLeft)
                x = mRect.left();
            else if (mTextFlags & Qt::AlignRight)
                x = mRect.right() + 1 - width;
            path.addText(QPointF(x, y), mFont, line);
            y += metrics.lineSpacing();
        }
        return path;
    }
    // Between the element's edge and its text: the frame, the bevel, the outline and a little
    // air.
    int Padding() const
    {
        int pad = 3;
        if (FText.OutlineVisible)
            pad += std::max(1, FText.OutlineWidth);
        if (FText.FrameVisible)
            pad += std::max(1, FText.FrameWidth);
        if (FText.Bevel == 1 || FText.Bevel == 2)
            pad += std::max(1, FText.BevelWidth);
        return pad;
    }
    TChartText FText;
};

void ApplyTexts(QCustomPlot &plot, const TAdvancedGraph &a)
{
    QCPLayoutGrid *layout = plot.plotLayout();
    for (const char *name : TextNames)
        if (auto *old = plot.findChild<QCPTextElement *>(QLatin1String(name))) {
            if (!old->layout() || !layout->remove(old))
                delete old;
        }
    layout->simplify();
    int above = 0;
    for (int t = 0; t < 4; ++t) {
        const TChartText &x = a.Texts[size_t(t)];
        if (!x.Visible || x.Lines.isEmpty())
            continue;
        QFont font(x.FontName, std::max(1, x.FontSize));
        font.setBold(x.Bold);
        font.setItalic(x.Italic);
        font.setUnderline(x.Underline);
        font.setStrikeOut(x.StrikeOut);
        if (x.InterCharSpacing != 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, x.InterCharSpacing);
        auto *text = new TChartTextElement(plot, x, font);
        text->setObjectName(QLatin1String(TextNames[t]));
        text->setTextColor(Colour(x.FontColour));
        if (const std::optional<int> al =
                DecorationOrdinal(x.Alignment, TGraphOrdinals::AlignmentCount, "text alignment"))
            text->setTextFlags(int(Alignments[*al] | Qt::AlignVCenter));
        if (text->CustomPlaced()) {
            // Over the traces and axes, as a note placed on the chart.
            text->setLayer(QStringLiteral("legend"));
            continue;
        }
        const bool top = t < 2;
        const int row = top ? above++ : layout->rowCount();
        layout->insertRow(row);
        layout->addElement(row, 0, text);
    }
}

void ApplyPanel(QCustomPlot &plot, const TAdvancedGraph &a)
{
    QBrush background{Colour(a.PanelColour, QPalette::Window)};
    if (a.PanelGradientVisible) {
        if (const std::optional<int> dir =
                DecorationOrdinal(a.PanelGradientDirection, TGraphOrdinals::GradientDirectionCount,
                                  "gradient direction")) {
            const bool vertical = *dir < 2, reversed = *dir % 2 == 1;
            QLinearGradient gradient(0, 0, vertical ? 0 : 1, vertical ? 1 : 0);
            gradient.setCoordinateMode(QGradient::ObjectMode);
            gradient.setColorAt(reversed ? 1 : 0, Colour(a.PanelGradientStart, QPalette::Window));
            gradient.setColorAt(reversed ? 0 : 1, Colour(a.PanelGradientEnd, QPalette::Window));
            background = QBrush(gradient);
        }
    }
    plot.setBackground(background);

    auto *frame = plot.findChild<TPanelFrame *>(QLatin1String(PanelLayerName));
    if (!frame)
        frame = new TPanelFrame(plot);
    frame->BorderStyle =
        DecorationOrdinal(a.BorderStyle, TGraphOrdinals::BorderCount, "border style").value_or(0);
    frame->BorderWidth = std::max(0, a.BorderWidth);
    frame->InnerBevel =
        DecorationOrdinal(a.InnerBevel, TGraphOrdinals::BevelCount, "inner bevel").value_or(0);
    frame->OuterBevel =
        DecorationOrdinal(a.OuterBevel, TGraphOrdinals::BevelCount, "outer bevel").value_or(0);
    frame->BevelWidth = std::max(1, a.PanelBevelWidth);
}
} // namespace

// ---- Mouse ----

TChartMouse::TChartMouse(QCustomPlot &plot) : QObject(&plot), FPlot(plot)
{
    setObjectName(QLatin1String(MouseName));
    FTimer.setInterval(StepMilliseconds);
    connect(&FTimer, &QTimer::timeout, this, &TChartMouse::Step);
    // Ours decide what a drag does; the plot's own rectangle only draws.
    plot.setInteraction(QCP::iRangeDrag, false);
    plot.setSelectionRectMode(QCP::srmCustom);
    connect(plot.selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect &rect, QMouseEvent *) { ZoomTo(rect); });
    plot.installEventFilter(this);
}

TChartMouse &TChartMouse::Install(QCustomPlot &plot)
{
    if (TChartMouse *mouse = Of(plot))
        return *mouse;
    return *new TChartMouse(plot);
}

TChartMouse *TChartMouse::Of(const QCustomPlot &plot)
{
    return plot.findChild<TChartMouse *>(QLatin1String(MouseName), Qt::FindDirectChildrenOnly);
}

void TChartMouse::SetSettings(const TChartMouseSettings &settings)
{
    FSettings = settings;
    FPlot.setInteraction(QCP::iRangeDrag, false);
    FPlot.setSelectionRectMode(settings.ZoomAllowed ? QCP::srmCustom : QCP::srmNone);
}

std::vector<QCPAxis *> TChartMouse::AxesOf(Qt::Orientations orientations) const
{
    std::vector<QCPAxis *> axes;
    QCPAxisRect *rect = FPlot.axisRect();
    if (!rect)
        return axes;
    QCPAxis::AxisTypes types;
    if (orientations.testFlag(Qt::Horizontal))
        types |= QCPAxis::atBottom | QCPAxis::atTop;
    if (orientations.testFlag(Qt::Vertical))
        types |= QCPAxis::atLeft | QCPAxis::atRight;
    for (QCPAxis *axis : rect->axes(types))
        if (axis->visible())
            axes.push_back(axis);
    return axes;
}

void TChartMouse::ZoomTo(const QRect &rect)
{
    if (!FSettings.ZoomAllowed)
        return;
    const QRect r = rect.normalized();
    const Qt::Orientations dirs = FSettings.ZoomDirections;
    // The drag must reach the smallest size in each direction it zooms.
    const int minimum = std::max(0, FSettings.MinimumPixels);
    if ((dirs.testFlag(Qt::Horizontal) && r.width() < minimum) ||
        (dirs.testFlag(Qt::Vertical) && r.height() < minimum) || (r.width() < 1 && r.height() < 1))
        return;
    FTimer.stop();
    FMoves.clear();
    for (QCPAxis *axis : AxesOf(dirs)) {
        const bool horizontal = axis->orientation() == Qt::Horizontal;
        double lo = axis->pixelToCoord(horizontal ? r.left() : r.bottom());
        double hi = axis->pixelToCoord(horizontal ? r.right() : r.top());
        if (lo > hi)
            std::swap(lo, hi);
        if (!(hi > lo))
            continue;
        const QCPRange from = axis->range();
        FMoves.push_back({axis, from.lower, from.upper, lo, hi, from.lower, from.upper});
    }
    if (FMoves.empty())
        return;
    FSteps = FSettings.Animated ? std::clamp(FSettings.AnimationSteps, 1, 100) : 1;
    FStep = 0;
    Step();
    if (FStep < FSteps)
        FTimer.start();
}

void TChartMouse::Step()
{
    // Someone else moved an axis meanwhile (a key, an undo of the zoom): that wins.
    for (const TAxisMove &m : FMoves)
        if (m.Axis->range().lower != m.SetLower || m.Axis->range().upper != m.SetUpper) {
            FTimer.stop();
            FMoves.clear();
            return;
        }
    ++FStep;
    const double f = double(FStep) / double(FSteps);
    for (const TAxisMove &m : FMoves) {
        const double lo = FStep == FSteps ? m.ToLower : m.FromLower + (m.ToLower - m.FromLower) * f;
        const double hi = FStep == FSteps ? m.ToUpper : m.FromUpper + (m.ToUpper - m.FromUpper) * f;
        m.Axis->setRange(lo, hi);
    }
    if (ViewMoved)
        ViewMoved();
    // What the steps left, after the plot's own reactions to the new ranges.
    for (TAxisMove &m : FMoves) {
        m.SetLower = m.Axis->range().lower;
        m.SetUpper = m.Axis->range().upper;
    }
    FPlot.replot(QCustomPlot::rpQueuedReplot);
    if (FStep >= FSteps) {
        FTimer.stop();
        FMoves.clear();
    }
}

bool TChartMouse::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &FPlot)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // The plot's rectangle would start with any button: only the zoom button draws one.
        const bool zoom = FSettings.ZoomAllowed && e->button() == FSettings.ZoomButton;
        FPlot.setSelectionRectMode(zoom ? QCP::srmCustom : QCP::srmNone);
        if (!zoom && FSettings.Panning.toInt() != 0 && e->button() == FSettings.ScrollButton) {
            FTimer.stop();
            FMoves.clear();
            FPanning = true;
            FPanMoved = false;
            FPanFrom = e->position().toPoint();
            FPanStart.clear();
            for (QCPAxis *axis : AxesOf(FSettings.Panning))
                FPanStart.push_back({axis, {axis->range().lower, axis->range().upper}});
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!FPanning)
            break;
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint d = e->position().toPoint() - FPanFrom;
        if (!FPanMoved && d.manhattanLength() < 3)
            break;
        FPanMoved = true;
        for (const auto &[axis, range] : FPanStart) {
            const bool horizontal = axis->orientation() == Qt::Horizontal;
            const int pixels = horizontal ? d.x() : d.y();
            const double span = range.second - range.first;
            const double length =
                horizontal ? axis->axisRect()->width() : axis->axisRect()->height();
            if (length <= 0)
                continue;
            // The data follows the mouse: dragging right shows what lies to the left.
            const double shift = span * pixels / length * (horizontal ? -1.0 : 1.0);
            axis->setRange(range.first + shift, range.second + shift);
        }
        if (ViewMoved)
            ViewMoved();
        FPlot.replot(QCustomPlot::rpQueuedReplot);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (FPanning && e->button() == FSettings.ScrollButton) {
            FPanning = false;
            const bool moved = FPanMoved;
            FPanMoved = false;
            // A click of the scroll button that did not pan opens the pop-up menu as before.
            if (!moved && e->button() == Qt::RightButton &&
                FPlot.contextMenuPolicy() == Qt::CustomContextMenu)
                emit FPlot.customContextMenuRequested(e->position().toPoint());
            if (moved)
                return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        // With the right button panning, the menu waits for a release without a drag.
        if (FSettings.Panning.toInt() != 0 && FSettings.ScrollButton == Qt::RightButton &&
            static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Mouse)
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

TChartMouseSettings ChartMouseSettingsOf(const TAdvancedGraph &a)
{
    TChartMouseSettings s;
    s.ZoomAllowed = a.ZoomAllowed;
    s.Animated = a.ZoomAnimated;
    s.AnimationSteps = std::max(1, a.AnimationSteps);
    s.MinimumPixels = std::max(0, a.MinimumPixels);
    if (const std::optional<int> d =
            DecorationOrdinal(a.ZoomDirection, TGraphOrdinals::DirectionCount, "zoom direction"))
        s.ZoomDirections = Directions[*d];
    if (const std::optional<int> b =
            DecorationOrdinal(a.ZoomButton, TGraphOrdinals::MouseButtonCount, "zoom mouse button"))
        s.ZoomButton = Buttons[*b];
    if (const std::optional<int> p =
            DecorationOrdinal(a.PanningMode, TGraphOrdinals::PanningCount, "panning mode"))
        s.Panning = Pannings[*p];
    if (const std::optional<int> b = DecorationOrdinal(
            a.ScrollButton, TGraphOrdinals::MouseButtonCount, "scroll mouse button"))
        s.ScrollButton = Buttons[*b];
    return s;
}

void ApplyAdvancedGraphToChart(QCustomPlot &plot, const TAdvancedGraph &a)
{
    const TChartMouseSettings mouse = ChartMouseSettingsOf(a);
    TChartMouse::Install(plot).SetSettings(mouse);
    // The zoom keys and the wheel zoom in the same directions as the mouse.
    plot.axisRect()->setRangeZoom(mouse.ZoomDirections);
    plot.axisRect()->setRangeDrag(mouse.Panning);
    QPen pen(Colour(a.ZoomPenColour), std::max(0, a.ZoomPenWidth));
    if (const std::optional<int> st =
            DecorationOrdinal(a.ZoomPenStyle, TGraphOrdinals::PenStyleCount, "zoom pen style"))
        pen.setStyle(PenStyles[*st]);
    if (!a.ZoomPenVisible)
        pen.setStyle(Qt::NoPen);
    plot.selectionRect()->setPen(pen);
    if (const std::optional<int> b = DecorationOrdinal(
            a.ZoomBrushStyle, TGraphOrdinals::BrushStyleCount, "zoom brush style"))
        plot.selectionRect()->setBrush(QBrush(Colour(a.ZoomBrushColour), BrushStyles[*b]));
    ApplyPanel(plot, a);
    ApplyTexts(plot, a);
}
