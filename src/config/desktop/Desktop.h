#pragma once
// The [Desktop] section: where the program's windows stand and which live windows are open,
// kept per data source ("DAXO Source" for the logger, "File Source" for files).
//
// Each source has its default desktop file in the "Default Settings" folder ("DAXO Source.hcf",
// "File Source.hcf"): the main window writes the current source's desktop there when it closes
// or switches source and reads it back when it shows or switches source. A desktop the user
// saves carries both sources: the current one from the screen, the other copied from its
// default file; loading such a file puts the other block back into that default file.
//
// The windows themselves belong to other subsystems; they are reached through TDesktopWindows,
// so this file holds the format and the order of things, testable without a window.
#include "platform/WindowPlacement.h"
#include "seams/SavedSections.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TUnitsOfMeasurement;

// The windows a desktop places besides the main window and the live windows.
enum class TDesktopWindow {
    RepGen,
    GraphChart,
    GraphGrid,
    GraphMap,
    DiskLogging,
    DriftResults,
    DriftMeter,
    DriftG,
};

class TDesktopWindows
{
public:
    virtual ~TDesktopWindows() = default;
    virtual bool LiveSource() const = 0;
    virtual int Edition() const = 0;
    // The work areas of the screens there are now: a desktop may have been saved with a
    // monitor that is gone.
    virtual TScreenAreas Screens() const = 0;

    // Every rectangle here is a window's client area (inside the frame the window manager
    // draws): the one rectangle Qt knows exactly at any time, also before the window is shown
    // and framed. A frame corner saved and given back as a client corner moved a window by
    // its title bar at every start.
    // The main window's corner and width.
    virtual QRect MainGeometry() const = 0;
    virtual void PlaceMain(int top, int left, int width) = 0;

    // The rectangle of an open window; nothing while it is closed (a graph window also
    // while the module is closed or the window hidden).
    virtual std::optional<QRect> Geometry(TDesktopWindow window) const = 0;
    // Opens the window through the command the user would use when it is closed; true when it
    // is open afterwards.
    virtual bool Open(TDesktopWindow window) = 0;
    virtual bool IsOpen(TDesktopWindow window) const = 0;
    // Moves the window; with `resize` also sizes it.
    virtual void Place(TDesktopWindow window, const QRect &area, bool resize) = 0;
    virtual void CloseReportGenerator() = 0;

    // The live-window registry: whether it exists, its lines, and opening one line's window.
    virtual bool LiveRegistry() const = 0;
    virtual QStringList LiveLines() const = 0;
    virtual bool OpenLiveLine(const QString &line, int version, QString *error) = 0;

    // Before a block is applied: every live window and the graph module close.
    virtual void ClearForLoad() = 0;

    // The windows of a source that has no default desktop yet.
    virtual void LiveDefaultLayout() = 0;
    virtual void RunAccelTestPreset() = 0;

    // While a file's block is applied (windows opened then defer loads of their own files),
    // and once a default desktop file has been read (the deferred loads may run).
    virtual void ReadingFile(bool reading) { (void)reading; }
    virtual void DefaultDesktopRead() {}
};

inline constexpr int DesktopVersionPosition = 1;
inline constexpr int DesktopRefusedFrom = 5;
inline constexpr int DesktopWrittenVersion = 4;

// "DAXO Source" or "File Source".
QString DesktopSourceName(bool live);

// The source line and the window records of what is on the screen now.
QStringList DesktopBlock(const TDesktopWindows &windows);

// The section's lines of a default desktop file or of a file the user saves: the current
// block, and with `otherDefaultFile` (the other source's default file, when there is one) its
// block copied after it, its live windows in this program's format.
QStringList DesktopSectionLines(const TDesktopWindows &windows,
                                const std::optional<QStringList> &otherDefaultFile);

// A default desktop file holding `block`, whose lines are of the desktop format `version`.
QStringList DefaultDesktopFileLines(const QStringList &block, int version = DesktopWrittenVersion);

// The lines of a file's [Desktop] section up to its first empty line; nothing when the file
// has no such section.
std::optional<QStringList> DesktopList(const QStringList &fileLines);

// From the list's first line naming `source` up to, not including, the next line naming the
// other source; nothing when the list has no block of that source.
std::optional<QStringList> SourceBlock(const QStringList &list, bool live);

// The file's live windows with their ranges and alert levels brought from the units `from` to
// `to`; the lines as they were when no value changes. Converted lines are written in this
// program's format, and so are the file's other live windows when it was of an older one.
QStringList ConvertDesktopUnits(const QStringList &fileLines, const TUnitsOfMeasurement &from,
                                const TUnitsOfMeasurement &to);

class TDesktop
{
public:
    // `defaultFolder`: the "Default Settings" folder of the default desktop files.
    TDesktop(TDesktopWindows &windows, QString defaultFolder);

    QString DefaultFile(bool live) const;

    // The section as a saved file holds it (after its head line): with the other source's
    // block from its default file.
    void WriteSection(QStringList &lines) const;

    // Reads a file's section and applies the current source's block. With splitOther the
    // other block (when the file has one) replaces the other source's default file; without
    // keepRepGen an open report generator closes when the block does not place it. The
    // answer is the message of a record that could not be read, empty when all was read.
    QString ReadSection(const QStringList &fileLines, int version, bool splitOther,
                        bool keepRepGen);

    // Writes the current source's default file; false with the reason in `error`.
    bool SaveDefault(QString &error) const;
    // Reads the current source's default file, or opens the source's first windows when there
    // is none yet.
    void LoadDefault();
    // Only the main window's record of the current source's default file, so that the main
    // window can be drawn where it belongs before the other windows are opened by LoadDefault;
    // false when the file places no main window. The next LoadDefault loads what was read here.
    bool PlaceMainFromDefault();
    // Applies the desktop of a test file, keeping the report generator open.
    void LoadFromFile(const QString &fileName);
    // Both default files after a change of units: their live windows keep reading as typed.
    void ConvertDefaultUnits(const TUnitsOfMeasurement &from, const TUnitsOfMeasurement &to);

private:
    bool ApplyBlock(const QStringList &block, int version, QString &message, bool &placedRepGen);
    // Places an open window where the block puts it, on a screen there is now.
    void PlaceWindow(TDesktopWindow window, TStoredPlacement stored, bool resize);

    TDesktopWindows &FWindows;
    QString FFolder;
    struct TDefaultRead {
        QString File;
        std::optional<QStringList> Lines;
    };
    // Dropped by every write of a default file, so that a load never applies an older copy.
    mutable std::optional<TDefaultRead> FPlacedFrom;
};
