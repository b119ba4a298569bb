#pragma once
// The "Select items to export" dialog of the KML export, and the export it starts on OK: the
// file name, the offsets of each ticked run, then the document, with the main window disabled
// until the export has ended one way or another.
#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class TShell;
struct TServices;

// The offsets typed for runs 1..4 (index slot - 1), in metres, kept for the program's run.
using TKmlOffsets = std::array<std::pair<double, double>, 4>;

class TKmlExportDialog : public QDialog
{
    Q_OBJECT
public:
    TKmlExportDialog(TShell &shell, TKmlOffsets &offsets, bool includeCompareRuns,
                     QWidget *parent = nullptr);

    // The boxes of runs 1..4 (null: the run is not offered), splits and brake trigger.
    std::array<QCheckBox *, 4> RunBoxes{};
    QCheckBox *SplitsBox = nullptr;
    QCheckBox *BrakeBox = nullptr;

    // What asks the user; tests replace them. Empty file name: cancelled. No offset: cancelled.
    std::function<QString()> ChooseFile;
    std::function<std::optional<QString>(const QString &title, const QString &prompt)> AskOffset;
    // The folder the icon files are kept in.
    QString IconFolder;

    // The export after OK; false when nothing was written.
    bool Export();

private:
    QString DefaultChooseFile();
    TShell &FShell;
    TKmlOffsets &FOffsets;
    bool FIncludeCompareRuns;
};

// The import command: asks for a file, reads it whole and only then replaces the runs.
void RunKmlImport(TServices &services, TShell &shell, const QString &fileName);
