#pragma once
// TKVO_File_Routines: the logic of the file routines window, through which every logged-data
// load and save runs. It moves what the reader (KvoReader.h) returns into a slot of the data
// model, writes the file-information report, saves a slot through the text writer
// (KvoWriter.h) or the drift-logger writer (TknFile.h), copies a sample range of the working
// slot into another slot, and cleans up after a failed load.
//
// The window (core/ui) owns one of these and supplies what needs a person through
// TFileRoutinesHost: the open and save dialogs, the log-rate input box, the progress display
// with its Cancel button. Messages and Yes/No questions go through Notifier() (platform), so
// a test scripts the answers. Everything runs on the user-interface thread.
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

#include "core/files/KvoFormat.h"
#include "core/files/KvoReader.h"
#include "core/files/KvoWriter.h"
#include "core/files/TknFile.h"

class TFileData;
class TGlobalVariables;
class TProgress;
struct TGraphSeams;

class TFileRoutinesHost
{
public:
    virtual ~TFileRoutinesHost() = default;
    // The open dialog; an empty result means cancelled. `filterIndex` (1-based) may be changed.
    virtual QString ChooseOpenFile(const QString &filter, int &filterIndex) = 0;
    // The save dialog, preset with `currentPath`; empty means cancelled.
    virtual QString ChooseSaveFile(const QString &filter, const QString &defaultExtension,
                                   const QString &currentPath) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> InputText(const QString &caption, const QString &prompt,
                                             const QString &defaultText) = 0;
    // The progress display with its Cancel button.
    virtual TProgress &Progress() = 0;
};

// Per-file state of the current load or save.
struct TKVO_File_Info {
    bool Opened = false;
    QString Directory; // with a trailing separator
    long long FileSize = 0;
    int BadLines = 0, TimeErrors = 0, RunBreaks = 0, BufferOverflows = 0, Dropouts = 0;
    QString FileName; // full path
    kvo::TVar_To_Load ColumnMap;
    bool NamePreset = false;
    QString PresetDirectory, PresetName;
};

class TKVO_File_Routines
{
public:
    TKVO_File_Routines(TGlobalVariables &model, TFileRoutinesHost &host);

    TKVO_File_Info FileInfo;
    // The column map each slot's run was read with (FileInfo's is the last load's, whichever
    // slot it filled): a run reworked later has its derived channels recomputed as its own file
    // asks, not as a compare run's or the circuit map's. Without a speed or a time column: no
    // run read by these routines.
    std::array<kvo::TVar_To_Load, 5> SlotColumnMap;
    int Tag = 0; // 0 results, 1 loading, 2 saving, 3 save panel
    bool SkipSourceUpdate = false;
    int OpenFilterIndex = 1; // 2 selects circuit files before a load
    int FirstSample = -1, LastSample = -1;

    // ---- Loading ----
    // A load that runs out of memory says so and leaves every run it did not replace as it was.
    bool LoadFile(int slot, bool alsoIntoSlot0, bool append, bool recalculate, bool resetReference);
    bool LoadRun(int slot, bool alsoIntoSlot0)
    {
        return LoadFile(slot, alsoIntoSlot0, false, false, true);
    }
    // The file-information report of the last load (the load-results panel).
    QStringList Report;
    // The first buffer-overflow warning of the last load was shown.
    bool BufferOverflowWarned = false;

    // ---- Saving ----
    // Prepares the save panel; false when there is nothing to save or the run went to the
    // drift-logger writer. Afterwards Selection, ExtraVisible and SaveComments hold the
    // panel's state for the window to show and change.
    bool ShowSavePanel(int slot, int presenceSlot, int firstSample, int lastSample);
    // The slot's run goes to the drift-logger writer, which writes it at once (taking the run
    // out of the model meanwhile) instead of showing the panel.
    bool WritesAtOnce(int slot) const;
    // The boxes follow the run being saved: a compare run ticked by the main run's channels
    // would be written with zeros for a position it never had, or lose channels of its own.
    bool SaveRun(int slot) { return ShowSavePanel(slot, slot, -1, -1); }
    kvo::TSaveSelection Selection;
    std::array<bool, kvo::ExtraChannels + 1> ExtraVisible{};
    std::array<QString, kvo::ExtraChannels + 1> ExtraNames; // the captions of the CAN boxes
    bool RelHeightVisible = true;
    QStringList SaveComments; // the "Comments" page
    int SaveCommentsSlot = -1; // the run whose lines the page was filled with; -1: none yet
    int SaveSlot = 1;         // the Tag of the Save item

    // Writes the slot. An empty name asks through the save dialog; "CORVANEEXPORT" asks and
    // exports for video analysis; any other name is written without questions. A save that
    // fails or is cancelled leaves the file that was there and the slot's file name as they were.
    // The comment lines are the page's when it was filled for this run, else the run's own; the
    // export always writes the run's own and changes neither the run nor the page.
    bool WriteRun(int slot, const QString &fileName);
    // The last WriteRun ended by the user's Cancel while writing (the window then closes; any
    // other failure leaves the save panel open with its choices).
    bool SaveCancelled = false;
    bool SaveAllChannels(int slot, const QString &fileName);
    bool WriteTarvikFile(int slot, int presenceSlot, int firstSample, const QString &extension,
                         int lastSample);

    // ---- Other routines ----
    void AbortLoad(int slot, bool alsoSlot0, bool keepData);
    bool CopyRangeToSlot(int firstSample, int lastSample, int slot);
    // Column map entries of channels that slot 0 does not hold become -1.
    void MarkAbsentColumns();
    // Sizes a slot's channel arrays (slot 0's first with `alsoSlot0`) from the column map:
    // count + 5 entries for each channel the map provides, none for the others; count 0 also
    // clears the slot's file name and sample count. With `keepExisting` a channel that holds
    // samples counts as provided and one that holds none is left alone; without it the slot
    // holds a new run, every entry 0, with no drift-logger layout.
    void SizeRunChannels(int slot, bool alsoSlot0, int count, bool keepExisting);
    void AllocateRunChannels(int slot, bool alsoSlot0, int count)
    {
        SizeRunChannels(slot, alsoSlot0, count, false);
    }
    // Empties every run: slots 0 to 4 lose their arrays, file names and sample counts.
    void ClearRunSlots();
    // The units and settings a load computes the derived channels of a run with.
    kvo::TDerivedSettings DerivedSettings() const;
    // Asks the user for the log rate of a run that gives none, until a positive one is given;
    // 0 when the user cancels, after saying the load is abandoned.
    double AskLogRate();

    // The graph subsystem's open smoother, data grid and map; null: none of them.
    TGraphSeams *Graph = nullptr;

    // Hooks the window or the main window connects; all optional.
    std::function<void()> OnRefreshSplitDisplays;
    std::function<void()> OnBodyAngleChannels;
    std::function<void(int slot)> OnSlotFileNameChanged; // the data grid's header cell
    // A save's file is open and writing begins (mode 2: the progress display and Cancel).
    std::function<void()> OnSavingStarts;
    // Sets the local reference point; the default stores it in the model's SplitInfo.
    std::function<void(double latitude, double longitude)> SetLatLongReference;

    // The date and time written into saved files; tests pin them.
    std::function<QDateTime()> Now;

private:
    // The slot file's extension as the save formats know it (".kvo", ".tkn").
    QString SaveExtensionOf(int slot) const;
    bool LoadFileUnguarded(int slot, bool alsoIntoSlot0, bool append, bool recalculate,
                           bool resetReference);
    kvo::TReadSettings ReadSettingsFor(int slot, kvo::TFileKind kind) const;
    void ApplyLoad(int slot, bool alsoIntoSlot0, bool append, kvo::TReadResult &result,
                   const QString &path);
    // The last step of every load, Recalculate included.
    void FinishLoad(int slot, bool alsoIntoSlot0);
    void ClearSlotFacts(int slot, bool alsoSlot0);
    void SetReferenceFromSlot0(bool resetReference, const QString &path);
    void WriteReport(int slot, const kvo::TReadResult &result, const QString &path);
    bool CommitSave(int slot, const QString &path, const kvo::tkn::TTarvikWriteInput *tarvik,
                    const kvo::TSaveSelection *selection, bool videoExport, QStringList *comments);
    void SelectFromPresence(int slot, int presenceSlot, bool allChannels);

    TGlobalVariables &Model;
    TFileRoutinesHost &Host;
};

// Moves a slot's arrays out of the data model and back (O(1) per channel).
kvo::TRunData TakeRun(TGlobalVariables &model, int slot);
void PutRun(TGlobalVariables &model, int slot, kvo::TRunData &&run);
// Gives another slot the same arrays; the two share them until either is changed.
void CopyRun(TGlobalVariables &model, int from, int to);
// Distance and run time of a run copied out of the middle of another start at 0 over its first
// `count` samples, as the copy of a report section has them.
void StartSectionAtZero(kvo::TRunData &run, size_t count);

// The full path of a slot's file as the save and open dialogs propose it: its own path when it
// was loaded or saved with one, else its name in the folder of the last file loaded.
QString CurrentFilePath(const TFileData &fileData, int slot);

// The drift-logger record layout a slot's run was read with, which the writer reuses for
// that run; empty (the writer's own widths) for a run not read from a ".tkn" file. It goes
// with the run where the run is copied, and is emptied with the slot.
kvo::tkn::TTarvikLayout &SlotTarvikLayout(int slot);
