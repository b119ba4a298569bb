/*
 * Implements the module channel dialogs that add their own settings beside the shared frame. The
 * base dialog lays out the frame and an extras panel. On each show the program makes, it fills the
 * frame, then calls the subclass's LoadExtras, then clears the change flag and starts polling.
 * Subclasses feed their settings into the write through the frame's EncodeChannel hook: the
 * frequency module packs a range into one byte of parameter 1, and the input module writes mode,
 * edge and pulses per revolution into parameters 1 to 3. TTemperatureUnits sets units, scale and
 * offset from a combo choice for the thermocouple and input modules.
 */
#include "setup/ui/ModuleSetupDialogs.h"

#include "platform/Translations.h"
#include "setup/LoggerSetup.h"
#include "setup/ui/ModuleChannelFrame.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace
{
// Each entry is an id with its English, French, German and Italian texts, found through
// ModuleSetupText.
const TTranslationEntry kModuleSetupTexts[] = {
    {"IDS_FREQRANGE", "Frequency Range", "Plage de fréquence", "Frequenzbereich",
     "Intervallo di frequenza"},
    {"IDS_OFF", "OFF", "ARRÊT", "AUS", "SPENTO"},
    {"IDS_FREQNOTE",
     "Note: Changes made to frequency range will not come into effect until unit has been power "
     "cycled",
     "Remarque : les changements de plage de fréquence ne prendront effet qu'après une coupure "
     "de l'alimentation du module",
     "Hinweis: Änderungen des Frequenzbereichs werden erst nach Aus- und Einschalten des Moduls "
     "wirksam",
     "Nota: le modifiche all'intervallo di frequenza avranno effetto solo dopo aver spento e "
     "riacceso il modulo"},
    {"IDS_DEGC", "Degrees Celsius", "Degrés Celsius", "Grad Celsius", "Gradi Celsius"},
    {"IDS_DEGF", "Degrees Fahrenheit", "Degrés Fahrenheit", "Grad Fahrenheit", "Gradi Fahrenheit"},
    {"IDS_DEGK", "Degrees Kelvin", "Degrés Kelvin", "Grad Kelvin", "Gradi Kelvin"},
    {"IDS_USERDEFINED", "User Defined", "Défini par l'utilisateur", "Benutzerdefiniert",
     "Definito dall'utente"},
    {"IDS_FREQUENCY", "Frequency", "Fréquence", "Frequenz", "Frequenza"},
    {"IDS_PULSECOUNT", "Pulse Count", "Comptage d'impulsions", "Impulszählung",
     "Conteggio impulsi"},
    {"IDS_EVENTMARKER", "Event Marker", "Marqueur d'événement", "Ereignismarke",
     "Marcatore di evento"},
    {"IDS_EDGE", "Edge", "Front", "Flanke", "Fronte"},
    {"IDS_FALLING", "Falling", "Descendant", "Fallend", "Discesa"},
    {"IDS_RISING", "Rising", "Montant", "Steigend", "Salita"},
    {"IDS_ACTIVE", "Active", "Actif", "Aktiv", "Attivo"},
    {"IDS_LOW", "Low", "Bas", "Niedrig", "Basso"},
    {"IDS_HIGH", "High", "Haut", "Hoch", "Alto"},
    {"IDS_MODE", "Mode", "Mode", "Modus", "Modalità"},
    {"IDS_PPR", "Pulses Per Revolution", "Impulsions par tour", "Impulse pro Umdrehung",
     "Impulsi per giro"},
    {"IDS_UNITSCHOICE", "Units", "Unités", "Einheiten", "Unità"},
};
const TTranslationRegistrar kModuleSetupRegistrar("TModuleSetup", kModuleSetupTexts);

// Units as the module stores them: single-byte, the degree sign one byte.
const QString kCelsius = QStringLiteral("\u00B0C");
const QString kFahrenheit = QStringLiteral("\u00B0F");
const QString kKelvin = QStringLiteral("\u00B0K");
} // namespace

QString ModuleSetupText(const char *id)
{
    return Tr("TModuleSetup", id);
}

// --- Base ----------------------------------------------------------------------------------

TModuleSetupDialog::TModuleSetupDialog(TLoggerSetup &setup, QWidget *parent)
    : QDialog(parent), FSetup(setup), FFrame(new THalvernChannelFrame(setup, this)),
      FExtras(new QWidget(this))
{
    setWindowTitle(ModuleChannelText("IDS_CAPTION"));
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(FFrame);
    layout->addWidget(FExtras);
    // A close the frame accepts ends the modal dialog through accept.
    connect(FFrame, &THalvernChannelFrame::CloseAccepted, this, &QDialog::accept);
}

TModuleChannel *TModuleSetupDialog::Channel() const
{
    // Returns null when the selected slot has no module or the index is past its channels, and
    // each LoadExtras then skips its loading. Otherwise the result points into the model's channel
    // vector.
    const TSelectedChannel &selected = FSetup.Info.FSelectedChannel;
    THalvernModule *module = FSetup.Info.Module(selected.GetModuleSlot());
    if (!module || selected.GetChannelIndex() >= module->FChannels.size())
        return nullptr;
    return &module->FChannels[selected.GetChannelIndex()];
}

void TModuleSetupDialog::showEvent(QShowEvent *event)
{
    // A restore from minimised (or the window manager mapping the dialog again) comes as a
    // spontaneous show: reloading then would throw away the user's unapplied edits and the
    // question on closing. Only the program's own show loads the channel.
    if (event->spontaneous()) {
        QDialog::showEvent(event);
        return;
    }
    // LoadExtras runs after the frame is filled, so anything it writes into the frame's fields
    // replaces the stored texts.
    FFrame->ShowSelectedModuleChannel();
    LoadExtras();
    // Showing is not a change of the user's, nor is what the dialog's own loading put into
    // the frame's fields (a fuel channel's scale field shows its units' factor).
    FFrame->ForgetChanges();
    FFrame->StartTimer();
    QDialog::showEvent(event);
}

void TModuleSetupDialog::hideEvent(QHideEvent *event)
{
    // Minimised, the dialog is still open: a pending Apply or Close is served on the next tick.
    if (!event->spontaneous())
        FFrame->StopTimer();
    QDialog::hideEvent(event);
}

// --- Temperature units ---------------------------------------------------------------------

TTemperatureUnits::TTemperatureUnits(THalvernChannelFrame *frame, QWidget *parent)
    : QObject(parent), FFrame(frame), FBox(new QComboBox(parent))
{
    FBox->setObjectName(QStringLiteral("Units_ComboBox"));
    for (const char *id : {"IDS_DEGC", "IDS_DEGF", "IDS_DEGK", "IDS_USERDEFINED"})
        FBox->addItem(ModuleSetupText(id));
    // activated fires only on the user's pick. Load calls Choose directly for the stored units.
    connect(FBox, &QComboBox::activated, this, &TTemperatureUnits::Choose);
}

void TTemperatureUnits::Choose(int index)
{
    struct TChoice {
        const QString *Units;
        const char *Scale, *Offset;
    };
    // There is one row per combo entry, in order. User Defined keeps the units text, sets scale 1
    // and offset 0, and leaves the fields editable. The three fixed units make units, scale and
    // offset read-only.
    const TChoice choices[] = {{&kCelsius, "1", "0"},
                               {&kFahrenheit, "1.799276", "32.072357"},
                               {&kKelvin, "1", "273.15"},
                               {nullptr, "1", "0"}};
    // Indexes outside the four entries, including -1, do nothing.
    if (index < 0 || index > 3)
        return;
    FBox->setCurrentIndex(index);
    const TChoice &c = choices[index];
    if (c.Units)
        FFrame->UnitsEdit()->setText(*c.Units);
    FFrame->ScaleEdit()->setText(QLatin1String(c.Scale));
    FFrame->OffsetEdit()->setText(QLatin1String(c.Offset));
    for (QLineEdit *e : {FFrame->UnitsEdit(), FFrame->ScaleEdit(), FFrame->OffsetEdit()})
        e->setReadOnly(c.Units != nullptr);
    // This marks a change even when every field already held the choice's values.
    FFrame->Changed();
}

void TTemperatureUnits::Load(const TModuleChannel &channel)
{
    // Only the first blank-separated word counts: a stored "°F" gives index 1, and any other text
    // gives User Defined.
    const QString units = channel.Units().section(QLatin1Char(' '), 0, 0);
    int index = 3;
    if (units == kCelsius)
        index = 0;
    else if (units == kFahrenheit)
        index = 1;
    else if (units == kKelvin)
        index = 2;
    // Choose sets the combo and read-only state, but it also overwrites units, scale and offset
    // and marks a change. Reloading the frame puts the stored texts back and clears the flag.
    Choose(index);
    FFrame->ShowSelectedModuleChannel();
}

// --- Frequency module ----------------------------------------------------------------------

TQIN02Setup::TQIN02Setup(TLoggerSetup &setup, QWidget *parent) : TModuleSetupDialog(setup, parent)
{
    setObjectName(QStringLiteral("QIN02Setup"));
    auto *layout = new QVBoxLayout(FExtras);
    layout->addWidget(new QLabel(ModuleSetupText("IDS_FREQRANGE"), FExtras));
    FRange = new QComboBox(FExtras);
    FRange->setObjectName(QStringLiteral("ComboBox1"));
    FRange->addItem(ModuleSetupText("IDS_OFF"));
    for (const char *range :
         {"225 - 17kHz", "28Hz - 17kHz", "4Hz - 7.5kHz", "1Hz - 2kHz", "1Hz - 500Hz"})
        FRange->addItem(QLatin1String(range));
    layout->addWidget(FRange);
    FNote = new QLabel(ModuleSetupText("IDS_FREQNOTE"), FExtras);
    FNote->setObjectName(QStringLiteral("Label1"));
    FNote->setWordWrap(true);
    layout->addWidget(FNote);
    layout->addStretch();
    // Any range pick paints the power-cycle note red and marks a change. LoadExtras never resets
    // the colour, so it stays red for the dialog's lifetime.
    connect(FRange, &QComboBox::activated, this, [this] {
        FNote->setStyleSheet(QStringLiteral("color: #ff0000;"));
        FFrame->Changed();
    });
    FFrame->EncodeChannel = [this](TModuleChannel &c) {
        const uint8_t index = FSetup.Info.FSelectedChannel.GetChannelIndex();
        // Only channels 8 and 9 carry a range. Every other channel's copy goes out with its
        // parameters unchanged.
        if (index != 8 && index != 9)
            return;
        // Channel 8 keeps its range in the low byte of parameter 1 and channel 9 in the high byte;
        // the other byte is preserved. Example: word 0x0302 with range 4 gives 0x0304 on channel 8
        // and 0x0402 on channel 9.
        const uint16_t word = uint16_t(c.GetParam(1));
        // No selection (-1) is written as 0, the OFF entry.
        const uint16_t range = uint16_t(std::max(0, FRange->currentIndex()));
        c.SetParam(1,
                   int16_t(index == 8 ? (word & 0xFF00) | range : (word & 0x00FF) | (range << 8)));
    };
}

void TQIN02Setup::LoadExtras()
{
    const uint8_t index = FSetup.Info.FSelectedChannel.GetChannelIndex();
    FExtras->setVisible(index == 8 || index == 9);
    if (const TModuleChannel *c = Channel()) {
        const uint16_t word = uint16_t(c->GetParam(1));
        const int range = index == 8 ? (word & 0xFF) : (word >> 8);
        // A stored byte past the five ranges, e.g. 9, shows as OFF. Any Apply, even one that only
        // renames, then writes 0 into that byte.
        FRange->setCurrentIndex(range < FRange->count() ? range : 0);
    }
}

// --- Thermocouple module -------------------------------------------------------------------

TPX8Setup::TPX8Setup(TLoggerSetup &setup, QWidget *parent) : TModuleSetupDialog(setup, parent)
{
    setObjectName(QStringLiteral("PX8Setup"));
    auto *layout = new QVBoxLayout(FExtras);
    FUnits = new TTemperatureUnits(FFrame, FExtras);
    layout->addWidget(FUnits->Box());
    layout->addStretch();
}

void TPX8Setup::LoadExtras()
{
    if (const TModuleChannel *c = Channel())
        FUnits->Load(*c);
}

// --- Input module --------------------------------------------------------------------------

TInputModuleSetup::TInputModuleSetup(TLoggerSetup &setup, QWidget *parent)
    : TModuleSetupDialog(setup, parent)
{
    setObjectName(QStringLiteral("InputModuleSetup"));
    auto *layout = new QFormLayout(FExtras);
    // The panel is built once, for the channel selected when the dialog is made, so the selection
    // must already be set.
    const int index = ChannelIndex();
    // Channels 8 and 9 get temperature units. Channels 10 to 12 get mode and edge, and channel 12
    // also gets pulses per revolution. Other channels get no extras.
    if (index == 8 || index == 9) {
        FUnits = new TTemperatureUnits(FFrame, FExtras);
        layout->addRow(ModuleSetupText("IDS_UNITSCHOICE"), FUnits->Box());
    } else if (index >= 10 && index <= 12) {
        FMode = new QComboBox(FExtras);
        FMode->setObjectName(QStringLiteral("mode_ComboBox"));
        FMode->addItem(ModuleSetupText("IDS_FREQUENCY"));
        FMode->addItem(ModuleSetupText("IDS_PULSECOUNT"));
        // Only channel 10 offers Event Marker, as mode index 2.
        if (index == 10)
            FMode->addItem(ModuleSetupText("IDS_EVENTMARKER"));
        FEdge = new QComboBox(FExtras);
        FEdge->setObjectName(QStringLiteral("edge_ComboBox"));
        FEdgeLabel = new QLabel(ModuleSetupText("IDS_EDGE"), FExtras);
        if (index == 12) {
            FPPR = new QLineEdit(FExtras);
            FPPR->setObjectName(QStringLiteral("PPR_Edit"));
            // Six characters: a word the module holds above 32767 reads back negative
            // ("-15536") and must show whole to go back unchanged. What is typed is held to the
            // word's range when the fields are checked.
            FPPR->setMaxLength(6);
            // Typing is limited to digits, but setText is not validated, so a stored negative word
            // loaded by LoadExtras still shows.
            FPPR->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), FPPR));
            layout->addRow(ModuleSetupText("IDS_PPR"), FPPR);
            // textEdited is used so that LoadExtras's setText does not count as a change.
            connect(FPPR, &QLineEdit::textEdited, this, [this] { FFrame->Changed(); });
            // Apply stays disabled while the text falls outside int16, e.g. 40000.
            FFrame->HostFieldsValid = [this] { return MarkParameterWordField(FPPR); };
            // Channel 12 keeps an edge (not shown) and a mode (not asked).
            FMode->hide();
            FEdge->hide();
            FEdgeLabel->hide();
        } else {
            layout->addRow(ModuleSetupText("IDS_MODE"), FMode);
            layout->addRow(FEdgeLabel, FEdge);
        }
        // ModeChanged runs first, so any forced scale and offset are already in the fields when
        // the Apply state is refreshed.
        connect(FMode, &QComboBox::activated, this, [this] {
            ModeChanged();
            FFrame->Changed();
        });
        connect(FEdge, &QComboBox::activated, this, [this] { FFrame->Changed(); });
    }
    FExtras->setVisible(index >= 8 && index <= 12);
    FFrame->EncodeChannel = [this](TModuleChannel &c) {
        const int index = ChannelIndex();
        // Without a mode combo (channels 8 and 9, or any channel outside 8 to 12), the parameters
        // go out as read.
        if (!FMode)
            return;
        // Parameter 1 stores the mode as index + 1: 1 for frequency, 2 for pulse count, 3 for
        // event marker. Channel 12's stored mode is left as it is.
        if (index == 10 || index == 11)
            c.SetParam(1, int16_t(FMode->currentIndex() + 1));
        // The edge is also stored as index + 1. On channel 12 the hidden edge combo still holds
        // what LoadExtras read, so the stored edge goes back unchanged.
        c.SetParam(2, int16_t(FEdge->currentIndex() + 1));
        if (FPPR) {
            bool ok = false;
            const int ppr = FPPR->text().toInt(&ok);
            // Text that is not a number, such as a blank field, is written as 0.
            c.SetParam(3, int16_t(ok ? ppr : 0));
        }
    };
}

int TInputModuleSetup::ChannelIndex() const
{
    return FSetup.Info.FSelectedChannel.GetChannelIndex();
}

void TInputModuleSetup::ModeChanged()
{
    if (!FMode)
        return;
    const int mode = FMode->currentIndex();
    const bool frequency = mode == 0;
    // Switching to pulse count or event marker forces scale 1 and offset 0. While loading, the
    // stored values stay.
    if (!frequency && !FLoading) {
        FFrame->ScaleEdit()->setText(QStringLiteral("1"));
        FFrame->OffsetEdit()->setText(QStringLiteral("0"));
    }
    FFrame->ScaleEdit()->setReadOnly(!frequency);
    FFrame->OffsetEdit()->setReadOnly(!frequency);
    // The edge index is carried across the refill, which clear() would otherwise lose. For
    // example, index 1 shows as Rising, or as High once the labels change.
    const int edge = std::max(0, FEdge->currentIndex());
    FEdge->clear();
    if (mode == 2) {
        FEdgeLabel->setText(ModuleSetupText("IDS_ACTIVE"));
        FEdge->addItems({ModuleSetupText("IDS_LOW"), ModuleSetupText("IDS_HIGH")});
    } else {
        FEdgeLabel->setText(ModuleSetupText("IDS_EDGE"));
        FEdge->addItems({ModuleSetupText("IDS_FALLING"), ModuleSetupText("IDS_RISING")});
    }
    FEdge->setCurrentIndex(edge);
    // The edge is hidden for pulse count, and always on channel 12.
    const bool edgeShown = mode != 1 && !FPPR;
    FEdge->setVisible(edgeShown);
    FEdgeLabel->setVisible(edgeShown);
}

void TInputModuleSetup::LoadExtras()
{
    const TModuleChannel *c = Channel();
    if (!c)
        return;
    if (FUnits) {
        FUnits->Load(*c);
        return;
    }
    if (!FMode)
        return;
    FLoading = true;
    // A stored mode of 0 or below clamps to Frequency. A mode past the combo's entries also shows
    // Frequency, e.g. 3 on channel 11, which lacks Event Marker.
    const int mode = std::max(0, int(c->GetParam(1)) - 1);
    FMode->setCurrentIndex(mode < FMode->count() ? mode : 0);
    // On a first load the edge combo is still empty, because ModeChanged has not filled it yet.
    // Filling it here lets the index be set before ModeChanged reads it.
    if (FEdge->count() == 0)
        FEdge->addItems({ModuleSetupText("IDS_FALLING"), ModuleSetupText("IDS_RISING")});
    FEdge->setCurrentIndex(std::clamp(int(c->GetParam(2)) - 1, 0, 1));
    ModeChanged();
    FEdge->setCurrentIndex(std::clamp(int(c->GetParam(2)) - 1, 0, 1));
    if (FPPR)
        FPPR->setText(QString::number(c->GetParam(3)));
    FLoading = false;
}
