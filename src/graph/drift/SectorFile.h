#pragma once
// Sector files (".sct"): the start and end gates of the six sectors as text, one section per
// sector in ascending order:
//
//   [Sector 1]
//   <long1 x -100000> <lat1 x 100000> <long2 x -100000> <lat2 x 100000>     (start gate)
//   <the same four of the end gate>
//   <empty line>
//
// Each value is a whole number of 0.00001 minutes of arc, longitude positive to the east (the
// program holds it positive to the west). Readers and writers are plain functions; the graph
// module's Load and Save items ask the questions and show the messages.
#include "core/model/GlobalVariables.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

using TSectorGates = std::array<std::pair<TSectorGate, TSectorGate>, SectorCount>; // start, end

TSectorGates GatesOf(const std::array<TSector, SectorCount> &table);
void SetGates(std::array<TSector, SectorCount> &table, const TSectorGates &gates);

QByteArray WriteSectorFile(const TSectorGates &gates);
// The whole file or nothing: a missing section, a line without four numbers or a file beyond
// any sector file's size gives nullopt and `error` says where.
std::optional<TSectorGates> ParseSectorFile(const QByteArray &bytes, QString &error);

// ".sct" is added to a name without an extension.
QString SectorFileName(const QString &fileName);

// Reads the file into the table's gates. A missing file changes nothing and says nothing
// (false, empty message); an unreadable or invalid one changes nothing (false, message).
bool LoadSectorFile(const QString &fileName, std::array<TSector, SectorCount> &table,
                    QString &message);
// Writes the gates through a save file, so a failed write leaves any earlier file whole.
bool SaveSectorFile(const QString &fileName, const std::array<TSector, SectorCount> &table,
                    QString &message);
