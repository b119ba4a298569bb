#pragma once
// The settings store: one INI file per user and application title,
//   <XDG config>/Halvern/<application title>.ini
// kept with QSettings in place of the per-user registry key
// "Software\Halvern\<application title>".
//
// Key paths are written as the program has always written them ("\Options",
// "\Window Positions\Main", "\Maths Channel\1"); they map onto nested INI groups one component
// per backslash, empty components dropped ("\Options\" is "\Options"). As in the registry,
// section components are matched without regard to letter case: an existing group keeps the
// spelling it was created with, and "\options\Internet" finds "\Options\Internet". Value names
// are case-sensitive for lookup, but writing a name removes any other-case twin first, so one
// value never exists twice. A '/' may appear in a component or a value name, as in the registry
// (the file keeps it as "%2F").
//
// The INI format has no value kinds, so every value carries its kind in its text, in the
// notation of registry exports: "dword:0000000a" is an integer (booleans are 0 or 1), "hex:00,
// 00,..." a binary value (floats are 8 bytes, little-endian IEEE double), anything else text. A
// text that itself starts with "dword:", "hex:" or "sz:" is stored behind an "sz:" prefix.
//
// The file is read once and held in memory; every operation checks the file's stamp (one stat
// call) and reads it again only when it changed on disk, so a lookup costs a few hash probes
// whatever the file's size. Outside a batch a change is written (through a safe save: the old
// file stays whole until the new one is complete) before the call returns. Rewriting the whole
// file for each of the hundreds of defaults a first start creates is slow, so start-up, the
// main window's later reads and its writes at exit run inside a TBatch: the changes stay in
// memory and are written once when the outermost batch ends (or at Flush). A crash inside a
// batch loses only that batch's changes.
//
// Failures never turn reads into misses:
// - A write that fails (read-only file, full disk) keeps the change in memory, where later reads
//   find it, and is reported to the user once (until a write succeeds again); the next change
//   tries again.
// - A file that is not a settings file at all (binary garbage, lines that are neither sections
//   nor values) is reported once and renamed to "<name>.damaged" (or ".damaged-2", ...) before
//   anything is written; the defaults are then written to a new file. When it cannot be
//   renamed, it is never written over either.
// - A file that cannot be read (no permission, a folder in its place) makes reads answer
//   StoreError and writes fail.
// Used on the user-interface thread only.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

enum class TSettingKind { Missing, Text, Integer, Binary };

struct TSettingValue {
    TSettingKind Kind = TSettingKind::Missing;
    QString Text;
    int32_t Integer = 0;
    QByteArray Binary;
    // Set (with Kind Missing) when the settings file could not be read at all.
    bool StoreError = false;

    static TSettingValue FromText(const QString &text);
    static TSettingValue FromInteger(int32_t value);
    static TSettingValue FromBinary(const QByteArray &bytes);

    // The stored form described above, and back (a malformed "dword:"/"hex:" reads as text).
    QString Encode() const;
    static TSettingValue Decode(const QString &stored);
};

namespace SettingsStore
{

// The application title the file is named after: the one given to SetApplicationTitle, else
// QCoreApplication::applicationName().
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);
QString FilePath();

// Section path as its components, empty ones dropped.
QStringList SectionComponents(QStringView section);

bool SectionExists(QStringView section);
// Names of the values directly in the section (not its subsections), sorted.
QStringList ValueNames(QStringView section);
// The value under exactly this name; Kind Missing when the section or value does not exist, and
// StoreError besides when the file cannot be read.
TSettingValue Read(QStringView section, QStringView name);
// Writes the value, creating the section; false when the file cannot be written.
bool Write(QStringView section, QStringView name, const TSettingValue &value);
// Removes the section with all its values and subsections; false when it does not exist or the
// file cannot be written.
bool DeleteSection(QStringView section);
// Removes the value of this name in any letter case; false when it or its section does not
// exist.
bool DeleteValue(QStringView section, QStringView name);

// Keeps the changes of every operation in memory until the outermost batch ends, which writes
// them to the file at once. Inside a batch, Write and the deletes report only that the file
// could be read; a failure to write is logged when the batch ends.
class TBatch
{
public:
    TBatch();
    ~TBatch();
    TBatch(const TBatch &) = delete;
    TBatch &operator=(const TBatch &) = delete;
};

// Writes the changes held by a running batch (or left by a failed write) now; false when the
// file cannot be written.
bool Flush();

// What the store has done since the program started, so tests can tell how the cost of an
// operation grows: the file reads, and the comparisons of names made to find sections and
// values (a lookup must take about as many in a file of a million values as in one of ten).
struct TStatistics {
    qint64 FileLoads = 0;
    qint64 KeyComparisons = 0;
};
TStatistics &Statistics();

} // namespace SettingsStore
