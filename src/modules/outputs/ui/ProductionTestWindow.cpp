/*
 * Drives one output dialog through a factory calibration run. It writes the dialog's fixed
 * settings by control name, applies them, opens the family's test window, and forces each ideal
 * value in turn. It reads analogue outputs from the meter driver and frequencies from a typed
 * reading, and marks each grid row against its tolerance. A run where every row passes saves a
 * sheet in the calibration folder. At most one window lives in g_window: CreateProductionTest
 * makes it and adds its menu item, and FreeProductionTest frees it (after the run, when one is
 * going). While FRunning is set, this window and its dialog refuse to close and the set-up window
 * is held open.
 */
#include "modules/outputs/ui/ProductionTestWindow.h"

// The output dialogs' controls this window sets, found by object name on the dialog it was
// opened from (a control missing from the dialog stops the test before anything is forced):
//   older loggers (TOPConfig):
//     QLineEdit  F_PPM_Edit, F_MaxVel_Edit, A_MaxVel_Edit      each "400"
//   DX3 loggers (TDX3OPConfig):
//     QLineEdit  F_PPM_Edit, F_MaxVel_Edit                     each "400"
//     QLineEdit  An15volt_Edit, An25volt_Edit                  5 V  = "400"
//     QLineEdit  An10volt_Edit, An20volt_Edit                  0 V  = "0"
//   SX/SL units (TDXS_SLOPConfig):
//     QComboBox  SourceFreq1, SourceFreq2                      index 0 (speed)
//     QComboBox  SourceAnalogue1, SourceAnalogue2              the item "Slip Angle" (translated)
//     QLineEdit  PPM1, PPM2, MaxVel1, MaxVel2                  each "400"
//     QLineEdit  _5VA1, _5VA2                                  "180"
//     QLineEdit  _0VA1, _0VA2                                  "-180"
//   every family:
//     QAction    Apply_Item   triggered only while enabled; disabled afterwards means applied
// A text is set only when it differs, so the edit's own change handler runs as typing would.

#include "core/model/GlobalVariables.h"
#include "core/model/HardwareTypes.h"
#include "core/model/LoggerType.h"
#include "core/model/UnitsOfMeasurement.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "link/HVCOMPort.h"
#include "link/ui/HVCOMPortMenus.h"
#include "modules/outputs/ui/MultimeterDriver.h"
#include "modules/outputs/ui/OutputTestWindows.h"
#include "modules/outputs/ui/SpeedSensorOutputDialog.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "platform/widgets/NumericalEdit.h"
#include "setup/LoggerSetup.h"
#include "setup/ui/DAXOSetupBase.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Control logs under this category each control it fails to find, so a run that stops before
// forcing anything leaves a trace of the name it missed.
Q_LOGGING_CATEGORY(lcProductionTest, "outputs.production")

namespace
{
// Each entry is an id followed by its text in English, French, German and Italian; WindowText and
// Text look texts up by id.
const TTranslationEntry kWindowTexts[] = {
    {"IDS_PRODUCTIONTEST", "Production Test", "Test de production", "Produktionstest",
     "Test di produzione"},
    {"IDS_UNITTYPE", "Unit Type:", "Type d'unité :", "Gerätetyp:", "Tipo di unità:"},
    {"IDS_SERIALNUMBER",
     "Serial Number:", "Numéro de série :", "Seriennummer:", "Numero di serie:"},
    {"IDS_TEST", "Test", "Test", "Test", "Test"},
    {"IDS_METERS", "Meters", "Multimètres", "Messgeräte", "Multimetri"},
    {"IDS_ANALOGUE", "Analogue", "Analogique", "Analog", "Analogico"},
    {"IDS_DIGITAL", "Digital", "Numérique", "Digital", "Digitale"},
    {"IDS_ANALOGUETAB1", "Analogue 1", "Analogique 1", "Analog 1", "Analogica 1"},
    {"IDS_ANALOGUETAB2", "Analogue 2", "Analogique 2", "Analog 2", "Analogica 2"},
    {"IDS_DIGITALTAB1", "Digital 1", "Numérique 1", "Digital 1", "Digitale 1"},
    {"IDS_DIGITALTAB2", "Digital 2", "Numérique 2", "Digital 2", "Digitale 2"},
    {"IDS_IDEAL", "Ideal", "Idéal", "Soll", "Ideale"},
    {"IDS_TOLERANCE", "Tolerance", "Tolérance", "Toleranz", "Tolleranza"},
    {"IDS_ACTUAL", "Actual", "Mesuré", "Ist", "Misurato"},
    {"IDS_SAVE", "Save", "Enregistrer", "Speichern", "Salva"},
    {"IDS_COMPORT", "COM Port", "Port COM", "COM-Anschluss", "Porta COM"},
    {"IDS_CLOSE", "Close", "Fermer", "Schließen", "Chiudi"},
    {"IDS_SELECTANALOGUE", "Please select Analogue Meter",
     "Veuillez choisir le multimètre analogique", "Bitte wählen Sie das Analog-Messgerät",
     "Selezionare il multimetro analogico"},
    {"IDS_SELECTDIGITAL", "Please select Digital Meter", "Veuillez choisir le fréquencemètre",
     "Bitte wählen Sie das Digital-Messgerät", "Selezionare il multimetro digitale"},
    {"IDS_ANALOGUEMETERIS", "Analogue meter is ", "Le multimètre analogique est ",
     "Das Analog-Messgerät ist ", "Il multimetro analogico è "},
    {"IDS_DIGITALMETERIS", "Digital meter is ", "Le fréquencemètre est ",
     "Das Digital-Messgerät ist ", "Il multimetro digitale è "},
    {"IDS_ISCORRECT", "is this correct?", "est-ce correct ?", "ist das richtig?", "è corretto?"},
    {"IDS_NODEFAULTS", "Unable to set default value for PPR and velocity",
     "Impossible de régler les valeurs par défaut des impulsions et de la vitesse",
     "Die Standardwerte für Impulse und Geschwindigkeit konnten nicht gesetzt werden",
     "Impossibile impostare i valori predefiniti di impulsi e velocità"},
    {"IDS_ABORTING", "Aborting test", "Abandon du test", "Test wird abgebrochen",
     "Interruzione del test"},
    {"IDS_ABORTINGLOWER", "aborting test", "abandon du test", "Test wird abgebrochen",
     "interruzione del test"},
    {"IDS_CONNECTANALOGUEOUT", "Connect ANALOGUE meter to OUT %1 then press OK",
     "Branchez le multimètre ANALOGIQUE sur OUT %1 puis appuyez sur OK",
     "Schließen Sie das ANALOG-Messgerät an OUT %1 an und drücken Sie OK",
     "Collegare il multimetro ANALOGICO a OUT %1 e premere OK"},
    {"IDS_CONNECTANALOGUE", "Connect ANALOGUE meter to ANALOGUE output then press OK",
     "Branchez le multimètre ANALOGIQUE sur la sortie ANALOGIQUE puis appuyez sur OK",
     "Schließen Sie das ANALOG-Messgerät an den ANALOG-Ausgang an und drücken Sie OK",
     "Collegare il multimetro ANALOGICO all'uscita ANALOGICA e premere OK"},
    {"IDS_CONNECTDIGITALOUT", "Connect DIGITAL meter to OUT %1 then press OK",
     "Branchez le fréquencemètre sur OUT %1 puis appuyez sur OK",
     "Schließen Sie das DIGITAL-Messgerät an OUT %1 an und drücken Sie OK",
     "Collegare il multimetro DIGITALE a OUT %1 e premere OK"},
    {"IDS_CONNECTDIGITAL", "Connect DIGITAL meter to DIGITAL output then press OK",
     "Branchez le fréquencemètre sur la sortie NUMÉRIQUE puis appuyez sur OK",
     "Schließen Sie das DIGITAL-Messgerät an den DIGITAL-Ausgang an und drücken Sie OK",
     "Collegare il multimetro DIGITALE all'uscita DIGITALE e premere OK"},
    {"IDS_SETANALOGUEFAIL", "Unable to set Analogue Ouptut %1 to %2",
     "Impossible de régler la sortie analogique %1 à %2",
     "Analogausgang %1 konnte nicht auf %2 gesetzt werden",
     "Impossibile impostare l'uscita analogica %1 a %2"},
    {"IDS_SETDIGITALFAIL", "Unable to set Digital Ouptut to %1",
     "Impossible de régler la sortie numérique à %1",
     "Digitalausgang konnte nicht auf %1 gesetzt werden",
     "Impossibile impostare l'uscita digitale a %1"},
    {"IDS_NOMETERCOMMS", "No comms with TTi1906. Please check comm port and connections",
     "Pas de communication avec le TTi1906. Vérifiez le port COM et les branchements",
     "Keine Verbindung zum TTi1906. Bitte COM-Anschluss und Kabel prüfen",
     "Nessuna comunicazione con il TTi1906. Controllare la porta COM e i collegamenti"},
    {"IDS_ENTERDIGITAL", "Enter Digital meter reading", "Saisissez la mesure du fréquencemètre",
     "Anzeige des Digital-Messgeräts eingeben", "Inserire la lettura del multimetro digitale"},
    {"IDS_HZ", "Hz", "Hz", "Hz", "Hz"},
    {"IDS_CALFAILED", "Calibration FAILED", "Étalonnage ÉCHOUÉ", "Kalibrierung FEHLGESCHLAGEN",
     "Calibrazione NON RIUSCITA"},
    {"IDS_NODIRECTORY", "Unable to create directory - %1", "Impossible de créer le dossier - %1",
     "Ordner kann nicht angelegt werden - %1", "Impossibile creare la cartella - %1"},
    {"IDS_CANNOTSAVE", "Cannot save calibration data",
     "Impossible d'enregistrer les données d'étalonnage",
     "Kalibrierdaten können nicht gespeichert werden",
     "Impossibile salvare i dati di calibrazione"},
    {"IDS_SHEETEXISTS", "Calibration data for this unit already exists",
     "Des données d'étalonnage existent déjà pour cette unité",
     "Für dieses Gerät gibt es bereits Kalibrierdaten",
     "I dati di calibrazione per questa unità esistono già"},
    {"IDS_OVERWRITE", "Do you want to overwrite it?", "Voulez-vous les remplacer ?",
     "Möchten Sie sie überschreiben?", "Sovrascriverli?"},
    {"IDS_SAVERESULTS", "Save Calibration results", "Enregistrer les résultats d'étalonnage",
     "Kalibrierergebnisse speichern", "Salva i risultati della calibrazione"},
    {"IDS_ENTERFILENAME", "Enter filename", "Saisissez le nom du fichier", "Dateinamen eingeben",
     "Inserire il nome del file"},
    {"IDS_SAVED", "Calibration Results saved", "Résultats d'étalonnage enregistrés",
     "Kalibrierergebnisse gespeichert", "Risultati della calibrazione salvati"},
    {"IDS_SLIPANGLE", "Slip Angle", "Angle de dérive", "Schwimmwinkel", "Angolo di deriva"},
    {"IDS_MODULENOTEST",
     "The production test calibrates a unit's own outputs: a module's outputs cannot be forced "
     "from here",
     "Le test de production étalonne les sorties propres d'une unité : les sorties d'un module "
     "ne peuvent pas être forcées d'ici",
     "Der Produktionstest kalibriert die eigenen Ausgänge eines Geräts: die Ausgänge eines "
     "Moduls können von hier nicht gesetzt werden",
     "Il test di produzione calibra le uscite proprie di un'unità: le uscite di un modulo non "
     "possono essere forzate da qui"},
};
// Adds the table to ProductionTestTextTable during static initialisation, before any window asks
// for a text.
const TTranslationRegistrar kWindowRegistrar(ProductionTestTextTable, kWindowTexts);

// Joins the lines of one message box: a reason, then what happens next.
const QString kBreak = QStringLiteral("\n");
// The meter driver's port, kept under this name in "\Options".
const QString kMeterPortSetting = QStringLiteral("TTiCommPort");
// Passed unchanged to the meter's SelectRange, after DC volts is selected and before the analogue
// tabs are read.
constexpr int MeterRange = 2;
// Pauses in milliseconds. They run after setting up the meter, after each forced analogue value
// before the meter is read, after each forced frequency before the reading is asked for, and after
// a finished analogue tab.
constexpr int SettleMs = 500;
constexpr int AnalogueSettleMs = 1250;
constexpr int DigitalSettleMs = 1000;
constexpr int BetweenTabsMs = 1000;
// The grids' texts: ideal readings and tolerances.
constexpr int AnalogueDecimals = 1;
// An analogue row shows its ideal with 1 decimal and its tolerance with 4; digital rows show both
// as whole numbers.
constexpr int AnalogueToleranceDecimals = 4;
constexpr int DigitalDecimals = 0;

// A QPointer, so it reads null once the window is destroyed, even by deleteLater at the end of a
// run.
QPointer<TProductionTest> g_window;

QString WindowText(const char *id)
{
    return ProductionTestText(id);
}

// Runs a nested event loop until the timer quits it, so the windows repaint and clicks are handled
// during a pause. FreeProductionTest can therefore run inside a pause, which is why the measuring
// loops check FFreeWhenDone right after each one.
void WaitWithEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The dialog's fixed calibration settings, by control name.
struct TEditValue {
    const char *Name;
    const char *Text;
};
const TEditValue kOlderEdits[] = {
    {"F_PPM_Edit", "400"}, {"F_MaxVel_Edit", "400"}, {"A_MaxVel_Edit", "400"}};
const TEditValue kDX3Edits[] = {{"F_PPM_Edit", "400"},    {"F_MaxVel_Edit", "400"},
                                {"An15volt_Edit", "400"}, {"An10volt_Edit", "0"},
                                {"An25volt_Edit", "400"}, {"An20volt_Edit", "0"}};
const TEditValue kSensorEdits[] = {{"PPM1", "400"},    {"PPM2", "400"},  {"MaxVel1", "400"},
                                   {"MaxVel2", "400"}, {"_5VA1", "180"}, {"_5VA2", "180"},
                                   {"_0VA1", "-180"},  {"_0VA2", "-180"}};
const char *const kSensorFrequencySources[] = {"SourceFreq1", "SourceFreq2"};
const char *const kSensorAnalogueSources[] = {"SourceAnalogue1", "SourceAnalogue2"};
// The SX/SL test window's outputs, in its order.
const char *const kSensorSources[] = {"SourceFreq1", "SourceFreq2", "SourceAnalogue1",
                                      "SourceAnalogue2"};
// The unit labels of those sources, in the same order.
const char *const kSensorUnits[] = {"FreqUnits1", "FreqUnits2", "_5VUnits1", "_5VUnits2"};

// findChild searches all descendants of the dialog by object name and type, so a control inside a
// group box is found too. On a miss it returns null after the warning.
template <class T> T *Control(QWidget &dialog, const char *name)
{
    T *control = dialog.findChild<T *>(QLatin1String(name));
    if (!control)
        qCWarning(lcProductionTest) << "the output dialog has no control" << name;
    return control;
}

// Returns false only when the edit is missing. Example: F_PPM_Edit already holding "400" gets
// neither a new text nor a textEdited signal, and still counts as set.
bool SetText(QWidget &dialog, const TEditValue &value)
{
    QLineEdit *edit = Control<QLineEdit>(dialog, value.Name);
    if (!edit)
        return false;
    const QString text = QLatin1String(value.Text);
    if (edit->text() != text) {
        edit->setText(text);
        // As if typed: a dialog that follows only the user's typing takes it too.
        emit edit->textEdited(text);
    }
    return true;
}

// Returns false for a missing box or an index outside 0..count-1. This also catches findText's -1
// when the slip-angle item is not among the box's items.
bool SetIndex(QWidget &dialog, const char *name, int index)
{
    QComboBox *box = Control<QComboBox>(dialog, name);
    if (!box || index < 0 || index >= box->count())
        return false;
    if (box->currentIndex() != index) {
        box->setCurrentIndex(index);
        // As if chosen: a dialog that follows only the user's choice takes it too.
        emit box->activated(index);
    }
    return true;
}

// Runs the dialog's Apply when it is enabled; applied when it ends disabled.
bool Apply(QWidget &dialog)
{
    // An Apply that is already disabled has nothing pending and counts as applied. One still
    // enabled after trigger was refused by the dialog, and the caller stops the run.
    QAction *apply = Control<QAction>(dialog, "Apply_Item");
    if (!apply)
        return false;
    if (!apply->isEnabled())
        return true;
    apply->trigger();
    return !apply->isEnabled();
}

// The first top-level widget named "Main"; with none, ShowBesideDialog places only this window,
// beside the dialog where it already is.
QWidget *MainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("Main"))
            return w;
    }
    return nullptr;
}
} // namespace

// --- Settings and files -----------------------------------------------------------------------

QStringList ProductionTest::IniCandidates()
{
    // The writable application-data folder is tried first, then the program's own folder; FindIni
    // takes the first of these that is a file.
    return {QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                .filePath(QLatin1String(IniFileName)),
            QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(IniFileName))};
}

// Empty when neither candidate exists; CreateProductionTest then shows a message and adds no menu
// item.
QString ProductionTest::FindIni()
{
    for (const QString &path : IniCandidates()) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString ProductionTest::CalibrationFolder()
{
    // The default is application data plus "/Calibration". It is read in read mode from the
    // production-test section's "Calibration Folder" value, with this default passed in.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                     QStringLiteral("/Calibration");
    TRegistryRoutines::ReadWriteString(Sections::ProductionTest, u"Calibration Folder", false,
                                       RegRead, folder);
    return folder;
}

bool ProductionTest::FactoryMachine()
{
    // False as well when GlobalVariables has not been set up yet.
    return GlobalVariables && GlobalVariables->VersionInfo.ProductionFlag != 0;
}

// --- Installation -------------------------------------------------------------------------------

TProductionTest *CurrentProductionTest()
{
    // Null when no window exists or the last one has been deleted.
    return g_window.data();
}

TProductionTest *CreateProductionTest(const TProductionTestContext &context, QWidget &menu,
                                      std::unique_ptr<TTTi1906> meter)
{
    // No factory flag, no dialog or no logger type: nothing is added, and no message is shown.
    if (!ProductionTest::FactoryMachine() || !context.Dialog || !context.Type)
        return nullptr;
    const QString path = ProductionTest::FindIni();
    if (path.isEmpty()) {
        Notifier().ShowInfo(ProductionTestText("IDS_NOINIFILE"));
        return nullptr;
    }
    // Loads the ini's requirements for this unit's part code; when that fails, ini.Error says why
    // and no item is added.
    const TProductionTestIniResult ini =
        ProductionTest::LoadIni(path, HardwareType(context.Type->UnitType).PartCode);
    if (!ini.Ini) {
        Notifier().ShowInfo(ini.Error);
        return nullptr;
    }
    // One window at a time, for the dialog it was made for.
    if (g_window && g_window->Context().Dialog != context.Dialog)
        FreeProductionTest();
    // A window made for another dialog was freed just above. One for this same dialog is kept, so
    // a further call only adds another menu item that shows the same window.
    if (!g_window)
        g_window = new TProductionTest(context, *ini.Ini, std::move(meter));
    QCoreApplication::processEvents();
    QAction *item = menu.addAction(WindowText("IDS_PRODUCTIONTEST"));
    item->setObjectName(QStringLiteral("ProductionTest_Item"));
    // The item holds a QPointer, so a click after the window has been freed does nothing.
    QPointer<TProductionTest> window = g_window;
    QObject::connect(item, &QAction::triggered, item, [window] {
        if (window)
            window->ShowBesideDialog();
    });
    return g_window.data();
}

void CreateProductionTest(TOutputFamily family, QWidget &dialog, QWidget &menu,
                          TDAXOSetupBase *setupWindow)
{
    // Without a set-up window there is no setup or logger type to put in the context, so no item
    // is added.
    if (!setupWindow)
        return;
    TProductionTestContext context;
    context.Family = family;
    context.Dialog = &dialog;
    context.Setup = &setupWindow->Setup();
    context.Type = &setupWindow->Type();
    context.SetupWindow = setupWindow;
    // No meter is passed, so the window's constructor makes its own driver.
    CreateProductionTest(context, menu);
}

void FreeProductionTest()
{
    if (!g_window)
        return;
    // g_window is cleared first. CurrentProductionTest then reads null at once, and a later
    // CreateProductionTest makes a fresh window even while this one still finishes its run.
    TProductionTest *window = g_window.data();
    g_window.clear();
    window->hide();
    // A test in progress waits with the event loop running: it ends after its current wait and
    // the window goes then (see TestClick).
    if (window->Running())
        window->FreeWhenDone();
    else
        delete window;
}

// --- The window -------------------------------------------------------------------------------

TProductionTest::TProductionTest(const TProductionTestContext &context,
                                 const TProductionTestIni &ini, std::unique_ptr<TTTi1906> meter,
                                 QWidget *parent)
    : TClosingDialog(parent), Pause(WaitWithEvents), FContext(context),
      FMeter(meter ? std::move(meter) : std::make_unique<TTTi1906>())
{
    // The tests and the menus find the window and its controls by these object names.
    setObjectName(QStringLiteral("ProductionTest"));
    setWindowTitle(Text("IDS_PRODUCTIONTEST"));
    // InputBox, Now and Pause are replaceable members; these are the interactive defaults. Cancel
    // gives nullopt, while OK on an empty box gives an empty string.
    InputBox = [this](const QString &caption, const QString &prompt,
                      const QString &defaultText) -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, defaultText, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    // Gives the sheet's test time.
    Now = [] { return QDateTime::currentDateTime(); };

    auto *layout = new QVBoxLayout(this);
    Toolbar = new QToolBar(this);
    Toolbar->setObjectName(QStringLiteral("ToolbarDock"));
    // The tool button pops this menu up on a click; THVCOMPortMenus fills it with the ports on
    // first show.
    COMPortMenu = new QMenu(Text("IDS_COMPORT"), this);
    COMPortMenu->setObjectName(QStringLiteral("COMPortMenu"));
    auto *comButton = new QToolButton(Toolbar);
    comButton->setText(Text("IDS_COMPORT"));
    comButton->setMenu(COMPortMenu);
    comButton->setPopupMode(QToolButton::InstantPopup);
    Toolbar->addWidget(comButton);
    // Triggering it closes the window through closeEvent, which refuses while a run is going.
    CloseItem = Toolbar->addAction(Text("IDS_CLOSE"));
    CloseItem->setObjectName(QStringLiteral("CloseItem"));
    layout->addWidget(Toolbar);

    auto *top = new QHBoxLayout;
    auto *unit = new QFormLayout;
    UnitType = new QLineEdit(this);
    UnitType->setObjectName(QStringLiteral("UnitType"));
    UnitType->setReadOnly(true);
    SerialNumber = new QLineEdit(this);
    SerialNumber->setObjectName(QStringLiteral("SerialNumber"));
    SerialNumber->setReadOnly(true);
    unit->addRow(Text("IDS_UNITTYPE"), UnitType);
    unit->addRow(Text("IDS_SERIALNUMBER"), SerialNumber);
    top->addLayout(unit);
    Test = new QPushButton(Text("IDS_TEST"), this);
    Test->setObjectName(QStringLiteral("Test"));
    top->addWidget(Test);
    Save = new QPushButton(Text("IDS_SAVE"), this);
    Save->setObjectName(QStringLiteral("Save"));
    // Hidden: a run that passes calls SaveClick itself.
    Save->hide();
    top->addWidget(Save);
    layout->addLayout(top);

    auto *meters = new QGroupBox(Text("IDS_METERS"), this);
    meters->setObjectName(QStringLiteral("Meters"));
    auto *metersLayout = new QFormLayout(meters);
    Analogue = new QComboBox(meters);
    Analogue->setObjectName(QStringLiteral("Analogue"));
    Digital = new QComboBox(meters);
    Digital->setObjectName(QStringLiteral("Digital"));
    metersLayout->addRow(Text("IDS_ANALOGUE"), Analogue);
    metersLayout->addRow(Text("IDS_DIGITAL"), Digital);
    layout->addWidget(meters);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Every tab's caption in view.
    PageControl1->setUsesScrollButtons(false);
    // These arrays go in TGrid order, because a TGrid value indexes Grids, FIdeal and FTolerance
    // and is also used as the tab index.
    const char *tabNames[] = {"Analogue1", "Analogue2", "Digital1", "Digital2"};
    const char *tabTexts[] = {"IDS_ANALOGUETAB1", "IDS_ANALOGUETAB2", "IDS_DIGITALTAB1",
                              "IDS_DIGITALTAB2"};
    const char *gridNames[] = {"Analogue_Results1", "Analogue_Results2", "Digital_Results1",
                               "Digital_Results2"};
    for (size_t i = 0; i < Tabs.size(); ++i) {
        Tabs[i] = new QWidget(PageControl1);
        Tabs[i]->setObjectName(QLatin1String(tabNames[i]));
        auto *tabLayout = new QVBoxLayout(Tabs[i]);
        // One row per requirement, with three read-only columns: ideal, tolerance and actual.
        Grids[i] = new QTableWidget(0, 3, Tabs[i]);
        Grids[i]->setObjectName(QLatin1String(gridNames[i]));
        Grids[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        Grids[i]->verticalHeader()->hide();
        Grids[i]->setHorizontalHeaderLabels(
            {Text("IDS_IDEAL"), Text("IDS_TOLERANCE"), Text("IDS_ACTUAL")});
        // The three columns share the width: no sideways scrolling to read a row.
        Grids[i]->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        tabLayout->addWidget(Grids[i]);
        PageControl1->addTab(Tabs[i], Text(tabTexts[i]));
    }
    layout->addWidget(PageControl1);

    // What the ini holds for this unit.
    PageControl1->setCurrentIndex(0);
    UnitType->setText(ini.UnitType);
    SerialNumber->setText(FContext.Type ? FContext.Type->SerialNumber : QString());
    Analogue->addItems(ini.AnalogueMeters);
    Digital->addItems(ini.DigitalMeters);
    // No meter is chosen at start, so ConfirmMeter makes the operator pick both before the first
    // run.
    Analogue->setCurrentIndex(-1);
    Digital->setCurrentIndex(-1);
    // Both analogue grids take the same requirements from ini.Analogue, and both digital grids
    // from ini.Digital. A requirement list with no values gives a grid with no rows.
    FillGrid(Analogue1, ini.Analogue, AnalogueDecimals, AnalogueToleranceDecimals);
    FillGrid(Analogue2, ini.Analogue, AnalogueDecimals, AnalogueToleranceDecimals);
    FillGrid(Digital1, ini.Digital, DigitalDecimals, DigitalDecimals);
    FillGrid(Digital2, ini.Digital, DigitalDecimals, DigitalDecimals);
    // The DX3 loggers have one pulse output, the older ones one of each.
    if (FContext.Family == TOutputFamily::DX3) {
        // The run skips hidden tabs and the sheet leaves them out (TabVisible); SX/SL units keep
        // all four.
        PageControl1->setTabVisible(Digital2, false);
    } else if (FContext.Family == TOutputFamily::Older) {
        PageControl1->setTabVisible(Analogue2, false);
        PageControl1->setTabVisible(Digital2, false);
    }

    // The meter's port is remembered under kMeterPortSetting. The menu is built on first show, not
    // here.
    FPortComponent = std::make_unique<THVCOMPort>(kMeterPortSetting, FMeter->Port());
    FPortMenus = std::make_unique<THVCOMPortMenus>(*FPortComponent, COMPortMenu, nullptr);

    connect(Test, &QPushButton::clicked, this, &TProductionTest::TestClick);
    connect(Save, &QPushButton::clicked, this, &TProductionTest::SaveClick);
    connect(CloseItem, &QAction::triggered, this, &QWidget::close);
    // The filter lets eventFilter refuse the dialog's close while a run is going.
    if (FContext.Dialog)
        FContext.Dialog->installEventFilter(this);
}

TProductionTest::~TProductionTest()
{
    // QPointer would clear only later, in QObject's destructor; clearing here makes
    // CurrentProductionTest read null for the rest of the destruction.
    if (g_window == this)
        g_window.clear();
    // The test windows go with this window; the menus close the meter's port.
    FPortMenus.reset();
}

QString TProductionTest::Text(const char *id) const
{
    return WindowText(id);
}

// The numbers go to FIdeal and FTolerance, because Mark judges on them and not on the rounded
// texts. Every row shows the same tolerance. The actual cell starts empty, so Mark and TestClick
// always find an item to write into.
void TProductionTest::FillGrid(TGrid grid, const TProductionRequirements &requirements,
                               int decimals, int toleranceDecimals)
{
    QTableWidget *table = Grids[size_t(grid)];
    FIdeal[size_t(grid)] = requirements.Values;
    FTolerance[size_t(grid)] = requirements.Tolerance;
    table->setRowCount(int(requirements.Values.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        table->setItem(row, IdealColumn,
                       new QTableWidgetItem(FormatFixed(requirements.Values[row], decimals)));
        table->setItem(
            row, ToleranceColumn,
            new QTableWidgetItem(FormatFixed(requirements.Tolerance, toleranceDecimals)));
        table->setItem(row, ActualColumn, new QTableWidgetItem);
    }
}

// The grid value doubles as the tab index, as PageControl1's tabs were added in TGrid order.
bool TProductionTest::TabVisible(TGrid grid) const
{
    return PageControl1->isTabVisible(grid);
}

void TProductionTest::ShowTab(TGrid grid)
{
    PageControl1->setCurrentIndex(grid);
}

// The port menu is built only once, on the first show, however often the window is hidden and
// shown again.
void TProductionTest::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FComMenuBuilt) {
        FComMenuBuilt = true;
        FPortMenus->Build();
    }
}

// The dialog goes back to the position it had before ShowBesideDialog first moved it. Clearing
// FDialogMoved makes the next ShowBesideDialog record its position again.
void TProductionTest::closeEvent(QCloseEvent *event)
{
    // A running test is ended by its own steps only.
    if (FRunning) {
        event->ignore();
        return;
    }
    if (FDialogMoved && FContext.Dialog)
        FContext.Dialog->move(FDialogPosition);
    FDialogMoved = false;
    event->accept();
}

// Every other event, and any close while no run is going, goes on to TClosingDialog's filter.
bool TProductionTest::eventFilter(QObject *watched, QEvent *event)
{
    // The dialog stays while a test runs, as this window does: it is what the test works on.
    if (FRunning && event->type() == QEvent::Close && watched == FContext.Dialog) {
        event->ignore();
        return true;
    }
    return TClosingDialog::eventFilter(watched, event);
}

// The dialog is put under the main window's frame, at its left edge, and this window to the
// dialog's right, at the dialog's top. Example: a main frame whose bottom edge is y 599 puts the
// dialog's top at y 600. Only the first move records the dialog's position, so showing again keeps
// the one to go back to.
void TProductionTest::ShowBesideDialog()
{
    QWidget *dialog = FContext.Dialog;
    if (dialog) {
        if (!FDialogMoved)
            FDialogPosition = dialog->pos();
        FDialogMoved = true;
        if (const QWidget *main = MainWindow())
            dialog->move(main->frameGeometry().left(), main->frameGeometry().bottom() + 1);
        move(dialog->frameGeometry().right() + 1, dialog->frameGeometry().top());
    }
    show();
    raise();
    activateWindow();
}

// Returns false with no dialog or setup, in module mode, on any missing control or refused value,
// or when Apply fails. Each family's test window is made once, as this window's child, and kept
// until EndTest deletes it.
bool TProductionTest::PrepareOutputs()
{
    QWidget *dialog = FContext.Dialog;
    if (!dialog || !FContext.Setup)
        return false;
    // The test windows force through the logger's own output blocks; a module's outputs sit
    // behind the relay, and forcing "them" would write into the logger's calibration instead.
    if (const auto *sensor = qobject_cast<const TDXS_SLOPConfig *>(dialog);
        sensor && sensor->ModuleMode()) {
        Notifier().ShowError(Text("IDS_MODULENOTEST"));
        return false;
    }
    // The request carries no set-up window, and ModuleSlot stays 0, the unit's own outputs.
    // Captions are filled only for SX/SL units.
    TOutputTestRequest request;
    request.Family = FContext.Family;
    request.Dialog = dialog;
    bool ok = true;
    switch (FContext.Family) {
    case TOutputFamily::DX3:
        // The order "SetText && ok" tries every edit even after one has failed, so each missing
        // control gets logged; Apply then runs only when all of them succeeded.
        for (const TEditValue &value : kDX3Edits)
            ok = SetText(*dialog, value) && ok;
        ok = ok && Apply(*dialog);
        if (ok && !FDX3Test)
            FDX3Test = new TDX3OPConfigTest(request, *FContext.Setup, this);
        break;
    case TOutputFamily::Older:
        for (const TEditValue &value : kOlderEdits)
            ok = SetText(*dialog, value) && ok;
        ok = ok && Apply(*dialog);
        if (ok && !FOlderTest)
            FOlderTest = new TOPConfigTest_Form(request, *FContext.Setup, this);
        break;
    case TOutputFamily::SpeedSensor: {
        // Sources first: choosing one resets the labels and limits of its edits.
        for (const char *name : kSensorFrequencySources)
            ok = SetIndex(*dialog, name, 0) && ok;
        // The analogue source is chosen by its translated text; when that item is missing,
        // findText gives -1 and SetIndex fails.
        for (const char *name : kSensorAnalogueSources) {
            QComboBox *box = Control<QComboBox>(*dialog, name);
            ok = box && SetIndex(*dialog, name, box->findText(Text("IDS_SLIPANGLE"))) && ok;
        }
        for (const TEditValue &value : kSensorEdits)
            ok = SetText(*dialog, value) && ok;
        ok = ok && Apply(*dialog);
        if (ok && !FSensorTest) {
            // The captions are read after Apply, in pulse 1, pulse 2, analogue 1, analogue 2
            // order. A missing box or label leaves an empty part, such as "Speed ()".
            for (size_t i = 0; i < std::size(kSensorSources); ++i) {
                const QComboBox *box = Control<QComboBox>(*dialog, kSensorSources[i]);
                const QLabel *unit = Control<QLabel>(*dialog, kSensorUnits[i]);
                request.Captions << TestCaption(box ? box->currentText() : QString(),
                                                unit ? unit->text() : QString());
            }
            FSensorTest = new TDXS_SLOPConfigTest(request, *FContext.Setup, this);
        }
        break;
    }
    }
    return ok;
}

// Test and the toolbar (COM Port, Close) stay disabled until EndTest. FWindow records which test
// window is in use, so that ForcedValue can convert the ideals for it.
void TProductionTest::EnterTestMode()
{
    Test->setEnabled(false);
    Toolbar->setEnabled(false);
    if (FDX3Test) {
        FDX3Test->EnterTestMode();
        FWindow = ProductionTest::TWindow::DX3;
    } else if (FOlderTest) {
        FOlderTest->EnterTestMode();
        FWindow = ProductionTest::TWindow::Older;
    } else if (FSensorTest) {
        FSensorTest->EnterTestMode();
        FWindow = ProductionTest::TWindow::SpeedSensor;
    }
}

// Returns SendValue's result for DX3; the older and SX/SL windows report true once the value is
// sent, and false means no test window exists. Example: a DX3 window reading mph has
// SpeedToKmh(1.0) of about 1.609, so a 100 km/h point is typed as about 62.14. The older window
// takes one velocity for both outputs, in km/h, and never below 0.5: an ideal of 0 is sent as 0.5.
bool TProductionTest::ForceOutput(bool analogue, double value)
{
    // A frequency point is a speed in km/h (the digital factor is 1 Hz at 400 pulses per
    // metre); the DX3 and SX/SL windows read speeds in the user's unit. The analogue points are
    // in the unit the calibration settings were typed in, so they stay as they are.
    const auto typedSpeed = [&](const TUnitsOfMeasurement &units) {
        return analogue ? value : value / units.SpeedToKmh(1.0);
    };
    if (FDX3Test) {
        FDX3Test->Edit1->setText(FormatGeneral(typedSpeed(FDX3Test->Units())));
        return FDX3Test->SendValue();
    }
    if (FOlderTest) {
        FOlderTest->SelectUnit(OutputTest::Kmh);
        FOlderTest->Edit1->setText(FormatGeneral(std::max(value, 0.5)));
        FOlderTest->SendVelocity();
        return true;
    }
    if (FSensorTest) {
        // The window copies the value to the outputs showing the same quantity.
        FSensorTest->Val[analogue ? 2 : 0]->setText(
            FormatGeneral(typedSpeed(FSensorTest->Units())));
        FSensorTest->SendValues();
        return true;
    }
    return false;
}

// Each existing test window leaves its test mode and is deleted. Its QPointer member then reads
// null, so the next PrepareOutputs makes a fresh one. An empty message shows nothing.
void TProductionTest::EndTest(const QString &message)
{
    if (FDX3Test) {
        FDX3Test->StopMessages();
        FDX3Test->LeaveTestMode();
        delete FDX3Test.data();
    }
    if (FOlderTest) {
        FOlderTest->LeaveTestMode();
        delete FOlderTest.data();
    }
    if (FSensorTest) {
        FSensorTest->LeaveTestMode();
        delete FSensorTest.data();
    }
    if (!message.isEmpty())
        Notifier().ShowInfo(message);
    Test->setEnabled(true);
    Toolbar->setEnabled(true);
}

// With no meter chosen, the first message is shown and nothing is asked. Otherwise the operator
// confirms the chosen meter with a Yes/No question whose default is Yes.
bool TProductionTest::ConfirmMeter(QComboBox *box, const char *missingId, const char *isId)
{
    if (box->currentIndex() < 0) {
        Notifier().ShowInfo(Text(missingId));
        return false;
    }
    return Notifier().Ask(Text(isId) + box->currentText() + kBreak + Text("IDS_ISCORRECT"),
                          TQuestionButtons::YesNo, TAnswer::Yes) == TAnswer::Yes;
}

// Older loggers get a prompt without an output number. DX3 pulse prompts always name OUT 1; the
// others name OUT n. Example: an SX/SL unit's second digital tab asks for OUT 2.
QString TProductionTest::ConnectPrompt(bool analogue, int n) const
{
    if (FContext.Family == TOutputFamily::Older)
        return Text(analogue ? "IDS_CONNECTANALOGUE" : "IDS_CONNECTDIGITAL");
    // The DX3 loggers' one pulse output is OUT 1.
    if (!analogue && FContext.Family == TOutputFamily::DX3)
        n = 1;
    return Text(analogue ? "IDS_CONNECTANALOGUEOUT" : "IDS_CONNECTDIGITALOUT").arg(n);
}

// A missing reading (a cancelled or unparseable entry) fails the row. FPass stays false for the
// rest of the run once any row fails.
void TProductionTest::Mark(TGrid grid, int row, std::optional<double> reading, const QString &shown)
{
    QTableWidget *table = Grids[size_t(grid)];
    QTableWidgetItem *item = table->item(row, ActualColumn);
    table->scrollToItem(item);
    item->setText(shown);
    // Judged on the numbers: the grid's texts are rounded.
    const bool pass = reading && ProductionTest::Passes(FIdeal[size_t(grid)][row],
                                                        FTolerance[size_t(grid)], *reading);
    item->setBackground(pass ? QColor(Qt::darkGreen) : QColor(Qt::red));
    if (!pass)
        FPass = false;
}

// For each row: force the converted ideal, let it settle, stop if freed meanwhile, read the meter
// and mark the row. A failed force or a failed meter read ends the whole run with its message and
// returns false.
bool TProductionTest::MeasureAnalogue(int n)
{
    const TGrid grid = n == 1 ? Analogue1 : Analogue2;
    ShowTab(grid);
    Notifier().ShowInfo(ConnectPrompt(true, n));
    const QTableWidget *table = Grids[size_t(grid)];
    for (int row = 0; row < table->rowCount(); ++row) {
        const double ideal = FIdeal[size_t(grid)][row];
        if (!ForceOutput(true, ProductionTest::ForcedValue(FWindow, true, ideal))) {
            EndTest(Text("IDS_SETANALOGUEFAIL").arg(n).arg(table->item(row, IdealColumn)->text()) +
                    kBreak + Text("IDS_ABORTING"));
            return false;
        }
        Pause(AnalogueSettleMs);
        // Set during the pause by FreeProductionTest: the test mode is left without a message, and
        // TestClick frees the window afterwards.
        if (FFreeWhenDone) {
            EndTest(QString());
            return false;
        }
        const std::optional<double> reading = FMeter->ReadValue();
        if (!reading) {
            EndTest(Text("IDS_NOMETERCOMMS") + kBreak + Text("IDS_ABORTINGLOWER"));
            return false;
        }
        Mark(grid, row, reading, FormatFixed(*reading, 4));
    }
    // After the last row, a further pause before the next tab.
    QCoreApplication::processEvents();
    Pause(BetweenTabsMs);
    return true;
}

// The frequency is typed by the operator after each settle. A cancelled or unparseable entry only
// fails its row, shown as "NaN", and the run goes on; only a failed force stops it.
bool TProductionTest::MeasureDigital(int n)
{
    const TGrid grid = n == 1 ? Digital1 : Digital2;
    ShowTab(grid);
    Notifier().ShowInfo(ConnectPrompt(false, n));
    const QTableWidget *table = Grids[size_t(grid)];
    for (int row = 0; row < table->rowCount(); ++row) {
        const double ideal = FIdeal[size_t(grid)][row];
        if (!ForceOutput(false, ProductionTest::ForcedValue(FWindow, false, ideal))) {
            EndTest(Text("IDS_SETDIGITALFAIL").arg(table->item(row, IdealColumn)->text()) + kBreak +
                    Text("IDS_ABORTING"));
            return false;
        }
        Pause(DigitalSettleMs);
        if (FFreeWhenDone) {
            EndTest(QString());
            return false;
        }
        const std::optional<QString> typed =
            InputBox(Text("IDS_ENTERDIGITAL"), Text("IDS_HZ"), QStringLiteral("0"));
        const std::optional<double> reading =
            typed ? ParseDouble(QStringView(*typed).trimmed()) : std::nullopt;
        Mark(grid, row, reading, reading ? FormatFixed(*reading, 0) : QStringLiteral("NaN"));
    }
    return true;
}

// Ignored while a run is going, because the pauses run the event loop. Each run starts from empty,
// uncoloured actual cells.
void TProductionTest::TestClick()
{
    if (FRunning)
        return;
    for (size_t g = 0; g < Grids.size(); ++g) {
        for (int row = 0; row < Grids[g]->rowCount(); ++row) {
            QTableWidgetItem *item = Grids[g]->item(row, ActualColumn);
            item->setText(QString());
            item->setBackground(QBrush());
        }
    }
    // With no reading to take, the run would pass untouched and write a sheet certifying
    // nothing.
    if (std::all_of(Grids.begin(), Grids.end(),
                    [](const QTableWidget *grid) { return grid->rowCount() == 0; })) {
        FPass = false;
        Notifier().ShowInfo(Text("IDS_CALFAILED"));
        return;
    }
    // Both meters are confirmed before anything is written to the dialog or forced.
    if (!ConfirmMeter(Analogue, "IDS_SELECTANALOGUE", "IDS_ANALOGUEMETERIS") ||
        !ConfirmMeter(Digital, "IDS_SELECTDIGITAL", "IDS_DIGITALMETERIS"))
        return;

    FRunning = true;
    FPass = true;
    // Returns false when a step ended the run; EndTest has already run by then, with its message.
    const auto run = [this] {
        if (!PrepareOutputs()) {
            EndTest(Text("IDS_NODEFAULTS") + kBreak + Text("IDS_ABORTING"));
            return false;
        }
        EnterTestMode();
        FMeter->SelectDCVolts();
        FMeter->SelectRange(MeterRange);
        Pause(SettleMs);
        // All visible analogue tabs are measured first, then the digital ones; a hidden tab is
        // skipped.
        for (int n = 1; n <= 2; ++n) {
            if (TabVisible(n == 1 ? Analogue1 : Analogue2) && !MeasureAnalogue(n))
                return false;
        }
        for (int n = 1; n <= 2; ++n) {
            if (TabVisible(n == 1 ? Digital1 : Digital2) && !MeasureDigital(n))
                return false;
        }
        EndTest(QString());
        return true;
    };
    // Every step goes through the set-up window's exchange, and the pauses run the event
    // loop: closed meanwhile, the window would end the exchange and free the set-up the test
    // goes on driving.
    const QPointer<TDAXOSetupBase> setupWindow = FContext.SetupWindow;
    // The pointer guards against the set-up window being gone before the release.
    if (setupWindow)
        setupWindow->HoldOpen();
    const bool completed = run();
    if (setupWindow)
        setupWindow->ReleaseOpen();
    // FRunning is cleared before deleteLater so nothing refuses the close; the deletion happens
    // once control is back in the event loop.
    FRunning = false;
    if (FFreeWhenDone) {
        deleteLater();
        return;
    }
    // An aborted run never saves and counts as failed.
    if (!completed) {
        FPass = false;
        return;
    }
    // A run where every row passes saves at once, with no click on Save.
    if (FPass)
        SaveClick();
    else
        Notifier().ShowInfo(Text("IDS_CALFAILED"));
}

// Only visible tabs are written. Output is g%2+1: Analogue1 and Digital1 give 1, Analogue2 and
// Digital2 give 2. The actual column is the grid's shown text, with 4 decimals for analogue rows
// and whole hertz or "NaN" for digital ones.
ProductionTest::TSheet TProductionTest::Sheet() const
{
    ProductionTest::TSheet sheet;
    sheet.UnitType = UnitType->text();
    sheet.SerialNumber = SerialNumber->text();
    if (FContext.Type) {
        sheet.Firmware = FContext.Type->FirmwareVersion;
        sheet.GPSRevision = FContext.Type->GPSFirmware;
    }
    sheet.Tested = Now();
    sheet.VoltMeter = Analogue->currentText();
    sheet.FreqMeter = Digital->currentText();
    for (size_t g = 0; g < Grids.size(); ++g) {
        if (!TabVisible(TGrid(g)))
            continue;
        ProductionTest::TSheetResults results;
        results.Output = int(g % 2) + 1;
        // The number forced and judged: the grid's text is rounded (0.25 shows as "0.3").
        const int decimals = g < Digital1 ? AnalogueDecimals : DigitalDecimals;
        for (int row = 0; row < Grids[g]->rowCount(); ++row) {
            results.Ideal << ProductionTest::IdealText(FIdeal[g][row], decimals);
            results.Actual << Grids[g]->item(row, ActualColumn)->text();
        }
        (g < Digital1 ? sheet.Analogue : sheet.Digital).append(results);
    }
    return sheet;
}

// The sheet goes to <calibration folder>/<unit type made file-safe>/Data. mkpath makes any missing
// parents, and succeeds when the folder already exists.
void TProductionTest::SaveClick()
{
    const QString folder =
        QDir(ProductionTest::CalibrationFolder())
            .filePath(ProductionTest::SafeFileName(UnitType->text()) + QStringLiteral("/Data"));
    if (!QDir().mkpath(folder)) {
        Notifier().ShowInfo(Text("IDS_NODIRECTORY").arg(QDir::toNativeSeparators(folder)) + kBreak +
                            Text("IDS_CANNOTSAVE"));
        return;
    }
    // The default name is built from the unit type and serial number.
    QString name = ProductionTest::SheetFileName(UnitType->text(), SerialNumber->text());
    // Every name that is taken is asked about, the one the box offers back included: an
    // earlier sheet is replaced only on a Yes.
    while (QFileInfo::exists(QDir(folder).filePath(name)) &&
           Notifier().Ask(Text("IDS_SHEETEXISTS") + kBreak + Text("IDS_OVERWRITE"),
                          TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes) {
        // The default offered is the name just refused, so that it can be edited.
        const std::optional<QString> typed =
            InputBox(Text("IDS_SAVERESULTS"), Text("IDS_ENTERFILENAME"), name);
        // Cancelled: the sheet already there stays as it is.
        if (!typed || typed->trimmed().isEmpty())
            return;
        // The new name is made file-safe and goes round the loop again, so it too is asked about
        // if it is taken.
        name = ProductionTest::SafeFileName(typed->trimmed());
    }
    // WriteSheet returns empty on success, otherwise the error text shown to the operator.
    const QString error = ProductionTest::WriteSheet(QDir(folder).filePath(name), Sheet());
    if (!error.isEmpty()) {
        Notifier().ShowError(error);
        return;
    }
    Notifier().ShowInfo(Text("IDS_SAVED"));
}
