/*
 * Builds the radius-of-turn dialog, a compass dial and the centre-line deviation window on top of
 * the checks in TurnSettings. The dialog fills its edits from GlobalVariables and passes both
 * texts to ApplyRadiusOfTurn when OK is pressed. The deviation window registers itself with the
 * graph services and as the stream receiver's DeviationSetup callback, and it undoes both on
 * close. Live samples feed one static averager that outlives the window. SourceChanged resets the
 * window to its idle state and also serves as its initial setup.
 */
#include "graph/analysis/ui/TurnSetupWindows.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

#include "core/model/GlobalVariables.h"
#include "graph/analysis/TurnSettings.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "link/ui/DeviceLinkSetup.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "platform/widgets/NumericalEdit.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

namespace
{

// Tr looks texts up by form name and id, and these names key the tables registered below.
constexpr const char *RadiusForm = "TRadiusOfTurn";
constexpr const char *DeviationForm = "TDeviationSetup";

const TTranslationEntry RadiusTexts[] = {
    {"Caption", "Radius of Turn", "Rayon de virage", "Kurvenradius", "Raggio di curva"},
    {"MaxRadiusCaption", "Enter maximum radius", "Rayon maximal", "Maximalen Radius eingeben",
     "Inserire il raggio massimo"},
    {"SmoothCaption", "Enter GPS heading smooth level", "Niveau de lissage du cap GPS",
     "Glättungsstufe des GPS-Kurses eingeben",
     "Inserire il livello di livellamento della rotta GPS"},
    {"BitBtn1", "OK", "OK", "OK", "OK"},
    {"BitBtn2", "Cancel", "Annuler", "Abbrechen", "Annulla"},
    {"IDS_SMOOTH_LEVEL_WARNING", "Please enter a smooth level of 1 or more",
     "Veuillez saisir un niveau de lissage de 1 ou plus",
     "Bitte eine Glättungsstufe von 1 oder mehr eingeben",
     "Inserire un livello di livellamento di 1 o più"},
    {"IDS_MAX_RADIUS_WARNING", "Please enter a maximum radius", "Veuillez saisir un rayon maximal",
     "Bitte einen maximalen Radius eingeben", "Inserire un raggio massimo"},
    {"IDS_RELOAD_FILE", "Please reload file in order for changes to take effect",
     "Veuillez recharger le fichier pour appliquer les modifications",
     "Bitte die Datei neu laden, damit die Änderungen wirksam werden",
     "Ricaricare il file perché le modifiche abbiano effetto"},
};
const TTranslationRegistrar RadiusRegistrar(RadiusForm, RadiusTexts);

const TTranslationEntry DeviationTexts[] = {
    {"Caption", "Centre line deviation set-up", "Réglage de l'écart à la ligne médiane",
     "Mittellinienabweichung einrichten", "Impostazione deviazione dalla linea centrale"},
    {"Apply_Item", "Apply", "Appliquer", "Übernehmen", "Applica"},
    {"AutoSample_Item", "Auto sample", "Échantillonnage auto", "Automatisch abtasten",
     "Campionamento automatico"},
    {"ClearAverage_Item", "Clear Average Heading", "Effacer le cap moyen", "Mittleren Kurs löschen",
     "Cancella direzione media"},
    {"Cancel_Item", "Cancel", "Annuler", "Abbrechen", "Annulla"},
    {"degrees_Label", "degrees", "degrés", "Grad", "gradi"},
    {"IDS_ENTERAVERAGE", "Enter average heading of straight ahead", "Cap moyen de la ligne droite",
     "Mittleren Kurs der Geraden eingeben", "Inserire la direzione media del rettilineo"},
    {"IDS_AVERAGEIS", "Average heading", "Cap moyen", "Mittlerer Kurs", "Direzione media"},
    {"IDS_STARTAUTO", "Press brake trigger to start sampling",
     "Appuyez sur le déclencheur de frein pour commencer",
     "Bremsauslöser drücken, um die Abtastung zu starten",
     "Premere il trigger del freno per iniziare il campionamento"},
    {"IDS_STOPAUTO", "Press brake trigger to stop sampling",
     "Appuyez sur le déclencheur de frein pour arrêter",
     "Bremsauslöser drücken, um die Abtastung zu beenden",
     "Premere il trigger del freno per terminare il campionamento"},
    {"IDS_NOCOMMS", "No DAXO connected", "Aucun DAXO connecté", "Kein DAXO verbunden",
     "Nessun DAXO collegato"},
    {"IDS_NOCOMMS_QORBOX", "No QOR Box connected", "Aucun QOR Box connecté",
     "Keine QOR Box verbunden", "Nessun QOR Box collegato"},
};
const TTranslationRegistrar DeviationRegistrar(DeviationForm, DeviationTexts);

// The QPointer empties itself when the dialog is deleted, so Current returns null once it is
// closed.
QPointer<TRadiusOfTurnDialog> OpenRadiusDialog;

} // namespace

QString TurnSetupText(const char *form, const char *id)
{
    return Tr(form, id);
}

// ---- Radius of turn ----

TRadiusOfTurnDialog::TRadiusOfTurnDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RadiusOfTurn"));
    // Both buttons end in close(), which deletes the dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Tr(RadiusForm, "Caption"));
    // Closed by its buttons only, as the window menu's Close is greyed.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(Tr(RadiusForm, "MaxRadiusCaption"), this), 0, 0);
    FMaxRadius = new TNumericalEdit(this);
    FMaxRadius->setObjectName(QStringLiteral("MaxRadius_Edit"));
    // Only non-negative values can be typed here. The smooth level below also takes no decimal
    // separator.
    FMaxRadius->SetAllowNegative(false);
    layout->addWidget(FMaxRadius, 0, 1);
    layout->addWidget(new QLabel(Tr(RadiusForm, "SmoothCaption"), this), 1, 0);
    FSmooth = new TNumericalEdit(this);
    FSmooth->setObjectName(QStringLiteral("Smooth_Edit"));
    FSmooth->SetAllowNegative(false);
    FSmooth->SetAllowDecimalSeparator(false);
    layout->addWidget(FSmooth, 1, 1);
    auto *ok = new QPushButton(Tr(RadiusForm, "BitBtn1"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(Tr(RadiusForm, "BitBtn2"), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 2, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &TRadiusOfTurnDialog::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    // With no model loaded, both edits stay empty.
    if (GlobalVariables) {
        FMaxRadius->setText(ShownTurnSetting(GlobalVariables->MaxTurnRadius));
        FSmooth->setText(QString::number(GlobalVariables->TurnRadiusSmoothBy));
    }
    // A newly built dialog replaces any earlier one as the one Current returns.
    OpenRadiusDialog = this;
}

TRadiusOfTurnDialog::~TRadiusOfTurnDialog() = default;

TRadiusOfTurnDialog *TRadiusOfTurnDialog::Current()
{
    return OpenRadiusDialog.data();
}

void TRadiusOfTurnDialog::OkClick()
{
    if (!GlobalVariables)
        return;
    // ApplyRadiusOfTurn checks both texts and stores them. When it rejects them, RadiusUnreadable
    // picks which warning is shown, and the dialog stays open so the user can correct the entry.
    const TRadiusOfTurnOutcome outcome =
        ApplyRadiusOfTurn(*GlobalVariables, FMaxRadius->text(), FSmooth->text());
    if (!outcome.Accepted) {
        Notifier().ShowInfo(Tr(RadiusForm, outcome.RadiusUnreadable ? "IDS_MAX_RADIUS_WARNING"
                                                                    : "IDS_SMOOTH_LEVEL_WARNING"));
        return;
    }
    // The live radius of turn starts its heading smoothing again at the new level.
    if (outcome.SmoothChanged && Comms)
        Comms->RestartHeadingSmoothing();
    if (outcome.ReloadNeeded)
        Notifier().ShowInfo(Tr(RadiusForm, "IDS_RELOAD_FILE"));
    close();
}

// ---- Compass ----

TCompassDial::TCompassDial(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Compass"));
    setMinimumSize(90, 90);
}

void TCompassDial::SetPosition(double degrees)
{
    FDegrees = degrees;
    update();
}

void TCompassDial::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The dial is a circle inside the shorter side with a 4 px margin. At the minimum 90×90 size,
    // r = 41 and the needle reaches 25 px from the centre, clear of the N label.
    const double r = std::min(width(), height()) / 2.0 - 4.0;
    p.translate(width() / 2.0, height() / 2.0);
    p.setPen(QPen(palette().windowText().color(), 1.5));
    p.drawEllipse(QPointF(0, 0), r, r);
    p.drawText(QRectF(-8, -r + 2, 16, 14), Qt::AlignCenter, QStringLiteral("N"));
    // In widget coordinates a positive angle turns clockwise, so a heading of 90 points the needle
    // right, with north up.
    p.rotate(FDegrees);
    p.setPen(QPen(Qt::red, 2.5));
    p.drawLine(QPointF(0, 0), QPointF(0, -r + 16));
}

// ---- Centre-line deviation ----

TDeviationAverager &TDeviationSetupWindow::Averager()
{
    // The moving threshold is a constant of the program, so the first use may fix it.
    static TDeviationAverager averager(
        GlobalVariables ? GlobalVariables->Constants.MovingSpeedThreshold : 0.27);
    return averager;
}

TDeviationSetupWindow::TDeviationSetupWindow(TServices &services, TShell &shell, QWidget *parent,
                                             std::function<void()> recalc)
    : QWidget(parent, Qt::Tool), FServices(services), FShell(shell), FRecalc(std::move(recalc))
{
    setObjectName(QStringLiteral("DeviationSetup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Tr(DeviationForm, "Caption"));
    auto *layout = new QVBoxLayout(this);
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("Deviation_Menu"));
    // Each action gets its translation id as its object name, so it can be found by name.
    auto action = [this](const char *name) {
        QAction *a = FToolBar->addAction(Tr(DeviationForm, name));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    FApply = action("Apply_Item");
    FAutoSample = action("AutoSample_Item");
    FAutoSample->setCheckable(true);
    FClearAverage = action("ClearAverage_Item");
    FCancel = action("Cancel_Item");
    connect(FApply, &QAction::triggered, this, &TDeviationSetupWindow::ApplyClick);
    // A click toggles the check itself; the averager follows the item.
    connect(FAutoSample, &QAction::triggered, this, [this] {
        Averager().Toggle();
        ShowSampling(Averager().Sampling());
    });
    connect(FClearAverage, &QAction::triggered, this, &TDeviationSetupWindow::ClearAverageClick);
    connect(FCancel, &QAction::triggered, this, &QWidget::close);
    layout->addWidget(FToolBar);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("RealTime_Panel"));
    auto *panelLayout = new QVBoxLayout(panel);
    FInfo = new QLabel(panel);
    FInfo->setObjectName(QStringLiteral("Info_Label"));
    FInfo->setAlignment(Qt::AlignHCenter);
    QFont bold = FInfo->font();
    bold.setBold(true);
    FInfo->setFont(bold);
    panelLayout->addWidget(FInfo);
    FCompass = new TCompassDial(panel);
    panelLayout->addWidget(FCompass, 0, Qt::AlignHCenter);
    layout->addWidget(panel);

    FAverageLabel = new QLabel(Tr(DeviationForm, "IDS_ENTERAVERAGE"), this);
    FAverageLabel->setObjectName(QStringLiteral("Average_Label"));
    FAverageLabel->setAlignment(Qt::AlignHCenter);
    layout->addWidget(FAverageLabel);
    auto *row = new QHBoxLayout;
    FHeading = new TNumericalEdit(this);
    FHeading->setObjectName(QStringLiteral("AverageHeading_Edit"));
    FHeading->SetAllowNegative(false);
    // Six characters hold a heading such as 359.99.
    FHeading->setMaxLength(6);
    FHeading->setText(QStringLiteral("0.00"));
    row->addStretch();
    row->addWidget(FHeading);
    row->addWidget(new QLabel(Tr(DeviationForm, "degrees_Label"), this));
    row->addStretch();
    layout->addLayout(row);
    connect(FHeading, &QLineEdit::textChanged, this, &TDeviationSetupWindow::HeadingEdited);

    // Samples arrive through this receiver callback while the window is open. Both registrations
    // are removed in closeEvent and in the destructor.
    FServices.Graph.DeviationSetup = this;
    if (DeviceLink)
        DeviceLink->Receiver().Receivers.DeviationSetup = [this] { NewSample(); };
    TMessageHub &hub = TMessageHub::Instance();
    connect(&hub, &TMessageHub::NoComms, this, &TDeviationSetupWindow::NoComms);
    connect(&hub, &TMessageHub::SourceChanged, this, &TDeviationSetupWindow::SourceChanged);
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("DeviationNavigator"));
    FMenu->addActions({FApply, FAutoSample, FClearAverage, FCancel});
    FShell.LinkNavigatorMenu(FMenu);
    FShell.AttachSnapping(this);
    // This call comes last because it touches the compass, the heading edit and the info label, so
    // they must already exist.
    SourceChanged();
}

TDeviationSetupWindow::~TDeviationSetupWindow()
{
    // Not the shell: a window still open when the main window goes is deleted as its child,
    // after the main window's own part is gone.
    if (DeviceLink)
        DeviceLink->Receiver().Receivers.DeviationSetup = nullptr;
    // The entry is cleared only if it still points here, so another window's registration is left
    // alone.
    if (FServices.Graph.DeviationSetup == this)
        FServices.Graph.DeviationSetup = nullptr;
}

void TDeviationSetupWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The active tool window's commands are the navigator's.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FShell.LinkNavigatorMenu(FMenu);
}

// A window deleted on close is deleted later, so the callback is unhooked now to keep samples from
// reaching a closed window. The navigator then returns to the active window.
void TDeviationSetupWindow::closeEvent(QCloseEvent *event)
{
    if (DeviceLink)
        DeviceLink->Receiver().Receivers.DeviationSetup = nullptr;
    FServices.Graph.DeviationSetup = nullptr;
    FShell.LinkActiveWindowNavigator();
    event->accept();
}

QLineEdit *TDeviationSetupWindow::HeadingEdit() const
{
    return FHeading;
}

void TDeviationSetupWindow::ShowInfo(const char *id, const QColor &colour)
{
    FInfo->setText(Tr(DeviationForm, id));
    QPalette p = FInfo->palette();
    p.setColor(QPalette::WindowText, colour);
    FInfo->setPalette(p);
}

// The live label and auto sampling exist only in real-time mode. There the no-connection text
// shows until the first sample replaces it. The heading shows the stored value, and setting that
// text moves the compass through HeadingEdited.
void TDeviationSetupWindow::SourceChanged()
{
    Averager().Clear(true);
    ShowSampling(false);
    FCompass->SetPosition(0.0);
    FHeading->setText(ShownTurnSetting(GlobalVariables ? GlobalVariables->DeviationHeading : 0.0));
    const bool live = GlobalVariables && GlobalVariables->RealTimeMode;
    FInfo->setVisible(live);
    FAutoSample->setEnabled(live);
    if (live)
        NoComms();
}

void TDeviationSetupWindow::NoComms()
{
    // The edition decides which of the two no-connection texts is shown.
    const bool qor = GlobalVariables && GlobalVariables->Constants.Edition == 3;
    ShowInfo(qor ? "IDS_NOCOMMS_QORBOX" : "IDS_NOCOMMS", Qt::red);
}

// The brake trigger, the speed in knots and the heading go to the averager. The toolbar and edit
// change only when the sampling state flips. While sampling, the edit shows the running average,
// and its textChanged signal moves the compass as well.
void TDeviationSetupWindow::NewSample()
{
    if (!Comms || !GlobalVariables)
        return;
    TDeviationAverager &averager = Averager();
    const bool wasSampling = averager.Sampling();
    // The moving threshold is in knots, whatever unit the speed is shown in.
    averager.Feed(Comms->BrakeTrigger != 0, Comms->SpeedKnots, Comms->Heading);
    if (averager.Sampling() != wasSampling)
        ShowSampling(averager.Sampling());
    if (averager.Sampling()) {
        ShowInfo("IDS_STOPAUTO", Qt::red);
        FHeading->setText(ShownTurnSetting(averager.Average()));
    } else {
        ShowInfo("IDS_STARTAUTO", Qt::darkGreen);
    }
}

// During sampling the edit can be neither typed in nor focused, and it is shown in bold. When
// sampling stops, focus returns only if the window is visible.
void TDeviationSetupWindow::ShowSampling(bool on)
{
    FAutoSample->setChecked(on);
    FHeading->setReadOnly(on);
    FHeading->setFocusPolicy(on ? Qt::NoFocus : Qt::StrongFocus);
    QFont f = FHeading->font();
    f.setBold(on);
    FHeading->setFont(f);
    FAverageLabel->setText(Tr(DeviationForm, on ? "IDS_AVERAGEIS" : "IDS_ENTERAVERAGE"));
    if (!on && isVisible())
        FHeading->setFocus();
}

// On a checkable action, trigger() toggles the check and emits triggered, so this takes the same
// path as a click.
void TDeviationSetupWindow::AutoSampleClick()
{
    FAutoSample->trigger();
}

void TDeviationSetupWindow::ClearAverageClick()
{
    // This call passes false, whereas SourceChanged passes true. Setting "0.00" below also fires
    // HeadingEdited, which keeps the compass at 0.
    Averager().Clear(false);
    FCompass->SetPosition(0.0);
    FHeading->setText(QStringLiteral("0.00"));
    FHeading->setFocus();
}

// A valid heading turns the needle to that value. Any other entry sets the needle to 0, and a
// TooLarge result also turns the edit red. For example, "90" points the needle right.
void TDeviationSetupWindow::HeadingEdited()
{
    double value = 0.0;
    const THeadingEntry entry = CheckDeviationHeading(FHeading->text(), &value);
    FCompass->SetPosition(entry == THeadingEntry::Valid ? value : 0.0);
    FHeading->setStyleSheet(
        entry == THeadingEntry::TooLarge ? QStringLiteral("background-color: red;") : QString());
}

void TDeviationSetupWindow::ApplyClick()
{
    if (!GlobalVariables)
        return;
    // A rejected heading leaves the window open with the edit marked red and focused for
    // correction.
    if (!ApplyDeviationHeading(*GlobalVariables, FHeading->text())) {
        FHeading->setStyleSheet(QStringLiteral("background-color: red;"));
        FHeading->setFocus();
        return;
    }
    // The live deviation is set to 0.0 and the loaded runs are recomputed before the window
    // closes.
    if (Comms)
        Comms->SetCentreLineDeviation(0.0);
    if (FRecalc)
        FRecalc();
    close();
}
