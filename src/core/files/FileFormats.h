#pragma once
// The file-format table: every kind of file the program opens, saves or is handed by a second
// launch, with its extension, its wording in the file dialogs of each edition, what reads and
// writes it and what a hand-over does with it. The file dialogs' filters, the choice of reader
// and writer and the hand-over are all taken from here.
//
// Editions: 0 the full program, 1 Tarvik, 2 Veloran, 3 NESK, 4 Pro.
#include <QString>

#include <span>
#include <vector>

#include "core/files/KvoFormat.h"

enum class THandOverKind {
    Ignored,    // any other extension
    LoggedData, // ".kvo" / ".tkn": loaded into all modules
    SplitLines, // ".spl" / ".ksf": loaded as start/finish and split lines
    Text,       // ".txt": opened in the desktop's text editor
};

// What reads or writes a format.
enum class TFormatCodec {
    None,       // nothing in this program
    Text,       // the logged-data text reader or writer (KvoReader.h, KvoWriter.h)
    Tarvik,     // the drift logger's binary file (TknFile.h)
    GraphLines, // the graph module's start/finish and split-line files
};

struct TFileFormat {
    const char *Extension; // with its dot, lower case
    kvo::TFileKind Kind;   // the logged-data kind the readers and writers are told
    // Dialog wording in English: the full and Pro editions, the drift-logger editions (1, 2),
    // NESK (3).
    const char *Description;
    const char *DriftDescription;
    const char *NeskDescription;
    TFormatCodec Reader;
    TFormatCodec Writer;
    THandOverKind HandOver;
};

std::span<const TFileFormat> FileFormats();

// The row of a file name's extension (any letter case), or nullptr.
const TFileFormat *FileFormatOf(const QString &fileName);

// The dialog wording of a format in an edition, in the interface language.
QString FormatDescription(const TFileFormat &format, int edition);

// "Description (*.ext)|*.ext|..." for the given extensions, in that order, in the edition's
// wording and the interface language; `qtStyle` gives Qt's "Description (*.ext);;..." instead.
QString FileFilter(const std::vector<const char *> &extensions, int edition, bool qtStyle = false);

// The logged-data formats in the order an edition's open dialog lists them: the drift-logger
// editions put their binary file first.
std::vector<const char *> LoggedDataExtensions(int edition);

namespace kvo
{
// The logged-data kind of a file name; the text format for any extension not in the table.
TFileKind FileKindOf(const QString &fileName);
} // namespace kvo

// What a file handed over by a second launch is opened as.
THandOverKind HandOverKindOf(const QString &fileName);
