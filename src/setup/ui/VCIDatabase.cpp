/*
 * Provides the dialog for picking one signal from a CAN database read from a ".dbc" or VCI file.
 * The tree model shows a root caption over the messages and their signals, or over the signals
 * directly when the file has no messages. The loaded database lives in a shared
 * TLoadedCanDatabase, so a new dialog given the same object shows the last file at once. A double
 * click in the tree, or an item of the menu that FillDatabaseMenu builds, ends in Pick, which
 * emits SignalPicked with the signal's index.
 */
#include "setup/ui/VCIDatabase.h"

#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "platform/widgets/AccessKeys.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace
{
const TTranslationEntry kDatabaseTexts[] = {
    {"IDS_CAPTION", "VCI Database", "Base de données VCI", "VCI-Datenbank", "Database VCI"},
    {"IDS_SELECT", "Select Required Data by double clicking on it",
     "Choisissez les données voulues par un double clic",
     "Gewünschte Daten durch Doppelklick auswählen",
     "Selezionare i dati richiesti con un doppio clic"},
    {"IDS_CLOSE", "Close", "Fermer", "Schließen", "Chiudi"},
    {"IDS_UNABLE_TOREAD", "Unable to read file", "Impossible de lire le fichier",
     "Datei kann nicht gelesen werden", "Impossibile leggere il file"},
    {"IDS_LOADING", "Loading", "Chargement", "Laden", "Caricamento"},
    {"IDS_IMPORTING", "Importing", "Importation", "Importieren", "Importazione"},
    {"IDS_DATABASE", "Database", "Base de données", "Datenbank", "Database"},
    {"IDS_LOADDATABASE", "Load Database", "Charger une base de données", "Datenbank laden",
     "Carica database"},
    {"IDS_INVALID_FILETYPE", "Invalid file type", "Type de fichier non valide",
     "Ungültiger Dateityp", "Tipo di file non valido"},
    {"IDS_CANTOPEN", "Could not open", "Impossible d'ouvrir", "Konnte nicht öffnen",
     "Impossibile aprire"},
    {"IDS_EXCLUSIVELY", "exclusively - Try again?", "en exclusivité - Réessayer ?",
     "exklusiv - Erneut versuchen?", "in modo esclusivo - Riprovare?"},
    {"IDS_SERIALNUM", "Serial Number", "Numéro de série", "Seriennummer", "Numero di serie"},
    {"IDS_VCIFILTER", "Halvern VCI File (*.vci)", "Fichier VCI Halvern (*.vci)",
     "Halvern-VCI-Datei (*.vci)", "File VCI Halvern (*.vci)"},
    {"IDS_DBCFILTER", "CAN Database File (*.dbc)", "Fichier de base de données CAN (*.dbc)",
     "CAN-Datenbankdatei (*.dbc)", "File database CAN (*.dbc)"},
};
const TTranslationRegistrar kDatabaseRegistrar("TVCI_Database", kDatabaseTexts);

// Each node id holds its kind above bit 40 and an index below it. The root is id 1, which has kind
// 0. For example, Node(SignalKind, 5) is (3 << 40) | 5, so KindOf gives 3 and IndexOf gives 5.
constexpr quintptr RootNode = 1;
constexpr int KindShift = 40;
constexpr quintptr MessageKind = 2;
constexpr quintptr SignalKind = 3;
quintptr Node(quintptr kind, int index)
{
    return (kind << KindShift) | quintptr(index);
}
quintptr KindOf(quintptr id)
{
    return id >> KindShift;
}
int IndexOf(quintptr id)
{
    return int(id & ((quintptr(1) << KindShift) - 1));
}
} // namespace

QString VCIDatabaseText(const char *id)
{
    return Tr("TVCI_Database", id);
}

// --- Tree model ----------------------------------------------------------------------------

void TCanDatabaseTreeModel::SetDatabase(const TCanDatabase *db, const QString &rootCaption)
{
    // The model keeps only the pointer, so the database must outlive it or be replaced through
    // this call. The reset makes the view drop every index that refers to the old one.
    beginResetModel();
    FDb = db;
    FRoot = rootCaption;
    endResetModel();
}

int TCanDatabaseTreeModel::SignalOf(const QModelIndex &index) const
{
    // Returns -1 for the root and for message nodes, so only a signal yields an index.
    if (!index.isValid() || KindOf(index.internalId()) != SignalKind)
        return -1;
    return IndexOf(index.internalId());
}

// There is one root row. Under the root come the messages, or else every signal when there are no
// messages. A signal under a message gets an id holding its index into Signals rather than its
// row, so data() and Pick reach the right entry.
QModelIndex TCanDatabaseTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!FDb || column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, RootNode) : QModelIndex();
    const quintptr id = parent.internalId();
    if (id == RootNode) {
        if (!FDb->Messages.empty())
            return row < int(FDb->Messages.size()) ? createIndex(row, 0, Node(MessageKind, row))
                                                   : QModelIndex();
        return row < int(FDb->Signals.size()) ? createIndex(row, 0, Node(SignalKind, row))
                                              : QModelIndex();
    }
    if (KindOf(id) == MessageKind) {
        const auto &signalList = FDb->Messages[size_t(IndexOf(id))].Signals;
        return row < int(signalList.size())
                   ? createIndex(row, 0, Node(SignalKind, signalList[size_t(row)]))
                   : QModelIndex();
    }
    return {};
}

QModelIndex TCanDatabaseTreeModel::parent(const QModelIndex &child) const
{
    // The root has no parent, and neither does any node while no database is set.
    if (!FDb || !child.isValid() || child.internalId() == RootNode)
        return {};
    const quintptr id = child.internalId();
    if (KindOf(id) == MessageKind)
        return createIndex(0, 0, RootNode);
    const TDataBaseInfo &s = FDb->Signals[size_t(IndexOf(id))];
    // A signal with no message, shown to be one by a negative Message, hangs directly under the
    // root.
    if (s.Message < 0)
        return createIndex(0, 0, RootNode);
    // The message's row is its index; a message's signals are in file order, so the row of
    // a signal under it is found by its place in that list.
    return createIndex(s.Message, 0, Node(MessageKind, s.Message));
}

int TCanDatabaseTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!FDb)
        return 0;
    if (!parent.isValid())
        return 1;
    const quintptr id = parent.internalId();
    if (id == RootNode)
        return int(FDb->Messages.empty() ? FDb->Signals.size() : FDb->Messages.size());
    if (KindOf(id) == MessageKind)
        return int(FDb->Messages[size_t(IndexOf(id))].Signals.size());
    return 0;
}

int TCanDatabaseTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TCanDatabaseTreeModel::data(const QModelIndex &index, int role) const
{
    // Only the display role has text. Every other role gives an empty value.
    if (!FDb || !index.isValid() || role != Qt::DisplayRole)
        return {};
    const quintptr id = index.internalId();
    if (id == RootNode)
        return FRoot;
    if (KindOf(id) == MessageKind)
        return FDb->Messages[size_t(IndexOf(id))].Name;
    return FDb->Signals[size_t(IndexOf(id))].Name;
}

// --- Picker --------------------------------------------------------------------------------

TVCI_Database::TVCI_Database(QWidget *parent, std::shared_ptr<TLoadedCanDatabase> loaded)
    : QDialog(parent), FLoaded(loaded ? std::move(loaded) : std::make_shared<TLoadedCanDatabase>()),
      FModel(new TCanDatabaseTreeModel(this))
{
    setObjectName(QStringLiteral("VCI_Database"));
    setWindowTitle(VCIDatabaseText("IDS_CAPTION"));
    resize(420, 520);
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    auto *close = new QPushButton(VCIDatabaseText("IDS_CLOSE"), this);
    close->setObjectName(QStringLiteral("Close_Btn"));
    close->setAutoDefault(false);
    tools->addWidget(close);
    tools->addStretch();
    layout->addLayout(tools);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *panelLayout = new QHBoxLayout(panel);
    auto *select = new QLabel(VCIDatabaseText("IDS_SELECT"), panel);
    select->setObjectName(QStringLiteral("Select_Label"));
    panelLayout->addWidget(select);
    // The selection hint stays hidden until a file is read.
    panel->hide();
    layout->addWidget(panel);
    FTree = new QTreeView(this);
    FTree->setObjectName(QStringLiteral("TreeView"));
    FTree->setHeaderHidden(true);
    FTree->setModel(FModel);
    FTree->setUniformRowHeights(true);
    layout->addWidget(FTree, 1);
    FStatus = new QStatusBar(this);
    FStatus->setObjectName(QStringLiteral("StatusBar1"));
    FStatus->setSizeGripEnabled(false);
    FProgress = new QProgressBar(FStatus);
    FProgress->setRange(0, 100);
    FProgress->setTextVisible(false);
    FProgress->setFixedWidth(125);
    FFileText = new QLabel(FStatus);
    FFileText->setMinimumWidth(180);
    FModuleText = new QLabel(FStatus);
    FStatus->addWidget(FProgress);
    FStatus->addWidget(FFileText, 1);
    FStatus->addWidget(FModuleText);
    layout->addWidget(FStatus);

    // A shared database that was read earlier has a caption, and is shown at once with its root
    // expanded.
    if (!FLoaded->Caption.isEmpty()) {
        setWindowTitle(FLoaded->Caption);
        FModel->SetDatabase(&FLoaded->Db, FLoaded->Caption);
        FTree->expand(FModel->index(0, 0));
        FFileText->setText(FLoaded->Caption);
    }

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(FTree, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (KindOf(index.internalId()) == MessageKind)
            return; // a message opens and closes, it is not a signal
        // Double-clicking the root also arrives here. SignalOf gives -1 for it, and Pick ignores
        // that.
        Pick(FModel->SignalOf(index));
    });
}

void TVCI_Database::SetModuleText(const QString &text)
{
    FModuleText->setText(text);
}
void TVCI_Database::SetStatusText(const QString &text)
{
    FFileText->setText(text);
}

bool TVCI_Database::ReadFile(const QString &fileName, const QByteArray &bytes)
{
    const QString caption = QFileInfo(fileName).fileName();
    // The extension alone selects the reader. Any name not ending in ".dbc" is read as VCI.
    const bool dbc = caption.endsWith(QLatin1String(".dbc"), Qt::CaseInsensitive);
    setWindowTitle(caption);
    findChild<QWidget *>(QStringLiteral("Panel1"))->show();
    FStatus->show();
    FProgress->setValue(0);
    setEnabled(false);
    // The model is detached before Db is replaced, because it points into FLoaded->Db and the view
    // may repaint while events are processed.
    FModel->SetDatabase(nullptr, QString());
    const TDataBaseProgress progress = [this](qsizetype done, qsizetype total) {
        // The callback sets the bar to a percentage; for example, 50 of 200 done sets 25. User
        // input is excluded while events run, and the dialog is disabled as well, so nothing can
        // be picked during the read.
        FProgress->setValue(total > 0 ? int(done * 100 / total) : 0);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
    FLoaded->Db = dbc ? ReadDBCFile(bytes, progress) : ReadVCIFile(bytes, progress);
    // The new reading number makes FillDatabaseMenu rebuild its menu the next time it is called.
    ++FReading;
    FMenuBuiltFor = -1;
    FLoaded->Caption = caption;
    FModel->SetDatabase(&FLoaded->Db, caption);
    FTree->expand(FModel->index(0, 0));
    FProgress->setValue(100);
    FFileText->setText(caption);
    setEnabled(true);
    // A partial read is still shown in the tree. The error message and the false return both tell
    // the caller it is incomplete.
    if (!FLoaded->Db.Complete)
        Notifier().ShowError(VCIDatabaseText("IDS_UNABLE_TOREAD"));
    return FLoaded->Db.Complete;
}

void TVCI_Database::FillDatabaseMenu(QMenu *menu)
{
    // The menu is rebuilt only once per read, however many times it opens.
    if (FMenuBuiltFor == FReading)
        return;
    // Everything after the fixed "Load Database" item belongs to the previous file.
    const QList<QAction *> actions = menu->actions();
    // Index 0, the "Load Database" item, is kept. Each later action is removed and deleted.
    for (qsizetype i = 1; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        delete actions[i];
    }
    auto addSignal = [this](QMenu *to, int index) {
        QAction *a = to->addAction(AccessKeys::Plain(FLoaded->Db.Signals[size_t(index)].Name));
        connect(a, &QAction::triggered, this, [this, index] { Pick(index); });
    };
    if (FLoaded->Db.Messages.empty()) {
        for (int i = 0; i < int(FLoaded->Db.Signals.size()); ++i)
            addSignal(menu, i);
    } else {
        for (const TDataBaseMessage &m : FLoaded->Db.Messages) {
            QMenu *sub = menu->addMenu(AccessKeys::Plain(m.Name));
            for (int i : m.Signals)
                addSignal(sub, i);
        }
    }
    FMenuBuiltFor = FReading;
}

void TVCI_Database::Pick(int index)
{
    // Any index outside the signal list is ignored, including the -1 that comes from the root or
    // from messages.
    if (index < 0 || index >= int(FLoaded->Db.Signals.size()))
        return;
    emit SignalPicked(index);
    // The dialog closes only when it is shown. A pick made from the menu while it is hidden only
    // emits the signal.
    if (isVisible())
        accept();
}
