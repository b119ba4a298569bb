#include "report/ui/RepGen.h"

#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/shell/CoreServices.h"
#include "core/ui/FileRoutinesWindow.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "link/ui/DeviceLinkSetup.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "platform/widgets/AccessKeys.h"
#include "platform/widgets/ProgressToolbar.h"
#include "platform/widgets/Shell.h"
#include "platform/widgets/WindowFrame.h"
#include "report/BatchList.h"
#include "report/ColumnSetup.h"
#include "report/ReplayMirror.h"
#include "report/ReportEnvironment.h"
#include "report/ReportTexts.h"
#include "report/TimeTexts.h"
#include "report/ui/BatchTestSetup.h"
#include "report/ui/ColumnSetupForm.h"
#include "report/ui/MemStoreWindows.h"
#include "report/ui/PickTest.h"
#include "report/ui/PresetTests.h"
#include "report/ui/RepGenSetup.h"
#include "report/ui/ResultGridModel.h"
#include "report/ui/ResultsFormat.h"
#include "seams/Services.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

Q_LOGGING_CATEGORY(lcRepGen, "report.window")

void RegisterRepGenWindowTexts();

namespace
{
// Result rows at creation, header included: the drift editions keep long sector sessions.
int GridRowsFor(uint8_t edition)
{
    return edition == 1 || edition == 2 ? 15000 : 1500;
}

// The drift editions show the grid without pop-up menus and keep the navigator to the main
// window.
bool CompactEdition(uint8_t edition)
{
    return edition == 1 || edition == 2;
}
constexpr int kMaxReplayTag = 250;
const QString kSettings = QStringLiteral("\\Report Generator");

QString RepGenText(const char *id)
{
    return ReportText(id);
}

// A factor that scans at once rather than replaying.
bool ScansAtOnce(int factor)
{
    return factor == 0 || factor == 102 || factor == 103 || factor == 104;
}
} // namespace

TReportGeneratorState::TReportGeneratorState(TServices &services, TShell &shell,
                                             TGlobalVariables &model, TMathsFunctions &maths)
    : Services(services), Shell(shell), Model(model), Maths(maths), Stores(model.MemoryStores)
{
    Conditions.RepeatCount = 1;
    Conditions.ContinuousTesting = true;
}

TRepGen::TRepGen(TReportGeneratorState &state, QWidget *parent)
    : QWidget(parent, Qt::Window), FState(state),
      FEngine(state.Conditions, state.Stores, GridRowsFor(state.Model.Constants.Edition)),
      FFeed(FEngine, this), FGrid(FEngine)
{
    RegisterRepGenWindowTexts();
    setObjectName(QStringLiteral("RepGen"));
    setAttribute(Qt::WA_DeleteOnClose);
    FState.Services.Report.RepGen = this;

    FGrid.OnColumnMoved = [](int from, int to) {
        TMessageHub::Instance().Send(WM_REPCOLUMNMOVED, from, to);
    };
    FEngine.OnMessage = [](const QString &text) { Notifier().ShowInfo(text); };
    FEngine.OnError = [](const QString &text) { Notifier().ShowError(text); };
    FEngine.OnValuesChanged = [] { TMessageHub::Instance().Send(WM_REPGENVALUES); };
    FEngine.OnAutoSave = [this](const QString &name, int format, bool replace) {
        return AutoSave(name, format, replace);
    };
    FFeed.Yield = [this](int done, int total) {
        TProgressToolbarView &progress = FState.Shell.Progress();
        progress.SetBar(done, std::max(total, 1));
        RefreshView();
        QCoreApplication::processEvents();
    };
    FFeed.OnStopped = [this] { RunStopped(); };
    int replayed = 0;
    FFeed.OnReplaySample = [this, replayed](int sample) mutable {
        // The view follows a few times a second, not at every sample of a fast replay.
        if (++replayed % 8 == 0)
            RefreshView();
        FLastReplayed = sample;
        // The live windows show the replay as they show the stream.
        if (Comms) {
            MirrorSampleIntoLiveValues(FState.Model, 0, sample, FFeed.LastDeviation(), *Comms);
            if (TLiveWindowsService *live = FState.Services.Live.Windows)
                live->SendNewSample();
        }
        FollowReplayOnGraph(sample, false);
    };

    BuildMenus();
    BuildGrid();
    ApplyTexts();

    TMessageHub &hub = TMessageHub::Instance();
    connect(&hub, &TMessageHub::SourceChanged, this, &TRepGen::SourceChanged);
    connect(&hub, &TMessageHub::LanguageChanged, this, &TRepGen::ApplyTexts);
    connect(&hub, &TMessageHub::UnitsChanged, this, &TRepGen::UnitsChanged);
    connect(&hub, &TMessageHub::ChannelsChanged, this, [this] {
        FChannelsToMatch = true;
        // The logger's list says nothing of a loaded file's channels: while the report reads
        // files its columns wait, and follow the list once the report is back on the stream.
        if (FState.Model.RealTimeMode != 0)
            RematchChannelColumns();
    });
    connect(&hub, &TMessageHub::RewindFile, this, [this] {
        if (!Running())
            FFeed.Reset();
    });
    // The stream's samples come from the receiver itself, not from the live windows'
    // WM_NEWSAMPLE: that one is held back while the input buffer is full, and a sample missed
    // here is a hole in a timed run. Samples relayed from another PC take the same hook.
    if (DeviceLink)
        DeviceLink->Receiver().Receivers.ReportGenerator = [this] { StreamSample(); };

    // The default place: under the main window, across the work area (half of it each way in
    // the drift editions).
    QRect area(0, 0, 1024, 700);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    int top = area.top() + 120;
    if (QWidget *main = FState.Shell.MainWidget())
        top = main->frameGeometry().bottom() + 1;
    const bool compact = CompactEdition(FState.Model.Constants.Edition);
    const int height = std::max(area.bottom() - top, 200);
    const QRect defaults(area.left(), top, compact ? area.width() / 2 : area.width(),
                         compact ? height / 2 : height);
    // The default is the frame's place, so the title bar clears the main window; the settings
    // keep the client area.
    setGeometry(FState.Shell.ReadWindowPlacement(QStringLiteral("RepGen"),
                                                 ClientForFrame(*this, defaults)));
    SourceChanged();
}

TRepGen::~TRepGen()
{
    if (DeviceLink)
        DeviceLink->Receiver().Receivers.ReportGenerator = nullptr;
    if (FState.Services.Report.RepGen == this)
        FState.Services.Report.RepGen = nullptr;
    // The view and its model are child widgets, deleted only after the engine member has gone;
    // a visible view still asks the model for header texts while it is taken down, so both go
    // first, while the engine's table is still there.
    delete FView;
    FView = nullptr;
    delete FModel;
    FModel = nullptr;
    if (FState.ShellGone) {
        if (FFileRunHold)
            FFileRunHold->ForgetShell();
        // The main window is going: it must not hear of the menu it linked.
        QObject::disconnect(FNavigator, &QObject::destroyed, nullptr, nullptr);
        return;
    }
    if (FState.Shell.LinkedNavigatorMenu() == FNavigator)
        FState.Shell.LinkNavigatorMenu(nullptr);
    FState.Shell.LinkActiveWindowNavigator();
}

void TRepGen::StreamSample()
{
    // With "Auto Filter and scan" ticked every log is scanned once it has been filtered;
    // testing the stream as well would give each test twice.
    const TDiskLoggingService *logging = FState.Services.PcLogging.DiskLogging;
    if (logging && logging->AutoFilterTicked())
        return;
    if (Comms && FState.Model.RealTimeMode) {
        // The PC log is only made at the first sample on the move, after the run started, and
        // may be followed by a new one; the rows must name the log being written now.
        FEngine.Env.DataFileName = FState.Model.FileData.LastFileName;
        // The rate as the stream tells it now: a run started before the first sample (the
        // receiving PC of a relay waits for the car) would count at an earlier file's rate.
        const TDAXOType &type = FState.Model.DAXOType;
        FFeed.LiveSample(TReportFeed::FromLiveValues(*Comms, FEngine.Env.Units),
                         StreamLogRate(type), type.SteadyLogRate > 0.0);
    }
}

// ---- Layout ----

void TRepGen::BuildMenus()
{
    FNavigator = new QMenu(this);
    FNavigator->setObjectName(QStringLiteral("Navigator_Menu"));
    auto add = [this](QMenu *menu, const char *name, auto handler) {
        auto *a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        menu->addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto *title = new QAction(this);
    title->setObjectName(QStringLiteral("TBItem1"));
    title->setEnabled(false);
    FNavigator->addAction(title);
    add(FNavigator, "LoadRun_Item", [this] {
        if (Running() || FState.Model.RealTimeMode)
            return;
        TFileRoutinesWindow::Ensure(FState.Shell, FState.Services.Graph)
            ->LoadFile(0, true, false, false, false);
        activateWindow();
    });
    add(FNavigator, "BatchRun_Item", [this] { BatchRun_ItemClick(); });
    add(FNavigator, "SaveResults_Item", [this] { SaveResults_ItemClick(); });
    add(FNavigator, "TestSetup_Item", [this] { TestSetup_ItemClick(); });
    FRtStart = add(FNavigator, "rtStart_Item", [this] { Start_ItemClick(0); });
    FStartMenu = new QMenu(this);
    FStartMenu->setObjectName(QStringLiteral("Start_Menu"));
    add(FStartMenu, "Start_Item2", [this] { Start_ItemClick(0); });
    add(FStartMenu, "TBItem5", [this] { Start_ItemClick(1); });
    add(FStartMenu, "TBItem4", [this] { Start_ItemClick(2); });
    add(FStartMenu, "TBItem2", [this] { Start_ItemClick(5); });
    add(FStartMenu, "MaxReplay_Item", [this] { Start_ItemClick(kMaxReplayTag); });
    FStart = add(FNavigator, "Start_Item", [this] { Start_ItemClick(0); });
    FStart->setCheckable(true);
    FStart->setMenu(FStartMenu);
    // The check shows a run, set by StartTest through the key hook, not by the click.
    connect(FStart, &QAction::triggered, this, [this] { FStart->setChecked(Running()); });
    FStop = add(FNavigator, "Stop_Item", [this] { Stop_ItemClick(); });
    FStop->setCheckable(true);
    // Checking happens in TogglePause, through the key hook.
    connect(FStop, &QAction::triggered, this, [this] { FStop->setChecked(!FStop->isChecked()); });
    add(FNavigator, "Reset_Item", [this] { FState.Shell.PostFunctionKey(Qt::Key_F7, 0); });
    add(FNavigator, "PickTest2_Item", [this] { FState.Shell.PostFunctionKey(Qt::Key_F4, 0); });
    add(FNavigator, "BatchTest_Item", [this] { FState.Shell.PostFunctionKey(Qt::Key_F6, 0); });
    add(FNavigator, "BatchTestSetUp_Item", [this] { BatchTestSetUp_ItemClick(); });
    FPresets.Load(true);
    for (int n = 1; n <= TPresetTests::Count; ++n) {
        QAction *preset = add(FNavigator, TPresetTests::ItemName(n), [this, n] { PresetClick(n); });
        auto *menu = new QMenu(this);
        QAction *first = menu->addAction(QString());
        connect(first, &QAction::triggered, this, [this, n] { PresetClick(n); });
        // Binding the current test saves a test file, which the configuration files write.
        add(menu, "AssignTestSettings_Item", [this, n] { AssignTestSettings(n); });
        add(menu, "AssignTestIcon_Item", [this, n] {
            TRepGenSelectIcon dialog(this);
            const int icon = SelectIconHook ? SelectIconHook(dialog) : dialog.exec();
            if (icon >= 27 && icon <= 31) {
                FPresets.SetIcon(n, icon);
                ShowPresets();
            }
        });
        add(menu, "SetDefaultTest_Item", [this, n] {
            FPresets.ReturnToDefault(n);
            ShowPresets();
        });
        preset->setMenu(menu);
    }
    BuildSplitsMenu();
    add(FNavigator, "Print_Item", [this] { Print_ItemClick(); });
    auto *view = new QMenu(this);
    view->setObjectName(QStringLiteral("TBSubmenuItem1_Menu"));
    add(view, "HideRows_Item", [this] { HideRows_ItemClick(); });
    add(view, "UnHideRows_Item", [this] { UnHideRows_ItemClick(); });
    QAction *viewItem = FNavigator->addMenu(view);
    viewItem->setObjectName(QStringLiteral("TBSubmenuItem1"));
    add(FNavigator, "Close_Item", [this] { close(); });

    // The window shows its menu as its own toolbar too, so it can be used without the main
    // window's navigator (and tests can click it).
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("RepGen_Toolbar"));
    bar->addActions(FNavigator->actions());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
}

void TRepGen::BuildGrid()
{
    FModel = new TResultGridModel(FGrid, this);
    FView = new QTableView(this);
    FView->setObjectName(QStringLiteral("Grid"));
    FView->setModel(FModel);
    FView->setItemDelegate(new TResultGridDelegate(FView));
    FView->setWordWrap(true);
    FView->verticalHeader()->hide();
    FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FView->verticalHeader()->setDefaultSectionSize(20);
    FView->horizontalHeader()->setMinimumHeight(50);
    FView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FView->horizontalHeader()->setDefaultSectionSize(64);
    FView->setSelectionMode(QAbstractItemView::ContiguousSelection);
    FView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    FView->setFont(font);
    FView->setContextMenuPolicy(Qt::CustomContextMenu);
    FView->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    FView->installEventFilter(this);
    static_cast<QVBoxLayout *>(layout())->addWidget(FView, 1);
    ApplyColumnWidths();
    connect(FModel, &QAbstractItemModel::modelReset, this, &TRepGen::ApplyColumnWidths);

    connect(FView->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SetupColumn(column); });
    connect(FView, &QTableView::clicked, this, [this](const QModelIndex &index) {
        ClickCell(FModel->TableRow(index.row()), index.column());
    });
    connect(FView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = FView->indexAt(pos);
        if (!index.isValid() || Running() || CompactEdition(FState.Model.Constants.Edition))
            return;
        const int row = FModel->TableRow(index.row());
        const int column = index.column();
        QMenu menu(this);
        for (const char *id : {"Copy_Item", "DeleteRow_Item", "AssignValueToMemStore"}) {
            QAction *a = menu.addAction(RepGenText(id));
            a->setObjectName(QLatin1String(id));
        }
        if (QAction *chosen = menu.exec(FView->viewport()->mapToGlobal(pos)))
            RowCommand(chosen->objectName(), row, column);
    });
    connect(FView->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) {
                const int column = FView->horizontalHeader()->logicalIndexAt(pos);
                if (column < 0 || Running() || CompactEdition(FState.Model.Constants.Edition))
                    return;
                QMenu menu(this);
                for (const char *id : {"LiveData_Item", "AssignColumnToMemStore", "Insert_Item",
                                       "Delete_Item", "Clear_Item", "ClearAll_Item"}) {
                    QAction *a = menu.addAction(RepGenText(id));
                    a->setObjectName(QLatin1String(id));
                }
                if (QAction *chosen = menu.exec(FView->horizontalHeader()->mapToGlobal(pos)))
                    ColumnCommand(chosen->objectName(), column);
            });
}

void TRepGen::ApplyColumnWidths()
{
    // The widths a test holds were chosen for its English words: a translated heading word or
    // a SAVE/GRAPH caption cut at the column's edge reads as another word, so the view never
    // draws a column narrower than those need. The test keeps its own widths.
    const QFontMetrics heading = FView->horizontalHeader()->fontMetrics();
    const int headingMargin =
        2 * FView->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, FView) + 2;
    const QFontMetrics cells = FView->fontMetrics();
    const int caption = ResultCellButtonWidth(cells);
    for (int c = 0; c < ResultColumnCount; ++c) {
        int width = FGrid.Widths[static_cast<size_t>(c)];
        const QString text = FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            width = std::max(width, heading.horizontalAdvance(word) + headingMargin);
        for (int r = FGrid.FirstDataRow(); r < FGrid.Table.RowCount(); ++r)
            if (const TCellKind kind = FGrid.Table.Cell(c, r).Kind;
                kind == TCellKind::Save || kind == TCellKind::Graph) {
                width = std::max(width, caption);
                break;
            }
        FView->setColumnWidth(c, width);
    }
    // The comment rows read across the first ten columns.
    FView->clearSpans();
    for (int r = 1; r < FGrid.FirstDataRow(); ++r)
        if (const int shown = FModel->ModelRow(r); shown >= 0)
            FView->setSpan(shown, 0, 1, 10);
}

void TRepGen::ApplyTexts()
{
    setWindowTitle(RepGenText("RepGen"));
    for (QAction *a : findChildren<QAction *>()) {
        const QByteArray name = a->objectName().toLatin1();
        if (name.isEmpty())
            continue;
        if (name == "TBItem1") {
            a->setText(RepGenText("RepGen"));
            continue;
        }
        if (name == "Start_Item2") {
            a->setText(RepGenText("Start_Item"));
            continue;
        }
        const QString text = RepGenText(name.constData());
        if (text != QLatin1String(name))
            a->setText(text);
        const QByteArray hintId = (name.endsWith("_Item") || name.endsWith("_Test"))
                                      ? name.chopped(5) + "_Hint"
                                      : name + "_Hint";
        const QString hint = RepGenText(hintId.constData());
        if (hint != QLatin1String(hintId))
            a->setToolTip(hint);
    }
    if (Running())
        SetRunningLook(true);
    ShowPresets();
}

void TRepGen::ShowPresets()
{
    for (int n = 1; n <= TPresetTests::Count; ++n) {
        QAction *a = findChild<QAction *>(QLatin1String(TPresetTests::ItemName(n)));
        if (!a)
            continue;
        const TPresetTest &p = FPresets.Preset(n);
        a->setText(AccessKeys::Plain(p.Caption));
        a->setIcon(TPresetTests::Picture(p.Icon));
        if (QMenu *menu = a->menu()) {
            menu->actions().first()->setText(AccessKeys::Plain(p.Caption));
            menu->actions().first()->setIcon(TPresetTests::Picture(p.Icon));
        }
    }
}

bool TRepGen::PresetClick(int n)
{
    const auto &load = FState.Services.Report.LoadTestFile;
    if (Running() || !load)
        return false;
    QuerySaveModifiedTest();
    FPresets.Load(false);
    const TPresetTest &preset = FPresets.Preset(n);
    bool loaded = false;
    if (preset.FileName.isEmpty()) {
        loaded = load(TPresetTests::BuiltInFile(n), true);
        if (loaded) {
            FEngine.Env.TestFileName = TPresetTests::BuiltInFile(n);
            if (n == 3)
                setWindowTitle(RepGenText("RepGen") + QStringLiteral(" - ") +
                               RepGenText("Circuit_Test"));
        }
    } else if (QFileInfo::exists(preset.FileName)) {
        loaded = LoadTest(preset.FileName);
    } else {
        Notifier().ShowError(RepGenText("IDS_FILENOTFOUND") + QStringLiteral(" - ") +
                             preset.FileName);
    }
    ShowPresets();
    if (loaded)
        QTimer::singleShot(0, this, &TRepGen::UnitsChanged); // headers follow the test's units
    return loaded;
}

// ---- Showing, blocking, closing ----

void TRepGen::InitSettings()
{
    FFeed.TestNameLinePending = false;
    FReplayFactor = 0;
    QString name;
    TRegistryRoutines::ReadWriteString(kSettings, u"Default Test Setup Filename", true, RegRead,
                                       name);
    QString folder = QDir::homePath();
    TRegistryRoutines::ReadWriteString(kSettings, u"Default Test Setup Directory", true, RegRead,
                                       folder);
    FEngine.Env.TestFileName = name.isEmpty() ? QString() : QDir(folder).filePath(name);
    FState.Conditions.AutoSave.FileIndex =
        TRegistryRoutines::ReadWriteInteger(kSettings, u"Auto Save File Index", true, RegRead, 1);
    FState.Conditions.AccelUnits = 0;
    FState.Conditions.TimeFormat = 0;
    const uint8_t edition = FState.Model.Constants.Edition;
    if (edition != 1 && edition != 2 && FState.LoadDefaultTest) {
        FState.LoadDefaultTest(true);
        FState.LoadDefaultTest(false);
    }
    if (const std::optional<TBatchList> list = ReadBatchList(DefaultBatchListFile())) {
        FState.Conditions.BatchTest.ListName = list->Name;
        FState.Conditions.BatchTest.Files = list->Files;
    }
    FInitDone = true;
    Reset();
}

void TRepGen::TestLoaded(const std::vector<TColumnData> *columns, int rowCount,
                         const QString &fileName, int commentRowsBefore)
{
    const bool reset = FollowLayout(rowCount, commentRowsBefore, "IDS_LOADCLEARSRESULTS");
    if (columns) {
        FEngine.Table.Columns = *columns;
        for (int c = 0; c < ResultColumnCount; ++c)
            FEngine.Table.SetText(c, 0, FEngine.Table.Columns[size_t(c)].Caption);
    }
    const TAutoSave &save = FState.Conditions.AutoSave;
    if (save.Enabled && !AutoSaveFolderExists(save.BaseName, save.FileIndex, save.Extension))
        Notifier().ShowError(RepGenText("IDS_AUTOSAVEDIR_ERR") + QStringLiteral("\r\n") +
                             RepGenText("IDS_AUTOSAVEDIR_ERR2"));
    if (!fileName.isEmpty()) {
        NameTest(fileName);
    } else {
        QString caption;
        TRegistryRoutines::ReadWriteString(kSettings, u"Caption", true, RegRead, caption);
        setWindowTitle(caption.isEmpty() ? RepGenText("RepGen") : caption);
    }
    FEngine.Data.RepeatsLeft = FState.Conditions.RepeatCount;
    FModel->Rebuild();
    if (reset) {
        const bool batch = FState.Conditions.BatchTest.Active;
        Reset();
        FState.Conditions.BatchTest.Active = batch;
    }
    // Every load lands here, so a name row asked for by an earlier picked test ends with it; the
    // pick-test dialog asks again once its own load is done.
    FFeed.TestNameLinePending = false;
    QTimer::singleShot(0, this, &TRepGen::UnitsChanged); // headers follow the test's units
}

bool TRepGen::FollowLayout(int rowCount, int commentRowsBefore, const char *clearsResultsId)
{
    const bool sizeChanged = rowCount > 0 && rowCount != FEngine.Table.RowCount();
    // Outside a batch, rows written under another layout cannot stay: a new grid is empty, and
    // other comment rows move where the results start. Results are never cleared unasked,
    // though: kept, the report keeps its layout as a batch's later tests do. A batch has nobody
    // to ask, and only the report's own Reset ends one, so one whose first test changes the
    // layout goes on into the new grid.
    const bool layoutChanged = sizeChanged || FState.Conditions.CommentRows != commentRowsBefore;
    const bool keepRows =
        FBatchFollowOn || (layoutChanged && !FBatchLoading && FEngine.Table.LastRowInUse() > 0 &&
                           !ResultsMayGo(clearsResultsId));
    if (keepRows) {
        // The earlier tests of the batch, or the results the user kept, are in the report: they
        // keep their rows, and the report its comment rows, which say where its results start
        // and where they are read from, for the summary rows and the result files alike. The
        // test's own row limit holds as far as the rows written allow.
        FState.Conditions.CommentRows = commentRowsBefore;
        if (sizeChanged) {
            TResultTable &t = FEngine.Table;
            const std::vector<int> hidden = FModel->HiddenRows();
            t.Resize(std::max({rowCount, t.Row, t.LastRowInUse() + 1}));
            if (FModel->RowsHidden())
                FModel->HideRows(hidden);
        }
    } else if (sizeChanged) {
        // A new grid of the chosen size keeps the columns and their headings.
        TResultTable resized(rowCount);
        resized.Columns = FEngine.Table.Columns;
        for (int c = 0; c < ResultColumnCount; ++c)
            resized.SetText(c, 0, FEngine.Table.Text(c, 0));
        FEngine.Table = std::move(resized);
    }
    return !keepRows && layoutChanged;
}

bool TRepGen::ResultsMayGo(const char *clearsResultsId)
{
    switch (Notifier().Ask(RepGenText(clearsResultsId) + QStringLiteral("\r\n") +
                               RepGenText("IDS_SAVERESULTSFIRST"),
                           TQuestionButtons::YesNoCancel, TAnswer::Cancel)) {
    case TAnswer::Yes:
        return SaveResults_ItemClick();
    case TAnswer::No:
        return true;
    default:
        return false;
    }
}

void TRepGen::NameTest(const QString &fileName)
{
    // The built-in tests' files are named in English: their names read in the interface
    // language.
    const QString caption = ReportCaptionInLanguage(TestFileCaption(fileName), "");
    setWindowTitle(caption.isEmpty() ? RepGenText("RepGen")
                                     : RepGenText("RepGen") + QStringLiteral(" - ") + caption);
    FEngine.Env.TestFileName = fileName;
}

void TRepGen::AssignTestSettings(int n)
{
    TConfigService *files = FState.Services.Config.Files;
    QString fileName;
    if (Running() || !files || !files->SaveReportGeneratorAs(fileName))
        return;
    FPresets.Bind(n, fileName);
    ShowPresets();
    setWindowTitle(RepGenText("RepGen") + QStringLiteral(" - ") + FPresets.Preset(n).Caption);
}

void TRepGen::QuerySaveModifiedTest()
{
    TConfigService *files = FState.Services.Config.Files;
    if (!files || !windowTitle().contains(RepGenText("IDS_MODIFIED")))
        return;
    if (Notifier().Ask(RepGenText("IDS_TESTNOTSAVED") + QStringLiteral("\r\n") +
                           RepGenText("IDS_SAVEBEFOREMODIFY"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return;
    QString fileName;
    files->SaveReportGeneratorAs(fileName);
}

void TRepGen::UpdateTestFileItems()
{
    const bool loader = bool(FState.Services.Report.LoadTestFile);
    for (const char *name : {"PickTest2_Item", "BatchTest_Item", "Brake_Test", "BrakeTrigger_Test",
                             "Circuit_Test", "Accel_Test", "ZeroZero_Test"})
        if (QAction *a = findChild<QAction *>(QLatin1String(name)))
            a->setEnabled(loader);
}

bool TRepGen::LoadTest(const QString &fileName)
{
    const auto &load = FState.Services.Report.LoadTestFile;
    if (!load || !load(fileName, false))
        return false;
    FEngine.Env.TestFileName = fileName;
    return true;
}

void TRepGen::LoadTestDesktop(const QString &fileName)
{
    if (TDesktopService *desktop = FState.Services.Config.Desktop)
        desktop->LoadDesktopFromFile(fileName);
}

void TRepGen::PickTest()
{
    if (Running() || !FState.Services.Report.LoadTestFile)
        return;
    if (!FPickTest) {
        FPickTest = new TRepGenPickTest(FState.Shell, [this](const QString &file) {
            LoadTestDesktop(file);
            if (!LoadTest(file))
                return false;
            FFeed.TestNameLinePending = true;
            return true;
        });
    }
    FPickTest->show();
    FPickTest->raise();
}

void TRepGen::BatchTestSetUp_ItemClick()
{
    if (Running())
        return;
    TRepGenBatchTestSetup dialog(FState.Conditions, this);
    dialog.OnOpenTest = [this](const QString &file) {
        if (!LoadTest(file))
            return;
        QCoreApplication::processEvents();
        TestSetup_ItemClick();
    };
    if (BatchDialogHook)
        BatchDialogHook(dialog);
    else
        dialog.exec();
}

void TRepGen::RunBatchTest()
{
    if (Running() || !FState.Services.Report.LoadTestFile)
        return;
    TBatchTest &batch = FState.Conditions.BatchTest;
    if (batch.Active) {
        if (Paused())
            FState.Shell.PostFunctionKey(Qt::Key_F3, 0);
        return;
    }
    if (batch.Files.isEmpty()) {
        Notifier().ShowInfo(RepGenText("IDS_NOBATCHTEST"));
        return;
    }
    batch.Active = true;
    batch.Index = 0;
    LoadBatchTestFile();
}

void TRepGen::LoadBatchTestFile()
{
    TBatchTest &batch = FState.Conditions.BatchTest;
    if (batch.Index < 0 || batch.Index >= batch.Files.size())
        return;
    const QString file = batch.Files[batch.Index];
    if (!QFileInfo::exists(file)) {
        Notifier().ShowError(RepGenText("IDS_FILENOTFOUND") + QStringLiteral(" - ") + file);
        return; // the batch stays active until the report is reset
    }
    {
        const QScopedValueRollback<bool> loading(FBatchLoading, true);
        const QScopedValueRollback<bool> followOn(FBatchFollowOn, batch.Index > 0);
        LoadTestDesktop(file);
        if (!LoadTest(file))
            return;
    }
    QCoreApplication::processEvents();
    // The title names the test running and its place in the batch.
    NameTest(file);
    setWindowTitle(windowTitle() +
                   QStringLiteral(" - (%1/%2)").arg(batch.Index + 1).arg(batch.Files.size()));
    FFeed.Reset();
    // Tests that leave no blank row between their own tests follow the previous test of the
    // batch directly, below its summary rows.
    const TTestConditions &c = FState.Conditions;
    if (batch.Index > 0 && (c.HideStartLine || c.NoBlankLine))
        StepBackOverBlankRow();
    WriteSeparatorRow(QFileInfo(file).completeBaseName());
    RefreshView();
    Start_ItemClick(0);
}

void TRepGen::WriteSeparatorRow(const QString &testName)
{
    TResultTable &t = FEngine.Table;
    if (t.Row >= t.RowCount())
        return;
    bool named = false;
    for (int c = 0; c < ResultColumnCount; ++c) {
        QString text = t.Text(c, 0);
        if (text.isEmpty() && !named) {
            text = testName;
            named = true;
            FGrid.Widths[static_cast<size_t>(c)] =
                std::max(FGrid.Widths[static_cast<size_t>(c)],
                         FView->fontMetrics().horizontalAdvance(text) + 15);
        }
        t.SetText(c, t.Row, text);
        t.SetColour(c, t.Row, CellButtonFaceColour);
    }
    ++t.Row;
    ++t.RowsWritten;
    ApplyColumnWidths();
}

void TRepGen::SeparateFromEarlierResults(const QString &testName)
{
    const TResultTable &t = FEngine.Table;
    const int last = std::min(t.Row, t.RowCount());
    bool earlier = false;
    for (int r = FGrid.FirstDataRow(); r < last && !earlier; ++r)
        for (int c = 0; c < ResultColumnCount && !earlier; ++c)
            earlier = !t.Text(c, r).isEmpty();
    if (!earlier)
        return;
    WriteSeparatorRow(testName);
    RefreshView();
}

void TRepGen::ShowRestored()
{
    UpdateTestFileItems();
    if (!FInitDone)
        InitSettings();
    showNormal();
    raise();
    activateWindow();
    if (FState.Shell.MainWidget())
        LinkNavigator();
}

void TRepGen::LinkNavigator()
{
    if (!CompactEdition(FState.Model.Constants.Edition))
        FState.Shell.LinkNavigatorMenu(FNavigator);
}

void TRepGen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        UpdateTestFileItems();
        LinkNavigator();
    }
}

void TRepGen::SetBlocked(bool block, bool hide)
{
    if (hide)
        setVisible(!block);
    else
        setEnabled(!block);
    if (!block)
        LinkNavigator();
}

void TRepGen::closeEvent(QCloseEvent *event)
{
    if (Running() || FCellActionBusy) {
        event->ignore();
        return;
    }
    FFeed.Pause();
    FFileRunHold.reset();
    FState.Shell.WriteWindowPlacement(QStringLiteral("RepGen"), geometry());
    const QFileInfo test(FEngine.Env.TestFileName);
    QString name = test.fileName();
    QString folder = test.absolutePath();
    TRegistryRoutines::ReadWriteString(kSettings, u"Default Test Setup Filename", true, RegWrite,
                                       name);
    if (!FEngine.Env.TestFileName.isEmpty())
        TRegistryRoutines::ReadWriteString(kSettings, u"Default Test Setup Directory", true,
                                           RegWrite, folder);
    TRegistryRoutines::ReadWriteInteger(kSettings, u"Auto Save File Index", true, RegWrite,
                                        FState.Conditions.AutoSave.FileIndex);
    QString caption = windowTitle();
    TRegistryRoutines::ReadWriteString(kSettings, u"Caption", true, RegWrite, caption);
    const TBatchTest &batch = FState.Conditions.BatchTest;
    QString error;
    if (QDir().mkpath(QFileInfo(DefaultBatchListFile()).path()))
        WriteBatchList(DefaultBatchListFile(), {batch.ListName, batch.Files}, true, error);
    if (FPickTest)
        FPickTest->close();
    if (FState.Shell.LinkedNavigatorMenu() == FNavigator)
        FState.Shell.LinkNavigatorMenu(nullptr);
    if (FState.SaveDefaultTest)
        FState.SaveDefaultTest();
    FState.Services.Report.RepGen = nullptr;
    event->accept();
}

void TRepGen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::ControlModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TRepGen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FView && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy)) {
            const QModelIndexList selected = FView->selectionModel()->selectedIndexes();
            if (!selected.isEmpty()) {
                int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
                for (const QModelIndex &i : selected) {
                    top = std::min(top, FModel->TableRow(i.row()));
                    bottom = std::max(bottom, FModel->TableRow(i.row()));
                    left = std::min(left, i.column());
                    right = std::max(right, i.column());
                }
                QApplication::clipboard()->setText(
                    FGrid.CopyText(top, left, bottom, right, FModel->HiddenRows()));
            }
            return true;
        }
        if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
            PickTest();
            return true;
        }
        if (key->key() == Qt::Key_F8 && key->modifiers() == Qt::NoModifier) {
            SaveResults_ItemClick();
            return true;
        }
        if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::ControlModifier) {
            close();
            return true;
        }
        // Typing into a data cell of a column without a type makes it a user-text column.
        if (!key->text().isEmpty() && key->text().at(0).isPrint() && !Running()) {
            for (const QModelIndex &i : FView->selectionModel()->selectedIndexes())
                if (FModel->TableRow(i.row()) >= FGrid.FirstDataRow())
                    FGrid.TypeIntoColumn(i.column());
            FModel->Refresh();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Runs ----

bool TRepGen::Running() const
{
    return FFeed.Running();
}

bool TRepGen::FileScanRunning() const
{
    return Running() && !FState.Model.RealTimeMode;
}

bool TRepGen::Paused() const
{
    return FStop->isChecked();
}

QString TRepGen::Slot0FileName() const
{
    const TFileData &fd = FState.Model.FileData;
    return fd.FileName[0].isEmpty() ? QString() : fd.LastFileName;
}

double TRepGen::ResultColumnValue(int column) const
{
    if (column < 0 || column >= ResultColumnCount)
        return 0.0;
    return FEngine.Table.Columns[static_cast<size_t>(column)].LastValue;
}

void TRepGen::SourceChanged()
{
    FFeed.TestNameLinePending = false;
    const bool live = FState.Model.RealTimeMode != 0;
    FRtStart->setVisible(live);
    FStart->setVisible(!live);
    if (live && Running() && FFeed.FilePosition() > 0)
        FFeed.Pause();
    if (live)
        RematchChannelColumns();
}

void TRepGen::RematchChannelColumns()
{
    if (!FChannelsToMatch || !Comms)
        return;
    FChannelsToMatch = false;
    std::vector<TResultGrid::TLiveChannel> channels;
    for (const TAvailableCAN &c : Comms->AvailableCAN)
        channels.push_back({c.Name, c.Units, c.Bit});
    FGrid.RematchChannelColumns(channels);
}

void TRepGen::SetRunningLook(bool running)
{
    FStart->setChecked(running);
    const QString caption = running ? RepGenText("IDS_RUNNING") : RepGenText("Start_Item");
    FStart->setText(caption);
    FStartMenu->actions().first()->setText(caption);
    FRtStart->setText(running ? RepGenText("IDS_RUNNING") : RepGenText("rtStart_Item"));
    FState.Shell.SetMainCommandsEnabled(!running);
    RefreshView();
}

void TRepGen::RefreshView()
{
    FModel->Refresh();
    // Description cells ("Speed 0 - 100 km/h") are read whole: their column widens to the
    // longest written so far. Rows before the one being written are finished and not looked
    // at again; the one being written is, as its description can come after a first look (a
    // start row's "Départ vitesse" stayed "Départ ...").
    const TResultTable &t = FEngine.Table;
    const int last = std::min(t.Row, t.RowCount() - 1);
    if (FWidenedTo > last + 1)
        FWidenedTo = 1;
    bool widened = false;
    for (int row = FWidenedTo; row <= last; ++row)
        for (int c = 0; c < ResultColumnCount; ++c) {
            if (t.Columns[static_cast<size_t>(c)].ColType != 5)
                continue;
            const int needed = FView->fontMetrics().horizontalAdvance(t.Text(c, row)) + 12;
            int &width = FGrid.Widths[static_cast<size_t>(c)];
            if (needed > width) {
                width = needed;
                widened = true;
            }
        }
    FWidenedTo = std::max(FWidenedTo, std::min(t.Row, last + 1));
    if (widened)
        ApplyColumnWidths();
    // The header tells an idle grid from a running one, and a test in progress within a run.
    const int look = !Running() ? 0 : (FEngine.Data.TestInProgress ? 2 : 1);
    if (look == FHeaderLook)
        return;
    FHeaderLook = look;
    static const QString colours[] = {
        QString(), QStringLiteral("QHeaderView::section { background-color: rgb(192, 220, 192); }"),
        QStringLiteral("QHeaderView::section { background-color: rgb(201, 222, 245); }")};
    FView->horizontalHeader()->setStyleSheet(colours[look]);
}

void TRepGen::Start_ItemClick(int factor)
{
    FUserPause = true;
    FState.Shell.PostFunctionKey(Qt::Key_F2, factor);
}

void TRepGen::Stop_ItemClick()
{
    FState.Shell.PostFunctionKey(Qt::Key_F3, 1);
}

void TRepGen::StartTest(int value)
{
    if (!isVisible())
        return;
    if (Paused()) {
        FState.Shell.PostFunctionKey(Qt::Key_F3, 0);
        return;
    }
    if (FEngine.Table.GridFull) {
        Notifier().ShowInfo(RepGenText("IDS_GRIDFULL"));
        return;
    }
    activateWindow();
    const bool live = FState.Model.RealTimeMode != 0;
    if (!live && Slot0FileName().isEmpty()) {
        Notifier().ShowInfo(RepGenText("IDS_PLEASELOADFILE"));
        FState.Conditions.BatchTest.Active = false;
        return;
    }
    if (Running())
        return;
    const TAutoSave &save = FState.Conditions.AutoSave;
    if (save.Enabled && !AutoSaveFolderExists(save.BaseName, save.FileIndex, save.Extension)) {
        Notifier().ShowError(RepGenText("IDS_AUTOSAVEDIR_ERR") + QStringLiteral("\r\n") +
                             RepGenText("IDS_AUTOSAVEDIR_ERR2"));
        return;
    }
    if (FModel->RowsHidden())
        FModel->ShowAllRows();

    const QString testFile = FEngine.Env.TestFileName;
    FEngine.Env = ReportEnvironmentFor(FState.Model, FState.Maths, [] { return Comms; });
    FEngine.Env.TestFileName = testFile;
    FEngine.Env.DataFileName = live ? FEngine.Env.DataFileName : Slot0FileName();
    SetRunningLook(true);
    FNoTestBands = false;
    FFeed.Start();
    if (live)
        return; // the live feed processes samples from now on

    if (value > kMaxReplayTag)
        value = 0;
    if (value != -1)
        FReplayFactor = value;
    if (!FFileRunHold)
        FFileRunHold.emplace(FState.Shell, false, TFileRoutinesWindow::TRunsUse::Reads);
    FSource = std::make_unique<TModelSampleSource>(FState.Model, 0);
    if (ScansAtOnce(FReplayFactor)) {
        TProgressToolbarView &progress = FState.Shell.Progress();
        progress.ShowToolbar(true);
        FFeed.ScanFile(*FSource);
        progress.ShowToolbar(false);
        RefreshView();
    } else {
        FFeed.StartReplay(*FSource, FReplayFactor);
    }
}

void TRepGen::TogglePause(uint8_t pauseRequest)
{
    FUserPause = pauseRequest != 0;
    FStop->setChecked(!FStop->isChecked());
    if (!FStop->isChecked()) {
        Start_ItemClick(-1); // resumes with the factor it had
        return;
    }
    FFeed.Pause();
    FlushReplayCursor();
    SetRunningLook(false);
    RefreshView();
}

void TRepGen::FollowReplayOnGraph(int sample, bool last)
{
    // The graph's cursor step redraws the cursor, the data grid and the map; a fast replay
    // would spend its time there, so the cursor follows at screen pace and always lands on
    // the last sample replayed. The drift results score every sample, though, so the graph
    // has each one once and in order: the newest sample the cursor skips is held back, so
    // that the cursor can still land on it, and handed over without a redraw when the next
    // one comes. One held from a replay that did not end here (a later replay starts over)
    // is dropped rather than scored out of order.
    constexpr qint64 stepMs = 40;
    TGraphMenuService *graph = FState.Services.Graph.Menu;
    const int held = std::exchange(FGraphHeld, -1);
    if (!graph)
        return;
    if (held >= 0 && held < sample)
        graph->PassReplayedSample(held);
    if (last) {
        if (held != sample)
            return; // the cursor is on it already
    } else if (FGraphFollow.isValid() && FGraphFollow.elapsed() < stepMs) {
        FGraphHeld = sample;
        return;
    }
    FGraphFollow.start();
    graph->MoveCursorToSample(sample);
}

void TRepGen::FlushReplayCursor()
{
    if (FLastReplayed >= 0)
        FollowReplayOnGraph(FLastReplayed, true);
    FLastReplayed = -1;
}

void TRepGen::RunStopped()
{
    FlushReplayCursor();
    FStop->setChecked(false);
    SetRunningLook(false);
    FFeed.Reset();
    FFileRunHold.reset();
    FEngine.CloseRunRows();
    RefreshView();
    TBatchTest &batch = FState.Conditions.BatchTest;
    if (batch.Active) {
        if (++batch.Index < batch.Files.size())
            LoadBatchTestFile();
        else
            batch.Active = false;
    }
}

void TRepGen::Reset()
{
    if (Running())
        return;
    FStop->setChecked(false);
    FFeed.Reset();
    FFileRunHold.reset();
    FGrid.ClearGrid();
    FNoTestBands = false;
    // An autosave file written so far holds results the grid no longer has: the next autosave
    // must not replace it with the new grid's tests alone, so it takes the next free index.
    FAutoSaveWritten.clear();
    FModel->ShowAllRows();
    ApplyColumnWidths();
    FState.Conditions.BatchTest.Active = false;
    SetRunningLook(false);
    RefreshView();
}

TAutoSaveResult TRepGen::AutoSave(const QString &fileName, int format, bool replace)
{
    TAutoSave &save = FState.Conditions.AutoSave;
    QString target = fileName;
    // Never over a file this session did not write: the next free index instead.
    if (QFileInfo::exists(target) && !(replace && FAutoSaveWritten.count(target))) {
        int index = save.FileIndex;
        do {
            target = AutoSaveFileName(save.BaseName, ++index, save.Extension);
        } while (QFileInfo::exists(target));
        save.FileIndex = index;
    }
    QString error;
    QString reason;
    if (!WriteResultFile(ResultSheetOf(FGrid, TSheetRows::WithText),
                         ResultFormatFromAutoSave(format), target, error, &reason)) {
        qCWarning(lcRepGen) << error;
        return {false, target, reason};
    }
    FAutoSaveWritten.insert(target);
    return {true, target, {}};
}

// ---- Result files and printing ----

bool TRepGen::SaveResults_ItemClick()
{
    if (Running())
        return false;
    const int chosen =
        FState.ChooseResultFormat ? FState.ChooseResultFormat() : TResultsFormat::Choose(this);
    if (chosen < 1 || chosen > 5)
        return false;
    const auto format = static_cast<TResultFormat>(chosen);
    const QString ext = ResultFileExtension(format);
    const QString name =
        FState.ChooseResultFile
            ? FState.ChooseResultFile(format)
            : QFileDialog::getSaveFileName(this, RepGenText("SaveResults_Item"), QString(),
                                           QLatin1Char('*') + ext + QStringLiteral(" (*") + ext +
                                               QLatin1Char(')'),
                                           nullptr, QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty())
        return false;
    return SaveResultsTo(name, format);
}

bool TRepGen::SaveResultsTo(const QString &fileName, TResultFormat format)
{
    const QString name = WithResultExtension(fileName, format);
    if (QFileInfo::exists(name) &&
        Notifier().Ask(name + QLatin1Char(' ') + RepGenText("IDS_FILEEXISTS") + QLatin1Char('\n') +
                           RepGenText("IDS_REPLACEQUERY"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return false;
    QString error;
    if (!WriteResultFile(ShownSheet(), format, name, error)) {
        Notifier().ShowError(error);
        return false;
    }
    return true;
}

TResultSheet TRepGen::ShownSheet() const
{
    return ResultSheetOf(FGrid, TSheetRows::Written, FModel->HiddenRows());
}

void TRepGen::Print_ItemClick()
{
    if (Running())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *p) { PrintTo(*p); });
    preview.exec();
}

void TRepGen::PrintTo(QPrinter &printer)
{
    const TResultSheet sheet = ShownSheet();
    QTextDocument document;
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(7);
    document.setDefaultFont(font);
    document.setHtml(QString::fromUtf8(ResultHtml(sheet)));
    document.print(&printer);
}

// ---- Grid commands ----

void TRepGen::HideRows_ItemClick()
{
    if (Running())
        return;
    FModel->HideRows(FGrid.UntickedRows());
}

void TRepGen::UnHideRows_ItemClick()
{
    if (Running())
        return;
    FModel->ShowAllRows();
}

void TRepGen::ClickCell(int tableRow, int column)
{
    if (Running() || tableRow < FGrid.FirstDataRow())
        return;
    const TCellKind kind = FEngine.Table.Cell(column, tableRow).Kind;
    if (kind == TCellKind::Save || kind == TCellKind::Graph) {
        CellAction(tableRow, column, kind == TCellKind::Graph);
        return;
    }
    // Any other cell of a test's end row shows the test on the chart, when the chart shows the
    // file the test was scanned from.
    const TRowData &row = FEngine.Table.Rows[static_cast<size_t>(tableRow)];
    TGraphMenuService *graph = FState.Services.Graph.Menu;
    if (!graph || FState.Model.RealTimeMode || !row.TestEndRow || FNoTestBands ||
        Slot0FileName().isEmpty() || row.RowFileName != Slot0FileName())
        return;
    // A cut or a repair since the scan moves the samples of the file under the same name: the
    // test is found again by its times, as its GRAPH and SAVE cells find it, or not shown.
    for (int c = 0; c < ResultColumnCount; ++c) {
        const TCellKind k = FEngine.Table.Cell(c, tableRow).Kind;
        if (k != TCellKind::Save && k != TCellKind::Graph)
            continue;
        const TModelSampleSource file(FState.Model, 0);
        const TSectionLookup section =
            FGrid.FindSection(c, tableRow, file, FState.Model.FileData.FileName[0]);
        if (section.Found())
            graph->SetRepGenRunBand(section.StartSample, section.EndSample);
        return;
    }
}

void TRepGen::CellAction(int tableRow, int column, bool graph)
{
    const QString rowFile = FEngine.Table.Rows[static_cast<size_t>(tableRow)].RowFileName;
    TServices &services = FState.Services;
    if (FState.Model.RealTimeMode) {
        // A live row's section is in the log being written: the user stops logging first,
        // and the window that logs shows where.
        if (Comms && Comms->LoggingOn && services.PcLogging.DiskLogging) {
            services.PcLogging.DiskLogging->Flash();
            return;
        }
        if (rowFile.isEmpty() || !QFileInfo::exists(rowFile) || !services.Source) {
            Notifier().ShowError(RepGenText("IDS_NOLOGFILE"));
            return;
        }
        // The log is read as a file: the program goes over to files, this window staying
        // open meanwhile.
        FCellActionBusy = true;
        services.Source->Switch(true);
        FCellActionBusy = false;
        if (FState.Model.RealTimeMode)
            return;
    }
    if (Slot0FileName() != rowFile || rowFile.isEmpty()) {
        if (rowFile.isEmpty() || !QFileInfo::exists(rowFile) || FState.Model.RealTimeMode) {
            Notifier().ShowError(RepGenText("IDS_NOLOGFILE"));
            return;
        }
        TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(FState.Shell, services.Graph);
        const QFileInfo info(rowFile);
        routines->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
        routines->LoadFile(0, true, false, false, false);
        if (Slot0FileName().isEmpty())
            return;
    }
    FCellActionBusy = true;
    const TModelSampleSource file(FState.Model, 0);
    const TSectionLookup section =
        FGrid.FindSection(column, tableRow, file, FState.Model.FileData.FileName[0]);
    if (!section.Found()) {
        FCellActionBusy = false;
        Notifier().ShowError(section.Error);
        return;
    }
    const int run = FEngine.Table.Rows[static_cast<size_t>(tableRow)].RowRunNumber;
    if (graph) {
        if (!services.Graph.Menu && services.Graph.CreateMenu)
            services.Graph.CreateMenu(FState.Shell.MainWidget());
        if (services.Graph.Menu)
            services.Graph.Menu->GraphReportSection(section.StartSample, section.EndSample, run);
    } else {
        TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(FState.Shell, services.Graph);
        routines->SaveRange(0, std::max(section.StartSample - 1, 0), section.EndSample);
    }
    FCellActionBusy = false;
}

void TRepGen::ColumnCommand(const QString &item, int column)
{
    if (Running() || column < 0 || column >= ResultColumnCount)
        return;
    const int type = FEngine.Table.Columns[static_cast<size_t>(column)].ColType;
    if (item == QLatin1String("LiveData_Item")) {
        if (type >= 201 && type <= 220)
            Notifier().ShowInfo(RepGenText("IDS_NOLIVESPEEDCOL"));
        else if (TLiveWindowsService *live = FState.Services.Live.Windows)
            live->NewLiveWindow(200 + column, FEngine.Table.Text(column, 0));
        return;
    }
    if (item == QLatin1String("AssignColumnToMemStore")) {
        std::unique_ptr<TRepGenMemStore> dialog(
            TRepGenMemStore::ForColumn(FState.Stores, FEngine.Table, column, this));
        dialog->exec();
        return;
    }
    if (item == QLatin1String("Insert_Item"))
        FGrid.InsertColumn(column);
    else if (item == QLatin1String("Delete_Item"))
        FGrid.DeleteColumn(column);
    else if (item == QLatin1String("Clear_Item"))
        FGrid.ClearColumn(column);
    else if (item == QLatin1String("ClearAll_Item")) {
        if (Notifier().Ask(RepGenText("IDS_CLEARALLCOLUMNS"), TQuestionButtons::YesNo,
                           TAnswer::No) != TAnswer::Yes)
            return;
        FGrid.ClearAllColumns();
        Reset();
    }
    ApplyColumnWidths();
    FModel->Rebuild();
}

void TRepGen::RowCommand(const QString &item, int tableRow, int column)
{
    Q_UNUSED(column);
    if (Running())
        return;
    if (item == QLatin1String("Copy_Item")) {
        const QModelIndexList selected = FView->selectionModel()->selectedIndexes();
        int top = tableRow, bottom = tableRow, left = column, right = column;
        for (const QModelIndex &i : selected) {
            top = std::min(top, FModel->TableRow(i.row()));
            bottom = std::max(bottom, FModel->TableRow(i.row()));
            left = std::min(left, i.column());
            right = std::max(right, i.column());
        }
        QApplication::clipboard()->setText(
            FGrid.CopyText(top, left, bottom, right, FModel->HiddenRows()));
    } else if (item == QLatin1String("DeleteRow_Item")) {
        FModel->DeleteRow(tableRow);
    } else if (item == QLatin1String("AssignValueToMemStore")) {
        bool ok = false;
        const double value = FEngine.Table.Text(column, tableRow).toDouble(&ok);
        if (!ok)
            return; // only a number can be stored
        std::unique_ptr<TRepGenMemStore> dialog(
            TRepGenMemStore::ForValue(FState.Stores, FEngine.Table, value, this));
        dialog->exec();
    }
}

void TRepGen::BatchRun_ItemClick()
{
    if (Running() || FState.Model.RealTimeMode)
        return;
    const QStringList files =
        FState.ChooseBatchFiles
            ? FState.ChooseBatchFiles()
            : QFileDialog::getOpenFileNames(this, RepGenText("BatchRun_Item"), QString(),
                                            RepGenText("IDS_BATCHOPEN_FILTER"));
    BatchRunFiles(files);
}

void TRepGen::StepBackOverBlankRow()
{
    TResultTable &t = FEngine.Table;
    const int above = t.Row - 1;
    if (above <= FState.Conditions.CommentRows || above >= t.RowCount())
        return;
    for (int c = 0; c < ResultColumnCount; ++c)
        if (!t.Text(c, above).isEmpty())
            return;
    --t.Row;
    --t.RowsWritten;
}

void TRepGen::BatchRunFiles(const QStringList &files)
{
    // The files are loaded from the last chosen to the first.
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        const QString &file = *it;
        if (FEngine.Table.GridFull || Running())
            break;
        TFileRoutinesWindow *routines =
            TFileRoutinesWindow::Ensure(FState.Shell, FState.Services.Graph);
        const QFileInfo info(file);
        if (!routines->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName()) ||
            !routines->LoadFile(0, true, false, false, false))
            break;
        // The load's report is not waited for: the next file follows at once.
        routines->close();
        QCoreApplication::processEvents();
        if (Slot0FileName().isEmpty())
            break;
        StartTest(0);
        // The files' results follow each other without the blank row the run's end left.
        if (!Running())
            StepBackOverBlankRow();
    }
    activateWindow();
}

void TRepGen::TestSetup_ItemClick()
{
    if (Running())
        return;
    const TUnitsOfMeasurement &units = FState.Model.UnitsOfMeasurement;
    const TSplitInfo &lines = FState.Model.SplitInfo;
    TRepGenSetupView view;
    view.SpeedUnit = units.SpeedUnitName(Language() - 1);
    view.DistanceUnit = units.DistanceUnitName(Language() - 1);
    view.StartFinish = {lines.StartFinish.Long1, lines.StartFinish.Lat1};
    view.Finish = {lines.Finish.Long1, lines.Finish.Lat1};
    TRepGenSetup setup(FState.Conditions, FEngine.Table.RowCount(), view, this);
    int commentRowsSetOut = FState.Conditions.CommentRows;
    if (TConfigService *files = FState.Services.Config.Files) {
        setup.OnLoad = [this, files, &commentRowsSetOut](int &rowCount) {
            const int before = FState.TestLoads;
            files->Run(ConfigLoadReportGenerator);
            rowCount = FEngine.Table.RowCount();
            commentRowsSetOut = FState.Conditions.CommentRows;
            return FState.TestLoads != before;
        };
        setup.OnSave = [this, files](int rowCount) {
            const QScopedValueRollback<std::optional<int>> rows(FSetupRowCount, rowCount);
            QString fileName;
            // The save names the test after its file.
            return files->SaveReportGeneratorAs(fileName);
        };
    }
    if (SetupDialogHook)
        SetupDialogHook(setup);
    else
        setup.exec();
    // A save has changed the record like Apply, even when the close box ends the dialog: the
    // grid, its comment rows and the unit headers must follow it.
    if (setup.result() != QDialog::Accepted && !setup.RecordWritten())
        return;
    if (setup.Changed()) {
        FFeed.TestNameLinePending = false;
        // A test closed just as it was saved is in its file, not modified.
        const QString modified = RepGenText("IDS_MODIFIED");
        if (!setup.RecordSaved() && !windowTitle().contains(modified))
            setWindowTitle(windowTitle() + QStringLiteral(" (") + modified + QLatin1Char(')'));
    }
    // The report was set out for these comment rows when the dialog opened, or by a test the
    // dialog loaded.
    if (FollowLayout(setup.RowCount(), commentRowsSetOut, "IDS_SETUPCLEARSRESULTS"))
        Reset();
    FEngine.Data.RepeatsLeft = FState.Conditions.RepeatCount;
    // The next values are written in the acceleration unit just chosen: the headers above them
    // name it before the first one is.
    if (setup.UnitsChanged())
        UnitsChanged();
    FModel->Rebuild();
    ApplyColumnWidths();
}

void TRepGen::UnitsChanged()
{
    FGrid.RewriteUnitSuffixes(
        TResultGrid::UnitChangeFor(FState.Model.UnitsOfMeasurement, FState.Conditions.AccelUnits,
                                   Language() - 1),
        [this](const QString &text) { return FView->fontMetrics().horizontalAdvance(text); });
    ApplyColumnWidths();
    FModel->Refresh();
}

void TRepGen::SetupColumn(int column)
{
    const uint8_t edition = FState.Model.Constants.Edition;
    if (Running() || column < 0 || column >= ResultColumnCount || edition == 1 || edition == 2)
        return;
    TColumnTypeSource source;
    const TUnitsOfMeasurement &units = FState.Model.UnitsOfMeasurement;
    source.SpeedUnit = units.SpeedUnitName(Language() - 1);
    source.DistanceUnit = units.DistanceUnitName(Language() - 1);
    source.AccelUnits = FState.Conditions.AccelUnits;
    source.Live = FState.Model.RealTimeMode != 0;
    if (source.Live && Comms)
        for (const TAvailableCAN &c : Comms->AvailableCAN)
            source.LiveChannels.push_back({c.Name, c.Units, c.Bit});
    for (int n = 1; n <= 32; ++n) {
        const TCANChannelData *channel = FState.Model.CANChannel(300 + n);
        if (channel && channel->GetSampleCount(0) > 0)
            source.Channels.push_back({n, channel->Name, channel->Units});
    }
    TColumnSetup setup(ColumnTypeList(source, FState.Conditions, FState.Stores),
                       FEngine.Table.Columns[static_cast<size_t>(column)],
                       FEngine.Table.Text(column, 0));
    TColumnSetupForm form(setup, FState.Conditions.AutoSave.BaseName, this);
    for (;;) {
        if (ColumnDialogHook)
            ColumnDialogHook(form);
        else
            form.exec();
        if (form.result() != QDialog::Accepted)
            return;
        const QString longest = [&] {
            QString l;
            for (const QString &line : setup.Label.split(QLatin1Char('\n')))
                if (line.size() > l.size())
                    l = line;
            return l;
        }();
        const bool ok = FGrid.ApplyColumnSetup(column, setup, FState.Conditions,
                                               FView->fontMetrics().horizontalAdvance(longest));
        FModel->Rebuild();
        ApplyColumnWidths();
        if (ok)
            break;
        Notifier().ShowError(RepGenText("IDS_NOTANUMBER"));
        if (ColumnDialogHook)
            return; // a test's hook answers once
    }
    if (setup.Modified) {
        const QString modified = RepGenText("IDS_MODIFIED");
        if (!windowTitle().contains(modified))
            setWindowTitle(windowTitle() + QStringLiteral(" (") + modified + QLatin1Char(')'));
    }
}

void TRepGen::ForgetTestBands()
{
    // The rows keep their test ends: a Use column set up later boxes them.
    FNoTestBands = true;
}

void TRepGen::HighlightBestTime()
{
    FGrid.HighlightBestTime();
    RefreshView();
}

void TRepGen::SetQuickTest(bool byDistance, double startSpeed, double endValue)
{
    TResultGrid::SetQuickTest(FState.Conditions, byDistance, startSpeed, endValue);
}
