#pragma once
// The report generator's test definition in a configuration file ("[Report Generator]"): the
// test conditions with the maths channels, the speed columns, the memory stores, the result
// columns, the row count and the gate lines. A file holding only this section is a test file;
// the five preset tests are built-in templates written on first use.
//
// Reading goes into a copy of the current definition: a file that turns out malformed part way
// leaves the program's definition as it was, and older files take the defaults of the values
// they do not hold.
#include "core/model/GlobalVariables.h"
#include "report/ResultTable.h"
#include "report/TestConditions.h"
#include "seams/SavedSections.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The section's format version this program writes, and the first it refuses.
inline constexpr int ReportSectionVersion = 14;
inline constexpr int ReportSectionRefusedFrom = 15;
inline constexpr int ReportSectionVersionPosition = 4;

struct TReportTestDefinition {
    TTestConditions Conditions;
    // The five maths channels' definitions (index 0 = channel 1).
    std::array<QString, MathsChannelCount> Formula;
    std::array<QString, MathsChannelCount> DisplayFormula;
    std::array<uint8_t, MathsChannelCount> Accumulative{};
    std::array<int32_t, MathsChannelCount> Smoothing{};
    std::array<TMemoryStores, TGlobalVariables::MemoryStoreCount> Stores{};
    std::vector<TColumnData> Columns = std::vector<TColumnData>(ResultColumnCount);
    int RowCount = 1000; // header row included
    TSplitRecord StartFinish;
    TSplitRecord Finish;
    std::vector<TSplitRecord> Splits = std::vector<TSplitRecord>(1); // entry 0 unused

    // Which records a read found (a record missing from the file changes nothing).
    bool HasConditions = false;
    bool HasSpeedColumns = false;
    bool HasStores = false;
    bool HasColumns = false;
    bool HasRowCount = false;
    bool HasGates = false;
};

// Records 1 to 5, and the gate lines when `withGates` (the default file leaves them out).
void WriteReportGeneratorRecords(const TReportTestDefinition &definition, QStringList &lines,
                                 bool withGates);

// Whether a speed-column, memory-store or split name can hold the character in these records:
// "}" would end its record wherever it stood (the writer leaves it out of a name that has one).
bool TestFileNameHolds(QChar c);
// A name as a test file gives it back: each line break (CR LF, CR or LF) one blank, since no
// record may run over two lines.
QString NameOnOneLine(const QString &name);
// Whether a test file gives the autosave base name back exactly: a "}" would end its record,
// parentheses that do not pair up run it into the values after it, and the file's code page
// holds no character outside it.
bool TestFileAutoSaveNameHolds(const QString &name);

enum class TReportReadResult { Read, NoSection, Malformed };

// Reads the section of a whole file's lines into `definition` (which holds the current values
// on entry). With `onlyGridAndGates` only the row count and the gate lines are taken.
// Malformed: `message` names the record that could not be read.
TReportReadResult ReadReportGeneratorRecords(const QStringList &fileLines,
                                             const TConfigVersions &versions, bool onlyGridAndGates,
                                             TReportTestDefinition &definition, QString &message);

// ---- Built-in test templates ----

inline constexpr int TestTemplateCount = 5;
// "Brake Trigger Test.hcf", "Circuit Test.hcf", "Zero To Zero Test.hcf", "Accel Test.hcf",
// "Brake Test.hcf"; -1 for any other name.
int TestTemplateIndex(const QString &fileName);
// The whole file of a template, the results folder becoming its autosave base name (none when a
// test file cannot give the folder back).
QStringList TestTemplateLines(int index, const QString &resultsFolder);

// Where the templates and the autosave results live (the user's data folder: the program's
// own folder is not writable once installed).
QString SavedTestsFolder();
QString DefaultResultsFolder();

// Writes the template (or, for another name, an empty test) into `folder`; false with the
// message when the folder cannot be made or the file cannot be written (a file already there
// stays as it was).
bool WriteDefaultTestFile(const QString &folder, const QString &name, const QString &resultsFolder,
                          QString &message);
// The built-in test's path, written when missing or older than this program's format; empty
// with the message when it cannot be written.
QString EnsureTestTemplate(const QString &folder, const QString &name, const QString &resultsFolder,
                           QString &message);
