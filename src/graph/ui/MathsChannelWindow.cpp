/*
 * Runs the Maths Channel dialog, where formulas are built on up to five tabs from a variable list,
 * function menus, trigonometric buttons, memory stores and a formula library. In graph mode only
 * formula 1 is shown, and GenerateChannel turns it into a new channel of the loaded main run. In
 * report mode all five are shown, and Apply parses each one into the data model. ParseInto is the
 * shared step: it parses a tab with the shared evaluator, rewrites the tab's text and stores the
 * result in `GlobalVariables->MathsData`. Generation works in chunks and turns the event loop
 * between them, so a guarded pointer, the `FCancelled` flag (set by Abort, by the finished signal
 * and by the destructor) and `FGenerating` keep it consistent while the window can close under it.
 * ShowMathsChannelWindow raises the open window rather than make a second one.
 */
#include "graph/ui/MathsChannelWindow.h"

#include "core/model/GlobalVariables.h"
#include "core/numeric/CalcExpress.h"
#include "core/ui/FileRoutinesWindow.h"
#include "graph/analysis/MathsChannel.h"
#include "link/LiveValues.h"
#include "platform/FileRead.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "platform/widgets/AccessKeys.h"
#include "platform/widgets/ProgressToolbar.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

// Takes the warnings about an unreadable formula library and the notes about a generation stopped
// part way.
Q_LOGGING_CATEGORY(lcMathsWindow, "graph.mathswindow")

namespace
{
// Each row gives a text id followed by that text in four languages, looked up through the
// "TMathsChannel" context.
const TTranslationEntry kMathsTexts[] = {
    {"IDS_CAPTION", "Maths Channel", "Canal mathématique", "Mathematikkanal", "Canale matematico"},
    {"IDS_FORMULA", "Formula", "Formule", "Formel", "Formula"},
    {"IDS_EXPRESSION", "Expression", "Expression", "Ausdruck", "Espressione"},
    {"IDS_ACCUMULATIVE", "Make Result Accumulative", "Résultat cumulatif", "Ergebnis aufsummieren",
     "Risultato cumulativo"},
    {"IDS_SMOOTH", "Smooth Level", "Niveau de lissage", "Glättungsstufe",
     "Livello di livellamento"},
    {"IDS_ROC", "Rate of Change", "Taux de variation", "Änderungsrate", "Tasso di variazione"},
    {"IDS_TRIG", "Trigonometric Functions", "Fonctions trigonométriques",
     "Trigonometrische Funktionen", "Funzioni trigonometriche"},
    {"IDS_RADIANS", "Radians", "Radians", "Bogenmaß", "Radianti"},
    {"IDS_DEGREES", "Degrees", "Degrés", "Grad", "Gradi"},
    {"IDS_FUNCTIONS", "Maths Functions", "Fonctions mathématiques", "Mathematische Funktionen",
     "Funzioni matematiche"},
    {"IDS_USERDEFINED", "User defined", "Définies par l'utilisateur", "Benutzerdefiniert",
     "Definite dall'utente"},
    {"IDS_CLEAR", "Clear Expression", "Effacer l'expression", "Ausdruck löschen",
     "Cancella espressione"},
    {"IDS_MEMSTORE", "Memory Store", "Mémoire", "Speicher", "Memoria"},
    {"IDS_GENERATE", "Generate Channel", "Générer le canal", "Kanal erzeugen", "Genera canale"},
    {"IDS_SAVEFORMULA", "Save Formula", "Enregistrer la formule", "Formel speichern",
     "Salva formula"},
    {"IDS_CLOSE", "Close", "Fermer", "Schließen", "Chiudi"},
    {"IDS_APPLY", "Apply", "Appliquer", "Übernehmen", "Applica"},
    {"IDS_NORATE", "File does not contain a valid sample rate, please reload file",
     "Le fichier ne contient pas de fréquence d'échantillonnage valide, veuillez le recharger",
     "Die Datei enthält keine gültige Abtastrate, bitte laden Sie sie neu",
     "Il file non contiene una frequenza di campionamento valida, ricaricare il file"},
    {"IDS_NOSPARE", "No Spare Channels Available", "Aucun canal libre disponible",
     "Keine freien Kanäle verfügbar", "Nessun canale libero disponibile"},
    {"IDS_FORMULAERROR", "Error in formula", "Erreur dans la formule", "Fehler in der Formel",
     "Errore nella formula"},
    {"IDS_PARSEERROR", "Error in formula.", "Erreur dans la formule.", "Fehler in der Formel.",
     "Errore nella formula."},
    {"IDS_TOOMANY", "This formula names more variables than can be computed (at most 101):",
     "Cette formule nomme plus de variables que l'on peut calculer (101 au plus) :",
     "Diese Formel nennt mehr Variablen als berechnet werden können (höchstens 101):",
     "Questa formula nomina più variabili di quante se ne possano calcolare (al massimo 101):"},
    {"IDS_BADSTORE", "is not a memory store: memory stores are \"M1\" to \"M10\"",
     "n'est pas une mémoire : les mémoires sont \"M1\" à \"M10\"",
     "ist kein Speicher: die Speicher sind \"M1\" bis \"M10\"",
     "non è una memoria: le memorie sono da \"M1\" a \"M10\""},
    {"IDS_CHANNELNAME", "Enter Channel Name (10 Characters max.)",
     "Nom du canal (10 caractères max.)", "Kanalname eingeben (max. 10 Zeichen)",
     "Nome del canale (max. 10 caratteri)"},
    {"IDS_RESERVEDNAME",
     "is a name the file keeps for a channel of its own: saved and loaded again, this channel "
     "would come back as that one. Enter another name.",
     "est un nom que le fichier réserve à l'un de ses propres canaux : enregistré puis rechargé, "
     "ce canal reviendrait sous la forme de celui-ci. Entrez un autre nom.",
     "ist ein Name, den die Datei für einen eigenen Kanal verwendet: gespeichert und wieder "
     "geladen, käme dieser Kanal als jener zurück. Geben Sie einen anderen Namen ein.",
     "è un nome che il file riserva a un proprio canale: salvato e ricaricato, questo canale "
     "tornerebbe come quello. Inserire un altro nome."},
    {"IDS_CHANNELUNITS", "Enter Channel Units (9 Characters max.)",
     "Unités du canal (9 caractères max.)", "Kanaleinheit eingeben (max. 9 Zeichen)",
     "Unità del canale (max. 9 caratteri)"},
    {"IDS_FORMULANAME", "Enter name for formula", "Nom de la formule", "Name der Formel eingeben",
     "Nome della formula"},
    {"IDS_NOBRACKETS", "Formula name cannot contain [ or ]",
     "Le nom de la formule ne peut pas contenir [ ou ]",
     "Der Formelname darf kein [ oder ] enthalten",
     "Il nome della formula non può contenere [ o ]"},
    {"IDS_NOTSAVED", "Formula not saved", "Formule non enregistrée", "Formel nicht gespeichert",
     "Formula non salvata"},
    {"IDS_LIBRARYNOTWRITTEN", "The formula library could not be written:",
     "La bibliothèque de formules n'a pas pu être écrite :",
     "Die Formelbibliothek konnte nicht geschrieben werden:",
     "Impossibile scrivere la libreria delle formule:"},
    {"IDS_GENERATING", "Generating channel", "Génération du canal", "Kanal wird erzeugt",
     "Generazione del canale"},
    {"IDS_ABORT", "Abort", "Abandonner", "Abbrechen", "Interrompi"},
    {"IDS_GENERATENEW", "Generate New Channel", "Générer un nouveau canal", "Neuen Kanal erzeugen",
     "Genera nuovo canale"},
    {"IDS_NOFILE", "No file loaded", "Aucun fichier chargé", "Keine Datei geladen",
     "Nessun file caricato"},
    {"IDS_OTHERFILE",
     "The report generator has loaded another file than the graph's main run. Load the main run "
     "again to generate a channel for it.",
     "Le générateur de rapports a chargé un autre fichier que le parcours principal du graphique. "
     "Rechargez le parcours principal pour lui générer un canal.",
     "Der Berichtsgenerator hat eine andere Datei als den Hauptlauf der Grafik geladen. Laden Sie "
     "den Hauptlauf erneut, um einen Kanal für ihn zu erzeugen.",
     "Il generatore di rapporti ha caricato un file diverso dal giro principale del grafico. "
     "Ricaricare il giro principale per generare un canale."},
};
// Registering under "TMathsChannel" is what lets MathsText find these rows, because it asks Tr
// with the same context.
const TTranslationRegistrar kMathsRegistrar("TMathsChannel", kMathsTexts);

QString MathsText(const char *id)
{
    return Tr("TMathsChannel", id);
}

// Being a QPointer, it turns null when the window is deleted on close, so Instance stops returning
// a dead window.
QPointer<TMathsChannelWindow> OpenWindow;

// With no data model this counts as not on file, so GenerateChannel stops after parsing and Enter
// closes the window.
bool OnFile()
{
    return GlobalVariables && !GlobalVariables->RealTimeMode;
}

// The trigonometric mode is the data model's, which the report generator reads too: a formula
// gives the same numbers in a generated channel and in a report column.
bool DegreesChosen()
{
    return !GlobalVariables || GlobalVariables->MathsData.UseDegrees;
}

// One evaluator for the window's parsing and generation, in the mode chosen.
TCalcExpress &Evaluator()
{
    // One static instance, but its trigonometric mode is set again on every call, so a
    // radio-button change made between two parses or generations takes effect.
    static TCalcExpress evaluator;
    evaluator.SetUseDegrees(DegreesChosen());
    return evaluator;
}
} // namespace

// Returns the window last constructed while it still exists, or null once it has been deleted.
TMathsChannelWindow *TMathsChannelWindow::Instance()
{
    return OpenWindow;
}

// The window only ever widens here, and never wider than the screen's work area; for example, a
// needed width of 700 on a 1280-wide area with the window at 500 resizes it to 700.
void TMathsChannelWindow::showEvent(QShowEvent *event)
{
    // The menu names are longer in French, German and Italian: the window widens to show them
    // all, as far as the screen allows, rather than put the last ones behind ">>".
    if (const auto *bar = findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The bar's hint leaves out the margin after its last item.
        int needed = bar->sizeHint().width() +
                     bar->style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar) +
                     bar->style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, bar) + 4;
        if (const QScreen *s = screen())
            needed = std::min(needed, s->availableGeometry().width());
        if (width() < needed)
            resize(needed, height());
    }
    QDialog::showEvent(event);
}

// Builds the tabs, the variable list, the trigonometric panel and the abort action, then loads the
// stored formulas and makes formula 1 current, which needs every tab's widgets to exist already.
TMathsChannelWindow::TMathsChannelWindow(TShell &shell, bool forReport, QWidget *owner,
                                         const TGraphSeams *graph)
    : QDialog(owner), FShell(shell), FGraph(graph), FForReport(forReport)
{
    setObjectName(QStringLiteral("MathsChannel"));
    setWindowTitle(MathsText("IDS_CAPTION"));
    // Closing deletes the window, which is why GenerateChannel checks a guarded pointer after
    // every event loop it runs.
    setAttribute(Qt::WA_DeleteOnClose);
    OpenWindow = this;
    // Returns nullopt when the question is cancelled; GenerateChannel and SaveFormula ask all
    // their questions through this member.
    AskText = [this](const QString &prompt, const QString &text) -> std::optional<QString> {
        bool ok = false;
        const QString answer =
            QInputDialog::getText(this, QString(), prompt, QLineEdit::Normal, text, &ok);
        if (!ok)
            return std::nullopt;
        return answer;
    };

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    BuildMenus(bar->addMenu(MathsText("IDS_FUNCTIONS")));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Formula n lives at `FTabs[n - 1]`; every lookup through FCurrent relies on this numbering
    // starting at 1.
    for (int n = 1; n <= 5; ++n) {
        TTab &tab = FTabs[size_t(n - 1)];
        tab.Page = new QWidget(PageControl1);
        tab.Page->setObjectName(QStringLiteral("TabSheet%1").arg(n));
        auto *grid = new QGridLayout(tab.Page);
        grid->addWidget(new QLabel(MathsText("IDS_EXPRESSION"), tab.Page), 0, 0);
        tab.Expression = new QLineEdit(tab.Page);
        tab.Expression->setObjectName(QStringLiteral("Expression_Edit%1").arg(n));
        grid->addWidget(tab.Expression, 0, 1, 1, 3);
        tab.Accumulative = new QCheckBox(MathsText("IDS_ACCUMULATIVE"), tab.Page);
        tab.Accumulative->setObjectName(QStringLiteral("Accumulative_CheckBox%1").arg(n));
        grid->addWidget(tab.Accumulative, 1, 0, 1, 2);
        auto *smoothLabel = new QLabel(MathsText("IDS_SMOOTH"), tab.Page);
        grid->addWidget(smoothLabel, 1, 2);
        tab.Smooth = new QLineEdit(QStringLiteral("0"), tab.Page);
        tab.Smooth->setObjectName(QStringLiteral("Smooth%1_Edit").arg(n));
        tab.Smooth->setMaximumWidth(60);
        grid->addWidget(tab.Smooth, 1, 3);
        tab.RateOfChange = new QPushButton(MathsText("IDS_ROC"), tab.Page);
        tab.RateOfChange->setObjectName(QStringLiteral("ROC%1_Button").arg(n));
        grid->addWidget(tab.RateOfChange, 2, 0);
        // In graph mode formula 1 shows no smoothing box, but the box still exists and ParseInto
        // still reads its value.
        if (!forReport && n == 1) {
            // The graph smooths a channel through the channel set-up.
            smoothLabel->hide();
            tab.Smooth->hide();
        }
        // Keeps only the digits and caps the value at 50, so typing "7a5" gives "75", which
        // becomes "50"; an empty box stays empty and is read as 0.
        connect(tab.Smooth, &QLineEdit::textEdited, this, [edit = tab.Smooth](const QString &t) {
            QString digits;
            for (QChar c : t)
                if (c.isDigit())
                    digits += c;
            if (digits.toInt() > 50)
                digits = QStringLiteral("50");
            if (digits != t)
                edit->setText(digits);
        });
        connect(tab.RateOfChange, &QPushButton::clicked, this,
                [this, n] { RateOfChangeClicked(n); });
        connect(tab.Accumulative, &QCheckBox::clicked, this,
                [this, n] { FTabs[size_t(n - 1)].Expression->setFocus(); });
        // Enter is handled only here, because keyPressEvent swallows it at dialog level. Not on
        // file it closes the window, in report mode it applies every formula, and in graph mode it
        // generates.
        connect(tab.Expression, &QLineEdit::returnPressed, this, [this] {
            if (!OnFile())
                close();
            else if (FForReport)
                Apply();
            else
                GenerateChannel();
        });
        // In graph mode, pages 2 to 5 stay in FTabs but never join the tab widget, so SaveFormula
        // detects them with `indexOf` and skips them.
        if (forReport || n == 1)
            PageControl1->addTab(tab.Page,
                                 MathsText("IDS_FORMULA") + QLatin1Char(' ') + QString::number(n));
        else
            // Kept for the formulas the graph does not offer, but not shown: a page outside
            // the tabs would be drawn over the first one.
            tab.Page->hide();
    }
    // Finds the formula number by comparing page pointers rather than assuming the tab index
    // equals n - 1.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        for (int n = 1; n <= 5; ++n)
            if (PageControl1->widget(index) == FTabs[size_t(n - 1)].Page)
                SetCurrent(n);
    });
    layout->addWidget(PageControl1);

    auto *middle = new QHBoxLayout;
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("ListBox1"));
    // Live, a formula reads the live stream's channels whatever file is still loaded.
    if (GlobalVariables)
        for (const TMathsVariableLine &line : MathsPickList(*GlobalVariables, Comms)) {
            auto *item = new QListWidgetItem(line.Text, FList);
            item->setData(Qt::UserRole, line.Name);
        }
    // After "ROC " has been set, the first variable picked locks the tab, because a rate of change
    // takes only that one variable.
    connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        Insert(item->data(Qt::UserRole).toString());
        if (FTabs[size_t(FCurrent - 1)].Expression->text().contains(QLatin1String("ROC")))
            LockForRateOfChange(FCurrent);
    });
    middle->addWidget(FList, 1);

    FTrigPanel = new QGroupBox(MathsText("IDS_TRIG"), this);
    auto *trig = new QGridLayout(FTrigPanel);
    FRadians = new QRadioButton(MathsText("IDS_RADIANS"), FTrigPanel);
    FDegrees = new QRadioButton(MathsText("IDS_DEGREES"), FTrigPanel);
    (DegreesChosen() ? FDegrees : FRadians)->setChecked(true);
    // The two buttons share a parent and are auto-exclusive, so choosing Radians also fires this
    // with `on` false and stores radians.
    connect(FDegrees, &QRadioButton::toggled, this, [](bool on) {
        if (GlobalVariables)
            GlobalVariables->MathsData.UseDegrees = on;
    });
    trig->addWidget(FRadians, 0, 0);
    trig->addWidget(FDegrees, 0, 1);
    const char *functions[] = {"Sin", "Cos", "Tan", "ArcSin", "ArcCos", "ArcTan"};
    // Lays the six buttons out as two rows of three (row 1 + k/3, column k%3); each inserts a
    // lower-case call such as "sin(" and disables Rate of Change on the current tab.
    for (int k = 0; k < 6; ++k) {
        auto *b = new QPushButton(QLatin1String(functions[k]), FTrigPanel);
        connect(b, &QPushButton::clicked, this, [this, name = QString::fromLatin1(functions[k])] {
            Insert(name.toLower() + QLatin1Char('('));
            FTabs[size_t(FCurrent - 1)].RateOfChange->setEnabled(false);
        });
        trig->addWidget(b, 1 + k / 3, k % 3);
    }
    middle->addWidget(FTrigPanel);
    layout->addLayout(middle);

    // Handed to the progress toolbar only while a channel is generated; the flag it sets is polled
    // between chunks.
    FAbort = new QAction(MathsText("IDS_ABORT"), this);
    FAbort->setObjectName(QStringLiteral("Abort_Item"));
    connect(FAbort, &QAction::triggered, this, [this] { FCancelled = true; });
    // Closing during a generation raises the same flag, so the chunk loop stops and removes the
    // partial channel.
    connect(this, &QDialog::finished, this, [this] { Closing(); });
    ShowStored();
    SetCurrent(1);
}

TMathsChannelWindow::~TMathsChannelWindow()
{
    // The destructor raises the flag too, although the generation loop also detects a deleted
    // window through its own guarded pointer.
    FCancelled = true;
}

// The function items insert their text at the cursor, and the user-defined submenu comes from the
// formula library. The remaining items go straight onto the menu bar (onto the menu when it has no
// bar), with Generate and Close shown only in graph mode and Apply only in report mode.
void TMathsChannelWindow::BuildMenus(QMenu *menu)
{
    menu->setObjectName(QStringLiteral("Functions_Menu"));
    const char *functions[] = {"^",      "sqrt",   "ln",     "exp", "abs", "sin", "cos", "tan",
                               "arcsin", "arccos", "arctan", "sh",  "ch",  "th",  "cth"};
    for (const char *f : functions)
        connect(menu->addAction(QLatin1String(f)), &QAction::triggered, this,
                [this, f] { Insert(QLatin1String(f)); });
    FUserDefined = menu->addMenu(MathsText("IDS_USERDEFINED"));
    FUserDefined->setObjectName(QStringLiteral("UserFormula_Menu"));
    FillLibrary();

    // A menu made by QMenuBar::addMenu has the bar as its parent, which is how the bar is found
    // here.
    QMenuBar *bar = qobject_cast<QMenuBar *>(menu->parentWidget());
    QWidget *owner = bar ? static_cast<QWidget *>(bar) : static_cast<QWidget *>(menu);
    auto add = [this, owner](const char *name, const char *textId, auto handler) {
        auto *a = new QAction(MathsText(textId), this);
        a->setObjectName(QLatin1String(name));
        owner->addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    add("Clear_Item", "IDS_CLEAR", [this] { ClearExpression(); });
    FMemStore = new QMenu(MathsText("IDS_MEMSTORE"), this);
    FMemStore->setObjectName(QStringLiteral("MemStore_SubMenu"));
    owner->addAction(FMemStore->menuAction());
    // Filled again each time it opens, so the store names and the enabled state match the model
    // and the current tab at that moment.
    connect(FMemStore, &QMenu::aboutToShow, this, [this] { FillMemoryStores(); });
    FillMemoryStores();
    add("Calc_Item", "IDS_GENERATE", [this] { GenerateChannel(); })->setVisible(!FForReport);
    add("Save_Item", "IDS_SAVEFORMULA", [this] { SaveFormula(); });
    add("Close_Item", "IDS_CLOSE", [this] { close(); })->setVisible(!FForReport);
    add("Apply_Item", "IDS_APPLY", [this] { Apply(); })->setVisible(FForReport);
}

// Rebuilds the user-defined submenu from scratch; a missing library gives an empty submenu
// silently, while any other read failure is only logged.
void TMathsChannelWindow::FillLibrary()
{
    FUserDefined->clear();
    const TFileBytes read = ReadFileBounded(FormulaLibraryPath(), MaxFormulaLibraryBytes);
    if (!read.Ok()) {
        if (!read.Missing())
            qCWarning(lcMathsWindow).noquote()
                << "formula library not read:" << read.Message(FormulaLibraryPath());
        return;
    }
    for (const TLibraryFormula &f : ReadFormulaLibrary(read.Bytes)) {
        QAction *a = FUserDefined->addAction(AccessKeys::Plain(f.Caption));
        connect(a, &QAction::triggered, this,
                [this, caption = f.Caption] { UseLibraryFormula(caption); });
    }
}

void TMathsChannelWindow::FillMemoryStores()
{
    FMemStore->clear();
    if (!GlobalVariables)
        return;
    // Stores run from M1 to the model's count; each item reads like "M3 - name", is disabled while
    // the current tab's list is locked, and inserts "M3" in double quotes.
    for (int n = 1; n <= TGlobalVariables::MemoryStoreCount; ++n) {
        const QString name = QStringLiteral("M") + QString::number(n);
        QAction *a = FMemStore->addAction(AccessKeys::Plain(
            name + QStringLiteral(" - ") + GlobalVariables->MemoryStores[size_t(n - 1)].Name));
        a->setEnabled(FTabs[size_t(FCurrent - 1)].ListEnabled);
        connect(a, &QAction::triggered, this, [this, name] {
            Insert(QLatin1Char('"') + name + QLatin1Char('"'));
            if (FTabs[size_t(FCurrent - 1)].Expression->text().contains(QLatin1String("ROC")))
                LockForRateOfChange(FCurrent);
        });
    }
}

// Only formulas with stored text are loaded, with the display form preferred when present. A
// stored rate of change locks its whole tab, which only Clear Expression undoes.
void TMathsChannelWindow::ShowStored()
{
    if (!GlobalVariables)
        return;
    const TMathsData &maths = GlobalVariables->MathsData;
    for (int n = 1; n <= MathsChannelCount; ++n) {
        const size_t i = size_t(n - 1);
        if (maths.Formula[i].isEmpty())
            continue;
        TTab &tab = FTabs[i];
        tab.Expression->setText(maths.DisplayFormula[i].isEmpty() ? maths.Formula[i]
                                                                  : maths.DisplayFormula[i]);
        tab.Accumulative->setChecked(maths.Accumulative[i] != 0);
        tab.Smooth->setText(QString::number(maths.Smoothing[i]));
        if (maths.RateOfChange[i]) {
            tab.Accumulative->setEnabled(false);
            tab.Smooth->setEnabled(false);
            tab.RateOfChange->setEnabled(false);
            tab.Expression->setEnabled(false);
            tab.ListEnabled = false;
        }
    }
}

// The variable list follows the tab's lock, and the cursor moves to the end, so later inserts
// append.
void TMathsChannelWindow::SetCurrent(int n)
{
    FCurrent = n;
    const TTab &tab = FTabs[size_t(n - 1)];
    FList->setEnabled(tab.ListEnabled);
    tab.Expression->setFocus();
    tab.Expression->setCursorPosition(int(tab.Expression->text().size()));
}

// Inserts at the current tab's cursor, replacing any selected text, and gives that box the focus
// back.
void TMathsChannelWindow::Insert(const QString &text)
{
    QLineEdit *edit = FTabs[size_t(FCurrent - 1)].Expression;
    edit->insert(text);
    edit->setFocus();
}

// Prepares a rate of change: "ROC ", with no accumulation and smoothing at 0. The trigonometric
// panel is shared by all tabs, so disabling it affects every formula until Clear Expression.
void TMathsChannelWindow::RateOfChangeClicked(int n)
{
    TTab &tab = FTabs[size_t(n - 1)];
    tab.Expression->setText(QStringLiteral("ROC "));
    tab.Accumulative->setChecked(false);
    tab.Accumulative->setEnabled(false);
    tab.Smooth->setText(QStringLiteral("0"));
    tab.Smooth->setEnabled(false);
    FTrigPanel->setEnabled(false);
    tab.RateOfChange->setEnabled(false);
    tab.Expression->setFocus();
}

// Both the tab's flag and the shared list are locked; the flag is what SetCurrent and
// FillMemoryStores read when the tab becomes current again.
void TMathsChannelWindow::LockForRateOfChange(int n)
{
    // A rate of change takes exactly one variable.
    TTab &tab = FTabs[size_t(n - 1)];
    tab.ListEnabled = false;
    tab.Expression->setEnabled(false);
    FList->setEnabled(false);
}

// Undoes both RateOfChangeClicked and LockForRateOfChange for the current tab, including the
// shared trigonometric panel.
void TMathsChannelWindow::ClearExpression()
{
    TTab &tab = FTabs[size_t(FCurrent - 1)];
    tab.Expression->clear();
    for (QWidget *w :
         {static_cast<QWidget *>(tab.Expression), static_cast<QWidget *>(tab.Accumulative),
          static_cast<QWidget *>(tab.Smooth), static_cast<QWidget *>(tab.RateOfChange), FTrigPanel})
        w->setEnabled(true);
    tab.ListEnabled = true;
    FList->setEnabled(true);
    tab.Expression->setFocus();
}

// Stores the parsed formula, its accumulation flag and its smoothing in the model whatever the
// result. It returns true only when the formula parsed cleanly; an empty formula and a
// rate-of-change result return false without a message, and the other errors show one.
bool TMathsChannelWindow::ParseInto(int n, TParsedFormula &parsed)
{
    TTab &tab = FTabs[size_t(n - 1)];
    parsed = ParseMathsFormula(tab.Expression->text(), Evaluator(), DecimalSeparator());
    tab.Expression->setText(parsed.Display);
    if (GlobalVariables)
        StoreMathsFormula(GlobalVariables->MathsData, n, parsed, tab.Accumulative->isChecked(),
                          tab.Smooth->text().toInt());
    switch (parsed.Error.Kind) {
    case TMathsFormulaError::None:
        return true;
    case TMathsFormulaError::Empty:
    case TMathsFormulaError::RateOfChange:
        return false;
    case TMathsFormulaError::DoesNotParse:
        Notifier().ShowError(MathsText("IDS_PARSEERROR"));
        return false;
    case TMathsFormulaError::TooManyVariables:
        Notifier().ShowError(MathsText("IDS_TOOMANY") + QLatin1Char('\n') +
                             MathsText("IDS_FORMULA") + QLatin1Char(' ') + QString::number(n) +
                             QStringLiteral(": ") + parsed.Display);
        return false;
    case TMathsFormulaError::MemoryStore:
        Notifier().ShowError(MathsText("IDS_FORMULA") + QLatin1Char(' ') + QString::number(n) +
                             QStringLiteral(": ") + parsed.Error.Token + QLatin1Char(' ') +
                             MathsText("IDS_BADSTORE"));
        return false;
    }
    return false;
}

// Returns whether a channel was made. Every exit goes through `done`, which hides the progress
// bar, writes the maths settings, clears `FGenerating` and closes the window, except the exits
// where the window is already gone.
bool TMathsChannelWindow::GenerateChannel()
{
    // Stops a second generation from starting while the chunk loop or a question runs the event
    // loop.
    if (FGenerating)
        return false;
    TGlobalVariables *model = GlobalVariables;
    bool made = false;
    auto done = [this, &made] {
        FShell.Progress().SetAbortAction(nullptr);
        FShell.Progress().ShowToolbar(false);
        if (GlobalVariables)
            WriteMathsSettings(GlobalVariables->MathsData);
        FGenerating = false;
        close();
        return made;
    };
    if (!model)
        return done();
    FGenerating = true;
    // The checks run in order: the working copy must hold the main run, the log rate must be above
    // 0, and a spare extra channel must be free; formula 1 is parsed only once all three pass.
    if (OnFile() && !model->FileData.WorkingCopyHoldsMainRun) {
        Notifier().ShowError(MathsText("IDS_OTHERFILE"));
        return done();
    }
    // Written as a negated comparison so that a NaN rate fails as well as 0 or a negative rate.
    if (OnFile() && !(model->FileData.GetLogRate(0) > 0.0)) {
        Notifier().ShowError(MathsText("IDS_NORATE"));
        return done();
    }
    if (OnFile() && model->FileData.ExtraChannelCount >= MaxExtraChannels) {
        Notifier().ShowInfo(MathsText("IDS_NOSPARE"));
        return done();
    }
    TParsedFormula parsed;
    if (!ParseInto(1, parsed) || !OnFile())
        return done();

    // Anything below that follows an event loop must check `alive` before touching a member;
    // `shell` is copied to a local so it can still be used after the window is deleted.
    const QPointer<TMathsChannelWindow> alive(this);
    TShell &shell = FShell;
    // The generator keeps the run's sample count and columns from Begin to Finish, across the
    // event loops of its progress and questions: a load meanwhile would have it write past the
    // new run's end.
    const TFileRoutinesWindow::TRunning running(shell, false);
    TMathsChannelGenerator generator(*model, parsed, FTabs[0].Accumulative->isChecked(),
                                     Evaluator());
    // Loads and report sections wait while `running` holds, so the main run given the channel
    // at the end is the one it was worked out for.
    const TGraphMenuService *graph = FGraph ? FGraph->Menu : nullptr;
    // Begin learns whether the graph has a section start for the main run.
    const TMathsGenerationError error =
        generator.Begin(graph && graph->MainRunSectionStart().has_value());
    if (error != TMathsGenerationError::None) {
        Notifier().ShowError(error == TMathsGenerationError::NoSpareChannel
                                 ? MathsText("IDS_NOSPARE")
                             : error == TMathsGenerationError::NoLogRate ? MathsText("IDS_NORATE")
                             : error == TMathsGenerationError::WorkingCopyIsAnotherFile
                                 ? MathsText("IDS_OTHERFILE")
                                 : MathsText("IDS_FORMULAERROR") + QStringLiteral(" 1"));
        return done();
    }
    // Rate-of-change formulas skip the first-sample question; for others, any answer but OK
    // removes the channel begun.
    if (!parsed.RateOfChange &&
        Notifier().Ask(generator.FirstSampleText(), TQuestionButtons::OkCancel, TAnswer::Ok) !=
            TAnswer::Ok) {
        generator.Remove();
        return done();
    }
    TProgressToolbarView &progress = FShell.Progress();
    progress.ShowToolbar(true);
    progress.SetLabel(TProgressLabel::Title, MathsText("IDS_GENERATING"));
    progress.SetAbortAction(FAbort);
    FCancelled = false;
    // A chunk keeps the event loop turning a few times a second on the slowest formula.
    constexpr int Chunk = 32768;
    while (!generator.Step(Chunk)) {
        progress.SetBar(generator.Done(), generator.SampleCount());
        QCoreApplication::processEvents();
        // A deleted window cannot use `done`, because it reads members, so the toolbar is hidden
        // through the saved shell reference instead.
        if (!alive || FCancelled) {
            generator.Remove();
            qCInfo(lcMathsWindow) << "channel generation stopped at sample" << generator.Done();
            if (!alive) {
                // The window went while the event loop ran; its members went with it.
                shell.Progress().SetAbortAction(nullptr);
                shell.Progress().ShowToolbar(false);
                return false;
            }
            return done();
        }
    }
    progress.SetBar(generator.SampleCount(), generator.SampleCount());
    const TCANChannelData *channel = model->CANChannel(300 + generator.Channel());
    // The channel's current name and units are offered as the defaults for the two questions.
    std::optional<QString> name = AskText(MathsText("IDS_CHANNELNAME"), channel->Name);
    // Keeps asking until the name reads back as itself, the question is cancelled or the window
    // goes; the error quotes the name in the form it would be stored.
    while (alive && name && !ChannelNameReadsBack(*name)) {
        Notifier().ShowError(QLatin1Char('"') + StoredChannelName(*name) + QStringLiteral("\" ") +
                             MathsText("IDS_RESERVEDNAME"));
        if (alive)
            name = AskText(MathsText("IDS_CHANNELNAME"), *name);
    }
    if (!alive) {
        generator.Remove();
        shell.Progress().ShowToolbar(false);
        return false;
    }
    // The units are asked only after a name was accepted; a cancel at either question removes the
    // channel.
    const std::optional<QString> units =
        name ? AskText(MathsText("IDS_CHANNELUNITS"), channel->Units) : std::nullopt;
    if (!alive) {
        generator.Remove();
        shell.Progress().ShowToolbar(false);
        return false;
    }
    if (!name || !units) {
        generator.Remove();
        return done();
    }
    // Only after Finish is the channel kept. The list gains an entry for its variable, and the
    // message tells the rest of the program that a maths channel was added.
    generator.Finish(*name, *units);
    made = true;
    auto *item = new QListWidgetItem(ExtraChannelVariable(generator.Channel()) +
                                         QStringLiteral(" - ") + channel->Name +
                                         QStringLiteral(" (") + channel->Units + QLatin1Char(')'),
                                     FList);
    item->setData(Qt::UserRole, ExtraChannelVariable(generator.Channel()));
    TMessageHub::Instance().Send(WM_MATHSCHANNELADDED);
    return done();
}

// Parses every formula in turn; an error on one is shown but does not stop the others from being
// stored, and the settings are written once at the end.
void TMathsChannelWindow::Apply()
{
    for (int n = 1; n <= MathsChannelCount; ++n) {
        TParsedFormula parsed;
        ParseInto(n, parsed);
    }
    FShell.Progress().ShowToolbar(false);
    if (GlobalVariables)
        WriteMathsSettings(GlobalVariables->MathsData);
    close();
}

// Each visible tab with text gets its own name question, and cancelling one skips only that tab. A
// name that LibraryLine refuses, or a failed write, also skips only that tab.
void TMathsChannelWindow::SaveFormula()
{
    for (int n = 1; n <= 5; ++n) {
        const TTab &tab = FTabs[size_t(n - 1)];
        if (PageControl1->indexOf(tab.Page) < 0 || tab.Expression->text().isEmpty())
            continue;
        const std::optional<QString> name = AskText(
            MathsText("IDS_FORMULANAME") + QLatin1Char('\n') + tab.Expression->text(), QString());
        if (!name)
            continue;
        const std::optional<QString> line = LibraryLine(
            *name, tab.Expression->text(), FDegrees->isChecked(), tab.Accumulative->isChecked());
        if (!line) {
            Notifier().ShowInfo(MathsText("IDS_NOBRACKETS") + QLatin1Char('\n') +
                                MathsText("IDS_NOTSAVED"));
            continue;
        }
        if (!AppendToFormulaLibrary(FormulaLibraryPath(), *line)) {
            Notifier().ShowError(MathsText("IDS_LIBRARYNOTWRITTEN") + QLatin1Char('\n') +
                                 FormulaLibraryPath());
            continue;
        }
        // The caption is the whole library line, so UseLibraryFormula parses the same text that a
        // library read would give.
        QAction *a = FUserDefined->addAction(AccessKeys::Plain(*line));
        connect(a, &QAction::triggered, this,
                [this, caption = *line] { UseLibraryFormula(caption); });
    }
}

// A caption with no angle flag selects Degrees, and one with no accumulation flag clears the box;
// the expression is inserted at the cursor rather than replacing the text.
void TMathsChannelWindow::UseLibraryFormula(const QString &caption)
{
    const TLibraryFormula f = ParseLibraryCaption(caption);
    FDegrees->setChecked(f.Degrees.value_or(true));
    FRadians->setChecked(!f.Degrees.value_or(true));
    FTabs[size_t(FCurrent - 1)].Accumulative->setChecked(f.Accumulative.value_or(false));
    Insert(f.Expression);
}

void TMathsChannelWindow::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+F4 closes the window like the Close item.
    if (event->key() == Qt::Key_F4 && event->modifiers() & Qt::ControlModifier) {
        close();
        return;
    }
    // Enter belongs to the expression boxes, not to a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void TMathsChannelWindow::Closing()
{
    FCancelled = true;
}

// An open window is only raised and activated. On file with no file name, nothing opens; otherwise
// the owner defaults to the main widget.
void ShowMathsChannelWindow(TShell &shell, bool forReport, QWidget *owner, const TGraphSeams *graph)
{
    if (TMathsChannelWindow *open = TMathsChannelWindow::Instance()) {
        open->raise();
        open->activateWindow();
        return;
    }
    QString name;
    if (GlobalVariables)
        GlobalVariables->FileData.GetFileName(0, name);
    if (OnFile() && name.isEmpty()) {
        Notifier().ShowInfo(MathsText("IDS_NOFILE"));
        return;
    }
    auto *window =
        new TMathsChannelWindow(shell, forReport, owner ? owner : shell.MainWidget(), graph);
    window->show();
}

// The seam captures the shell by reference and points into `services`, so both must outlive every
// call to it.
void InstallMathsChannelWindow(TServices &services, TShell &shell)
{
    TGraphSeams *graph = &services.Graph;
    services.Graph.ShowMathsChannel = [&shell, graph](QWidget *owner, bool forReport) {
        ShowMathsChannelWindow(shell, forReport, owner, graph);
    };
}

// The item belongs to `menu`, and the language-change connection uses the item as its context, so
// both go when the menu is deleted; the triggered handler holds references to `shell` and `graph`.
void AddGenerateChannelItem(QMenu &menu, TShell &shell, const TGraphSeams &graph)
{
    auto *item = new QAction(MathsText("IDS_GENERATENEW"), &menu);
    item->setObjectName(QStringLiteral("GenerateChannel_Item"));
    item->setToolTip(MathsText("IDS_CAPTION"));
    // The drift editions have no maths channels in the graph.
    item->setVisible(!GlobalVariables || (GlobalVariables->Constants.Edition != 1 &&
                                          GlobalVariables->Constants.Edition != 2));
    menu.addAction(item);
    QObject::connect(item, &QAction::triggered, item, [&shell, &graph] {
        ShowMathsChannelWindow(shell, false, shell.MainWidget(), &graph);
    });
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::LanguageChanged, item, [item] {
        item->setText(MathsText("IDS_GENERATENEW"));
        item->setToolTip(MathsText("IDS_CAPTION"));
    });
}
