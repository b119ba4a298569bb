#pragma once
// Start/finish and split-line files: ".spl" (minutes of arc, fixed point) and the drift
// logger's ".ksf" (hundred-thousandths of a minute, longitude positive to the east). Both are
// Windows-1252 text with CRLF lines; a split's header carries its name after the byte 0xAC.
//
// Reading is all or nothing: the file is parsed into a copy of the gate lines, and a line that
// does not convert is reported with its number so the caller can leave the program's lines as
// they were. Coordinates outside the globe are a different matter: the logger writes 0 for a
// position it never had, so such a value is set to 0 on its own and the rest of the line kept.
// The main window's menu items, lap timing and the display editor reach these through
// src/graph/ui/SplitFileCommands.
#include "core/model/GlobalVariables.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

enum class TSplitFileFormat { Spl, Ksf };

// ".ksf" files always hold this many split sections.
inline constexpr int KsfSplitCount = 6;
// Larger files are not split-line files; reading them is refused before parsing.
inline constexpr qint64 MaxSplitFileBytes = 1024 * 1024;

struct TSplitFileError {
    enum TKind {
        TooLarge,      // not a split-line file at all
        NoStartFinish, // no "[Start finish]" section
        NoFinish,      // no "[finish]" section after it
        FewValues,     // a values line with fewer than four numbers, or none at all
        NotANumber,    // a value that does not convert
    };
    TKind Kind = NoStartFinish;
    int Line = 0; // 1-based line of the fault; 0 when it lies in no one line
};

struct TSplitFileContents {
    TSplitRecord StartFinish;
    TSplitRecord Finish;
    // The sections found, in file order: entry n-1 fills split n. Fewer than the program's
    // number of splits leaves the others as they are. A header without the name separator
    // leaves Name empty and NameGiven false.
    std::vector<TSplitRecord> Splits;
    std::vector<bool> NameGiven;
};

struct TSplitFileRead {
    std::optional<TSplitFileContents> Contents;
    std::optional<TSplitFileError> Error;
};

// The format an extension names (".spl", ".ksf", any case); nullopt for anything else.
std::optional<TSplitFileFormat> SplitFileFormatOf(const QString &fileName);

// Parses a whole file. `splitCount` is how many split sections an ".spl" may fill (".ksf":
// always six). Numbers take the decimal separator the first value of the start/finish line
// shows (files travel between machines set up with "," and "."), `separator` until then.
TSplitFileRead ReadSplitFile(const QByteArray &bytes, TSplitFileFormat format, int splitCount,
                             char separator);

// The file's text for the lines of `info`; `now` goes into an ".spl" header, `separator` into
// the numbers of an ".spl".
QByteArray WriteSplitFile(const TSplitInfo &info, TSplitFileFormat format, int splitCount,
                          char separator, const QDateTime &now);

// Puts what was read into the program's lines; a split without a name in the file is named
// `splitWord` and its number.
void ApplySplitFile(TSplitInfo &info, const TSplitFileContents &contents, const QString &splitWord);

// Every coordinate of the start/finish, finish and split lines 0; the names stay.
void ClearSplitLines(TSplitInfo &info);
