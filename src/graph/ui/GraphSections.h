#pragma once
// The graph module's part of the configuration files: the "[Graph Runs]", "[Channel / Axis]"
// and "[Advanced Graph]" sections registered with the settings-section registry, and the
// graph settings file read when the module opens and written when it closes.
//
// Applying a section to an open graph changes its display in place: the runs' samples are not
// read again, only the traces are rebuilt from the runs the module holds.
#include "graph/settings/GraphSections.h"

#include <QObject>

class TGraphMenu;
class TShell;
struct TServices;

// Lives as long as the main window (its child): the chart settings that exist nowhere else
// between two openings of the module.
class TGraphSettingsKeeper : public QObject
{
    Q_OBJECT
public:
    TGraphSettingsKeeper(TServices &services, TShell &shell);
    ~TGraphSettingsKeeper() override;

    // The keeper installed with the shell's main window; null before.
    static TGraphSettingsKeeper *Of(TShell &shell);

    TAdvancedGraph Advanced;

    // The module opens: the settings file into the data model (false when there is none and a
    // configuration file has not just given the channels and axes).
    bool LoadSettingsFile(bool alsoAdvanced);
    // The module closes: its settings into the settings file.
    void SaveSettingsFile();
    // The chart's settings onto the open module's windows.
    void ApplyAdvanced(TGraphMenu &menu);

    // The sections' readers and writers (also what the registry calls).
    void WriteChannelAxis(QStringList &lines);
    QString ReadChannelAxis(const QStringList &fileLines, const TConfigVersions &versions);
    void WriteAdvanced(QStringList &lines);
    QString ReadAdvanced(const QStringList &fileLines, const TConfigVersions &versions);
    void WriteGraphRuns(QStringList &lines);
    QString ReadGraphRuns(const QStringList &fileLines);

private:
    TGraphMenu *OpenMenu() const;
    // Opens the module when it is closed; `channelAxisRead`: for a configuration file whose
    // channels and axes were just read into the data model, which the opening keeps.
    TGraphMenu &EnsureOpen(bool channelAxisRead = false);
    // The data model's channel settings onto the open module's windows.
    void ApplyChannelAxis(TGraphMenu &menu);
    // A unit chosen while the module holds no model: the typed ranges go along.
    void UnitsChanged();

    TServices &FServices;
    TShell &FShell;
    bool FReadingFile = false;
    bool FChannelAxisRead = false; // while EnsureOpen(true) opens the module
    TUnitsOfMeasurement FUnits;    // the units of the last change seen
};

void InstallGraphSections(TServices &services, TShell &shell);
