#pragma once
// The display module's settings in a configuration file: the logger-options part (the
// "DAXO Settings" section, written and read through the sections registry) followed by the
// display's own lines:
//
//   DUV ConfigVer - 1.01
//   EEPROM - {firmware names bounds x8}     Display - {screens, target code and flag, lap codes}
//   Config - {9 bytes}   Target - {buzzer, minimum and value one character each}
//   Accel/Decel - {17 digits}   Splits - {7 lines x 4 coordinates x 4 bytes}   PreSet - {190}
//
// Loading changes only the current values of TMFDInfo (and marks the presets changed when the
// file's display, firmware 17 or later, had presets); the module sees them at the next write.
// The preset record is written whatever the firmware, so every file keeps one layout.
#include "modules/DisplayModule.h"
#include "seams/SavedSections.h"

#include <QString>
#include <QStringList>

// The display's own lines (the preset working copies go into the block first).
QStringList DisplaySettingsLines(TMFDInfo &info);

struct TDisplayFileResult {
    bool Loaded = false; // the display's lines were applied
    QString Error;       // shown as an error: no version line, or a version too old
    QString Notice;      // shown as information: the parameter list differs
};

// Reads the display's lines from a whole file's lines. Numbers are taken with "." or ",";
// the version line may carry the key this program writes or the older "MFD" one; a record
// with fewer values than its layout is skipped.
TDisplayFileResult ReadDisplaySettings(const QStringList &lines, TMFDInfo &info);

// The whole file, composed in memory and committed at once; false with the message when it
// cannot be written (the file that was there stays).
bool SaveDisplaySettingsFile(const QString &fileName, const TSavedSections &sections,
                             TMFDInfo &info, QString &message);

// Loads the logger options whatever follows, then the display's lines; the messages to show
// in order, each with its kind. A file that cannot be read loads nothing and gives the reason
// as its one error.
struct TDisplayLoadMessages {
    QStringList Errors;
    QStringList Notices;
    bool DisplayLoaded = false;
};
TDisplayLoadMessages LoadDisplaySettingsFile(const QString &fileName,
                                             const TSavedSections &sections, TMFDInfo &info);
