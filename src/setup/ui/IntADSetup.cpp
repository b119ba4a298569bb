#include "setup/ui/IntADSetup.h"

#include "setup/ui/LiveData.h"
#include "setup/ui/ModuleChannelFrame.h"
#include "setup/ui/SetupWindowTexts.h"

#include "platform/Notifier.h"
#include "platform/Translations.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

#include <algorithm>
#include <array>

namespace
{
const TTranslationEntry kIntADSetupTexts[] = {
    {"IDS_MODULESETUP", "Module Setup", "Configuration du module", "Moduleinrichtung",
     "Configurazione modulo"},
    {"IDS_ADNAME", "Name :", "Nom :", "Name :", "Nome :"},
    {"IDS_ADUNITS", "Units :", "Unités :", "Einheiten :", "Unità :"},
    {"IDS_ADSCALE", "Scale :", "Échelle :", "Skalierung :", "Scala :"},
    {"IDS_ADOFFSET", "Offset :", "Décalage :", "Offset :", "Offset :"},
    {"IDS_ADLIVEDATA", "Live Data :", "Données en direct :", "Live-Daten :", "Dati in tempo reale :"},
    {"IDS_ADMAGNIFY", "Magnify Live Data", "Agrandir les données en direct",
     "Live-Daten vergrößern", "Ingrandisci i dati in tempo reale"},
    {"IDS_ADAPPLY", "Apply", "Appliquer", "Übernehmen", "Applica"},
    {"IDS_ADWRITEFAILED", "The channel could not be written to the logger",
     "Le canal n'a pas pu être écrit dans l'enregistreur",
     "Der Kanal konnte nicht in den Logger geschrieben werden",
     "Impossibile scrivere il canale nel logger"},
};
const TTranslationRegistrar kIntADSetupRegistrar(SetupWindowTextTable, kIntADSetupTexts);

const char *const kIntADRed = "color: #ff0000; border: 1px solid #ff0000;";

// A saved configuration carries the name and units in parentheses, in a record that ends at
// its first "}": a parenthesis or brace typed or pasted is refused, as are characters the
// logger's bytes cannot hold. Those the logger already holds stay until the user removes them,
// so the rest of such a text can still be edited (the file's writer takes care of them).
class TNameFieldValidator : public QValidator
{
public:
    TNameFieldValidator(const QString &held, QObject *parent)
        : QValidator(parent), FHeld(Brackets(held))
    {
    }

    State validate(QString &text, int &) const override
    {
        if (!std::all_of(text.cbegin(), text.cend(), FitsByteField))
            return Invalid;
        const std::array<qsizetype, 4> brackets = Brackets(text);
        for (size_t i = 0; i < brackets.size(); ++i)
            if (brackets[i] > FHeld[i])
                return Invalid;
        FHeld = brackets;
        return Acceptable;
    }

private:
    static std::array<qsizetype, 4> Brackets(const QString &text)
    {
        return {text.count(QLatin1Char('(')), text.count(QLatin1Char(')')),
                text.count(QLatin1Char('{')), text.count(QLatin1Char('}'))};
    }

    mutable std::array<qsizetype, 4> FHeld;
};
} // namespace

TIntADSetup::TIntADSetup(TSetupLink &link, int channel, const TIntADChannel &record,
                         QWidget *parent)
    : TClosingDialog(parent), FLink(link), FChannel(channel), FRecord(record),
      FTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("IntADSetup"));
    setWindowTitle(SetupWindowText("IDS_MODULESETUP"));
    auto *form = new QFormLayout(this);
    auto edit = [this, form](QLineEdit *&field, const char *name, const char *label) {
        field = new QLineEdit(this);
        field->setObjectName(QLatin1String(name));
        form->addRow(SetupWindowText(label), field);
    };
    edit(Name_Edit, "Name_Edit", "IDS_ADNAME");
    edit(Units_Edit, "Units_Edit", "IDS_ADUNITS");
    edit(Scale_Edit, "Scale_Edit", "IDS_ADSCALE");
    edit(Offset_Edit, "Offset_Edit", "IDS_ADOFFSET");
    Name_Edit->setMaxLength(10);
    Units_Edit->setMaxLength(9);
    // Digits, one separator and a leading minus: what a number can be while it is typed.
    const QRegularExpression number(QStringLiteral("-?[0-9]*[.,]?[0-9]*"));
    for (QLineEdit *field : {Scale_Edit, Offset_Edit})
        field->setValidator(new QRegularExpressionValidator(number, field));
    auto *live = new QHBoxLayout;
    LiveData_Edit = new QLineEdit(this);
    LiveData_Edit->setObjectName(QStringLiteral("LiveData_Edit"));
    LiveData_Edit->setReadOnly(true);
    live->addWidget(LiveData_Edit);
    ZoomLiveData_Btn = new QToolButton(this);
    ZoomLiveData_Btn->setObjectName(QStringLiteral("ZoomLiveData_Btn"));
    ZoomLiveData_Btn->setCheckable(true);
    ZoomLiveData_Btn->setText(QStringLiteral("+"));
    ZoomLiveData_Btn->setToolTip(SetupWindowText("IDS_ADMAGNIFY"));
    live->addWidget(ZoomLiveData_Btn);
    form->addRow(SetupWindowText("IDS_ADLIVEDATA"), live);
    auto *buttons = new QHBoxLayout;
    Apply_Btn = new QPushButton(SetupWindowText("IDS_ADAPPLY"), this);
    Apply_Btn->setObjectName(QStringLiteral("Apply_Btn"));
    Apply_Btn->setEnabled(false);
    Cancel_Btn = new QPushButton(SetupWindowText("IDS_CALCLOSE"), this);
    Cancel_Btn->setObjectName(QStringLiteral("Cancel_Btn"));
    buttons->addWidget(Apply_Btn);
    buttons->addWidget(Cancel_Btn);
    form->addRow(buttons);

    Name_Edit->setText(record.Name);
    Units_Edit->setText(record.Units);
    // What the logger could only store as another character is refused, so the name and units
    // shown are the ones written, and so is what a saved configuration could not give back.
    for (QLineEdit *field : {Name_Edit, Units_Edit})
        field->setValidator(new TNameFieldValidator(field->text(), field));
    Scale_Edit->setText(ChannelSingleText(record.Scale));
    Offset_Edit->setText(ChannelSingleText(record.Offset));
    for (QLineEdit *field : {Name_Edit, Units_Edit}) {
        // A blank would end the name where the logger's displays split their texts.
        connect(field, &QLineEdit::textEdited, this, [this, field](const QString &text) {
            if (text.contains(QLatin1Char(' '))) {
                const int at = field->cursorPosition();
                field->setText(QString(text).replace(QLatin1Char(' '), QLatin1Char('_')));
                field->setCursorPosition(at);
            }
            Changed();
        });
    }
    for (QLineEdit *field : {Scale_Edit, Offset_Edit})
        connect(field, &QLineEdit::textEdited, this, &TIntADSetup::Changed);
    connect(Apply_Btn, &QPushButton::clicked, this, &TIntADSetup::RequestApply);
    connect(Cancel_Btn, &QPushButton::clicked, this, &TIntADSetup::RequestClose);
    connect(ZoomLiveData_Btn, &QToolButton::toggled, this, &TIntADSetup::SetZoom);
    FTimer->setInterval(20);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TIntADSetup::Tick);
    FTimer->start();
}

TIntADSetup::~TIntADSetup()
{
    delete FZoom;
}

void TIntADSetup::EditChannel(TSetupLink &link, int channel, QWidget *parent,
                              const std::function<void(const QString &name)> &written,
                              const std::function<void(TIntADSetup &)> &run)
{
    const std::optional<TIntADChannel> record = ReadIntADChannel(link, channel);
    if (!record)
        return;
    TIntADSetup dialog(link, channel, *record, parent);
    if (written)
        connect(&dialog, &TIntADSetup::NameWritten, &dialog, written);
    if (run)
        run(dialog);
    else
        dialog.exec();
}

void TIntADSetup::Changed()
{
    FEdited = true;
    // Nothing is written from a scale or offset that does not read.
    bool valid = true;
    for (QLineEdit *field : {Scale_Edit, Offset_Edit}) {
        const bool ok = ChannelNumber(field->text()).has_value();
        field->setStyleSheet(ok ? QString() : QLatin1String(kIntADRed));
        valid = valid && ok;
    }
    Apply_Btn->setEnabled(valid);
}

void TIntADSetup::Tick()
{
    FTimer->stop();
    if (FApplyRequested) {
        FApplyRequested = false;
        if (Apply_Btn->isEnabled())
            WriteChannel();
    }
    if (FCloseRequested) {
        FCloseRequested = false;
        if (ConfirmClose()) {
            FClosing = true;
            done(QDialog::Rejected);
            return;
        }
    }
    const auto values = ReadIntADValues(FLink);
    const double value = values ? double((*values)[size_t(FChannel)]) : 0.0;
    if (values)
        LiveData_Edit->setText(QString::number(value, 'f', 5));
    if (FZoom) {
        // Closed from its own Close, or left for another window: the button springs back.
        if (!FZoom->isVisible() || !FZoom->isActiveWindow())
            SetZoom(false);
        else if (values)
            FZoom->ShowValue(QStringLiteral("%1").arg(value, 13, 'f', 5, QLatin1Char('0')));
    }
    FTimer->start();
}

bool TIntADSetup::ConfirmClose()
{
    // Apply is off while a number does not read, yet a rename typed beside it is still the
    // user's work.
    if (FEdited && Notifier().Ask(ModuleChannelText("IDS_WARNINGDATACHANGED"),
                                  TQuestionButtons::OkCancel, TAnswer::Cancel) != TAnswer::Ok)
        return false;
    SetZoom(false);
    return true;
}

void TIntADSetup::WriteChannel()
{
    setEnabled(false);
    // A number whose text is as shown goes back as the single it was read as.
    auto single = [](const QLineEdit *field, float stored) {
        return field->text() == ChannelSingleText(stored) ? stored
                                                          : float(*ChannelNumber(field->text()));
    };
    TIntADChannel record;
    record.Scale = single(Scale_Edit, FRecord.Scale);
    record.Offset = single(Offset_Edit, FRecord.Offset);
    record.Name = Name_Edit->text().left(10);
    record.Units = Units_Edit->text().left(9);
    if (WriteIntADChannel(FLink, FChannel, record)) {
        FRecord = TIntADChannel::FromBytes(record.Bytes()).value_or(record);
        FEdited = false;
        Apply_Btn->setEnabled(false);
        emit NameWritten(FRecord.Name);
    } else {
        Notifier().ShowError(SetupWindowText("IDS_ADWRITEFAILED"));
    }
    setEnabled(true);
}

void TIntADSetup::SetZoom(bool on)
{
    if (on && !FZoom) {
        FZoom = new TLiveData;
        FZoom->setAttribute(Qt::WA_DeleteOnClose, false);
        FZoom->show();
        // The poll keeps the zoom only while it is the active window.
        FZoom->raise();
        FZoom->activateWindow();
        // The hint belongs to the button's released state only.
        ZoomLiveData_Btn->setToolTip(QString());
    } else if (!on && FZoom) {
        delete FZoom;
        FZoom = nullptr;
        const QSignalBlocker blocker(ZoomLiveData_Btn);
        ZoomLiveData_Btn->setChecked(false);
        ZoomLiveData_Btn->setToolTip(SetupWindowText("IDS_ADMAGNIFY"));
    }
}

void TIntADSetup::closeEvent(QCloseEvent *event)
{
    // The window's own close button goes through the same request as Close.
    if (!FClosing) {
        event->ignore();
        RequestClose();
        return;
    }
    QDialog::closeEvent(event);
}
