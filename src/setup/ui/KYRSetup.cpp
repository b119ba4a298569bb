/*
 * Builds the extra panel of the module setup dialog for one KYR pulse channel and converts between
 * what the panel shows and the channel's parameter words and scale. The constructor lays out the
 * panels and hands the frame its hooks: Encode packs the controls into parameters 1 to 5,
 * ScaleToWrite turns a fuel factor into the stored scale, and AfterWrite fills flow-rate channels
 * 4 and 5 after channel 2 is written. LoadExtras does the reverse and sets FLoading around
 * ModeChanged, so that loaded values are not overwritten by the defaults a user's mode change
 * would apply. The free KYR functions hold the unit factors and the wheel and pulse arithmetic.
 */
#include "setup/ui/KYRSetup.h"

#include "platform/Translations.h"
#include "setup/LoggerSetup.h"
#include "setup/ui/ModuleChannelFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cfenv>
#include <cmath>

namespace
{
// Registered under the "TKYRSetup" context, which is the context KYRText looks texts up in.
const TTranslationEntry kKYRTexts[] = {
    {"IDS_OUTPUTMODE",
     "Output Mode :", "Mode de sortie :", "Ausgabemodus :", "Modalità di uscita :"},
    {"IDS_FREQUENCY", "Frequency", "Fréquence", "Frequenz", "Frequenza"},
    {"IDS_RPM", "RPM", "tr/min", "U/min", "giri/min"},
    {"IDS_SPEEDKMH", "Speed (Kmh)", "Vitesse (km/h)", "Geschwindigkeit (km/h)", "Velocità (km/h)"},
    {"IDS_SPEEDMPH", "Speed(MPH)", "Vitesse (mph)", "Geschwindigkeit (mph)", "Velocità (mph)"},
    {"IDS_PULSECOUNTER", "Pulse Counter", "Compteur d'impulsions", "Impulszähler",
     "Contatore di impulsi"},
    {"IDS_FUEL_USED", "Fuel used", "Carburant consommé", "Kraftstoffverbrauch",
     "Carburante consumato"},
    {"IDS_FUEL_FLOW", "Fuel flow", "Débit de carburant", "Kraftstoffdurchfluss",
     "Flusso carburante"},
    {"IDS_PPR", "Pulses Per Revolution :", "Impulsions par tour :", "Impulse pro Umdrehung :",
     "Impulsi per giro :"},
    {"IDS_WHEELDIAM", "Wheel Diameter (mm) :", "Diamètre de roue (mm) :", "Raddurchmesser (mm) :",
     "Diametro ruota (mm) :"},
    {"IDS_SELECTWHEEL", "Click here to select wheel size",
     "Cliquez ici pour choisir la taille de roue", "Hier klicken, um die Radgröße zu wählen",
     "Fare clic qui per scegliere la misura della ruota"},
    {"IDS_COUNTERRESET", "Reset counter on brake trigger",
     "Remettre le compteur à zéro au déclenchement du frein",
     "Zähler beim Bremsauslöser zurücksetzen", "Azzera il contatore all'attivazione del freno"},
    {"IDS_RESETNOTE", "This option will  have no effect whilst in set-up",
     "Cette option  n'a aucun effet pendant la configuration",
     "Diese Option  hat während der Einrichtung keine Wirkung",
     "Questa opzione  non ha effetto durante la configurazione"},
    {"IDS_SPEEDSOURCE",
     "Speed source:", "Source de vitesse :", "Geschwindigkeitsquelle:", "Sorgente velocità:"},
    {"IDS_NOSOURCE", "No source", "Aucune source", "Keine Quelle", "Nessuna sorgente"},
    {"IDS_DAXOCAN", "DAxo CAN", "DAxo CAN", "DAxo CAN", "DAxo CAN"},
    {"IDS_KYRCH4", "KYR channel 4", "Canal KYR 4", "KYR-Kanal 4", "Canale KYR 4"},
    {"IDS_PULSESPERCC", "Pulses /cc:", "Impulsions /cc :", "Impulse /cc:", "Impulsi /cc:"},
    {"IDS_SMOOTHING", "Smoothing:", "Lissage :", "Glättung:", "Livellamento:"},
    {"IDS_TYRECAPTION", "Values Obtained From Tyre Wall", "Valeurs lues sur le flanc du pneu",
     "Werte von der Reifenflanke", "Valori ricavati dal fianco dello pneumatico"},
    {"IDS_WIDTH", "Width (mm)", "Largeur (mm)", "Breite (mm)", "Larghezza (mm)"},
    {"IDS_HEIGHT", "Height (%)", "Hauteur (%)", "Höhe (%)", "Altezza (%)"},
    {"IDS_RIM", "Diameter (inches)", "Diamètre (pouces)", "Durchmesser (Zoll)",
     "Diametro (pollici)"},
};
const TTranslationRegistrar kKYRRegistrar("TKYRSetup", kKYRTexts);

QString KYRText(const char *id)
{
    return Tr("TKYRSetup", id);
}

constexpr double KmPerMile = 1.609344;
// Index 0, 1 and 2 of each list line up with the unit codes used by KYRFuelFactor and
// KYRFuelUnitsOf.
const char *const kFuelUsedUnits[] = {"Litres", "Gal(UK)", "Gal(US)"};
const char *const kFuelFlowUnits[] = {"Litres/hr", "Gal(UK)/h", "Gal(US)/h"};
const char *const kRims[] = {"12", "13", "14",   "15", "16", "16.5", "17",
                             "18", "19", "19.5", "20", "21", "22",   "23"};

// Accepts digits only, so there is no sign and no separator, and an empty text is allowed; a
// maxLength of 0 leaves Qt's default length.
QLineEdit *DigitsEdit(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// An empty text, or one too long for an int, gives 0 rather than failing.
int Digits(const QLineEdit *e)
{
    bool ok = false;
    const int v = e->text().toInt(&ok);
    return ok ? v : 0;
}

// The tyre-size picker. OK waits until width and height are both chosen.
bool RunTyrePicker(QWidget *parent, int &width, int &height, QString &rim)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("KYRWheelSetup"));
    d.setWindowTitle(KYRText("IDS_TYRECAPTION"));
    auto *form = new QFormLayout(&d);
    auto *w = new QComboBox(&d);
    w->setObjectName(QStringLiteral("Wheel_Width"));
    for (int v = 145; v <= 335; v += 10)
        w->addItem(QString::number(v));
    auto *h = new QComboBox(&d);
    h->setObjectName(QStringLiteral("Wheel_Height"));
    for (int v = 30; v <= 85; v += 5)
        h->addItem(QString::number(v));
    auto *r = new QComboBox(&d);
    r->setObjectName(QStringLiteral("Wheel_Radius"));
    for (const char *rimText : kRims)
        r->addItem(QLatin1String(rimText));
    // With no entry selected, the user has to choose each value, and refresh can tell an untouched
    // box by its index of -1.
    for (QComboBox *box : {w, h, r})
        box->setCurrentIndex(-1);
    form->addRow(KYRText("IDS_WIDTH"), w);
    form->addRow(KYRText("IDS_HEIGHT"), h);
    form->addRow(KYRText("IDS_RIM"), r);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(buttons);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    // OK needs all three boxes chosen, the rim included, so the integer and rim results below are
    // always taken from real entries.
    auto refresh = [w, h, r, ok] {
        ok->setEnabled(w->currentIndex() >= 0 && h->currentIndex() >= 0 && r->currentIndex() >= 0);
    };
    for (QComboBox *box : {w, h, r})
        QObject::connect(box, &QComboBox::currentIndexChanged, &d, refresh);
    refresh();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // On Cancel the caller's width, height and rim are left untouched.
    if (d.exec() != QDialog::Accepted)
        return false;
    width = w->currentText().toInt();
    height = h->currentText().toInt();
    rim = r->currentText();
    return true;
}
} // namespace

// Fuel used converts litres to UK or US gallons (1, 0.21997, 0.26417). Flow uses the same factors
// times 3600, per hour; for example, 3600 × 0.2199687986 = 791.88767496. Channel 2 picks flow, and
// any other channel picks used. Units outside 0..2 are clamped.
double KYRFuelFactor(int channelIndex, int units)
{
    static const double used[] = {1.0, 0.2199687986, 0.2641720524};
    static const double flow[] = {3600.0, 791.88767496, 951.01938864};
    units = std::clamp(units, 0, 2);
    return channelIndex == 2 ? flow[units] : used[units];
}

// "UK" is tested before "US". "Gal(UK)/h" gives 1 and "Gal(US)" gives 2, and any other text,
// "Litres" included, gives 0.
int KYRFuelUnitsOf(const QString &unitsText)
{
    if (unitsText.contains(QLatin1String("UK")))
        return 1;
    if (unitsText.contains(QLatin1String("US")))
        return 2;
    return 0;
}

// The diameter is twice the sidewall (width × aspect percent) plus the rim in millimetres. For
// 205/55 R16: 2 × 205 × 55 / 100 = 225.5, plus 16 × 25.4 = 406.4, gives 631.9, which rounds to
// 632.
int KYRWheelDiameter(int widthMm, int heightPercent, double rimInches)
{
    const double d = 2.0 * widthMm * heightPercent / 100.0 + rimInches * 25.4;
    // nearbyint follows the current rounding mode, so it is forced to round-to-nearest here and
    // the caller's mode is restored afterwards. Ties go to even, so 630.5 becomes 630 and 631.5
    // becomes 632.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(d);
    std::fesetround(previous);
    return int(rounded);
}

// This inverts ScaleToWrite's scale = F / (1000 × pulses per cc). A zero or non-finite scale gives
// 0, as does any quotient that is not finite.
int KYRPulsesPerCC(double factor, double storedScale)
{
    if (storedScale == 0.0 || !std::isfinite(storedScale))
        return 0;
    // With litres (F = 1) and a stored scale of 1 / 1,500,000, v = 1 / (1000 / 1,500,000) = 1500.
    // Adding 0.5 before floor rounds halves upward.
    const double v = factor / (1000.0 * storedScale);
    return std::isfinite(v) ? int(std::floor(v + 0.5)) : 0;
}

// The panels go into FExtras, which the base dialog provides. The frame hooks are set last, once
// every control they read exists.
TKYRSetup::TKYRSetup(TLoggerSetup &setup, uint8_t moduleType, QWidget *parent)
    : TModuleSetupDialog(setup, parent), FType(moduleType)
{
    setObjectName(QStringLiteral("KYRSetup"));
    const int channel = ChannelIndex();
    auto *layout = new QVBoxLayout(FExtras);
    auto *modeRow = new QFormLayout;
    FMode = new QComboBox(FExtras);
    FMode->setObjectName(QStringLiteral("Mode_ComboBox"));
    for (const char *id :
         {"IDS_FREQUENCY", "IDS_RPM", "IDS_SPEEDKMH", "IDS_SPEEDMPH", "IDS_PULSECOUNTER"})
        FMode->addItem(KYRText(id));
    // The last mode entry depends on the channel: Fuel used on channel 1, Fuel flow on channel 2,
    // and none on other channels, so the Fuel mode index exists only there.
    if (channel == 1)
        FMode->addItem(KYRText("IDS_FUEL_USED"));
    else if (channel == 2)
        FMode->addItem(KYRText("IDS_FUEL_FLOW"));
    modeRow->addRow(KYRText("IDS_OUTPUTMODE"), FMode);
    FFuelUnits = new QComboBox(FExtras);
    FFuelUnits->setObjectName(QStringLiteral("FuelUsed_ComboBox"));
    // The unit list is chosen once, at construction, from the channel index current at that
    // moment.
    for (const char *u : channel == 2 ? kFuelFlowUnits : kFuelUsedUnits)
        FFuelUnits->addItem(QLatin1String(u));
    FFuelUnits->hide();
    modeRow->addRow(FFuelUnits);
    layout->addLayout(modeRow);

    FPPRPanel = new QWidget(FExtras);
    FPPRPanel->setObjectName(QStringLiteral("PPR_Panel"));
    auto *ppr = new QFormLayout(FPPRPanel);
    FPPR = DigitsEdit(FPPRPanel, "PPR_Edit");
    ppr->addRow(KYRText("IDS_PPR"), FPPR);
    layout->addWidget(FPPRPanel);

    FWheelPanel = new QWidget(FExtras);
    FWheelPanel->setObjectName(QStringLiteral("WheelDiam_Panel"));
    auto *wheel = new QFormLayout(FWheelPanel);
    auto *wheelRow = new QHBoxLayout;
    FWheel = DigitsEdit(FWheelPanel, "WheelDiam_Edit");
    auto *pick = new QPushButton(QStringLiteral("…"), FWheelPanel);
    pick->setObjectName(QStringLiteral("SelectDefaultWheel_Btn"));
    pick->setToolTip(KYRText("IDS_SELECTWHEEL"));
    pick->setAutoDefault(false);
    wheelRow->addWidget(FWheel);
    wheelRow->addWidget(pick);
    wheel->addRow(KYRText("IDS_WHEELDIAM"), wheelRow);
    FWheelDescription = new QLabel(FWheelPanel);
    FWheelDescription->setObjectName(QStringLiteral("WheelDescription_Label"));
    FWheelDescription->hide();
    wheel->addRow(FWheelDescription);
    layout->addWidget(FWheelPanel);

    FFuelPanel = new QWidget(FExtras);
    FFuelPanel->setObjectName(QStringLiteral("FuelFlow_Panel"));
    auto *fuel = new QFormLayout(FFuelPanel);
    FSpeedSource = new QComboBox(FFuelPanel);
    FSpeedSource->setObjectName(QStringLiteral("SpeedSource_ComboBox"));
    for (const char *id : {"IDS_NOSOURCE", "IDS_DAXOCAN", "IDS_KYRCH4"})
        FSpeedSource->addItem(KYRText(id));
    FSpeedSourceLabel = new QLabel(KYRText("IDS_SPEEDSOURCE"), FFuelPanel);
    fuel->addRow(FSpeedSourceLabel, FSpeedSource);
    FPulsesPerCC = DigitsEdit(FFuelPanel, "PulsesPerCC_Edit");
    fuel->addRow(KYRText("IDS_PULSESPERCC"), FPulsesPerCC);
    FSmoothing = DigitsEdit(FFuelPanel, "Smoothing_Edit", 4);
    FSmoothingLabel = new QLabel(KYRText("IDS_SMOOTHING"), FFuelPanel);
    fuel->addRow(FSmoothingLabel, FSmoothing);
    layout->addWidget(FFuelPanel);

    FResetPanel = new QWidget(FExtras);
    FResetPanel->setObjectName(QStringLiteral("Reset_Panel"));
    auto *reset = new QVBoxLayout(FResetPanel);
    FReset = new QCheckBox(KYRText("IDS_COUNTERRESET"), FResetPanel);
    FReset->setObjectName(QStringLiteral("CounterReset_CheckBox"));
    reset->addWidget(FReset);
    reset->addWidget(new QLabel(KYRText("IDS_RESETNOTE"), FResetPanel));
    layout->addWidget(FResetPanel);
    layout->addStretch();

    // The two-channel modules count no pulses and measure no fuel.
    if (moduleType == 17 || moduleType == 19) {
        // This removes the combo's last entry, which is the fuel entry on channels 1 and 2 and
        // Pulse Counter on the other channels.
        FMode->removeItem(FMode->count() - 1);
        FReset->setChecked(false);
    }

    // activated, textEdited and clicked fire only on user action, so values set by LoadExtras
    // never mark the frame as changed.
    connect(FMode, &QComboBox::activated, this, [this] {
        ModeChanged();
        FFrame->Changed();
    });
    connect(FFuelUnits, &QComboBox::activated, this, [this] {
        FuelUnitsChanged();
        FFrame->Changed();
    });
    connect(FSpeedSource, &QComboBox::activated, this, [this] { FFrame->Changed(); });
    for (QLineEdit *e : {FPPR, FWheel, FPulsesPerCC, FSmoothing})
        connect(e, &QLineEdit::textEdited, this, [this] { FFrame->Changed(); });
    connect(FReset, &QCheckBox::clicked, this, [this] { FFrame->Changed(); });
    connect(pick, &QPushButton::clicked, this, &TKYRSetup::SelectDefaultWheel);
    // The picker is held in a member hook, and SelectDefaultWheel calls it only through that hook,
    // so the hook can be replaced.
    PickTyre = [this](int &w, int &h, QString &rim) { return RunTyrePicker(this, w, h, rim); };
    FFrame->EncodeChannel = [this](TModuleChannel &c) { Encode(c); };
    // Checked whether shown or not: a hidden field is still written into its word.
    FFrame->HostFieldsValid = [this] {
        // Each result is taken on its own line before they are combined, so every field is marked
        // even when an earlier one fails.
        const bool ppr = MarkParameterWordField(FPPR);
        const bool wheel = MarkParameterWordField(FWheel);
        // Fuel is counted by dividing by the pulses per cc: without them the unit factor alone
        // would go to the module as its scale, a litre or more for every pulse.
        const bool pulses =
            MarkChannelField(FPulsesPerCC, !FuelMode() || Digits(FPulsesPerCC) >= 1);
        return ppr && wheel && pulses;
    };
    FFrame->ScaleToWrite = [this](double scale) {
        // The module divides its pulses by the stored scale: F / (1000 x pulses per cc).
        const int ppcc = Digits(FPulsesPerCC);
        // For example, litres with 1500 pulses per cc stores 1 / 1,500,000. Flow in litres per
        // hour stores 3600 / 1,500,000 = 0.0024. Modes other than fuel, and a count of 0, pass the
        // scale through unchanged.
        return FuelMode() && ppcc > 0 ? scale / (1000.0 * ppcc) : scale;
    };
    // Only channel 2 has flow-rate channels to fill; for every other channel the write counts as
    // complete.
    FFrame->AfterWrite = [this] { return ChannelIndex() != 2 || WriteFlowRateChannels(); };
}

int TKYRSetup::ChannelIndex() const
{
    return FSetup.Info.FSelectedChannel.GetChannelIndex();
}

int TKYRSetup::Mode() const
{
    return FMode->currentIndex();
}

void TKYRSetup::ModeChanged()
{
    // The mode constants are compared directly with the combo index, so the combo's order is the
    // stored mode order.
    const int mode = Mode();
    const bool speed = mode == SpeedKmh || mode == SpeedMph;
    const bool fuel = mode == Fuel;
    const bool flow = fuel && ChannelIndex() == 2;
    const bool twoChannel = FType == 17 || FType == 19;
    FWheelPanel->setVisible(speed);
    FPPRPanel->setVisible(mode == RPM || speed);
    FFuelPanel->setVisible(fuel);
    FFuelUnits->setVisible(fuel);
    FSpeedSource->setVisible(flow);
    FSpeedSourceLabel->setVisible(flow);
    FSmoothing->setVisible(flow);
    FSmoothingLabel->setVisible(flow);
    FResetPanel->setVisible(!twoChannel && (mode == PulseCounter || (fuel && !flow)));
    FFrame->UnitsEdit()->setVisible(!fuel);
    // RPM, speed and fuel derive their scale and offset from the other fields, so the user cannot
    // type them.
    const bool locked = mode == RPM || speed || fuel;
    FFrame->ScaleEdit()->setReadOnly(locked);
    FFrame->OffsetEdit()->setReadOnly(locked);
    // While loading, only visibility and read-only states change; the scale, offset and units read
    // from the logger stay as they are.
    if (FLoading)
        return;
    if (mode == RPM || speed) {
        FFrame->ScaleEdit()->setText(QStringLiteral("1"));
        FFrame->OffsetEdit()->setText(QStringLiteral("0"));
    } else if (flow) {
        // Flow starts in litres per hour; the list goes there too, or it would show other
        // units than the ones written.
        FFuelUnits->setCurrentIndex(0);
        FuelUnitsChanged();
        FFrame->OffsetEdit()->setText(QStringLiteral("0"));
    } else if (fuel) {
        FFrame->ScaleEdit()->setText(QStringLiteral("1"));
        FFrame->OffsetEdit()->setText(QStringLiteral("0"));
        FuelUnitsChanged();
    } else {
        // Modes without fixed units restore the units the channel was loaded with, undoing fuel
        // units shown earlier.
        FFrame->UnitsEdit()->setText(FStoredUnits);
    }
}

void TKYRSetup::FuelUnitsChanged()
{
    // With no unit selected, the index is -1, and the max reads that as litres.
    const int units = std::max(0, FFuelUnits->currentIndex());
    FFrame->UnitsEdit()->setText(FFuelUnits->currentText());
    // Eleven significant digits show every factor in full, for example 791.88767496.
    FFrame->ScaleEdit()->setText(QString::number(KYRFuelFactor(ChannelIndex(), units), 'g', 11));
}

void TKYRSetup::Encode(TModuleChannel &c) const
{
    const int channel = ChannelIndex();
    c.SetParam(1, int16_t(Digits(FPPR)));
    c.SetParam(2, int16_t(Digits(FWheel)));
    // When channel 2 is not in fuel mode, parameter 3 is just the speed-source index. On other
    // channels it is 0.
    int p3 = channel == 2 ? std::max(0, FSpeedSource->currentIndex()) : 0;
    if (FuelMode() && channel == 2)
        p3 = std::min(Digits(FSmoothing), 1000) | (std::max(0, FSpeedSource->currentIndex()) << 12);
    c.SetParam(3, int16_t(p3));
    // The high byte stores the mode index plus 1, so a stored 0 loads back as mode 0; the low byte
    // is always 1.
    c.SetParam(4, int16_t(((Mode() + 1) << 8) | 1));
    const uint16_t p5 = uint16_t(c.GetParam(5));
    // Only bit 0x10 of parameter 5 is changed; the word's other bits are read back and kept.
    c.SetParam(5, int16_t(FReset->isChecked() ? (p5 | 0x10) : (p5 & ~0x10)));
}

bool TKYRSetup::WriteFlowRateChannels()
{
    THalvernModule *module = FSetup.Info.Module(FSetup.Info.FSelectedChannel.GetModuleSlot());
    // Only the six-channel modules have the two flow-rate channels to fill.
    if (!module || module->FChannels.size() < 6)
        return true;
    // The units are taken from the units edit, so the flow-rate units follow the fuel units last
    // shown there.
    const int units = KYRFuelUnitsOf(FFrame->UnitsEdit()->text());
    struct TFlow {
        int Index;
        const char *Name;
        const char *Units[3];
        double Scale[3];
    };
    const TFlow flows[] = {
        {4, "FlowRate1", {"li/100km", "gUK/100mi", "gUS/100mi"}, {1.0, KmPerMile, KmPerMile}},
        {5, "FlowRate2", {"km/litre", "mi/gUK", "mi/gUS"}, {1.0, 1 / KmPerMile, 1 / KmPerMile}},
    };
    TSelectedChannel &selected = FSetup.Info.FSelectedChannel;
    // The relay writes whichever channel is selected, so the index is switched to 4 and then 5 and
    // restored afterwards.
    const uint8_t own = selected.GetChannelIndex();
    bool written = true;
    for (const TFlow &f : flows) {
        selected.SetChannelIndex(uint8_t(f.Index));
        written = FSetup.Relay().WriteModuleChannel(
            QLatin1String(f.Name), QLatin1String(f.Units[units]), float(f.Scale[units]), 0.0f);
        if (!written)
            break;
    }
    // The own index is restored whether or not the writes succeeded; the first failure stops the
    // loop and is returned.
    selected.SetChannelIndex(own);
    return written;
}

void TKYRSetup::SelectDefaultWheel()
{
    int width = 0, height = 0;
    QString rim;
    // If the hook is empty or the picker is cancelled, the wheel field and description keep their
    // current values.
    if (!PickTyre || !PickTyre(width, height, rim))
        return;
    // For example, 205, 55 and "16" fill 632 into the field and show "205 / 55 R16" below it.
    FWheel->setText(QString::number(KYRWheelDiameter(width, height, rim.toDouble())));
    FWheelDescription->setText(QStringLiteral("%1 / %2 R%3").arg(width).arg(height).arg(rim));
    FWheelDescription->show();
    FFrame->Changed();
}

void TKYRSetup::LoadExtras()
{
    const TModuleChannel *c = Channel();
    if (!c)
        return;
    FLoading = true;
    const int channel = ChannelIndex();
    FStoredUnits = c->Units();
    // This inverts Encode's parameter 4. A high byte of 0 gives -1, which the index check further
    // down turns into mode 0.
    const int modeCode = (uint16_t(c->GetParam(4)) >> 8) - 1;
    // Fuel is accepted only on channels 1 and 2, and only where the combo still has the entry;
    // two-channel modules removed it.
    const bool fuel =
        modeCode == Fuel && (channel == 1 || channel == 2) && modeCode < FMode->count();
    // 1500 is the pulses-per-cc value shown for any channel not loaded in fuel mode.
    int ppcc = 1500;
    if (fuel) {
        const int units = KYRFuelUnitsOf(FStoredUnits);
        const double factor = KYRFuelFactor(channel, units);
        // The stored units text is used when it is an exact list entry; otherwise the unit code
        // decoded from that text selects the entry.
        const int stored = FFuelUnits->findText(FStoredUnits);
        FFuelUnits->setCurrentIndex(stored >= 0 ? stored : units);
        // The stored scale already includes the pulses per cc, so the count is recovered from it
        // and the unit factor.
        ppcc = KYRPulsesPerCC(factor, c->GetScale());
        if (channel == 2) {
            const uint16_t p3 = uint16_t(c->GetParam(3));
            // Source codes above 2 fall back to the last source; the smoothing is read from the
            // low 12 bits.
            FSpeedSource->setCurrentIndex(std::min(int(p3 >> 12), 2));
            FSmoothing->setText(QString::number(p3 & 0xFFF));
        }
    } else if (channel == 2) {
        FSpeedSource->setCurrentIndex(std::clamp(int(c->GetParam(3)), 0, 2));
    }
    // This call changes the index programmatically, so activated does not fire, and ModeChanged is
    // called directly below.
    FMode->setCurrentIndex(modeCode >= 0 && modeCode < FMode->count() ? modeCode : 0);
    ModeChanged();
    // The bit is the channel's whatever mode shows it: Apply writes the box back, so a box
    // loaded blank behind a hidden panel would clear a reset the user never saw. The
    // two-channel modules have no counter to reset.
    const bool twoChannel = FType == 17 || FType == 19;
    FReset->setChecked(!twoChannel && (uint16_t(c->GetParam(5)) & 0x10) != 0);
    FPulsesPerCC->setText(QString::number(ppcc));
    FPPR->setText(QString::number(c->GetParam(1)));
    FWheel->setText(QString::number(c->GetParam(2)));
    // The scale edit shows the bare unit factor and not the stored scale, because ScaleToWrite
    // divides by the pulses per cc again on write.
    if (fuel)
        FFrame->ScaleEdit()->setText(
            QString::number(KYRFuelFactor(channel, KYRFuelUnitsOf(FStoredUnits)), 'g', 11));
    FLoading = false;
}
