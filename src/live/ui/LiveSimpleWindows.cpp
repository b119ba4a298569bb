// The numerical, text, meter, level bar and compass windows: each draws the value the common
// behaviour hands it.
#include "core/model/GlobalVariables.h"
#include "live/LiveChannels.h"
#include "live/ui/DAXODataMenu.h"
#include "live/ui/LiveColours.h"
#include "live/ui/LiveWindowTexts.h"
#include "live/ui/LiveWindowTypes.h"
#include "platform/ColourNames.h"
#include "platform/NumberFormat.h"
#include "platform/widgets/ColourChoice.h"
#include "platform/widgets/DigitGroup.h"
#include "platform/widgets/LiveGauges.h"

#include <QInputDialog>
#include <QMenu>

#include <cmath>

namespace
{
// Wraps the number format's decimal separator as a QChar; the numerical window passes it to
// MatrixText so its digits use the same separator as the rest of the program.
QChar WindowSeparator()
{
    return QLatin1Char(DecimalSeparator());
}

// An edit item of the Set-Up menu: asks for a text and hands it to `apply`.
void AddEditItem(QWidget *window, QMenu *menu, const char *textId, std::function<QString()> current,
                 std::function<void(const QString &)> apply)
{
    // The text id goes onto the action through SetTextId so Retranslate can relabel it. The same
    // text serves as both the dialog's title and its label.
    QAction *a = menu->addAction(LiveText(textId));
    SetTextId(a, textId);
    // current() runs only when the item is triggered, so the dialog starts from the value as it is
    // then, not as it was when the menu was built.
    QObject::connect(a, &QAction::triggered, window, [window, textId, current, apply] {
        bool ok = false;
        const QString text = QInputDialog::getText(window, LiveText(textId), LiveText(textId),
                                                   QLineEdit::Normal, current(), &ok);
        // A cancelled dialog leaves everything untouched. Otherwise apply receives the raw text
        // and checks it itself; the callers here drop its bool, so a refused text simply changes
        // nothing.
        if (ok)
            apply(text);
    });
}
} // namespace

// Maps a display type to the window class that shows it. A type outside the six cases gives
// nullptr, which the caller has to handle.
TLiveWindow *CreateLiveWindow(TDAXODataMenu &registry, uint8_t type, QWidget *owner)
{
    switch (type) {
    case DisplayNumerical:
        return new TLiveMatrix(registry, owner);
    case DisplayLineGraph:
        return new TLiveLineGraph(registry, owner);
    case DisplayLevelBar:
        return new TLiveLevelBar(registry, owner);
    case DisplayMeter:
        return new TLiveMeter(registry, owner);
    case DisplayCompass:
        return new TLiveCompass(registry, owner);
    case DisplayText:
        return new TLiveText(registry, owner);
    default:
        return nullptr;
    }
}

// True for the two types whose constructors fix the window to the size of the widget they hold, so
// the user cannot resize them.
bool FixedSizeType(uint8_t type)
{
    return type == DisplayNumerical || type == DisplayLevelBar;
}

// ---- Numerical -----------------------------------------------------------------------------

TLiveMatrix::TLiveMatrix(TDAXODataMenu &registry, QWidget *owner)
    : TLiveWindow(registry, DisplayNumerical, owner), VrMatrix1(new TLedMatrix(this))
{
    // The window takes exactly the matrix's size; FitToCode repeats this whenever the character
    // count changes.
    setFixedSize(VrMatrix1->size());
    BuildMenus();
}

void TLiveMatrix::FitToCode(int code)
{
    // The code is recorded before the width check, so NewSample stops calling this for the same
    // code even when the width already fits.
    FPreviousCode = code;
    const int chars = MatrixCharacters(code);
    if (chars == VrMatrix1->Characters())
        return;
    VrMatrix1->SetCharacters(chars);
    // After a refit the new geometry goes into the record, so a saved desktop brings the window
    // back at the fitted size.
    setFixedSize(VrMatrix1->size());
    if (TDAXOLiveData *r = Record())
        r->WindowRect = geometry();
}

void TLiveMatrix::NewSample()
{
    // Checked on every sample, so a change of channel reshapes the matrix before that channel's
    // first value is drawn.
    if (Tag() != FPreviousCode)
        FitToCode(Tag());
    TLiveWindow::NewSample();
}

double TLiveMatrix::ShowValue(double y, double raw)
{
    // Without GlobalVariables, family and unit type fall back to 0.
    const int family = GlobalVariables ? GlobalVariables->DAXOType.LoggerFamily : 0;
    const int unitType = GlobalVariables ? GlobalVariables->DAXOType.UnitType : 0;
    const TMatrixShow show = MatrixText(Tag(), raw, y, family, unitType, WindowSeparator());
    VrMatrix1->SetText(show.Text);
    // MatrixText chooses both the text and the value the alert tests, and the two need not be the
    // same number.
    return show.AlertValue;
}

void TLiveMatrix::ClearDisplay()
{
    // An empty text blanks the matrix when comms are lost or the channel changes.
    VrMatrix1->SetText(QString());
}

// ---- Text ----------------------------------------------------------------------------------

TLiveText::TLiveText(TDAXODataMenu &registry, QWidget *owner)
    : TLiveWindow(registry, DisplayText, owner), VrDigitGroup1(new THvDigitGroup(this))
{
    // The first colour is the low (background) one and the second the digit colour. Black and
    // green hold only until ApplyRecord applies the record's colours.
    VrDigitGroup1->SetPalette(Qt::black, Qt::green);
    VrDigitGroup1->SetLeadingZero(false);
    resize(191, 92);
    BuildMenus();
}

void TLiveText::ApplyRecord(const TDAXOLiveData &record, bool fromStored)
{
    TLiveWindow::ApplyRecord(record, fromStored);
    VrDigitGroup1->SetDigits(record.Digits());
    VrDigitGroup1->SetDecimals(record.Decimals());
    // Both colour setters also write the colour into the window's record when it has one.
    SetFontColour(record.DisplayColour);
    SetBackgroundColour(record.BackgroundColour);
}

double TLiveText::ShowValue(double y, double)
{
    // The time is smoothed as seconds and written as hhmmss.cc only now: an average of the
    // written numbers would not be a time (59.95 s and 00.00 s of the next minute give 79.98).
    if (Tag() == 1)
        y = TimeAsNumber(y);
    // Code 107, the RX count item of the serial status menu, never reaches the digit group, but
    // its value is still returned for the alert test.
    if (Tag() != 107)
        VrDigitGroup1->SetValue(y);
    return y;
}

void TLiveText::ClearDisplay()
{
    // Clears to zero rather than to blank.
    VrDigitGroup1->SetValue(0);
}

// The window's record keeps digits and decimals a byte each, and the digit group paints at most
// 30 decimals: a count outside what both hold would show one way now and another after a
// restore, so it is refused like any text that is not a count.
constexpr int kMaxDigitCount = 30;

bool TLiveText::SetDigitsText(const QString &text)
{
    const std::optional<int> v = ParseInt(QStringView(text));
    // Accepts 1 to 30. For example "0", "31" or "abc" is refused and nothing changes.
    if (!v || *v < 1 || *v > kMaxDigitCount)
        return false;
    VrDigitGroup1->SetDigits(*v);
    // WithDigits replaces only the digit count in DigitFormat, so the stored decimals survive.
    if (TDAXOLiveData *r = Record())
        r->DigitFormat = WithDigits(r->DigitFormat, *v);
    return true;
}

bool TLiveText::SetDecimalsText(const QString &text)
{
    const std::optional<int> v = ParseInt(QStringView(text));
    // Unlike the digit count, 0 decimals is accepted.
    if (!v || *v < 0 || *v > kMaxDigitCount)
        return false;
    VrDigitGroup1->SetDecimals(*v);
    if (TDAXOLiveData *r = Record())
        r->DigitFormat = WithDecimals(r->DigitFormat, *v);
    return true;
}

void TLiveText::SetFontColour(uint32_t colour)
{
    // Keeps the current background (low) colour and replaces only the digit colour.
    VrDigitGroup1->SetPalette(VrDigitGroup1->LowColour(), ToQColor(colour));
    if (TDAXOLiveData *r = Record())
        r->DisplayColour = colour;
}

void TLiveText::SetBackgroundColour(uint32_t colour)
{
    const QColor c = ToQColor(colour, QPalette::Window);
    // The background colour is also made the palette's low colour and the outline colour, so the
    // whole group uses one background colour.
    VrDigitGroup1->SetBackground(c);
    VrDigitGroup1->SetPalette(c, VrDigitGroup1->HighColour());
    VrDigitGroup1->SetOutlineColor(c);
    if (TDAXOLiveData *r = Record())
        r->BackgroundColour = colour;
}

void TLiveText::AddSetupItems(QMenu *setup)
{
    AddEditItem(
        this, setup, "IDS_DIGITS", [this] { return QString::number(VrDigitGroup1->Digits()); },
        [this](const QString &t) { SetDigitsText(t); });
    AddEditItem(
        this, setup, "IDS_DECIMALS", [this] { return QString::number(VrDigitGroup1->Decimals()); },
        [this](const QString &t) { SetDecimalsText(t); });
    AddItem(setup, "IDS_FONTCOLOUR", [this] {
        const QColor c = ChooseColour(VrDigitGroup1->HighColour(), this);
        // A cancelled colour choice gives an invalid QColor and leaves the colour unchanged.
        if (c.isValid())
            SetFontColour(FromQColor(c));
    });
    AddItem(setup, "IDS_BACKCOLOUR", [this] {
        const QColor c = ChooseColour(VrDigitGroup1->Background(), this);
        if (c.isValid())
            SetBackgroundColour(FromQColor(c));
    });
}

void TLiveText::resizeEvent(QResizeEvent *event)
{
    // The digit group fills the whole client area; the base handler then stores the geometry.
    VrDigitGroup1->setGeometry(rect());
    TLiveWindow::resizeEvent(event);
}

// ---- Meter ---------------------------------------------------------------------------------

TLiveMeter::TLiveMeter(TDAXODataMenu &registry, QWidget *owner)
    : TLiveWindow(registry, DisplayMeter, owner), Meter1(new TAngularMeter(this))
{
    setMinimumSize(175, 180);
    // The meter opens 20 px taller than its minimum size.
    resize(175, 200);
    BuildMenus();
}

void TLiveMeter::LoadAlertSettings()
{
    if (const TDAXOLiveData *r = Record()) {
        // The meter's present range and shares go to MeterZones as `now` alongside the record.
        // Without a record the meter keeps its current look, and only the base reloads the alerts.
        TZones now;
        now.Minimum = Meter1->Minimum();
        now.Maximum = Meter1->Maximum();
        now.Share1 = Meter1->Share1();
        now.Share2 = Meter1->Share2();
        const TZones z = MeterZones(*r, now);
        Meter1->SetRange(z.Minimum, z.Maximum);
        Meter1->SetZones(
            {ToQColor(z.Zone[0].Lit), ToQColor(z.Zone[1].Lit), ToQColor(z.Zone[2].Lit)}, z.Share1,
            z.Share2);
    }
    TLiveWindow::LoadAlertSettings();
}

double TLiveMeter::ShowValue(double y, double)
{
    Meter1->SetPosition(y);
    return y;
}

void TLiveMeter::ClearDisplay()
{
    // Clearing parks the needle at the bottom of the scale instead of at 0.
    Meter1->SetPosition(Meter1->Minimum());
}

void TLiveMeter::resizeEvent(QResizeEvent *event)
{
    // The meter leaves a strip 5 px wide on the right and 15 px high at the bottom.
    Meter1->setGeometry(0, 0, width() - 5, height() - 15);
    TLiveWindow::resizeEvent(event);
}

// ---- Level bar -----------------------------------------------------------------------------

TLiveLevelBar::TLiveLevelBar(TDAXODataMenu &registry, QWidget *owner)
    : TLiveWindow(registry, DisplayLevelBar, owner), VrIndicator1(new TLedIndicator(this))
{
    VrIndicator1->move(4, 4);
    // A 4 px margin on every side, hence indicator size plus 8 in each direction.
    setFixedSize(VrIndicator1->width() + 8, VrIndicator1->height() + 8);
    BuildMenus();
}

void TLiveLevelBar::LoadAlertSettings()
{
    if (TDAXOLiveData *r = Record()) {
        TZones now;
        now.Minimum = VrIndicator1->Minimum();
        now.Maximum = VrIndicator1->Maximum();
        now.Share1 = VrIndicator1->Share1();
        now.Share2 = VrIndicator1->Share2();
        // 15 LEDs is the default; LevelBarZones may replace it through the pointer.
        int leds = 15;
        const TZones z = LevelBarZones(*r, now, &leds);
        VrIndicator1->SetLedCount(leds);
        VrIndicator1->SetRange(z.Minimum, z.Maximum);
        std::array<TLedIndicator::TZoneStyle, 3> styles;
        for (int i = 0; i < 3; ++i) {
            const QColor lit = ToQColor(z.Zone[i].Lit);
            // A theme colour is known only here, so here its unlit half is taken too.
            const QColor unlit =
                IsPlainColour(z.Zone[i].Lit)
                    ? ToQColor(z.Zone[i].Unlit)
                    : QColor(lit.red() / 2, lit.green() / 2, lit.blue() / 2, lit.alpha());
            styles[size_t(i)] = {lit, unlit};
        }
        VrIndicator1->SetZones(styles, z.Share1, z.Share2);
    }
    TLiveWindow::LoadAlertSettings();
}

bool TLiveLevelBar::SetElementsText(const QString &text)
{
    // A count the bar would not keep is refused here: taken, it would show until the next
    // showing or set-up OK put 15 LEDs in its place without a word.
    const std::optional<int> v = ParseInt(QStringView(text));
    // The accepted range is 1 to MaxLevelBarElements.
    if (!v || *v <= 0 || *v > MaxLevelBarElements)
        return false;
    VrIndicator1->SetLedCount(*v);
    if (TDAXOLiveData *r = Record())
        r->ElementCount = *v;
    // After a new count is taken, the smoothing sum is zeroed so averaging starts again from the
    // next sample.
    Behaviour.SmoothSum = 0;
    return true;
}

double TLiveLevelBar::ShowValue(double y, double)
{
    // LevelBarHalfStep is derived from the range and the LED count, and LevelBarPosition uses it
    // to place y on the bar. The unadjusted y is still returned for the alert test.
    VrIndicator1->SetPosition(
        LevelBarPosition(y, LevelBarHalfStep(VrIndicator1->Minimum(), VrIndicator1->Maximum(),
                                             VrIndicator1->LedCount())));
    return y;
}

void TLiveLevelBar::ClearDisplay()
{
    VrIndicator1->SetPosition(VrIndicator1->Minimum());
}

void TLiveLevelBar::AddSetupItems(QMenu *setup)
{
    // The element count is the only extra set-up item for the level bar.
    AddEditItem(
        this, setup, "IDS_ELEMENTS", [this] { return QString::number(VrIndicator1->LedCount()); },
        [this](const QString &t) { SetElementsText(t); });
}

// ---- Compass -------------------------------------------------------------------------------

TLiveCompass::TLiveCompass(TDAXODataMenu &registry, QWidget *owner)
    : TLiveWindow(registry, DisplayCompass, owner), Meter1(new THvCompass(this))
{
    // Unlike the numerical and level bar windows, the compass starts at 250 by 250 and stays
    // resizable.
    resize(250, 250);
    BuildMenus();
}

double TLiveCompass::ShowValue(double y, double)
{
    Meter1->SetPosition(y);
    return y;
}

void TLiveCompass::ClearDisplay()
{
    // Clearing points the compass at 0 rather than at its minimum.
    Meter1->SetPosition(0);
}

void TLiveCompass::resizeEvent(QResizeEvent *event)
{
    // The compass fills the client area.
    Meter1->setGeometry(rect());
    TLiveWindow::resizeEvent(event);
}
