/*
 * Implements the frame shared by every module channel dialog. The constructor builds the name,
 * units, scale, offset and live fields with Apply and Close, and ShowSelectedModuleChannel fills
 * them from the model's selected channel. Edits only set a changed flag, and Apply is enabled once
 * scale, offset and the host's fields read. The buttons merely raise requests that Tick serves,
 * one per tick: Apply writes through the relay, Close asks about unsaved edits, and otherwise the
 * live value is polled into the field and the zoom window. Hosts hook in through EncodeChannel,
 * ScaleToWrite, AfterWrite and HostFieldsValid.
 */
#include "setup/ui/ModuleChannelFrame.h"

#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "setup/LoggerSetup.h"
#include "setup/ui/LiveData.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Each entry is an id followed by its text in English, French, German and Italian, registered
// under the frame's context so ModuleChannelText finds it.
const TTranslationEntry kFrameTexts[] = {
    {"IDS_CAPTION", "Module Setup", "Configuration du module", "Moduleinrichtung",
     "Configurazione modulo"},
    {"IDS_NAME", "Name :", "Nom :", "Name :", "Nome :"},
    {"IDS_UNITS", "Units :", "Unités :", "Einheiten :", "Unità :"},
    {"IDS_SCALE", "Scale :", "Échelle :", "Skalierung :", "Scala :"},
    {"IDS_OFFSET", "Offset :", "Décalage :", "Versatz :", "Offset :"},
    {"IDS_LIVEDATA", "Live Data :", "Données en direct :", "Live-Daten :", "Dati in tempo reale :"},
    {"IDS_MAGNIFY", "Magnify Live Data", "Agrandir les données en direct", "Live-Daten vergrößern",
     "Ingrandisci dati in tempo reale"},
    {"IDS_APPLY", "Apply", "Appliquer", "Übernehmen", "Applica"},
    {"IDS_CLOSE", "Close", "Fermer", "Schließen", "Chiudi"},
    {"IDS_APPLYINGPLEASEWAIT", "Applying Changes - Please Wait",
     "Application des modifications - Veuillez patienter",
     "Änderungen werden übernommen - Bitte warten", "Applicazione modifiche - Attendere"},
    {"IDS_CLOSINGPLEASEWAIT", "Closing - Please Wait", "Fermeture - Veuillez patienter",
     "Wird geschlossen - Bitte warten", "Chiusura - Attendere"},
    {"IDS_WARNINGDATACHANGED", "Data has changed if you continue you will loose changes, proceed?",
     "Les données ont changé, si vous continuez les modifications seront perdues, continuer ?",
     "Die Daten wurden geändert; wenn Sie fortfahren, gehen die Änderungen verloren. Fortfahren?",
     "I dati sono cambiati, continuando le modifiche andranno perse. Procedere?"},
};
const TTranslationRegistrar kFrameRegistrar("THalvernChannel_Frame", kFrameTexts);

// Names and units travel as fixed fields without blanks or round brackets.
QString ChannelFieldText(QString text)
{
    // Example: "Oil (hot)" becomes "Oil_[hot]". The length never changes, so the cursor position
    // the edit handler restores stays valid.
    text.replace(QLatin1Char(' '), QLatin1Char('_'));
    text.replace(QLatin1Char('('), QLatin1Char('['));
    text.replace(QLatin1Char(')'), QLatin1Char(']'));
    return text;
}

const char *const kChannelRed = "color: #ff0000; border: 1px solid #ff0000;";
} // namespace

QString ModuleChannelText(const char *id)
{
    return Tr("THalvernChannel_Frame", id);
}

std::optional<double> ChannelNumber(const QString &text)
{
    // Both "1,5" and " 1.5 " give 1.5. The float check rejects a double such as 1e300, which is
    // finite but would become infinite as the single the module stores.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value) || !std::isfinite(float(value)))
        return std::nullopt;
    return value;
}

bool MarkChannelField(QLineEdit *edit, bool ok)
{
    edit->setStyleSheet(ok ? QString() : QLatin1String(kChannelRed));
    return ok;
}

bool MarkParameterWordField(QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    // A blank field passes. Otherwise the text must be an integer within int16: 40000 fails, while
    // -15536 passes.
    bool ok = text.isEmpty();
    if (!ok) {
        const int value = text.toInt(&ok);
        ok = ok && value >= std::numeric_limits<int16_t>::min() &&
             value <= std::numeric_limits<int16_t>::max();
    }
    return MarkChannelField(edit, ok);
}

// Rounded text would be written back as another number by an Apply that only meant to
// rename.
QString ChannelSingleText(float value)
{
    char text[64];
    // Fixed format with no precision gives the shortest digits that read back as the same float.
    // For example, 0.1f becomes "0.1" rather than a long expansion, and 1e-10f is written out in
    // full instead of in exponent form.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(double(value));
    return QString::fromLatin1(text, result.ptr - text);
}

THalvernChannelFrame::THalvernChannelFrame(TLoggerSetup &setup, QWidget *parent)
    : QWidget(parent), FSetup(setup)
{
    setObjectName(QStringLiteral("HalvernChannel_Frame1"));
    auto *layout = new QVBoxLayout(this);
    auto *tools = FTools = new QHBoxLayout;
    FApply = new QPushButton(ModuleChannelText("IDS_APPLY"), this);
    FApply->setObjectName(QStringLiteral("Apply_Btn"));
    FCancel = new QPushButton(ModuleChannelText("IDS_CLOSE"), this);
    FCancel->setObjectName(QStringLiteral("Cancel_Btn"));
    for (QPushButton *b : {FApply, FCancel}) {
        // Neither button may become the dialog's default, so pressing Enter in a field triggers
        // neither Apply nor Close.
        b->setAutoDefault(false);
        tools->addWidget(b);
    }
    // The trailing stretch must stay last: AddTool inserts host tools in front of it.
    tools->addStretch();
    layout->addLayout(tools);

    auto *grid = new QGridLayout;
    auto edit = [this, grid](const char *name, const char *label, int row) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        grid->addWidget(new QLabel(ModuleChannelText(label), this), row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    FName = edit("Name_Edit", "IDS_NAME", 0);
    FUnits = edit("Units_Edit", "IDS_UNITS", 1);
    FScale = edit("Scale_Edit", "IDS_SCALE", 2);
    FOffset = edit("Offset_Edit", "IDS_OFFSET", 3);
    FLive = edit("LiveData_Edit", "IDS_LIVEDATA", 4);
    FZoomButton = new QToolButton(this);
    FZoomButton->setObjectName(QStringLiteral("ZoomLiveData_Btn"));
    FZoomButton->setCheckable(true);
    FZoomButton->setText(QStringLiteral("+"));
    FZoomButton->setToolTip(ModuleChannelText("IDS_MAGNIFY"));
    grid->addWidget(FZoomButton, 4, 2);
    connect(FZoomButton, &QToolButton::toggled, this, &THalvernChannelFrame::SetZoom);
    FName->setMaxLength(10);
    FUnits->setMaxLength(9);
    FLive->setReadOnly(true);
    FLive->setText(QStringLiteral("0.000"));
    layout->addLayout(grid);

    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("StatusBar1"));
    FStatus->hide();
    layout->addWidget(FStatus);

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("Timer1"));
    FTimer->setInterval(100);
    connect(FTimer, &QTimer::timeout, this, &THalvernChannelFrame::Tick);

    for (QLineEdit *e : {FName, FUnits}) {
        // textEdited fires only for typing, not for setText, so a stored name is shown as loaded.
        // A typed blank or bracket is rewritten at once, and the cursor is put back where it was.
        connect(e, &QLineEdit::textEdited, this, [this, e](const QString &text) {
            const QString fixed = ChannelFieldText(text);
            if (fixed != text) {
                const int cursor = e->cursorPosition();
                e->setText(fixed);
                e->setCursorPosition(cursor);
            }
        });
    }
    // textChanged also fires for setText, so host code that writes into these fields reaches
    // Changed. While FLoading is set, loading itself does not count.
    for (QLineEdit *e : {FName, FUnits, FScale, FOffset})
        connect(e, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(FApply, &QPushButton::clicked, this, &THalvernChannelFrame::RequestApply);
    connect(FCancel, &QPushButton::clicked, this, &THalvernChannelFrame::RequestClose);
    // Apply stays disabled until the first change after a load.
    FApply->setEnabled(false);
}

void THalvernChannelFrame::ShowSelectedModuleChannel()
{
    const TSelectedChannel &selected = FSetup.Info.FSelectedChannel;
    const THalvernModule *module = FSetup.Info.Module(selected.GetModuleSlot());
    // Keeps the setText calls below from being counted as user changes.
    FLoading = true;
    // With no module in the slot, or an index past its channels, the fields keep what they showed,
    // yet the change flag is still cleared.
    if (module && selected.GetChannelIndex() < module->FChannels.size()) {
        const TModuleChannel &channel = module->FChannels[selected.GetChannelIndex()];
        FName->setText(channel.Name());
        FUnits->setText(channel.Units());
        FShownScale = channel.GetScale();
        FShownOffset = channel.GetOffset();
        // The texts are kept so that Apply can tell whether a field was retyped.
        FShownScaleText = ChannelSingleText(FShownScale);
        FShownOffsetText = ChannelSingleText(FShownOffset);
        FScale->setText(FShownScaleText);
        FOffset->setText(FShownOffsetText);
    }
    FLoading = false;
    FChanged = false;
    RefreshApply();
}

void THalvernChannelFrame::Lock(bool name, bool unitsScaleOffset)
{
    FName->setReadOnly(name);
    for (QLineEdit *e : {FUnits, FScale, FOffset})
        e->setReadOnly(unitsScaleOffset);
}

bool THalvernChannelFrame::MarkNumber(QLineEdit *edit)
{
    const bool ok = ChannelNumber(edit->text()).has_value();
    return MarkChannelField(edit, ok);
}

void THalvernChannelFrame::Changed()
{
    if (FLoading)
        return;
    FChanged = true;
    RefreshApply();
}

void THalvernChannelFrame::ForgetChanges()
{
    FChanged = false;
    RefreshApply();
}

void THalvernChannelFrame::RefreshApply()
{
    // Both checks run even when nothing changed, so an unreadable scale or offset is marked red as
    // soon as it is shown. An unset HostFieldsValid counts as valid.
    const bool scale = MarkNumber(FScale);
    const bool offset = MarkNumber(FOffset);
    const bool host = !HostFieldsValid || HostFieldsValid();
    FApply->setEnabled(FChanged && scale && offset && host);
}

void THalvernChannelFrame::SetZoom(bool on)
{
    // When this is called directly with the button in the other state, it only flips the button.
    // The toggled signal then re-enters with the states agreeing, so the window work below runs
    // once.
    if (FZoomButton->isChecked() != on) {
        FZoomButton->setChecked(on); // comes back here through the toggle
        return;
    }
    if (on) {
        // The window is created once, parented to the dialog's window, and reused on later
        // presses. CanClose deletes it.
        if (!FZoom)
            FZoom = new TLiveData(window());
        FZoom->show();
        FZoom->raise();
        FZoom->activateWindow();
        // The hint belongs to the button's released state only.
        FZoomButton->setToolTip(QString());
    } else {
        // Closing only hides the window, so the next press shows the same one again.
        if (FZoom)
            FZoom->close();
        FZoomButton->setToolTip(ModuleChannelText("IDS_MAGNIFY"));
    }
}

void THalvernChannelFrame::AddTool(QWidget *tool)
{
    // count() - 1 is the trailing stretch, so each tool lands after Apply, Close and earlier tools
    // but before the stretch.
    FTools->insertWidget(FTools->count() - 1, tool);
}

void THalvernChannelFrame::StartTimer()
{
    FTimer->start();
}
void THalvernChannelFrame::StopTimer()
{
    FTimer->stop();
}

void THalvernChannelFrame::RequestApply()
{
    // A direct call while Apply is disabled raises no request.
    if (!FApply->isEnabled())
        return;
    FApplyRequested = true;
    FStatus->setText(ModuleChannelText("IDS_APPLYINGPLEASEWAIT"));
    FStatus->show();
}

void THalvernChannelFrame::RequestClose()
{
    // Close needs no enabled check. The request is served on the next tick, which asks about
    // unsaved changes.
    FCloseRequested = true;
    FStatus->setText(ModuleChannelText("IDS_CLOSINGPLEASEWAIT"));
    FStatus->show();
}

void THalvernChannelFrame::Tick()
{
    // The running state is remembered so that a direct call while the timer is stopped (dialog
    // hidden) does not start it. Stopping first means a module exchange that pumps events cannot
    // re-enter Tick through the timer.
    const bool wasRunning = FTimer->isActive();
    FTimer->stop();
    TModuleRelay &relay = FSetup.Relay();
    // Only one piece of work is done per tick, in the order Apply, then Close, then polling. A
    // Close raised while an Apply is pending waits for the next tick.
    if (FApplyRequested) {
        FApplyRequested = false;
        Apply();
        // Polling is re-armed after every Apply, whether or not the write succeeded.
        relay.ArmChannelPoll();
    } else if (FCloseRequested) {
        FCloseRequested = false;
        // If the user declines, the status is hidden and the timer restarts below. On acceptance,
        // the return leaves the timer stopped while the dialog closes.
        if (CanClose()) {
            FStatus->hide();
            emit CloseAccepted();
            return;
        }
        FStatus->hide();
    } else {
        const double value = relay.PollChannelValue();
        // Five decimals are shown, e.g. 12.3 appears as "12.30000".
        FLive->setText(QString::number(value, 'f', 5));
        // Example: -3.5 shows as "-" followed by "0000003.50000", a magnitude zero-padded to 13
        // characters, so the matrix digits keep their places whatever the sign.
        if (FZoom && FZoomButton->isChecked()) {
            // Closed by the user, or left for another window: the button springs back.
            if (FZoom->isVisible() && FZoom->isActiveWindow())
                FZoom->ShowValue(
                    (value < 0 ? QStringLiteral("-") : QString()) +
                    QStringLiteral("%1").arg(std::fabs(value), 13, 'f', 5, QLatin1Char('0')));
            else
                SetZoom(false);
        }
    }
    if (wasRunning)
        FTimer->start();
}

void THalvernChannelFrame::Apply()
{
    const std::optional<double> scale = ChannelNumber(FScale->text());
    const std::optional<double> offset = ChannelNumber(FOffset->text());
    if (!scale || !offset || !FApply->isEnabled())
        return; // Apply was enabled when asked; nothing unreadable is ever sent
    QWidget *dialog = window();
    // The whole dialog is disabled so no click reaches it while the exchange pumps events. It is
    // re-enabled whatever the outcome.
    dialog->setEnabled(false);
    // Encoded into a copy: a write the module refuses must not leave the new words in the
    // model, where reopening the dialog or saving the configuration would take them as the
    // module's.
    std::optional<std::array<int16_t, 5>> params;
    const TSelectedChannel &selected = FSetup.Info.FSelectedChannel;
    // Without a valid selected channel, params stays empty and EncodeChannel is never called.
    if (const THalvernModule *module = FSetup.Info.Module(selected.GetModuleSlot());
        module && selected.GetChannelIndex() < module->FChannels.size()) {
        TModuleChannel encoded = module->FChannels[selected.GetChannelIndex()];
        if (EncodeChannel)
            EncodeChannel(encoded);
        params = encoded.FParams;
    }
    // A field still as shown goes back as the single it was read as.
    const double fieldScale = FScale->text() == FShownScaleText ? double(FShownScale) : *scale;
    const float fieldOffset = FOffset->text() == FShownOffsetText ? FShownOffset : float(*offset);
    // ScaleToWrite receives the double, and the result is narrowed to float only at the write.
    const double written = ScaleToWrite ? ScaleToWrite(fieldScale) : fieldScale;
    // AfterWrite runs only after the channel write succeeded, because && short-circuits.
    const bool ok = FSetup.Relay().WriteModuleChannel(FName->text(), FUnits->text(), float(written),
                                                      fieldOffset, params) &&
                    (!AfterWrite || AfterWrite());
    dialog->setEnabled(true);
    // On failure, the change flag, the enabled Apply and the "applying" status all stay. The user
    // can try again, and Close will still ask.
    if (ok) {
        FChanged = false;
        FApply->setEnabled(false);
        FStatus->hide();
    }
}

bool THalvernChannelFrame::CanClose()
{
    // Cancel is the default answer. Any reply other than Ok keeps the dialog open with its edits
    // and zoom window untouched.
    if (FChanged && Notifier().Ask(ModuleChannelText("IDS_WARNINGDATACHANGED"),
                                   TQuestionButtons::OkCancel, TAnswer::Cancel) != TAnswer::Ok)
        return false;
    if (FZoom) {
        // Signals are blocked so that unchecking does not go through SetZoom, which would only
        // close the window that is deleted next.
        const QSignalBlocker blocker(FZoomButton);
        FZoomButton->setChecked(false);
        delete FZoom;
        FZoom = nullptr;
    }
    return true;
}
