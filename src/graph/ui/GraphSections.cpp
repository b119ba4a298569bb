#include "graph/ui/GraphSections.h"

#include "config/ConfigFormat.h"
#include "config/ConfigTexts.h"
#include "core/model/ChannelCatalogue.h"
#include "graph/model/GraphChannels.h"
#include "graph/ui/ChartDecorations.h"
#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphCircuit.h"
#include "graph/ui/GraphCommands.h"
#include "graph/ui/GraphGrid.h"
#include "graph/ui/GraphMenu.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/PoolWork.h"
#include "platform/widgets/Shell.h"
#include "seams/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopedValueRollback>
#include <QWidget>

#include <future>

#include <qcustomplot.h>

Q_LOGGING_CATEGORY(lcGraphSettings, "graph.settings")

namespace
{
const char KeeperName[] = "daxo-graph-settings";
// An ordinal of our tables, or nothing (with a warning) when it lies outside.
std::optional<int> SettingOrdinal(int value, int count, const char *what)
{
    if (TGraphOrdinals::Valid(value, count))
        return value;
    qCWarning(lcGraphSettings) << "advanced graph:" << what << value
                               << "is not one of ours; the setting is ignored";
    return std::nullopt;
}

} // namespace

TGraphSettingsKeeper::TGraphSettingsKeeper(TServices &services, TShell &shell)
    : QObject(shell.MainWidget()), FServices(services), FShell(shell)
{
    setObjectName(QLatin1String(KeeperName));
    if (GlobalVariables)
        FUnits = GlobalVariables->UnitsOfMeasurement;
    connect(&TMessageHub::Instance(), &TMessageHub::UnitsChanged, this, [this] { UnitsChanged(); });
}

TGraphSettingsKeeper::~TGraphSettingsKeeper()
{
    // The sections stay listed but can no longer reach what goes now.
    for (const char *name : {"Graph Channels / Axis", "Advanced Graph Settings", "Graph Runs"}) {
        if (const TSavedSection *s = FServices.Sections.Find(QLatin1String(name))) {
            TSavedSection gone;
            gone.ListName = s->ListName;
            gone.HeadLine = s->HeadLine;
            gone.Available = [] { return false; };
            FServices.Sections.Add(std::move(gone));
        }
    }
}

TGraphSettingsKeeper *TGraphSettingsKeeper::Of(TShell &shell)
{
    QWidget *main = shell.MainWidget();
    return main ? main->findChild<TGraphSettingsKeeper *>(QLatin1String(KeeperName),
                                                          Qt::FindDirectChildrenOnly)
                : nullptr;
}

TGraphMenu *TGraphSettingsKeeper::OpenMenu() const
{
    return dynamic_cast<TGraphMenu *>(FServices.Graph.Menu);
}

TGraphMenu &TGraphSettingsKeeper::EnsureOpen(bool channelAxisRead)
{
    if (!FServices.Graph.Menu && FServices.Graph.CreateMenu)
        FServices.Graph.CreateMenu(QCoreApplication::instance());
    TGraphMenu *menu = OpenMenu();
    if (menu && !menu->Chart()) {
        const QScopedValueRollback<bool> keep(FChannelAxisRead, channelAxisRead);
        menu->ShowGraph();
    }
    return *menu;
}

// ---- [Channel / Axis] ----

// A typed range is in the unit of the values it spans. The open module converts its own
// (TGraphModel::TakeModelUnits) and writes them at its close; without it, the settings file
// and the data model kept the old numbers, and 20-150 km/h came back as 20-150 mph.
void TGraphSettingsKeeper::UnitsChanged()
{
    TGlobalVariables *model = GlobalVariables;
    if (!model)
        return;
    const TUnitsOfMeasurement before = FUnits;
    const TUnitsOfMeasurement now = model->UnitsOfMeasurement;
    FUnits = now;
    if (before.SpeedUnit == now.SpeedUnit && before.DistanceUnit == now.DistanceUnit)
        return;
    if (const TGraphMenu *menu = OpenMenu(); menu && menu->HasGraph())
        return;
    auto convert = [&](int channelId, TExtraAxis &axis) {
        const TChannelFacts *facts = FindChannel(channelId);
        if (!facts || axis.Automatic)
            return;
        axis.Minimum = ConvertHeldValue(facts->Unit, axis.Minimum, before, now);
        axis.Maximum = ConvertHeldValue(facts->Unit, axis.Maximum, before, now);
    };
    TGraphModuleData &g = model->GraphModuleData;
    for (int i = 0; i < FirstUserGraphChannel; ++i)
        convert(GraphChannelDef(i).ChannelId, g.ExtraAxes[size_t(i)]);
    convert(g.GraphTypeSetting == 2 ? ChDistance : ChSpeed, g.ChartAxis);

    const QString path = GraphSettingsFilePath();
    const std::optional<QStringList> lines = ReadConfigLines(path);
    if (!lines || lines->isEmpty())
        return;
    const QStringList converted = ConvertChannelAxisRanges(*lines, before, now);
    QString error;
    if (converted != *lines && !WriteConfigLines(path, converted, &error))
        qCWarning(lcGraphSettings) << "graph settings not taken to the new units:" << path << error;
}

void TGraphSettingsKeeper::WriteChannelAxis(QStringList &lines)
{
    TGlobalVariables &model = *GlobalVariables;
    TSpeedAxis speed{model.GraphModuleData.ChartAxis.Maximum,
                     model.GraphModuleData.ChartAxis.Minimum,
                     model.GraphModuleData.ChartAxis.Automatic};
    if (TGraphMenu *menu = OpenMenu()) {
        menu->StoreChannelSettings();
        speed = menu->Graph().SpeedAxis;
    }
    WriteChannelAxisRecords(model, speed, lines);
}

QString TGraphSettingsKeeper::ReadChannelAxis(const QStringList &fileLines,
                                              const TConfigVersions &versions)
{
    TGlobalVariables &model = *GlobalVariables;
    TExtraAxis &chartAxis = model.GraphModuleData.ChartAxis;
    TSpeedAxis speed{chartAxis.Maximum, chartAxis.Minimum, chartAxis.Automatic};
    QString message;
    const TGraphSectionRead read = ReadChannelAxisRecords(
        fileLines, versions[ChannelAxisVersionPosition - 1], model, &speed, message);
    if (read == TGraphSectionRead::NoSection)
        return QString();
    chartAxis.Maximum = speed.Maximum;
    chartAxis.Minimum = speed.Minimum;
    chartAxis.Automatic = speed.Automatic;
    if (FReadingFile)
        return message;
    // Shown as it now stands, also after a record that stopped the reading. The graph writes
    // its settings file as it closes: opened here, it must not read back over what this file
    // just gave.
    TGraphMenu *menu = OpenMenu();
    if (!menu || !menu->Chart()) {
        EnsureOpen(true);
    } else {
        menu->Graph().SpeedAxis = speed;
        ApplyChannelAxis(*menu);
    }
    return message;
}

void TGraphSettingsKeeper::ApplyChannelAxis(TGraphMenu &menu)
{
    TGraphModel &g = menu.Graph();
    const int type = std::clamp(g.Settings.GraphTypeSetting, 0, 2);
    // Also with no main run yet: the graph keeps its type for the run loaded next, and the
    // graph's settings file is written from it at the close.
    if (type != g.GraphType)
        menu.SetGraphType(type);
    std::array<TGraphChannelInfo, GraphChannelCount> before = g.ChannelInfos;
    const int speedSmoothing = g.SpeedSmoothing;
    g.BuildChannelInfos(1);
    std::vector<int> resmooth;
    for (int c = 0; c < GraphChannelCount; ++c)
        if (g.ChannelInfos[size_t(c)].Smoothing != before[size_t(c)].Smoothing)
            resmooth.push_back(c);
    // Each run's channels are smoothed from the file slot's samples into the run's own
    // arrays: the runs share nothing, so they are done side by side.
    std::vector<std::future<void>> smoothing;
    for (int r = 1; r <= GraphRunCount; ++r) {
        if (!g.HasRun(r))
            continue;
        smoothing.push_back(pool_work::Beside([&g, &resmooth, r] {
            for (int c : resmooth) {
                g.SmoothChannel(c, r);
                // A run's channels are made when first needed; those the chart will draw
                // are made here, side by side, rather than one after the other when drawn.
                if (g.WantsSeries(c, r))
                    g.Run(r)->Channels[static_cast<size_t>(c)].PlotView();
            }
        }));
        if (g.SpeedSmoothing != speedSmoothing)
            g.BuildSpeedTrace(r);
    }
    for (std::future<void> &f : smoothing)
        f.get();
    // The channel infos took the ranges the file was saved with, which belong to the runs shown
    // then: every automatic axis spans the runs shown now, as when the graph is opened.
    g.FitAllAxes();
    if (TGraphChart *chart = menu.Chart()) {
        chart->ApplyMargins();
        // An axis takes its side when it is made: one the file moved to the other side is
        // made again there.
        chart->ResetCustomAxes();
        chart->PrepareSeries();
        for (int r = 1; r <= GraphRunCount; ++r)
            if (g.HasRun(r))
                chart->RebuildRun(r);
        chart->SetAxisTitles();
        // An automatic speed axis spans the runs now shown, not the range the file was saved
        // with (a file saved on a slower run cut the peaks off).
        if (g.SpeedAxis.Automatic && g.HasRun(1))
            chart->FitLeftAxis();
        else
            chart->Plot()->yAxis->setRange(g.SpeedAxis.Minimum, g.SpeedAxis.Maximum);
        // Drawn once at the next turn of the event loop, with whatever else the same load
        // changes (the advanced settings follow this section).
        chart->Plot()->replot(QCustomPlot::rpQueuedReplot);
    }
    // The map's tracks are drawn in the runs' speed colours, and only with the speed trace.
    if (TGraphCircuit *map = menu.Circuit())
        map->RestyleTracks();
    // With "Show Selected Channels Only" on, the grid's rows follow the channels the file
    // switched on or off, as after the channel set-up: the channel information was built
    // afresh, with a row for every channel.
    TGraphCommands *commands = menu.Commands();
    if (commands && menu.Grid() && g.HasRun(1)) {
        commands->ShowSelected(false); // labels the rows and fills them at the cursor
    } else {
        if (TGraphGrid *grid = menu.Grid())
            grid->BuildLabels();
        if (g.HasRun(1))
            menu.ShowCursorValues();
    }
    // The file's smoothing and shown channels are those open measure results must be read from.
    if (commands)
        commands->RunValuesChanged();
}

// ---- [Advanced Graph] ----

void TGraphSettingsKeeper::WriteAdvanced(QStringList &lines)
{
    TAdvancedGraph a = Advanced;
    const TGraphModuleData &s = GlobalVariables->GraphModuleData;
    a.MarginTop = s.ChartMarginTop;
    a.MarginBottom = s.ChartMarginBottom;
    a.MarginLeft = s.ChartMarginLeft;
    a.MarginRight = s.ChartMarginRight;
    if (TGraphMenu *menu = OpenMenu())
        for (int r = 1; r <= GraphRunCount; ++r) {
            a.CursorStyles[size_t(r - 1)] = menu->Graph().CursorStyles[size_t(r)];
            a.CursorColours[size_t(r - 1)] = menu->Graph().CursorColours[size_t(r)];
        }
    WriteAdvancedGraphRecords(a, lines);
}

QString TGraphSettingsKeeper::ReadAdvanced(const QStringList &fileLines,
                                           const TConfigVersions &versions)
{
    TGlobalVariables &model = *GlobalVariables;
    TAdvancedGraph read;
    QString message;
    const auto readSection = [&] {
        // An older file gives each map cursor the colour of its run's velocity trace.
        std::array<uint32_t, 4> velocity{};
        for (int r = 1; r <= 4; ++r)
            velocity[size_t(r - 1)] = model.StandardChannel.Speed.GetRunColour(r);
        read = Advanced;
        message.clear();
        return ReadAdvancedGraphRecords(fileLines, versions[AdvancedGraphVersionPosition - 1],
                                        velocity, read, message);
    };
    if (readSection() == TGraphSectionRead::NoSection)
        return QString();
    // The graph reads its settings file as it opens, this section's half too: it is opened
    // first and the section read again, over what the opening gave and with the velocity
    // colours it opened with.
    if (!FReadingFile) {
        const TGraphMenu *menu = OpenMenu();
        if (!menu || !menu->Chart()) {
            EnsureOpen();
            readSection();
        }
    }
    Advanced = read;
    TGraphModuleData &s = model.GraphModuleData;
    s.ChartMarginTop = read.MarginTop;
    s.ChartMarginBottom = read.MarginBottom;
    s.ChartMarginLeft = read.MarginLeft;
    s.ChartMarginRight = read.MarginRight;
    if (!FReadingFile)
        ApplyAdvanced(EnsureOpen());
    return message;
}

void TGraphSettingsKeeper::ApplyAdvanced(TGraphMenu &menu)
{
    const TAdvancedGraph &a = Advanced;
    TGraphModel &g = menu.Graph();
    for (int r = 1; r <= GraphRunCount; ++r) {
        if (const std::optional<int> style = SettingOrdinal(
                a.CursorStyles[size_t(r - 1)], TGraphOrdinals::PointStyleCount, "cursor style"))
            g.CursorStyles[size_t(r)] = uint8_t(*style);
        g.CursorColours[size_t(r)] = a.CursorColours[size_t(r - 1)];
    }
    if (TGraphCircuit *map = menu.Circuit())
        map->RestyleCursors();
    TGraphChart *chart = menu.Chart();
    if (!chart)
        return;
    QCustomPlot &plot = *chart->Plot();
    ApplyAdvancedGraphToChart(plot, a);
    chart->ApplyMargins();
    plot.replot(QCustomPlot::rpQueuedReplot);
    // The map's picture: a file that is gone, or does not open as a picture, keeps its name
    // (saved again as it was) and shows no picture. The last picture is cleared first: left
    // up, it would lie under this file's track while the file's name is what gets saved.
    TGraphCommands *commands = menu.Commands();
    TGraphCircuit *map = menu.Circuit();
    const QString picture = a.BackgroundImage; // the commands keep their own record of it
    if (commands && map && map->property("backgroundFile").toString() != picture) {
        commands->ClearMapBackground();
        if (!picture.isEmpty() && QFileInfo(picture).isFile())
            commands->LoadMapBackground(picture);
        Advanced.BackgroundImage = picture;
    }
}

// ---- [Graph Runs] ----

void TGraphSettingsKeeper::WriteGraphRuns(QStringList &lines)
{
    std::array<QString, 5> paths;
    if (TGraphMenu *menu = OpenMenu()) {
        for (int slot = 1; slot <= 4; ++slot)
            if (menu->Graph().HasRun(slot))
                GlobalVariables->FileData.GetFilePath(slot, paths[size_t(slot - 1)]);
        // The overlay is read from the fourth file slot.
        if (menu->Graph().CircuitOverlay)
            GlobalVariables->FileData.GetFilePath(4, paths[4]);
    }
    const QStringList left = WriteGraphRunsRecords(paths, lines);
    if (!left.isEmpty()) {
        qCWarning(lcGraphSettings) << "graph runs not saved, paths the file cannot hold:" << left;
        Notifier().ShowWarning(GraphSectionText("IDS_RUNSNOTSAVED") + QStringLiteral("\r\n") +
                               left.join(QStringLiteral("\r\n")));
    }
}

QString TGraphSettingsKeeper::ReadGraphRuns(const QStringList &fileLines)
{
    const std::vector<TGraphRunFile> runs = ReadGraphRunsRecords(fileLines);
    if (runs.empty())
        return QString();
    QStringList missing;
    for (const TGraphRunFile &run : runs) {
        if (!QFileInfo(run.Path).isFile()) {
            missing << run.Path;
            continue;
        }
        // Asked for each run: a main run whose load is abandoned closes the module, and the
        // runs after it go into the module opened again, as they do when the main run's file
        // is missing.
        EnsureOpen().LoadRunFile(run.Path, run.Slot);
    }
    if (!missing.isEmpty()) {
        qCWarning(lcGraphSettings) << "graph runs not restored, files missing:" << missing;
        Notifier().ShowWarning(GraphSectionText("IDS_RUNSMISSING") + QStringLiteral("\r\n") +
                               missing.join(QStringLiteral("\r\n")));
    }
    return QString();
}

// ---- The settings file ----

bool TGraphSettingsKeeper::LoadSettingsFile(bool alsoAdvanced)
{
    const std::optional<QStringList> lines = ReadConfigLines(GraphSettingsFilePath());
    if (!lines || lines->isEmpty())
        return FChannelAxisRead;
    const std::optional<TConfigVersions> versions =
        ParseConfigHeader(lines->first(), WrittenConfigVersions);
    if (!versions)
        return FChannelAxisRead;
    FReadingFile = true;
    QString message;
    if (!FChannelAxisRead && (*versions)[ChannelAxisVersionPosition - 1] < ChannelAxisRefusedFrom)
        message = ReadChannelAxis(*lines, *versions);
    if (alsoAdvanced && (*versions)[AdvancedGraphVersionPosition - 1] < AdvancedGraphRefusedFrom) {
        // The margins are in the chart record of the channels too: those a configuration file
        // just gave stay.
        TGraphModuleData &g = GlobalVariables->GraphModuleData;
        int32_t *const margins[] = {&g.ChartMarginTop, &g.ChartMarginBottom, &g.ChartMarginLeft,
                                    &g.ChartMarginRight};
        std::array<int32_t, 4> kept{};
        for (size_t i = 0; i < kept.size(); ++i)
            kept[i] = *margins[i];
        message += ReadAdvanced(*lines, *versions);
        if (FChannelAxisRead)
            for (size_t i = 0; i < kept.size(); ++i)
                *margins[i] = kept[i];
    }
    FReadingFile = false;
    if (!message.isEmpty())
        qCWarning(lcGraphSettings) << "graph settings file:" << message;
    return true;
}

void TGraphSettingsKeeper::SaveSettingsFile()
{
    QStringList channelAxis, advanced;
    WriteChannelAxis(channelAxis);
    WriteAdvanced(advanced);
    const QString path = GraphSettingsFilePath();
    QString error;
    if (!QDir().mkpath(QFileInfo(path).path()) ||
        !WriteConfigLines(path, ComposeGraphSettingsFile(channelAxis, advanced), &error))
        qCWarning(lcGraphSettings) << "graph settings not saved:" << path << error;
}

void InstallGraphSections(TServices &services, TShell &shell)
{
    auto *keeper = new TGraphSettingsKeeper(services, shell);
    const auto open = [&services] { return services.Graph.Menu != nullptr; };

    TSavedSection channelAxis;
    channelAxis.ListName = QStringLiteral("Graph Channels / Axis");
    channelAxis.HeadLine = QStringLiteral("[Channel / Axis]");
    channelAxis.Save = [keeper](QStringList &lines) { keeper->WriteChannelAxis(lines); };
    channelAxis.Load = [keeper](const QStringList &l, const TConfigVersions &v, const QString &) {
        return keeper->ReadChannelAxis(l, v);
    };
    channelAxis.VersionPosition = ChannelAxisVersionPosition;
    channelAxis.RefusedFrom = ChannelAxisRefusedFrom;
    channelAxis.RefusalText = [] { return ConfigText("IDS_CANTLOADCHANNEL"); };
    channelAxis.Available = open;
    services.Sections.Add(std::move(channelAxis));

    TSavedSection advanced;
    advanced.ListName = QStringLiteral("Advanced Graph Settings");
    advanced.HeadLine = QStringLiteral("[Advanced Graph]");
    advanced.Save = [keeper](QStringList &lines) { keeper->WriteAdvanced(lines); };
    advanced.Load = [keeper](const QStringList &l, const TConfigVersions &v, const QString &) {
        return keeper->ReadAdvanced(l, v);
    };
    advanced.VersionPosition = AdvancedGraphVersionPosition;
    advanced.RefusedFrom = AdvancedGraphRefusedFrom;
    advanced.RefusalText = [] { return ConfigText("IDS_CANTLOADADVANCEDGRAPH"); };
    advanced.Available = open;
    services.Sections.Add(std::move(advanced));

    TSavedSection runs;
    runs.ListName = QStringLiteral("Graph Runs");
    runs.HeadLine = QStringLiteral("[Graph Runs]");
    runs.Save = [keeper](QStringList &lines) { keeper->WriteGraphRuns(lines); };
    runs.Load = [keeper](const QStringList &l, const TConfigVersions &, const QString &) {
        return keeper->ReadGraphRuns(l);
    };
    runs.Available = open;
    services.Sections.Add(std::move(runs));
}
