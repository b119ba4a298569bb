/*
 * Edits one record's display range, high and low alert levels, beep choices and colours in a
 * dialog. Load copies a record into the widgets; Store parses them back and writes the record only
 * when all four numbers parse; OK calls Store on a throwaway record purely to check input before
 * accepting. A key filter on the number edits allows only digits, one decimal separator and a
 * leading minus. Colours are kept as 0x00BBGGRR values in the dialog and changed through the
 * colour buttons. MakeCompact hides the range group and the colour buttons.
 */
#include "live/ui/LiveSetup.h"

#include "live/ui/LiveColours.h"
#include "live/ui/LiveWindowTexts.h"
#include "platform/NumberFormat.h"
#include "platform/widgets/ColourChoice.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace
{
// The key filter and Store both take the separator from DecimalSeparator, so anything typed is
// something Store can parse.
QChar SetupSeparator()
{
    return QLatin1Char(DecimalSeparator());
}

QString NumberText(double v)
{
    // Written with the same separator that Store parses with, so text from Load reads back
    // unchanged.
    return FormatGeneral(v, 15, DecimalSeparator());
}
} // namespace

TLiveSetup::TLiveSetup(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(LiveSetupText("IDS_CAPTION"));
    auto edit = [this] {
        auto *e = new QLineEdit(this);
        // Every number edit is filtered by eventFilter below.
        e->installEventFilter(this);
        return e;
    };
    Max_Value = edit();
    Min_Value = edit();
    High_Value = edit();
    Low_Value = edit();
    High_Enabled = new QCheckBox(LiveSetupText("IDS_ENABLED"), this);
    low_Enabled = new QCheckBox(LiveSetupText("IDS_ENABLED"), this);
    BeepAbove = new QCheckBox(LiveSetupText("IDS_BEEPABOVE"), this);
    BeepBelow = new QCheckBox(LiveSetupText("IDS_BEEPBELOW"), this);
    BeepBetween = new QCheckBox(LiveSetupText("IDS_BEEPBETWEEN"), this);
    High_Colour = new QPushButton(LiveSetupText("IDS_COLOUR"), this);
    Low_Colour = new QPushButton(LiveSetupText("IDS_COLOUR"), this);
    Default_Colour = new QPushButton(LiveSetupText("IDS_DEFAULTCOLOUR"), this);
    OK_Button = new QPushButton(LiveSetupText("IDS_OK"), this);
    Cancel_Button = new QPushButton(LiveSetupText("IDS_CANCEL"), this);
    FMessage = new QLabel(this);
    FMessage->setStyleSheet(QStringLiteral("color: red"));
    FMessage->hide();
    // These stay disabled until a matching level is enabled; EnableBeepBoxes sets them from the
    // level boxes.
    BeepAbove->setEnabled(false);
    BeepBelow->setEnabled(false);
    BeepBetween->setEnabled(false);

    Range_Group = new QGroupBox(LiveSetupText("IDS_RANGE"), this);
    auto *range = new QFormLayout(Range_Group);
    range->addRow(LiveSetupText("IDS_MAXIMUM"), Max_Value);
    range->addRow(LiveSetupText("IDS_MINIMUM"), Min_Value);

    auto level = [this](const char *title, QCheckBox *enabled, QCheckBox *beep, QLineEdit *value,
                        QPushButton *colour) {
        auto *g = new QGroupBox(LiveSetupText(title), this);
        auto *f = new QFormLayout(g);
        f->addRow(enabled, beep);
        f->addRow(LiveSetupText("IDS_VALUE"), value);
        f->addRow(colour);
        return g;
    };
    auto *alerts = new QGroupBox(LiveSetupText("IDS_LEVELALERTS"), this);
    auto *a = new QVBoxLayout(alerts);
    a->addWidget(level("IDS_HIGHLEVEL", High_Enabled, BeepAbove, High_Value, High_Colour));
    a->addWidget(level("IDS_LOWLEVEL", low_Enabled, BeepBelow, Low_Value, Low_Colour));
    a->addWidget(BeepBetween);
    a->addWidget(Default_Colour);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OK_Button);
    buttons->addWidget(Cancel_Button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Range_Group);
    layout->addWidget(alerts);
    layout->addWidget(FMessage);
    layout->addLayout(buttons);

    OK_Button->setDefault(true);
    // OK goes through TryAccept, so the dialog never closes while an edit holds no number.
    connect(OK_Button, &QPushButton::clicked, this, &TLiveSetup::TryAccept);
    connect(Cancel_Button, &QPushButton::clicked, this, &QDialog::reject);
    connect(High_Enabled, &QCheckBox::clicked, this, &TLiveSetup::EnableBeepBoxes);
    connect(low_Enabled, &QCheckBox::clicked, this, &TLiveSetup::EnableBeepBoxes);
    connect(High_Colour, &QPushButton::clicked, this, [this] { ColourButtonClick(0); });
    connect(Low_Colour, &QPushButton::clicked, this, [this] { ColourButtonClick(1); });
    connect(Default_Colour, &QPushButton::clicked, this, [this] { ColourButtonClick(2); });
    // Ctrl+F4 cancels the dialog.
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    connect(close, &QShortcut::activated, this, &QDialog::reject);
}

void TLiveSetup::Load(const TDAXOLiveData &r)
{
    Max_Value->setText(NumberText(r.RangeMax));
    Min_Value->setText(NumberText(r.RangeMin));
    High_Enabled->setChecked(r.HighAlertOn);
    High_Value->setText(NumberText(r.HighValue));
    HighColour = r.HighColour;
    LowColour = r.LowColour;
    DefaultColour = r.DisplayColour;
    low_Enabled->setChecked(r.LowAlertOn);
    Low_Value->setText(NumberText(r.LowValue));
    // The boxes are enabled first, then checked only when enabled: with HighAlertOn 0 and
    // BeepAbove set in BeepFlags, BeepAbove is left unchecked.
    EnableBeepBoxes();
    BeepAbove->setChecked(BeepAbove->isEnabled() && (r.BeepFlags & ::BeepAbove));
    BeepBelow->setChecked(BeepBelow->isEnabled() && (r.BeepFlags & ::BeepBelow));
    BeepBetween->setChecked(BeepBetween->isEnabled() && (r.BeepFlags & ::BeepBetween));
}

bool TLiveSetup::Store(TDAXOLiveData &r) const
{
    const char sep = DecimalSeparator();
    const auto max = ParseDouble(QStringView(Max_Value->text()), sep);
    const auto min = ParseDouble(QStringView(Min_Value->text()), sep);
    const auto high = ParseDouble(QStringView(High_Value->text()), sep);
    const auto low = ParseDouble(QStringView(Low_Value->text()), sep);
    // Nothing is written unless all four edits parse, so a failure leaves r untouched; in compact
    // mode the hidden range edits still have to hold numbers.
    if (!max || !min || !high || !low)
        return false;
    r.RangeMax = *max;
    r.RangeMin = *min;
    r.HighAlertOn = High_Enabled->isChecked() ? 1 : 0;
    r.LowAlertOn = low_Enabled->isChecked() ? 1 : 0;
    r.HighValue = *high;
    r.LowValue = *low;
    r.HighColour = HighColour;
    r.LowColour = LowColour;
    r.DisplayColour = DefaultColour;
    // Disabled beep boxes are always unchecked, so a flag is stored only for an enabled level.
    r.BeepFlags = uint8_t((BeepAbove->isChecked() ? ::BeepAbove : 0) |
                          (BeepBelow->isChecked() ? ::BeepBelow : 0) |
                          (BeepBetween->isChecked() ? ::BeepBetween : 0));
    return true;
}

void TLiveSetup::TryAccept()
{
    // Parsing into a throwaway record only checks the input; the failure message stays shown until
    // a later OK succeeds.
    TDAXOLiveData probe;
    if (!Store(probe)) {
        FMessage->setText(LiveSetupText("IDS_NOTANUMBER"));
        FMessage->show();
        return;
    }
    accept();
}

void TLiveSetup::MakeCompact()
{
    FCompact = true;
    Range_Group->hide();
    High_Colour->hide();
    Low_Colour->hide();
    Default_Colour->hide();
    adjustSize();
}

// A disabled box is also unchecked so that Store cannot save a beep for a level that is off;
// BeepBetween needs both levels enabled.
void TLiveSetup::EnableBeepBoxes()
{
    auto set = [](QCheckBox *box, bool on) {
        box->setEnabled(on);
        if (!on)
            box->setChecked(false);
    };
    set(BeepAbove, High_Enabled->isChecked());
    set(BeepBelow, low_Enabled->isChecked());
    set(BeepBetween, High_Enabled->isChecked() && low_Enabled->isChecked());
}

// Example: with text "-12" a separator is accepted when there is none yet, a second minus is
// refused, and a minus is accepted only at caret 0 when the text has none.
bool TLiveSetup::NumberKeyAccepted(const QString &text, int caret, QChar key, QChar separator)
{
    if (key.isDigit())
        return true;
    if (key == separator)
        return !text.contains(separator);
    if (key == QLatin1Char('-'))
        return !text.contains(QLatin1Char('-')) && caret == 0;
    return false;
}

bool TLiveSetup::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the key, so a refused character never reaches the edit.
    if (event->type() == QEvent::KeyPress) {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Editing keys (backspace, arrows, shortcuts) carry no printable text.
        if (edit && text.size() == 1 && text[0].isPrint() &&
            !NumberKeyAccepted(edit->text(), edit->cursorPosition(), text[0], SetupSeparator()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TLiveSetup::ColourButtonClick(int tag)
{
    // Tag 0 is the high colour, 1 the low one, and any other value the default colour.
    uint32_t &working = tag == 0 ? HighColour : tag == 1 ? LowColour : DefaultColour;
    // A cancelled choice gives an invalid colour and keeps the old value; FromQColor drops the
    // alpha.
    const QColor c = ChooseColour(ToQColor(working), this);
    if (c.isValid())
        working = FromQColor(c);
}
