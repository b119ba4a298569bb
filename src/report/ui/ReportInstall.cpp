#include "report/ui/ReportInstall.h"

#include "config/ConfigFiles.h"
#include "config/ConfigFormat.h"
#include "config/ConfigTexts.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "core/settings/RegistryRoutines.h"
#include "platform/Notifier.h"
#include "platform/widgets/Shell.h"
#include "report/ReportTexts.h"
#include "report/testfile/ReportTestFile.h"
#include "report/ui/MemStoreWindows.h"
#include "report/ui/RepGen.h"
#include "seams/Services.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcReportInstall, "report.install")

#include <QObject>
#include <QPointer>
#include <QScopedValueRollback>
#include <QWidget>

#include <memory>

namespace
{
// Lives as long as the main window: the window is given it at each creation.
class TReportGenerator : public QObject
{
public:
    TReportGenerator(TServices &services, TShell &shell, TGlobalVariables &model,
                     TMathsFunctions *maths)
        : QObject(shell.MainWidget()),
          FOwnMaths(maths ? nullptr : std::make_unique<TMathsFunctions>(model)),
          State(services, shell, model, maths ? *maths : *FOwnMaths)
    {
    }
    ~TReportGenerator() override
    {
        State.ShellGone = true;
        if (TRepGenService *open = State.Services.Report.RepGen)
            delete dynamic_cast<TRepGen *>(open);
        State.Services.Report.CreateRepGen = nullptr;
        State.Services.Report.LoadTestFile = nullptr;
        State.Services.Report.LoadDefaultTest = nullptr;
        State.Services.Report.SaveDefaultTest = nullptr;
        // The section stays listed but can no longer reach the state that goes now.
        TSavedSection gone;
        gone.ListName = QStringLiteral("Report Generator Settings");
        gone.HeadLine = QStringLiteral("[Report Generator]");
        gone.Available = [] { return false; };
        State.Services.Sections.Add(std::move(gone));
    }

private:
    std::unique_ptr<TMathsFunctions> FOwnMaths;

public:
    TReportGeneratorState State;
};
TRepGen *OpenWindow(TReportGeneratorState &state)
{
    return dynamic_cast<TRepGen *>(state.Services.Report.RepGen);
}

// The program's current test definition, the open window's grid included.
TReportTestDefinition CurrentDefinition(TReportGeneratorState &state)
{
    TReportTestDefinition d;
    d.Conditions = state.Conditions;
    const TMathsData &maths = state.Model.MathsData;
    d.Formula = maths.Formula;
    d.DisplayFormula = maths.DisplayFormula;
    d.Accumulative = maths.Accumulative;
    d.Smoothing = maths.Smoothing;
    for (int n = 1; n <= MemoryStoreCount; ++n)
        d.Stores[size_t(n - 1)] = state.Stores.Store(n);
    if (TRepGen *window = OpenWindow(state)) {
        d.Columns = window->Engine().Table.Columns;
        d.RowCount = window->DefinitionRowCount();
    }
    const TSplitInfo &gates = state.Model.SplitInfo;
    d.StartFinish = gates.StartFinish;
    d.Finish = gates.Finish;
    d.Splits = gates.Splits.empty() ? std::vector<TSplitRecord>(1) : gates.Splits;
    return d;
}

// A test read from outside lands in the window as the user opens it: its start-up work (the
// start-up test, units and time format) done first, so the file's test goes over it. Created
// bare and hidden, the window did that work only at the user's first click on its command and
// put the start-up test back over the file's without a word.
void OpenWindowForTest(TReportGeneratorState &state)
{
    TReportSeams &report = state.Services.Report;
    if (report.RepGen || !report.CreateRepGen)
        return;
    // The configuration file being read must not hold back the start-up test: deferred, it
    // would be dropped with the dialog.
    const QScopedValueRollback<bool> fileClosed(state.Services.Config.FileOpen, false);
    report.CreateRepGen(nullptr);
    if (report.RepGen)
        report.RepGen->ShowRestored();
}

void ApplyDefinition(TReportGeneratorState &state, const TReportTestDefinition &d,
                     const QString &fileName)
{
    const int commentRowsBefore = state.Conditions.CommentRows;
    if (d.HasConditions) {
        state.Conditions = d.Conditions;
        TMathsData &maths = state.Model.MathsData;
        maths.Formula = d.Formula;
        maths.DisplayFormula = d.DisplayFormula;
        maths.Accumulative = d.Accumulative;
        maths.Smoothing = d.Smoothing;
        for (size_t m = 0; m < maths.Formula.size(); ++m)
            maths.RateOfChange[m] =
                maths.Formula[m].contains(QLatin1String("ROC"), Qt::CaseInsensitive) ? 1 : 0;
    } else if (d.HasSpeedColumns) {
        state.Conditions.SpeedColumns = d.Conditions.SpeedColumns;
    }
    if (d.HasStores) {
        for (int n = 1; n <= MemoryStoreCount; ++n) {
            TMemoryStore &store = state.Stores.Store(n);
            const TMemoryStores &read = d.Stores[size_t(n - 1)];
            store.Name = read.Name;
            store.CapturedColumn = read.CapturedColumn;
            store.CaptureFlags = read.CaptureFlags;
            store.LineNumber = read.LineNumber;
        }
    }
    if (d.HasGates) {
        TSplitInfo &gates = state.Model.SplitInfo;
        gates.StartFinish = d.StartFinish;
        gates.Finish = d.Finish;
        state.Model.SetNumberOfSplits(QString::number(int(d.Splits.size()) - 1));
        for (size_t s = 1; s < d.Splits.size() && s < gates.Splits.size(); ++s)
            gates.Splits[s] = d.Splits[s];
        if (state.Model.OnRefreshSplitDisplays)
            state.Model.OnRefreshSplitDisplays();
    }
    if (TRepGen *window = OpenWindow(state))
        window->TestLoaded(d.HasColumns ? &d.Columns : nullptr, d.HasRowCount ? d.RowCount : 0,
                           fileName, commentRowsBefore);
    ++state.TestLoads;
}

// Reads the section of a whole file; the message to show, empty when it loaded (or the file
// holds no such section, which leaves everything as it was).
QString LoadReportSection(TReportGeneratorState &state, const QStringList &lines,
                          const TConfigVersions &versions, bool onlyGridAndGates,
                          const QString &fileName)
{
    // A running test reads the definition at every sample; replacing it mid-run would mix
    // two tests in one report.
    if (TRepGen *window = OpenWindow(state);
        window && window->Running() &&
        FindSectionStart(lines, QStringLiteral("[Report Generator]")) >= 0)
        return ReportText("IDS_TESTRUNNINGNOLOAD");
    // Opened before the definition is taken, so what the file leaves out keeps the start-up
    // test's values and the window's columns.
    if (FindSectionStart(lines, QStringLiteral("[Report Generator]")) >= 0)
        OpenWindowForTest(state);
    TReportTestDefinition d = CurrentDefinition(state);
    QString message;
    switch (ReadReportGeneratorRecords(lines, versions, onlyGridAndGates, d, message)) {
    case TReportReadResult::NoSection:
        return QString();
    case TReportReadResult::Malformed:
        return message;
    case TReportReadResult::Read:
        break;
    }
    ApplyDefinition(state, d, fileName);
    return QString();
}

TSavedSection ReportGeneratorSection(TReportGeneratorState &state)
{
    TSavedSection s;
    s.ListName = QStringLiteral("Report Generator Settings");
    s.HeadLine = QStringLiteral("[Report Generator]");
    s.Save = [&state](QStringList &lines) {
        WriteReportGeneratorRecords(CurrentDefinition(state), lines, true);
    };
    // The test is named after the file it was read from: the caption, the test-name column
    // and the test the window comes back with all follow it.
    s.Load = [&state](const QStringList &lines, const TConfigVersions &versions,
                      const QString &fileName) {
        return LoadReportSection(state, lines, versions, false, fileName);
    };
    s.VersionPosition = ReportSectionVersionPosition;
    s.RefusedFrom = ReportSectionRefusedFrom;
    s.RefusalText = [] { return ConfigText("IDS_CANTLOADREPGEN"); };
    s.Available = [&state] { return state.Services.Report.RepGen != nullptr; };
    // The pick-test list remembers every test file saved, by name, with its folder. The test is
    // that file's now, whichever save wrote it (Save Set-Up, a preset's "Assign current test
    // settings" or the main window's Save Configuration): the caption, the test-name column
    // and the test the window comes back with follow it.
    s.Saved = [&state](const QString &fileName) {
        const QFileInfo info(fileName);
        QString folder = QDir::toNativeSeparators(info.absolutePath()) + QDir::separator();
        TRegistryRoutines::ReadWriteString(QStringLiteral("\\Report Generator\\Pick Test"),
                                           info.fileName(), true, RegWrite, folder);
        if (TRepGen *window = OpenWindow(state))
            window->NameTest(fileName);
    };
    return s;
}

QString DefaultTestFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Default Settings/RepGen.hcf");
}

// The start-up test: written without the gate lines, which belong to the track, not the test.
void SaveDefaultTest(TReportGeneratorState &state)
{
    QStringList lines = TestTemplateLines(-1, QString());
    WriteReportGeneratorRecords(CurrentDefinition(state), lines, false);
    QString error;
    if (!QDir().mkpath(QFileInfo(DefaultTestFile()).path()) ||
        !WriteConfigLines(DefaultTestFile(), lines, &error))
        qCWarning(lcReportInstall) << "start-up test not saved:" << error;
}

void LoadDefaultTest(TReportGeneratorState &state, bool onlyGridAndGates)
{
    // Only the window that is initialising asks; it must not open another.
    if (!state.Services.Report.RepGen)
        return;
    // A window opened by a configuration file being read waits for that file: the whole
    // start-up test is read once it is done.
    if (state.Services.Config.FileOpen) {
        state.Services.Config.RepGenReloadPending = true;
        return;
    }
    const std::optional<QStringList> lines = ReadConfigLines(DefaultTestFile());
    if (!lines || lines->isEmpty())
        return;
    const std::optional<TConfigVersions> versions =
        ParseConfigHeader(lines->first(), WrittenConfigVersions);
    if (!versions)
        return;
    TSavedSection section = ReportGeneratorSection(state);
    // The start-up file names no test: the window keeps the one it closed with.
    section.Load = [&state, onlyGridAndGates](const QStringList &l, const TConfigVersions &v,
                                              const QString &) {
        return LoadReportSection(state, l, v, onlyGridAndGates, QString());
    };
    const QString message = LoadSection(section, *lines, *versions, QString());
    if (!message.isEmpty())
        Notifier().ShowError(message);
}

// Loads a test file (a built-in one written first when missing or older); false when it did
// not load, after saying why.
bool LoadTestFile(TReportGeneratorState &state, const QString &name, bool builtIn)
{
    QString path = name;
    QString message;
    if (builtIn) {
        path = EnsureTestTemplate(SavedTestsFolder(), name, DefaultResultsFolder(), message);
        if (path.isEmpty()) {
            Notifier().ShowInfo(message);
            return false;
        }
    }
    QString reason;
    const std::optional<QStringList> lines = ReadConfigLines(path, &reason);
    if (!lines) {
        Notifier().ShowError(QFileInfo::exists(path) ? reason
                                                     : ReportText("IDS_FILENOTFOUND") +
                                                           QStringLiteral(" - ") + path);
        return false;
    }
    const std::optional<TConfigVersions> versions =
        lines->isEmpty() ? std::nullopt : ParseConfigHeader(lines->first(), WrittenConfigVersions);
    if (!versions) {
        Notifier().ShowError(ConfigText("IDS_INVALID_FILE") + QStringLiteral(" - ") + path);
        return false;
    }
    if (FindSectionStart(*lines, QStringLiteral("[Report Generator]")) < 0) {
        Notifier().ShowError(ReportText("IDS_NOREPGEN") + QStringLiteral(" - ") + path);
        return false;
    }
    const int before = state.TestLoads;
    message = LoadSection(ReportGeneratorSection(state), *lines, *versions, path);
    if (!message.isEmpty()) {
        Notifier().ShowError(message);
        return false;
    }
    return state.TestLoads != before;
}
} // namespace

TReportGeneratorState &InstallReportGenerator(TServices &services, TShell &shell,
                                              TGlobalVariables &model, TMathsFunctions *maths)
{
    auto *generator = new TReportGenerator(services, shell, model, maths);
    TReportGeneratorState &state = generator->State;
    state.Stores.Load();
    services.Report.CreateRepGen = [&state](QObject *) {
        if (!state.Services.Report.RepGen)
            new TRepGen(state);
    };
    services.Sections.Add(ReportGeneratorSection(state));
    state.LoadDefaultTest = [&state](bool onlyGridAndGates) {
        LoadDefaultTest(state, onlyGridAndGates);
    };
    state.SaveDefaultTest = [&state] { SaveDefaultTest(state); };
    services.Report.LoadDefaultTest = state.LoadDefaultTest;
    services.Report.SaveDefaultTest = state.SaveDefaultTest;
    services.Report.LoadTestFile = [&state](const QString &fileName, bool builtIn) {
        return LoadTestFile(state, fileName, builtIn);
    };
    services.Report.ShowMemStore = [&state](QObject *) {
        static QPointer<TMemStore> open;
        if (!open)
            open = new TMemStore(state.Stores);
        open->ShowCurrent();
    };
    return state;
}
