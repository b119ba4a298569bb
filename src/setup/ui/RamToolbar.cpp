#include "setup/ui/RamToolbar.h"

#include "setup/ui/DAXOSetupBase.h"
#include "setup/ui/SetupWindowLogic.h"
#include "setup/ui/SetupWindowTexts.h"
#include "setup/ui/SetupWindows.h"

#include "core/files/KvoFormat.h"
#include "core/model/GlobalVariables.h"
#include "core/model/LoggerType.h"
#include "core/ui/FileRoutinesWindow.h"
#include "link/CommandLayer.h"
#include "link/SerialPort.h"
#include "seams/Services.h"
#include "setup/LoggerSetup.h"
#include "setup/RamDownload.h"

#include "platform/Notifier.h"
#include "platform/Translations.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QToolBar>

Q_DECLARE_LOGGING_CATEGORY(lcSetupWindow)

namespace
{
const TTranslationEntry kRamTexts[] = {
    {"IDS_CLEARRAM_ITEM", "Clear RAM", "Effacer la RAM", "RAM löschen", "Cancella RAM"},
    {"IDS_DOWNLOAD_ITEM", "Download", "Télécharger", "Herunterladen", "Scarica"},
    {"IDS_CLEARRAMQUERY", "Are you sure you want to clear the RAM ?",
     "Voulez-vous vraiment effacer la RAM ?", "Soll der RAM wirklich gelöscht werden ?",
     "Cancellare davvero la RAM ?"},
    {"IDS_LOGSETTINGS_CHANGED", "Log settings have changed",
     "Les réglages d'enregistrement ont changé", "Die Aufzeichnungseinstellungen wurden geändert",
     "Le impostazioni di registrazione sono cambiate"},
    {"IDS_RAMCLEAR", "RAM needs to be cleared", "La RAM doit être effacée",
     "Der RAM muss gelöscht werden", "La RAM deve essere cancellata"},
    {"ISD_DOWNLOADFIRST", "Do you wish to download first?",
     "Voulez-vous d'abord télécharger les données ?", "Zuerst herunterladen?",
     "Scaricare prima i dati?"},
    {"IDS_CLEARRAM", "Clearing RAM", "Effacement de la RAM", "RAM wird gelöscht",
     "Cancellazione RAM"},
    {"IDS_RAMCLEAROK", "Ram Clear OK", "RAM effacée", "RAM gelöscht", "RAM cancellata"},
    {"IDS_RAMCLEARERR", "Ram clear failure", "Échec de l'effacement de la RAM",
     "RAM konnte nicht gelöscht werden", "Cancellazione RAM non riuscita"},
    {"IDS_RAMLENGTHERR", "Bad response to read length of logging memory",
     "Réponse incorrecte à la lecture de la taille de la mémoire d'enregistrement",
     "Falsche Antwort beim Lesen der Länge des Aufzeichnungsspeichers",
     "Risposta errata alla lettura della lunghezza della memoria di registrazione"},
    {"IDS_DOWNLOADRAM", "Reading RAM data from DAXO", "Lecture de la RAM du DAXO",
     "RAM-Daten werden aus dem DAXO gelesen", "Lettura dati RAM dal DAXO"},
    {"IDS_QORDOWNLOADRAM", "Reading RAM data from QOR Box", "Lecture de la RAM de la QOR Box",
     "RAM-Daten werden aus der QOR Box gelesen", "Lettura dati RAM dalla QOR Box"},
    {"IDS_DOWNLOADERR", "Timeout on DAXO download", "Délai dépassé pendant le téléchargement DAXO",
     "Zeitüberschreitung beim Herunterladen aus dem DAXO", "Timeout durante lo scaricamento DAXO"},
    {"IDS_QORDOWNLOADERR", "Timeout on QOR Box download",
     "Délai dépassé pendant le téléchargement QOR Box",
     "Zeitüberschreitung beim Herunterladen aus der QOR Box",
     "Timeout durante lo scaricamento QOR Box"},
    {"IDS_CREATEDATAFILE", "Creating data file", "Création du fichier de données",
     "Datendatei wird erstellt", "Creazione file dati"},
    {"IDS_RAMCHANNELSUNKNOWN",
     "The channels logged in the RAM are not known, so its data cannot be decoded. Read the "
     "set-up from the logger again, then download.",
     "Les canaux enregistrés dans la RAM ne sont pas connus : ses données ne peuvent pas être "
     "décodées. Relisez la configuration de l'enregistreur, puis téléchargez.",
     "Die im RAM aufgezeichneten Kanäle sind nicht bekannt, daher können die Daten nicht "
     "entschlüsselt werden. Lesen Sie die Einstellungen erneut aus dem Logger und laden Sie "
     "dann herunter.",
     "I canali registrati nella RAM non sono noti: i dati non possono essere decodificati. "
     "Rileggere la configurazione dal logger, poi scaricare."},
};
const TTranslationRegistrar kRamRegistrar(SetupWindowTextTable, kRamTexts);

bool QORBox()
{
    return GlobalVariables && GlobalVariables->Constants.Edition == 3;
}
} // namespace

TRamToolbar::TRamToolbar(TDAXOSetupBase &window, TLoggerSetup &setup, TDAXOType &type)
    : QObject(&window), FWindow(window), FSetup(setup), FType(type), FBar(nullptr)
{
    QWidget *page = window.findChild<QWidget *>(QStringLiteral("Logging_Panel"));
    FBar = new QToolBar(page);
    FBar->setObjectName(QStringLiteral("RAM_ToolBar"));
    QAction *clear = FBar->addAction(SetupWindowText("IDS_CLEARRAM_ITEM"));
    clear->setObjectName(QStringLiteral("ClearRam_Item"));
    connect(clear, &QAction::triggered, this, [this] { ClearRam(0); });
    QAction *download = FBar->addAction(SetupWindowText("IDS_DOWNLOAD_ITEM"));
    download->setObjectName(QStringLiteral("Download_Item"));
    connect(download, &QAction::triggered, this, [this] { Download(); });
    if (auto *layout = page ? qobject_cast<QBoxLayout *>(page->layout()) : nullptr)
        layout->insertWidget(0, FBar);
    // These units keep no samples in RAM.
    FBar->setVisible(!IsSXSLUnitType(type.UnitType));
}

void TRamToolbar::Step(const QString &text)
{
    const TSetupFeedback feedback = FSetup.Feedback();
    if (feedback.StepText)
        feedback.StepText(text);
    if (feedback.Log)
        feedback.Log(text);
}

void TRamToolbar::ClearRam(int tag)
{
    if (tag == 0) {
        if (Notifier().Ask(SetupWindowText("IDS_CLEARRAMQUERY"), TQuestionButtons::YesNo,
                           TAnswer::No) != TAnswer::Yes)
            return;
    } else if (Notifier().Ask(SetupWindowText("IDS_LOGSETTINGS_CHANGED") + QStringLiteral("\r\n") +
                                  SetupWindowText("IDS_RAMCLEAR") + QStringLiteral("\r\n\r\n") +
                                  SetupWindowText("ISD_DOWNLOADFIRST"),
                              TQuestionButtons::YesNo, TAnswer::No) == TAnswer::Yes &&
               Download() == TDownload::Failed) {
        // The RAM is the only copy of the samples the user just asked to keep: a download that
        // brought nothing back (its failure already said why) must not be followed by an
        // erase. The caller finds the RAM still in use and keeps the window open. A RAM that
        // holds no complete record has no sample to lose: kept, it would refuse every close
        // that asks for the download, and say nothing.
        return;
    }
    Step(SetupWindowText("IDS_CLEARRAM"));
    TRamTransfer transfer(FSetup.Link());
    // The Abort stays within reach while a silent logger is waited for: a logger that never
    // takes the clear would otherwise keep the window from closing, close after close.
    FSetup.Comms().ShowProgress();
    const bool cleared = transfer.Clear();
    FSetup.Comms().HideProgress();
    if (cleared)
        Notifier().ShowInfo(SetupWindowText("IDS_RAMCLEAROK"));
    else if (!FSetup.Link().Aborted())
        Notifier().ShowError(SetupWindowText("IDS_RAMCLEARERR"));
    // Only an answered clear spares the channel write its look at the logged length: without
    // the answer the old records may still be there, and new masks over them would have a
    // later download decode them with the wrong layout.
    if (cleared)
        FSetup.RAMCleared = true;
    if (FSetup.Link().Aborted())
        CloseAborted();
}

void TRamToolbar::CloseAborted()
{
    if (QAction *close = FWindow.findChild<QAction *>(QStringLiteral("Close_Btn")))
        close->trigger();
}

TRamToolbar::TDownload TRamToolbar::Download()
{
    const uint8_t family = FType.LoggerFamily;
    if (family != 0 && family != 3 && family != 4)
        return TDownload::Failed;
    TDAXO_Comms &comms = FSetup.Comms();
    TRamTransfer transfer(FSetup.Link());
    comms.ShowProgress();
    const std::optional<uint32_t> length = transfer.ReadLength();
    if (!length) {
        const bool aborted = FSetup.Link().Aborted();
        if (!aborted)
            Notifier().ShowError(SetupWindowText("IDS_RAMLENGTHERR"));
        comms.HideProgress();
        if (aborted)
            CloseAborted();
        return TDownload::Failed;
    }
    if (*length == 0) {
        comms.HideProgress();
        return TDownload::NothingLogged;
    }
    // The records take their layout from the channel masks as logged. Unread (both 0), there is
    // nothing to decode them by: the download would empty the main run and bring no samples.
    const TDAXO_Info &info = FSetup.Info;
    if (RamRecords::RecordBytes(info.FLogChannelsRead, info.FCANLogChannelsRead) == 0) {
        qCInfo(lcSetupWindow) << "RAM download refused: the channel masks were not read";
        Notifier().ShowError(SetupWindowText("IDS_RAMCHANNELSUNKNOWN"));
        comms.HideProgress();
        return TDownload::Failed;
    }
    // Only complete records are decoded: a RAM whose first record the logger never finished
    // holds no sample, and a run of none would replace the main run with nothing. It ends
    // like an empty RAM, and the logger keeps its bytes.
    if (RamRecords::CompleteRecords(*length, info.FLogChannelsRead, info.FCANLogChannelsRead) ==
        0) {
        qCInfo(lcSetupWindow) << "RAM download: the" << *length
                              << "logged bytes hold no complete record";
        comms.HideProgress();
        return TDownload::NothingLogged;
    }
    Step(SetupWindowText(QORBox() ? "IDS_QORDOWNLOADRAM" : "IDS_DOWNLOADRAM"));
    const TSetupFeedback feedback = FSetup.Feedback();
    const int blocks = int(*length / RamRecords::BlockSize) + 1;
    QByteArray image;
    const TRamTransfer::TOutcome outcome =
        transfer.ReadImage(*length, image, [&feedback, blocks](int block) {
            if (feedback.Progress)
                feedback.Progress(block * 100 / blocks);
        });
    if (outcome != TRamTransfer::TOutcome::Done) {
        // A block read the abort cut short is no time-out.
        const bool aborted = FSetup.Link().Aborted();
        if (outcome == TRamTransfer::TOutcome::NoReply && !aborted)
            Notifier().ShowError(
                SetupWindowText(QORBox() ? "IDS_QORDOWNLOADERR" : "IDS_DOWNLOADERR"));
        comms.HideProgress();
        if (aborted)
            CloseAborted();
        return TDownload::Failed;
    }

    TRamRunFacts facts;
    facts.LogMask = info.FLogChannelsRead;
    facts.CANMask = info.FCANLogChannelsRead;
    // Slots rewritten since the set-up read no longer name what the RAM holds.
    for (int slot = 1; slot <= 32; ++slot)
        if (facts.CANMask & (1u << (slot - 1)))
            facts.CANLabels[size_t(slot - 1)] = info.FCANLogLabelsRead
                                                    ? (*info.FCANLogLabelsRead)[size_t(slot - 1)]
                                                    : transfer.CANSlotLabel(slot);
    // The samples' own times tell their rate best; else they were logged at the rate read from
    // the logger. The form's rate is only what the next write will set. A read that failed or
    // named no rate of the list leaves the list's first rate, which says nothing of the samples.
    double readRate = 0.0;
    if (info.FSetupTabInfo.FLog.FLogRateKnown)
        for (const TRateItem &item : LogRateItems(FType.UnitType))
            if (item.Number == info.FSetupTabInfo.FLog.FLogRateRead)
                readRate = item.Text.toDouble();

    const TSetupWindowPlace &place = SetupWindowPlace();
    if (!GlobalVariables || !place.Shell || !place.Services) {
        qCWarning(lcSetupWindow) << "no data model or file routines to take the RAM run";
        comms.HideProgress();
        return TDownload::Failed;
    }
    Step(SetupWindowText("IDS_CREATEDATAFILE"));
    const bool routinesOpen = KVO_File_Routines != nullptr;
    TFileRoutinesWindow *routines =
        TFileRoutinesWindow::Ensure(*place.Shell, place.Services->Graph);
    facts.LogRateHz = RamRunLogRate(readRate, image, *length, facts.LogMask, facts.CANMask,
                                    [routines] { return routines->Routines().AskLogRate(); });
    if (readRate > 0.0 && facts.LogRateHz != readRate && feedback.Log)
        feedback.Log(QStringLiteral("Log rate read %1 Hz; the RAM sample times give %2 Hz")
                         .arg(readRate)
                         .arg(facts.LogRateHz));
    if (facts.LogRateHz <= 0.0) {
        // Declined like a file load without a rate: no run, and the RAM keeps the samples.
        comms.HideProgress();
        if (!routinesOpen)
            routines->close();
        return TDownload::Failed;
    }
    // The revision goes with the run: a reload would otherwise take the logger for older
    // firmware and give it another timing constant.
    facts.Comments = {
        FType.FirmwareVersion,
        QStringLiteral("GPS Revision : ") + FType.GPSFirmware,
        QStringLiteral("Serial number : ") + FType.SerialNumber,
        QStringLiteral("Log Rate (Hz) : ") + QString::number(facts.LogRateHz, 'f', 2),
        QStringLiteral("Software Version : ") +
            (GlobalVariables ? GlobalVariables->VersionInfo.ProgramVersion : QString()),
        kvo::FirmwareRevisionComment(FType.FirmwareRevision)};
    const int samples = PutRamRun(image, *length, facts, *GlobalVariables, routines->Routines());
    comms.HideProgress();
    qCInfo(lcSetupWindow) << "RAM download:" << *length << "bytes," << samples << "samples";
    if (!routines->SaveRun(1))
        return TDownload::Failed;
    // Every logged CAN slot is offered ticked, like the standard channels the run holds.
    for (int slot = 1; slot <= 32; ++slot)
        if ((facts.CANMask & (1u << (slot - 1))) && routines->ExtraBoxes[size_t(slot)])
            routines->ExtraBoxes[size_t(slot)]->setChecked(true);
    return TDownload::Saved;
}
