#pragma once
// Saving the times table: as comma-separated values (plain headers, one line per row) or as the
// text report (per lap its split lines, the last sector and the lap time with its end). Both go
// through TSaveFile, so a failed write leaves an existing file as it was.
#include <QDateTime>
#include <QString>

#include <vector>

class TLapTimesTable;

// The name the save dialog's choice gives: filter 1 ".csv", filter 2 ".txt". A name with an
// extension of three letters has it replaced; any other name gets the extension appended.
QString LapTimesFileName(const QString &chosen, int filterIndex);

// Empty on success, else the reason the file could not be written.
QString SaveLapTimesCsv(const QString &path, const TLapTimesTable &table);
// Every lap column is written, however many there are; a lap without a recorded end (the lap
// still being timed) gets its lap line without the end time.
QString SaveLapTimesText(const QString &path, const TLapTimesTable &table,
                         const std::vector<QDateTime> &lapEndTimes);

// The bytes of the two formats, for the writers above and the tests.
QByteArray LapTimesCsv(const TLapTimesTable &table);
QByteArray LapTimesText(const TLapTimesTable &table, const std::vector<QDateTime> &lapEndTimes);
