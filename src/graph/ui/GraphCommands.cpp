/*
 * Builds the graph module's menu commands on top of the graph menu and carries them out: export,
 * data cuts, set-up, map background, print, start/finish and split items, and the measure band.
 * BuildItems inserts submenus and actions into the navigator menu around the items it already
 * holds, and makes the pop-up menu a copy of the set-up list. Every item made here keeps its text
 * id in a "commandTextId" property, so a language change can re-text it. Cuts and measures are
 * two-step modes kept as flags in the graph model's data: a menu item or a key arms them, and
 * ChartKey, ChartMousePress and ChartMouseRelease feed the chart's keys and mouse into them. After
 * a cut, RunsChanged passes the moved samples on to the file routines, the windows and the
 * measure. The measure band is a rectangle item on the chart plot, made on first use; its ends are
 * kept in FBandStart and FBandEnd and measured again when runs, values or units change while it is
 * shown.
 */
#include "graph/ui/GraphCommands.h"

#include "core/model/GlobalVariables.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/MainWindow.h"
#include "graph/model/GraphCuts.h"
#include "graph/model/GraphModel.h"
#include "graph/model/ShowSelected.h"
#include "graph/ui/ChartEditor.h"
#include "graph/ui/CustomGraph.h"
#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphCircuit.h"
#include "graph/ui/GraphGrid.h"
#include "graph/ui/GraphMenu.h"
#include "graph/ui/GraphSections.h"
#include "graph/ui/MeasureResults.h"
#include "graph/ui/TablePrint.h"
#include "live/ui/SplitNamesDialog.h"
#include "platform/FileRead.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "platform/chart/ChartExport.h"
#include "platform/widgets/PrintPages.h"
#include "platform/widgets/Shell.h"

#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QWidgetAction>

#include <qcustomplot.h>

#include <cmath>
#include <optional>

// Log category for the cuts, so each cut that is carried out leaves its sample numbers in the log.
Q_LOGGING_CATEGORY(lcGraphCommands, "graph.commands")

namespace
{
// Each entry is a text id followed by its English, French, German and Italian text; "&&" in a menu
// title shows as a single ampersand in Qt.
const TTranslationEntry CommandTexts[] = {
    {"IDS_EXPORT", "Export", "Exporter", "Exportieren", "Esporta"},
    {"IDS_EXPORTCHART", "Chart", "Graphique", "Diagramm", "Grafico"},
    {"IDS_EXPORTCIRCUIT", "Circuit", "Circuit", "Strecke", "Circuito"},
    {"IDS_EDITDATA", "Edit Data", "Modifier les données", "Daten bearbeiten", "Modifica dati"},
    {"IDS_CUTBEFORE", "Cut all data before cursor (Shift + X)",
     "Couper toutes les données avant le curseur (Maj + X)",
     "Alle Daten vor dem Cursor abschneiden (Umschalt + X)",
     "Taglia tutti i dati prima del cursore (Maiusc + X)"},
    {"IDS_CUTAFTER", "Cut all data after cursor (Ctrl + X)",
     "Couper toutes les données après le curseur (Ctrl + X)",
     "Alle Daten nach dem Cursor abschneiden (Strg + X)",
     "Taglia tutti i dati dopo il cursore (Ctrl + X)"},
    {"IDS_CUTBETWEEN", "Cut data between two points (X)",
     "Couper les données entre deux points (X)", "Daten zwischen zwei Punkten abschneiden (X)",
     "Taglia i dati tra due punti (X)"},
    {"IDS_GRAPHSETUP", "Graph Set-up", "Configuration du graphique", "Grafik-Einrichtung",
     "Impostazione grafico"},
    {"IDS_AXISSETUP", "Axis Set-up", "Configuration des axes", "Achsen-Einrichtung",
     "Impostazione assi"},
    {"IDS_CHARTSETUP", "Chart Set-up", "Configuration du diagramme", "Diagramm-Einrichtung",
     "Impostazione diagramma"},
    {"IDS_CLEARREPGENRUN", "Clear RepGen Run", "Effacer l'essai du générateur",
     "Berichtslauf löschen", "Cancella prova del generatore"},
    {"IDS_MEASURE", "Graph Measure", "Mesure sur le graphique", "Grafik-Messung",
     "Misura sul grafico"},
    {"IDS_SHOWSELECTED", "Show Selected Channels Only", "Afficher uniquement les canaux choisis",
     "Nur ausgewählte Kanäle zeigen", "Mostra solo i canali selezionati"},
    {"IDS_PRINT", "Print", "Imprimer", "Drucken", "Stampa"},
    {"IDS_PRINTCHART", "Graph", "Graphique", "Grafik", "Grafico"},
    {"IDS_PRINTGRID", "Data", "Données", "Daten", "Dati"},
    {"IDS_PRINTMAP", "Map", "Carte", "Karte", "Mappa"},
    {"IDS_CUSTOMGRAPH", "Custom Graph", "Graphique personnalisé", "Benutzerdefinierte Grafik",
     "Grafico personalizzato"},
    {"IDS_INVALIDPOINT", "Cursor outside of valid data range",
     "Curseur en dehors de la plage de données valide",
     "Cursor außerhalb des gültigen Datenbereichs", "Cursore fuori dall'intervallo di dati valido"},
    {"IDS_STARTCUTBETWEEN", "Position cursor for start point and press 'c'",
     "Placez le curseur sur le point de départ et appuyez sur « c »",
     "Cursor auf den Startpunkt setzen und 'c' drücken",
     "Posizionare il cursore sul punto iniziale e premere 'c'"},
    {"IDS_ENDCUTBETWEEN", "Start Point Set, Position mouse and press 'c' to set end point",
     "Point de départ défini, placez la souris et appuyez sur « c » pour le point final",
     "Startpunkt gesetzt, Maus positionieren und 'c' für den Endpunkt drücken",
     "Punto iniziale impostato, posizionare il mouse e premere 'c' per il punto finale"},
    {"IDS_CONFIRMCUT",
     "The cut changes the loaded runs and the working copy of the main run. Cut now?",
     "La coupe modifie les essais chargés et la copie de travail de l'essai principal. "
     "Couper maintenant ?",
     "Das Abschneiden ändert die geladenen Läufe und die Arbeitskopie des Hauptlaufs. "
     "Jetzt abschneiden?",
     "Il taglio modifica le prove caricate e la copia di lavoro della prova principale. "
     "Tagliare ora?"},
    {"IDS_RUNSINUSENOCUT",
     "The runs are in use by a report test or a file operation: stop or reset it before cutting",
     "Les essais sont utilisés par un test du générateur de rapports ou une opération sur "
     "fichier : arrêtez-le ou réinitialisez-le avant de couper",
     "Die Läufe werden von einem Berichtsgenerator-Test oder einem Dateivorgang verwendet: "
     "Beenden oder zurücksetzen Sie ihn vor dem Abschneiden",
     "Le prove sono in uso da un test del generatore di report o da un'operazione sui file: "
     "fermarlo o azzerarlo prima di tagliare"},
    {"IDS_STARTMEASURE", "Position cursor for start point and press spacebar",
     "Placez le curseur sur le point de départ et appuyez sur la barre d'espace",
     "Cursor auf den Startpunkt setzen und die Leertaste drücken",
     "Posizionare il cursore sul punto iniziale e premere la barra spaziatrice"},
    {"IDS_ENDMEASURE", "Start Point Set, Position cursor and press spacebar to set end point",
     "Point de départ défini, placez le curseur et appuyez sur la barre d'espace pour le point "
     "final",
     "Startpunkt gesetzt, Cursor positionieren und die Leertaste für den Endpunkt drücken",
     "Punto iniziale impostato, posizionare il cursore e premere la barra spaziatrice per il "
     "punto finale"},
    {"IDS_STARTFINISHSPLITS", "Start / Finish && Splits", "Départ / Arrivée && Intermédiaires",
     "Start / Ziel && Zwischenzeiten", "Partenza / Arrivo && Intermedi"},
    {"IDS_SETSTARTITEM", "Set Start / Finish (Spacebar)",
     "Définir départ / arrivée (barre d'espace)", "Start / Ziel setzen (Leertaste)",
     "Imposta partenza / arrivo (barra spaziatrice)"},
    {"IDS_SETFINISHITEM", "Set Finish (Shift + Spacebar)",
     "Définir l'arrivée (Maj + barre d'espace)", "Ziel setzen (Umschalt + Leertaste)",
     "Imposta arrivo (Maiusc + barra spaziatrice)"},
    {"IDS_SETSPLITITEM", "Set Split (S)", "Définir un intermédiaire (S)", "Zwischenzeit setzen (S)",
     "Imposta intermedio (S)"},
    {"IDS_MOVESPLITITEM", "Move Split (M)", "Déplacer un intermédiaire (M)",
     "Zwischenzeit verschieben (M)", "Sposta intermedio (M)"},
    {"IDS_DELETESPLITITEM", "Delete Split (D)", "Supprimer un intermédiaire (D)",
     "Zwischenzeit löschen (D)", "Elimina intermedio (D)"},
    {"IDS_CLEARSPLITITEM", "Clear All (C)", "Tout effacer (C)", "Alle löschen (C)",
     "Cancella tutto (C)"},
    {"IDS_SPLITNAMES", "Set Split Names", "Nommer les intermédiaires",
     "Zwischenzeitnamen festlegen", "Imposta nomi intermedi"},
    {"IDS_SPLITINFOONCHART", "Show Split Info on Graph Chart",
     "Afficher les intermédiaires sur le graphique", "Zwischenzeiten in der Grafik zeigen",
     "Mostra gli intermedi sul grafico"},
    {"IDS_MAPBACKGROUND", "Graph: Map Background Image", "Graphique : image de fond de la carte",
     "Grafik: Hintergrundbild der Karte", "Grafico: immagine di sfondo della mappa"},
    {"IDS_LOAD", "Load", "Charger", "Laden", "Carica"},
    {"IDS_SAVE", "Save", "Enregistrer", "Speichern", "Salva"},
    {"IDS_CLEAR", "Clear", "Effacer", "Löschen", "Cancella"},
    {"IDS_PICTUREFILES", "Pictures", "Images", "Bilder", "Immagini"},
    {"IDS_PICTUREFAILED", "The picture could not be read: ", "L'image n'a pas pu être lue : ",
     "Das Bild konnte nicht gelesen werden: ", "Impossibile leggere l'immagine: "},
    {"IDS_PICTUREPATHBAD",
     "The graph settings cannot keep this picture's location. Please move or rename the picture "
     "so that its path holds no \"}\" and no characters outside Western European.",
     "Les réglages du graphique ne peuvent pas garder l'emplacement de cette image. Veuillez "
     "déplacer ou renommer l'image pour que son chemin ne contienne ni \"}\" ni caractères hors "
     "de l'Europe de l'Ouest.",
     "Die Diagrammeinstellungen können den Speicherort dieses Bildes nicht behalten. Bitte das "
     "Bild so verschieben oder umbenennen, dass sein Pfad kein \"}\" und keine Zeichen "
     "außerhalb Westeuropas enthält.",
     "Le impostazioni del grafico non possono conservare la posizione di questa immagine. "
     "Spostare o rinominare l'immagine in modo che il percorso non contenga \"}\" o caratteri "
     "fuori dall'Europa occidentale."},
    {"IDS_EXPORTFAILED", "The picture could not be written: ", "L'image n'a pas pu être écrite : ",
     "Das Bild konnte nicht geschrieben werden: ", "Impossibile scrivere l'immagine: "},
};
// Registers the table under the "TGraphCommands" context, the same context CommandText looks texts
// up in.
const TTranslationRegistrar CommandRegistrar("TGraphCommands", CommandTexts);

QString CommandText(const char *id)
{
    // Looks the id up in the current language; it is called again on every language change through
    // the ids stored on the items.
    return Tr("TGraphCommands", id);
}

QAction *NewCommand(QObject *owner, QMenu *menu, const char *name, const char *textId)
{
    // The action is parented to `owner`, not to the menu, so the commands object's own
    // findChildren calls in the language handler and in UpdateItems reach it.
    auto *a = new QAction(CommandText(textId), owner);
    a->setObjectName(QLatin1String(name));
    // The language handler re-reads this stored id; an action that lacks it keeps its old text.
    a->setProperty("commandTextId", QByteArray(textId));
    menu->addAction(a);
    return a;
}

// Owned by the navigator menu, which goes with the controller.
QMenu *NewSubmenu(QMenu *navigator, const char *name, const char *textId)
{
    // Parented to the navigator, so the language handler finds it among the navigator's child
    // menus and re-titles it.
    auto *m = new QMenu(CommandText(textId), navigator);
    m->setObjectName(QLatin1String(name));
    m->setProperty("commandTextId", QByteArray(textId));
    return m;
}

} // namespace

TGraphCommands::TGraphCommands(TGraphMenu &menu) : QObject(&menu), FMenu(menu)
{
    setObjectName(QStringLiteral("GraphCommands"));
    // The question is a replaceable callback. By default it asks yes/no with No preselected, and
    // only an explicit Yes lets a cut go ahead.
    ConfirmCut = [] {
        return Notifier().Ask(CommandText("IDS_CONFIRMCUT"), TQuestionButtons::YesNo,
                              TAnswer::No) == TAnswer::Yes;
    };
    // Built here, before the language hookup, so the first texts come from the language current at
    // construction.
    BuildItems();
    // Three passes re-text everything that has a stored id: the actions under the navigator menu,
    // the actions owned by this object (which include those NewCommand and newItem parent to it),
    // and the navigator's submenus, whose title rather than text carries the label. An action
    // reached by two passes is simply set twice.
    connect(&TMessageHub::Instance(), &TMessageHub::LanguageChanged, this, [this] {
        for (QAction *a : FMenu.NavigatorMenu()->findChildren<QAction *>())
            if (const QByteArray id = a->property("commandTextId").toByteArray(); !id.isEmpty())
                a->setText(CommandText(id.constData()));
        for (QAction *a : findChildren<QAction *>())
            if (const QByteArray id = a->property("commandTextId").toByteArray(); !id.isEmpty())
                a->setText(CommandText(id.constData()));
        for (QMenu *m : FMenu.NavigatorMenu()->findChildren<QMenu *>())
            if (const QByteArray id = m->property("commandTextId").toByteArray(); !id.isEmpty())
                m->setTitle(CommandText(id.constData()));
    });
}

// The Closed callbacks capture this, so they are cleared before the windows are deleted; otherwise
// closing a window during its deletion would call back into a controller that is being destroyed.
TGraphCommands::~TGraphCommands()
{
    // The tool windows go with the module; the controller is past hearing of it.
    if (FCustomGraph)
        FCustomGraph->Closed = nullptr;
    if (FMeasure)
        FMeasure->Closed = nullptr;
    // Deleting a null pointer does nothing, so a window that was never opened needs no check.
    delete FCustomGraph.data();
    delete FMeasure.data();
}

void TGraphCommands::BuildItems()
{
    QMenu *nav = FMenu.NavigatorMenu();
    QMenu *popup = FMenu.PopupMenu();
    // The controller's own items are in the navigator already; these go around them in the
    // order the graph menu has always had.
    auto menuAction = [nav](const char *name) -> QAction * {
        for (QAction *a : nav->actions())
            if (a->menu() && a->menu()->objectName() == QLatin1String(name))
                return a;
        return nullptr;
    };
    // Remove and View are found through their submenus' object names. A missing one comes back as
    // nullptr, and inserting before nullptr appends at the end of the menu.
    QAction *removeRun = menuAction("Remove_SubMenu");
    QAction *view = menuAction("View_SubMenu");
    QAction *generate = FMenu.Item("GenerateChannel_Item");
    // Like NewCommand, but the action is added to no menu, so the set-up loop below can place it.
    auto newItem = [this](const char *name, const char *text) {
        auto *a = new QAction(CommandText(text), this);
        a->setObjectName(QLatin1String(name));
        a->setProperty("commandTextId", QByteArray(text));
        return a;
    };

    // Export and Edit both go before the Remove submenu; Export is inserted first, so it stays
    // above Edit.
    QMenu *exportMenu = NewSubmenu(nav, "Export_SubMenu", "IDS_EXPORT");
    nav->insertMenu(removeRun, exportMenu);
    // ExportChart takes 0 for the graph chart and 1 for the circuit map.
    connect(NewCommand(this, exportMenu, "ExportChart_Item", "IDS_EXPORTCHART"),
            &QAction::triggered, this, [this] { ExportChart(0); });
    connect(NewCommand(this, exportMenu, "ExportCircuit_Item", "IDS_EXPORTCIRCUIT"),
            &QAction::triggered, this, [this] { ExportChart(1); });

    QMenu *edit = NewSubmenu(nav, "Edit_Item", "IDS_EDITDATA");
    nav->insertMenu(removeRun, edit);
    connect(NewCommand(this, edit, "CutBeforeCursor_Item", "IDS_CUTBEFORE"), &QAction::triggered,
            this, &TGraphCommands::CutBefore);
    connect(NewCommand(this, edit, "CutAfterCursor_Item", "IDS_CUTAFTER"), &QAction::triggered,
            this, &TGraphCommands::CutAfter);
    connect(NewCommand(this, edit, "CutBetween_Item", "IDS_CUTBETWEEN"), &QAction::triggered, this,
            &TGraphCommands::CutBetween);

    // "Graph Set-up": the controller's align, graph type, straight-line, cursor style and
    // channel set-up items with these; the pop-up menu of the three windows is the same list.
    QMenu *setup = NewSubmenu(nav, "GraphSetup_SubMenu", "IDS_GRAPHSETUP");
    nav->insertMenu(view, setup);
    QAction *axisSetup = newItem("AxisSetup_Item", "IDS_AXISSETUP");
    connect(axisSetup, &QAction::triggered, this, &TGraphCommands::AxisSetup);
    QAction *chartSetup = newItem("ChartSetup_Item", "IDS_CHARTSETUP");
    connect(chartSetup, &QAction::triggered, this, &TGraphCommands::ChartSetup);
    // Setting the band to 0..0 clears the report generator's run band on the chart.
    QAction *clearBand = newItem("ClearRepGenRun_Item", "IDS_CLEARREPGENRUN");
    connect(clearBand, &QAction::triggered, this, [this] { FMenu.SetRepGenRunBand(0, 0); });
    QMenu *background = NewSubmenu(nav, "MapBackground_SubMenu", "IDS_MAPBACKGROUND");
    connect(NewCommand(this, background, "MapBackground_Load", "IDS_LOAD"), &QAction::triggered,
            this, [this] {
                // An empty name means the dialog was cancelled, and then nothing is loaded.
                const QString name = QFileDialog::getOpenFileName(
                    FMenu.Shell().MainWidget(), CommandText("IDS_MAPBACKGROUND"), QString(),
                    CommandText("IDS_PICTUREFILES") +
                        QStringLiteral(" (*.png *.jpg *.jpeg *.bmp *.gif)"));
                if (!name.isEmpty())
                    LoadMapBackground(name);
            });
    connect(NewCommand(this, background, "MapBackground_Clear", "IDS_CLEAR"), &QAction::triggered,
            this, &TGraphCommands::ClearMapBackground);
    QAction *measure = newItem("Measure_Item", "IDS_MEASURE");
    connect(measure, &QAction::triggered, this, &TGraphCommands::ArmMeasure);
    QAction *selected = newItem("ShowSelected_Item", "IDS_SHOWSELECTED");
    selected->setCheckable(true);
    // Passing true makes ShowSelected store the item's new check state in the settings before it
    // rebuilds the grid rows.
    connect(selected, &QAction::triggered, this, [this] { ShowSelected(true); });
    QAction *splitInfo = newItem("SplitInfoOnChart_Item", "IDS_SPLITINFOONCHART");
    splitInfo->setCheckable(true);
    splitInfo->setChecked(FMenu.Graph().Settings.ShowSplitInfo);
    // The handler is on toggled, not triggered, so a programmatic setChecked also stores the
    // setting and redraws the gates.
    connect(splitInfo, &QAction::toggled, this, [this](bool on) {
        FMenu.Graph().Settings.ShowSplitInfo = on;
        FMenu.RedrawGates();
    });
    // The graph type submenu's own navigator entry, found the same way as Remove and View.
    QAction *type = menuAction("GraphType_SubMenu");
    // The list fixes the set-up submenu's order. Entries the graph menu does not have come back
    // null and are skipped in the loop.
    const QList<QAction *> setupItems = {FMenu.Item("AlignCircuits_Item"),
                                         axisSetup,
                                         FMenu.Item("ChannelSetup_Item"),
                                         chartSetup,
                                         clearBand,
                                         background->menuAction(),
                                         measure,
                                         type,
                                         FMenu.Item("StraightLineMeasure_Item"),
                                         FMenu.Item("SetPosCursorType"),
                                         selected,
                                         splitInfo};
    for (QAction *a : setupItems) {
        if (!a)
            continue;
        // Each item is taken out of both menus first, so it appears only once, in the set-up
        // submenu.
        nav->removeAction(a);
        popup->removeAction(a);
        setup->addAction(a);
    }
    // The pop-up has no print, export, cut, remove or start/finish items.
    for (QAction *a : popup->actions())
        popup->removeAction(a);
    // After being emptied, the pop-up gets exactly the set-up submenu's actions. The same QAction
    // objects therefore serve both menus and share their enabled and checked states.
    popup->addActions(setup->actions());

    // Print, Custom Graph, a separator and Start / Finish go, in that order, before the Generate
    // Channel item.
    QMenu *print = NewSubmenu(nav, "Print_SubMenu", "IDS_PRINT");
    nav->insertMenu(generate, print);
    // -1 prints every open window as one job, 0 the chart, 1 the data grid and 2 the map.
    connect(NewCommand(this, print, "Print_Item", "IDS_PRINT"), &QAction::triggered, this,
            [this] { Print(-1); });
    connect(NewCommand(this, print, "PrintChart_Item", "IDS_PRINTCHART"), &QAction::triggered, this,
            [this] { Print(0); });
    connect(NewCommand(this, print, "PrintGrid_Item", "IDS_PRINTGRID"), &QAction::triggered, this,
            [this] { Print(1); });
    connect(NewCommand(this, print, "PrintMap_Item", "IDS_PRINTMAP"), &QAction::triggered, this,
            [this] { Print(2); });
    QAction *custom = newItem("CustomGraph_Item", "IDS_CUSTOMGRAPH");
    nav->insertAction(generate, custom);
    connect(custom, &QAction::triggered, this, [this] { OpenCustomGraph(); });
    nav->insertSeparator(generate);
    QMenu *splits = NewSubmenu(nav, "StartFinish_SubMenu", "IDS_STARTFINISHSPLITS");
    nav->insertMenu(generate, splits);
    BuildSplitItems(splits);
    // Sets the first enabled states, which depend on whether a main run is loaded.
    UpdateItems();
}

void TGraphCommands::BuildSplitItems(QMenu *menu)
{
    // Load and Save are the main window's split-file items: the graph clicks them, so files
    // are read and written in one place whichever menu the user took.
    for (const char *name : {"LoadSplits_Item", "SaveSplits_Item"}) {
        // The first character tells the two names apart: 'L' for LoadSplits_Item, anything else
        // for SaveSplits_Item.
        QAction *own = NewCommand(this, menu, name, name[0] == 'L' ? "IDS_LOAD" : "IDS_SAVE");
        connect(own, &QAction::triggered, this, [this, own, name] {
            // The click is passed on only when the main window has an item of that name and it is
            // enabled; otherwise nothing happens.
            if (QAction *main = MainSplitItem(name, own); main && main->isEnabled())
                main->trigger();
        });
    }
    // Each item is the chart's own key for it.
    const struct {
        // Name and Text are the item's object name and text id; Key and Modifiers are what the
        // item sends to the chart's HandleKey.
        const char *Name, *Text;
        int Key;
        Qt::KeyboardModifiers Modifiers;
    } keys[] = {{"SetStart_Item", "IDS_SETSTARTITEM", Qt::Key_Space, Qt::NoModifier},
                {"SetFinish_Item", "IDS_SETFINISHITEM", Qt::Key_Space, Qt::ShiftModifier},
                {"SetSplit_Item", "IDS_SETSPLITITEM", Qt::Key_S, Qt::NoModifier},
                {"MoveSplit_Item", "IDS_MOVESPLITITEM", Qt::Key_M, Qt::NoModifier},
                {"DeleteSplit_Item", "IDS_DELETESPLITITEM", Qt::Key_D, Qt::NoModifier},
                {"ClearSplit_Item", "IDS_CLEARSPLITITEM", Qt::Key_C, Qt::NoModifier}};
    // The key and modifiers are copied into each lambda, because the table is local to this
    // function.
    for (const auto &k : keys)
        connect(NewCommand(this, menu, k.Name, k.Text), &QAction::triggered, this,
                [this, key = k.Key, mods = k.Modifiers] {
                    // With no chart window open, the item does nothing.
                    if (TGraphChart *chart = FMenu.Chart())
                        chart->HandleKey(key, mods);
                });
    // Null when the shell is not the main window. The max-splits, gate-width and caption hookups
    // then do nothing.
    TMain *main = dynamic_cast<TMain *>(&FMenu.Shell());
    // This action has no text id: its text is the main window's caption, set each time the menu
    // opens.
    auto *maxSplits = new QAction(this);
    maxSplits->setObjectName(QStringLiteral("SetMaxSplits_Item"));
    menu->addAction(maxSplits);
    connect(maxSplits, &QAction::triggered, this, [main] {
        if (main)
            main->AskMaxSplits();
    });
    // A line edit shown inside the menu through a QWidgetAction. Its value goes to the main window
    // when editing finishes, not on each keystroke.
    auto *gateWidth = new QLineEdit(menu);
    gateWidth->setObjectName(QStringLiteral("GateWidth_Item"));
    gateWidth->setFixedWidth(100);
    connect(gateWidth, &QLineEdit::editingFinished, this, [main, gateWidth] {
        if (main)
            main->SetGateWidth(gateWidth->text());
    });
    auto *holder = new QWidgetAction(menu);
    holder->setDefaultWidget(gateWidth);
    menu->addAction(holder);
    connect(NewCommand(this, menu, "SplitNames_Item", "IDS_SPLITNAMES"), &QAction::triggered, this,
            [this] {
                // Modal: the names are edited in the dialog before the item's handler returns.
                TSetSplitNames dialog(FMenu.Graph().Model, FMenu.Shell().MainWidget());
                dialog.exec();
            });
    // The main window says what the gate width and the number of splits are now.
    connect(menu, &QMenu::aboutToShow, this, [this, main, maxSplits, gateWidth] {
        // The two own items are looked up by name each time, because this lambda captures no
        // pointer to them.
        for (const char *name : {"LoadSplits_Item", "SaveSplits_Item"}) {
            QAction *own = findChild<QAction *>(QLatin1String(name));
            const QAction *target = MainSplitItem(name, own);
            // Each own item mirrors the main window's item: it is enabled only when that item
            // exists and is enabled.
            own->setEnabled(target && target->isEnabled());
        }
        if (!main)
            return;
        QString value;
        // GateWidthCaption fills `value` with the current width and returns the caption, which
        // serves as both tooltip and placeholder.
        gateWidth->setToolTip(main->GateWidthCaption(&value));
        gateWidth->setPlaceholderText(gateWidth->toolTip());
        gateWidth->setText(value);
        maxSplits->setText(main->MaxSplitsCaption());
    });
}

// Returns the first action with that name under the main widget other than `own`, since `own` has
// the same object name and may be found in the same tree. Returns nullptr when there is no main
// widget or no such action.
QAction *TGraphCommands::MainSplitItem(const char *name, const QAction *own) const
{
    QWidget *main = FMenu.Shell().MainWidget();
    if (!main)
        return nullptr;
    for (QAction *a : main->findChildren<QAction *>(QLatin1String(name)))
        if (a != own)
            return a;
    return nullptr;
}

bool TGraphCommands::LoadMapBackground(const QString &fileName)
{
    // Without a map window nothing is loaded and no error is shown, and the result is false.
    TGraphCircuit *map = FMenu.Circuit();
    if (!map)
        return false;
    // Refused now: its name is saved with the graph's settings, and one the files cannot hold
    // would come back naming no file, the picture lost without a word.
    if (!GraphRecordPathHolds(fileName)) {
        Notifier().ShowError(CommandText("IDS_PICTUREPATHBAD") + QStringLiteral("\r\n") + fileName);
        return false;
    }
    // The file's bytes through the one safe read (a FIFO named like a picture would block a
    // plain open); decoded from memory.
    const TFileBytes bytes = ReadFileBounded(fileName, MaxPictureFileBytes);
    // Message(fileName) gives the reason the bounded read failed for this file.
    if (!bytes.Ok()) {
        Notifier().ShowError(CommandText("IDS_PICTUREFAILED") + bytes.Message(fileName));
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes.Bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A picture that would need more memory than this is refused before it is decoded.
    reader.setAllocationLimit(256);
    const QImage image = reader.read();
    if (image.isNull()) {
        Notifier().ShowError(CommandText("IDS_PICTUREFAILED") + reader.errorString());
        return false;
    }
    // Scaling with IgnoreAspectRatio stretches the picture over the whole axis rectangle, whatever
    // its proportions.
    map->Plot()->axisRect()->setBackground(QPixmap::fromImage(image), true, Qt::IgnoreAspectRatio);
    // The file name is kept on the map widget as a property; a clear sets it to an empty string.
    map->setProperty("backgroundFile", fileName);
    map->Plot()->replot();
    // The name is remembered only after the picture has been shown, so a failed load leaves the
    // saved name as it was.
    RememberMapBackground(fileName);
    return true;
}

void TGraphCommands::ClearMapBackground()
{
    if (TGraphCircuit *map = FMenu.Circuit()) {
        // An empty pixmap removes the background.
        map->Plot()->axisRect()->setBackground(QPixmap());
        map->setProperty("backgroundFile", QString());
        map->Plot()->replot();
    }
    // The saved name is cleared even when no map window is open, so the next map opens without a
    // picture.
    RememberMapBackground(QString());
}

// When the shell has no settings keeper, nothing is remembered.
void TGraphCommands::RememberMapBackground(const QString &fileName)
{
    // Saved with the chart's settings in configuration files and the graph's settings file.
    if (TGraphSettingsKeeper *keeper = TGraphSettingsKeeper::Of(FMenu.Shell()))
        keeper->Advanced.BackgroundImage = fileName;
}

void TGraphCommands::UpdateItems()
{
    // Slot 1 is the main run. Without it, measure, custom graph, the set-up items, export, edit
    // and remove are all disabled.
    const bool main = FMenu.Graph().HasRun(1);
    for (const char *name :
         {"Measure_Item", "CustomGraph_Item", "AxisSetup_Item", "ChartSetup_Item"})
        if (QAction *a = findChild<QAction *>(QLatin1String(name)))
            a->setEnabled(main);
    if (QAction *a = FMenu.Item("ChannelSetup_Item"))
        a->setEnabled(main);
    // The three submenus are found by object name through their navigator entries, and the entry
    // is what gets disabled.
    for (QAction *a : FMenu.NavigatorMenu()->actions())
        if (QMenu *m = a->menu(); m && (m->objectName() == QLatin1String("Export_SubMenu") ||
                                        m->objectName() == QLatin1String("Edit_Item") ||
                                        m->objectName() == QLatin1String("Remove_SubMenu")))
            a->setEnabled(main);
    // The check mark follows the stored setting, which ShowSelected may also have changed.
    if (QAction *a = findChild<QAction *>(QStringLiteral("ShowSelected_Item")))
        a->setChecked(FMenu.Graph().Settings.ShowSelectedOnly);
}

TCustomGraph *TGraphCommands::OpenCustomGraph()
{
    TGlobalVariables &model = FMenu.Graph().Model;
    // Made once and reused; later calls only show, raise and activate it.
    if (!FCustomGraph) {
        FCustomGraph = new TCustomGraph(FMenu.Shell(), model);
        // Closing the custom graph hands activation back to the chart window, if one is open.
        FCustomGraph->Closed = [this] {
            if (FMenu.Chart())
                FMenu.WindowActivated(FMenu.Chart());
        };
    }
    FCustomGraph->show();
    FCustomGraph->raise();
    FCustomGraph->activateWindow();
    return FCustomGraph;
}

// ---- Cuts ----

bool TGraphCommands::RunsInUse()
{
    // The report's scan and replay walk the working copy by sample index, also while paused,
    // and read its arrays in place; a cut moves the samples under them (or frees the arrays).
    if (!TFileRoutinesWindow::OperationRunning())
        return false;
    // Shows the reason and returns true, so every cut command stops before changing anything.
    Notifier().ShowInfo(CommandText("IDS_RUNSINUSENOCUT"));
    return true;
}

bool TGraphCommands::ReadyToCut()
{
    // The question comes before the replay is stopped, so answering No leaves the replay running.
    if (!ConfirmCut())
        return false;
    // Its sample index would name another sample after the cut.
    if (TGraphMenuExtension *extension = FMenu.Extension())
        extension->StopReplay();
    return true;
}

void TGraphCommands::RunsChanged(int cursorSample)
{
    TGraphModel &g = FMenu.Graph();
    // The extension hears first that the main run changed.
    if (TGraphMenuExtension *extension = FMenu.Extension())
        extension->MainRunChanged();
    // Slot 0, the working copy, is told only when it holds the main run.
    if (g.Model.FileData.WorkingCopyHoldsMainRun)
        TFileRoutinesWindow::SamplesMoved(0);
    // Every loaded run is reported as moved and added to the windows again, whether the cut
    // shortened it or not.
    for (int r = 1; r <= GraphRunCount; ++r)
        if (g.HasRun(r)) {
            TFileRoutinesWindow::SamplesMoved(r);
            FMenu.AddRunToWindows(r);
        }
    if (TGraphChart *chart = FMenu.Chart(); chart && g.HasRun(1)) {
        // The cursor sample is clamped to the main run's samples: 650 on a run now 600 long
        // becomes 599, and a run with no samples gives 0.
        const int count = g.Run(1)->SampleCount;
        chart->UndoZoom(g.TraceXAt(1, std::clamp(cursorSample, 0, std::max(count - 1, 0))));
    }
    // The grid rows are assigned again from the stored setting, without reading the menu's check
    // state.
    ShowSelected(false);
    FMenu.ShowCursorValues();
    // The main window's run time is the working copy's, which a cut of the main run shortens.
    FMenu.Shell().ShowRunTimeLabel();
    // The band keeps its x, where other samples now stand (a cut's subtraction can put one a
    // hair past it, which the lookup takes as the sample there).
    MeasureAgainOverBand();
}

namespace
{
// The loaded slots in ascending order: the runs each cut applies to.
std::vector<int> LoadedRuns(const TGraphModel &g)
{
    std::vector<int> runs;
    for (int r = 1; r <= GraphRunCount; ++r)
        if (g.HasRun(r))
            runs.push_back(r);
    return runs;
}
} // namespace

void TGraphCommands::CutBefore()
{
    TGraphModel &g = FMenu.Graph();
    if (!g.HasRun(1) || !FMenu.Chart() || RunsInUse())
        return;
    // e is the main run's sample under the cursor; the samples before it are cut.
    const int e = g.SampleIndexAt(1, FMenu.CursorX());
    const std::vector<int> runs = LoadedRuns(g);
    // Every loaded run must hold sample e. With runs of 500 and 300 samples, e = 350 is refused
    // because of the second run. A negative e, meaning the cursor is off the data, is refused too.
    for (int r : runs)
        if (g.Run(r)->SampleCount <= e || e < 0) {
            Notifier().ShowError(CommandText("IDS_INVALIDPOINT"));
            return;
        }
    // The point is checked before the question, so an invalid cursor never brings up the question.
    if (!ReadyToCut())
        return;
    // The cut itself may still find the point outside a run; then nothing is reported as changed.
    if (::CutBefore(g.Model, runs, e, g.Model.FileData.MainRunSectionStart) ==
        TCutOutcome::OutsideRun) {
        Notifier().ShowError(CommandText("IDS_INVALIDPOINT"));
        return;
    }
    qCInfo(lcGraphCommands) << "cut before sample" << e;
    // The cursor goes to sample 0, the first sample kept.
    RunsChanged(0);
}

void TGraphCommands::CutAfter()
{
    TGraphModel &g = FMenu.Graph();
    if (!g.HasRun(1) || !FMenu.Chart() || RunsInUse())
        return;
    // a is the main run's sample under the cursor; the data from it on is cut.
    const int a = g.SampleIndexAt(1, FMenu.CursorX());
    const std::vector<int> runs = LoadedRuns(g);
    // a must be above 0 so that at least one sample remains, and every loaded run must hold sample
    // a. With a = 200, a run of 200 samples is refused.
    bool fits = a > 0;
    for (int r : runs)
        fits = fits && g.Run(r)->SampleCount > a;
    if (!fits) {
        Notifier().ShowError(CommandText("IDS_INVALIDPOINT"));
        return;
    }
    if (!ReadyToCut())
        return;
    if (::CutAfter(g.Model, runs, a, g.Model.FileData.MainRunSectionStart) ==
        TCutOutcome::OutsideRun) {
        Notifier().ShowError(CommandText("IDS_INVALIDPOINT"));
        return;
    }
    qCInfo(lcGraphCommands) << "cut after sample" << a;
    // a - 1 is the last sample kept, for example 199 after a cut at 200.
    RunsChanged(a - 1);
}

void TGraphCommands::CutBetween()
{
    TGraphModel &g = FMenu.Graph();
    // There is no chart check here: this only arms the cut, and the cursor is read later, in
    // CutKey.
    if (!g.HasRun(1) || RunsInUse())
        return;
    // Any start marked earlier is dropped, so the next 'c' marks a new start.
    g.Data.CutStartSet = false;
    g.Data.CutArmed = true;
    Notifier().ShowInfo(CommandText("IDS_STARTCUTBETWEEN"));
    // Focus goes to the chart so its key handling sees the 'c' presses.
    if (FMenu.Chart())
        FMenu.Chart()->setFocus();
}

bool TGraphCommands::CutKey()
{
    TGraphModel &g = FMenu.Graph();
    // Returns false when no cut is armed, which lets the key go on to other handlers.
    if (!g.Data.CutArmed || !g.HasRun(1))
        return false;
    const int sample = g.SampleIndexAt(1, FMenu.CursorX());
    // The first press records the start; the second records the end and carries out the cut.
    if (!g.Data.CutStartSet) {
        g.Data.CutStartIndex = sample;
        g.Data.CutStartSet = true;
        Notifier().ShowInfo(CommandText("IDS_ENDCUTBETWEEN"));
    } else {
        g.Data.CutEndIndex = sample;
        CutBetweenPoints();
    }
    return true;
}

void TGraphCommands::CutBetweenPoints()
{
    TGraphModel &g = FMenu.Graph();
    // The mode ends whatever happens next, so a refused or failed cut needs to be armed again.
    g.Data.CutArmed = false;
    g.Data.CutStartSet = false;
    if (RunsInUse())
        return;
    const int s = g.Data.CutStartIndex, t = g.Data.CutEndIndex;
    const std::vector<int> runs = LoadedRuns(g);
    // The start must come before the end, and both must lie inside every loaded run. s = 100, t =
    // 250 passes for runs of 300 samples; s = 250, t = 100 fails, because the points were marked
    // in reverse order.
    bool fits = s >= 0 && s < t;
    for (int r : runs)
        fits = fits && g.Run(r)->SampleCount > t;
    if (!fits) {
        // Refusals here are info messages, unlike the error messages of the other two cuts.
        Notifier().ShowInfo(CommandText("IDS_INVALIDPOINT"));
        return;
    }
    if (!ReadyToCut())
        return;
    if (::CutBetween(g.Model, runs, s, t, g.Model.FileData.MainRunSectionStart) ==
        TCutOutcome::OutsideRun) {
        Notifier().ShowInfo(CommandText("IDS_INVALIDPOINT"));
        return;
    }
    qCInfo(lcGraphCommands) << "cut between samples" << s << t;
    // The cursor returns to sample s, where the kept data now continues.
    RunsChanged(s);
}

// ---- Show Selected Channels Only ----

void TGraphCommands::ShowSelected(bool fromMenu)
{
    TGraphModel &g = FMenu.Graph();
    TGraphGrid *grid = FMenu.Grid();
    QAction *item = findChild<QAction *>(QStringLiteral("ShowSelected_Item"));
    // From the menu, the item's new check state is stored; otherwise the check mark is set from
    // the stored setting.
    if (fromMenu && item)
        g.Settings.ShowSelectedOnly = item->isChecked();
    else if (item)
        item->setChecked(g.Settings.ShowSelectedOnly);
    // The setting is updated even when there is no grid window.
    if (!grid)
        return;
    // AssignGridRows gives the rows to show; only their count is used here.
    const std::vector<int> shownRows = AssignGridRows(g, g.Settings.ShowSelectedOnly);
    QTableWidget *table = grid->Grid();
    // Repaints are off while the rows are emptied, and turned back on once the labels are rebuilt.
    table->setUpdatesEnabled(false);
    {
        // Emptying the rows is no user's untick: the grid must not hear of it.
        const QSignalBlocker quiet(table);
        // Rows 0 to 2 are left alone. From row 3 on, each row is emptied and hidden past the shown
        // count: with 5 rows to show, rows 3 to 7 stay visible and rows 8 on are hidden.
        for (int row = 3; row < table->rowCount(); ++row) {
            for (int col = 0; col < table->columnCount(); ++col)
                if (QTableWidgetItem *cell = table->item(row, col)) {
                    cell->setText(QString());
                    if (col == 0)
                        cell->setCheckState(Qt::Unchecked);
                }
            table->setRowHidden(row, row - 3 >= static_cast<int>(shownRows.size()));
        }
    }
    // BuildLabels refills the labels of the visible rows after they were emptied.
    grid->BuildLabels();
    table->setUpdatesEnabled(true);
    // The grid scrolls back to its top-left corner, since the rows above may have changed.
    table->scrollToTop();
    table->horizontalScrollBar()->setValue(0);
    // The values are refilled for the cursor's current position.
    FMenu.ShowCursorValues();
}

// ---- Measure ----

void TGraphCommands::ArmMeasure()
{
    TGraphModel &g = FMenu.Graph();
    if (!g.HasRun(1))
        return;
    // Armed with no start: the next Space in ChartKey sets the start, and the one after sets the
    // end.
    g.Data.MeasureArmed = true;
    g.Data.MeasureStartSet = false;
    Notifier().ShowInfo(CommandText("IDS_STARTMEASURE"));
    // Focus goes to the chart so it gets the Space presses.
    if (FMenu.Chart())
        FMenu.Chart()->setFocus();
}

QCPItemRect *TGraphCommands::Band()
{
    TGraphChart *chart = FMenu.Chart();
    if (!chart)
        return nullptr;
    // The band is made on first use on the chart's plot and then kept; the plot takes it as one of
    // its items.
    if (!FBand) {
        FBand = new QCPItemRect(chart->Plot());
        FBand->setObjectName(QStringLiteral("MeasureTool"));
        // It sits on the "grid" layer and is drawn with the grid.
        FBand->setLayer(QStringLiteral("grid"));
        FBand->setPen(Qt::NoPen);
        // A semi-transparent light blue fill, alpha 128 out of 255, with no outline.
        FBand->setBrush(QColor(0xC9, 0xDE, 0xF5, 128));
        FBand->setSelectable(false);
        FBand->setVisible(false);
        // x is in plot coordinates and y is a fraction of the axis rectangle, so y from 0 to 1
        // spans the full height whatever the y range.
        for (QCPItemPosition *p : {FBand->topLeft, FBand->bottomRight}) {
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
    }
    return FBand;
}

void TGraphCommands::SetBand(bool on, double from, double to)
{
    QCPItemRect *band = Band();
    // Null when there is no chart window; there is then nothing to show or hide.
    if (!band)
        return;
    band->setVisible(on);
    if (on) {
        // min and max let the ends come in either order: from 12.5 to 8 gives a band from 8 to
        // 12.5.
        band->topLeft->setCoords(std::min(from, to), 0.0);
        band->bottomRight->setCoords(std::max(from, to), 1.0);
    }
    // The plot is redrawn on every call, also when the band is hidden.
    FMenu.Chart()->Plot()->replot();
}

bool TGraphCommands::MeasureBandActive() const
{
    // False before the band is first made.
    return FBand && FBand->visible();
}

void TGraphCommands::StartMeasureAt(double x)
{
    // The start values go into FMeasures right away.
    FBandStart = x;
    ::StartMeasure(FMenu.Graph(), x, FMeasures);
    // The band starts with zero width; CursorMoved or EndMeasureAt widens it.
    SetBand(true, x, x);
}

bool TGraphCommands::MeasureBand()
{
    // The runs may have changed since the start was set (another unit, a run loaded, replaced
    // or cut): the start is read again where the band starts, from the same runs as the end.
    TGraphModel &g = FMenu.Graph();
    ::StartMeasure(g, FBandStart, FMeasures);
    // True only when the measure could be taken over the whole band.
    return ::EndMeasure(g, FBandEnd, FMeasures);
}

bool TGraphCommands::EndMeasureAt(double x)
{
    TGraphModel &g = FMenu.Graph();
    FBandEnd = x;
    // The band is drawn out to the end before measuring, and hidden again if the measure fails.
    SetBand(true, FBandStart, x);
    if (!MeasureBand()) {
        SetBand(false, 0, 0);
        return false;
    }
    // Index 0 is unused. Run r's name comes from grid cell (r + 1, 0) and stays empty when there
    // is no grid.
    std::array<QString, GraphRunCount + 1> names;
    for (int r = 1; r <= GraphRunCount; ++r)
        if (TGraphGrid *grid = FMenu.Grid())
            names[static_cast<size_t>(r)] = grid->Cell(r + 1, 0);
    // An open results window is refilled and brought forward rather than opened again.
    if (FMeasure) {
        FMeasure->ShowMeasure(g, FMeasures, names);
        FMeasure->raise();
        FMeasure->activateWindow();
        return true;
    }
    // Only the first measure creates the window. Its Closed callback hides the band and hands
    // activation back to the chart.
    FMeasure = new TGraphMeasure(FMenu.Shell(), g, FMeasures, names, g.Model.Options.WideScreen);
    FMeasure->Closed = [this] {
        SetBand(false, 0, 0);
        if (FMenu.Chart())
            FMenu.WindowActivated(FMenu.Chart());
    };
    FMeasure->show();
    return true;
}

// Called as the chart cursor moves. Between a measure's start and its results, the band's far end
// follows the cursor.
void TGraphCommands::CursorMoved(double x)
{
    // Once the results are up the band stays where the measure ended.
    if (MeasureBandActive() && !FMeasure)
        SetBand(true, FBandStart, x);
}

// Both ends are multiplied by the same factor: with xScale 2, a band from 10 to 20 becomes 20 to
// 40.
void TGraphCommands::UnitsChanged(double xScale)
{
    // The scaled x of a sample can fall a hair short of that sample's converted x: the lookup
    // takes a place that close as the sample's own.
    FBandStart *= xScale;
    FBandEnd *= xScale;
    // The results hold the values of the old units: measured again over the same stretch.
    MeasureAgainOverBand();
}

void TGraphCommands::MeasureAgainOverBand()
{
    // Nothing to do when no band is shown.
    if (!MeasureBandActive())
        return;
    // With no results open, the band is still being drawn: it reaches from its start to the cursor
    // as it is now, and no measure is taken.
    if (!FMeasure) {
        SetBand(true, FBandStart, FMenu.CursorX());
        return;
    }
    SetBand(true, FBandStart, FBandEnd);
    if (!MeasureBand()) {
        // A run loaded or cut since does not hold the whole band: its page would show an end
        // of "------" and statistics of part of the band. As a measure over it would, the band
        // goes off, and the results measured over it with it.
        SetBand(false, 0, 0);
        // Closing the results runs their Closed callback, which hides the band again and
        // reactivates the chart.
        FMeasure->close();
        return;
    }
    TGraphModel &g = FMenu.Graph();
    std::array<QString, GraphRunCount + 1> names;
    for (int r = 1; r <= GraphRunCount; ++r)
        if (TGraphGrid *grid = FMenu.Grid())
            names[static_cast<size_t>(r)] = grid->Cell(r + 1, 0);
    // The page is refilled with run names laid out the same way as in EndMeasureAt.
    FMeasure->ShowMeasure(g, FMeasures, names);
}

void TGraphCommands::XAxisChanged()
{
    // No scale carries seconds into metres: the band's ends would stand on numbers of the old
    // axis, and open results be measured over them at the next unit change. As when a unit
    // change finds the band no longer held, the band goes off and the results with it.
    FMenu.Graph().Data.MeasureStartSet = false;
    // The band goes off before the results close, and then the results window follows.
    SetBand(false, 0, 0);
    if (FMeasure)
        FMeasure->close();
}

void TGraphCommands::MainRunReplaced()
{
    // The marked start is a sample number of the old run: on the new one it would cut samples
    // the user never chose.
    TGraphModel &g = FMenu.Graph();
    // Both flags are cleared, so a cut must be armed again from the menu or with X.
    g.Data.CutArmed = false;
    g.Data.CutStartSet = false;
}

void TGraphCommands::RunValuesChanged()
{
    // The run values are new but the band is the same: it is measured again if it is shown.
    MeasureAgainOverBand();
}

void TGraphCommands::RunAdded(int slot)
{
    // The enabled states follow whether a main run is now loaded.
    UpdateItems();
    // A new main run assigns the grid rows again from the stored setting.
    if (slot == 1)
        ShowSelected(false);
}

bool TGraphCommands::ChartKey(int key, Qt::KeyboardModifiers modifiers)
{
    TGraphModel &g = FMenu.Graph();
    // With no main run, or with Alt held, no key is taken, and false lets the chart handle it.
    if (!g.HasRun(1) || (modifiers & Qt::AltModifier))
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // While a cut is armed, C without Ctrl is the cut key, with or without Shift. This check comes
    // before the Shift+C case below.
    if (key == Qt::Key_C && !ctrl && g.Data.CutArmed)
        return CutKey();
    if (key == Qt::Key_C && shift && !ctrl) {
        // The drift tools' sectors, where the edition has them.
        if (QAction *clear = FMenu.Item("ClearSectors_Item"))
            clear->trigger();
        // Shift+C is taken even when no sectors item exists.
        return true;
    }
    // X arms or runs a cut only when none is armed; Ctrl+Shift+X is taken with no action.
    if (key == Qt::Key_X && !g.Data.CutArmed) {
        if (ctrl && shift)
            return true;
        if (ctrl)
            CutAfter();
        else if (shift)
            CutBefore();
        else
            CutBetween();
        return true;
    }
    // Null when there is no chart, and then Space is not taken.
    TGraphChart *chart = FMenu.Chart();
    // Shift+Space too, or it would set the finish line in the middle of the measure.
    if (key == Qt::Key_Space && !ctrl && g.Data.MeasureArmed && chart &&
        !chart->StraightLineMode()) {
        // The first Space sets the start at the chart's cursor; the second ends the measure and
        // disarms it.
        if (!g.Data.MeasureStartSet) {
            StartMeasureAt(chart->CursorX());
            g.Data.MeasureStartSet = true;
            Notifier().ShowInfo(CommandText("IDS_ENDMEASURE"));
        } else {
            EndMeasureAt(chart->CursorX());
            g.Data.MeasureArmed = false;
            g.Data.MeasureStartSet = false;
        }
        return true;
    }
    // Keys not handled here go on to the chart's own handling.
    return false;
}

// A Shift press on the cursor line, with a main run and no results open, starts a band at x; true
// tells the chart the press has been taken.
bool TGraphCommands::ChartMousePress(double x, bool shift, bool onCursorLine)
{
    // Open results belong to the band they were measured over, which stays as it is until
    // they close; the press is then an ordinary one.
    if (!shift || !onCursorLine || !FMenu.Graph().HasRun(1) || FMeasure)
        return false;
    StartMeasureAt(x);
    return true;
}

bool TGraphCommands::ChartMouseRelease(double x)
{
    // A release ends only a band started by the mouse: not while results are open, and not while a
    // measure armed by key waits for its Space.
    if (!MeasureBandActive() || FMeasure || FMenu.Graph().Data.MeasureArmed)
        return false;
    EndMeasureAt(x);
    return true;
}

// ---- Output ----

void TGraphCommands::ExportChart(int which)
{
    // 0 is the chart and 1 the map. Any other value, or a window that is not open, gives no plot,
    // and nothing is done.
    QCustomPlot *plot = which == 0   ? (FMenu.Chart() ? FMenu.Chart()->Plot() : nullptr)
                        : which == 1 ? (FMenu.Circuit() ? FMenu.Circuit()->Plot() : nullptr)
                                     : nullptr;
    if (!plot)
        return;
    QString error;
    // An error is shown only when the export returns false and fills in a non-empty message.
    if (!ExportChartWithDialog(*plot, FMenu.Shell().MainWidget(), CommandText("IDS_EXPORT"),
                               &error) &&
        !error.isEmpty())
        Notifier().ShowError(CommandText("IDS_EXPORTFAILED") + error);
}

void TGraphCommands::Print(int which)
{
    QWidget *parent = FMenu.Shell().MainWidget();
    TGraphChart *chart = FMenu.Chart();
    TGraphCircuit *map = FMenu.Circuit();
    TGraphGrid *grid = FMenu.Grid();
    // 0 and 2 print the chart or the map through the shared dialog helper; 1 prints the grid in
    // portrait and -1 everything in landscape. A window that is not open is not printed.
    if (which == 0 && chart)
        PrintChartWithDialog(*chart->Plot(), parent, true, false);
    else if (which == 2 && map)
        PrintChartWithDialog(*map->Plot(), parent, true, false);
    else if (which == 1 && grid) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Portrait);
        QPrintDialog dialog(&printer, parent);
        // The table is printed only after the dialog is accepted.
        if (dialog.exec() == QDialog::Accepted)
            PrintTable(*grid->Grid(), printer);
    } else if (which == -1) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() == QDialog::Accepted)
            PrintAll(printer);
    }
}

void TGraphCommands::PrintAll(QPrinter &printer)
{
    // One job with a page per open window: a painter per window would start a job each, and
    // into a file each would replace the one before.
    TGraphChart *chart = FMenu.Chart();
    TGraphCircuit *map = FMenu.Circuit();
    TGraphGrid *grid = FMenu.Grid();
    // One painter serves the whole job and is passed to every page.
    QCPPainter painter;
    auto nextPage = [&](QPageLayout::Orientation orientation) {
        return NextPrintPage(painter, printer, orientation);
    };
    // The pages go chart, map, grid in that order, each only when its window is open: chart and
    // map in landscape, the grid in portrait.
    if (chart) {
        const std::optional<QRect> page = nextPage(QPageLayout::Landscape);
        // When no page comes back, printing stops and the remaining windows are skipped.
        if (!page)
            return;
        PrintChart(*chart->Plot(), painter, *page);
    }
    if (map) {
        const std::optional<QRect> page = nextPage(QPageLayout::Landscape);
        if (!page)
            return;
        PrintChart(*map->Plot(), painter, *page);
    }
    if (grid) {
        const std::optional<QRect> page = nextPage(QPageLayout::Portrait);
        if (!page)
            return;
        PrintTable(*grid->Grid(), printer, painter, *page);
    }
}

void TGraphCommands::ChartSetup()
{
    // The editor opens only when a chart window exists, and works on the chart's plot.
    if (TGraphChart *chart = FMenu.Chart())
        RunChartEditor(FMenu, *chart->Plot());
}

void TGraphCommands::AxisSetup()
{
    if (TGraphChart *chart = FMenu.Chart())
        RunAxisEditor(FMenu, *chart->Plot());
}

void TGraphCommands::MoveCursorToSample(int sample)
{
    // Forwards to the graph menu, which moves the cursor.
    FMenu.MoveCursorToSample(sample);
}
