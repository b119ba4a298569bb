#pragma once
// The drift logger's binary file (".tkn"): the text part's readers (header with field widths,
// channel units, comments), the framed records with their CRC, the record decoder that turns
// a record into the same items a text data line gives, the log-rate detection, and the writer.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/DerivedChannels.h"
#include "core/files/KvoFormat.h"
#include "core/files/KvoWriter.h"

namespace kvo::tkn
{

enum TField : int {
    FSats,
    FTime,
    FLatitude,
    FLongitude,
    FSpeed,
    FHeading,
    FHeight,
    FYaw,
    FSlip,
    FVertSpeed,
    FChecksum,
    FieldCount
};

struct TFieldSlot {
    int Width = 0;
    int Offset = 0; // 1-based position in the record body; 0 when absent
    int Column = -1;
};

struct TExtraField {
    int Width = 0;
    int Column = -1;
    int Offset = 0;
    // The extra channel 1..32 the field's values are in (0: not loaded). The header reader
    // numbers the fields in header order; a load renumbers them to the run's channels they
    // joined, which is how the writer finds each channel's width. Names cannot tell them apart:
    // they are cut short on loading, and two fields may begin alike.
    int Extra = 0;
};

// Header lines (columns) a drift-logger file can have: the file facts keep the column count in
// a byte. A longer header is not read further and the file is refused.
inline constexpr int MaxColumns = 255;

// Widths and offsets of one file's records. A width of 0 (a field the layout lacks) is
// written in the writer's own width.
struct TTarvikLayout {
    std::array<TFieldSlot, FieldCount> Fields;
    std::vector<TExtraField> Extras;
    int BodyLength() const; // sum of all widths, checksum included
    void ComputeOffsets();  // offsets from column order
};

// Header lines after "[HEADER]"; fills the column map, extra names and the layout. Returns
// the column count, or 0 when the standard fields do not add up.
int ReadTarvikHeader(const std::vector<std::string_view> &lines, THeaderInfo &info,
                     TTarvikLayout &layout);
void ReadTarvikUnits(const std::vector<std::string_view> &lines, THeaderInfo &info);
// Comment lines: every non-empty line is a comment; "mini" marks the mini logger.
void ReadTarvikComments(const std::vector<std::string_view> &lines, TSectionScan &scan);

// The three readers above as the section scan takes them, filling `layout`.
TOwnSections TarvikSections(TTarvikLayout &layout);

// The record bodies (without "$" and CR LF) whose CRC matches, resynchronising on CR LF "$"
// after a damaged record. Views into `bytes`. `cut`, when given, tells whether the bytes end
// inside a record (one begun with "$" but shorter than a record).
std::vector<std::string_view> ReadRecords(std::string_view bytes, size_t dataOffset,
                                          const TTarvikLayout &layout, uint16_t polynomial,
                                          bool *cut = nullptr);

// 5 or 10 Hz from the time steps of the first records.
double DetectTarvikLogRate(const std::vector<std::string_view> &bodies, const TTarvikLayout &layout,
                           uint16_t polynomial);

// One item per column, as a text data line would give them ("." as separator); the
// checksum column's item is empty.
void DecodeTarvikRecord(std::string_view body, const TTarvikLayout &layout, int columnCount,
                        std::vector<std::string> &items);

uint16_t RecordCRC(std::string_view body, uint16_t polynomial);

// The run written back as a ".tkn" file: text part and records.
struct TTarvikWriteInput {
    const TRunData *Run = nullptr;
    const TTarvikLayout *Layout = nullptr;
    int First = 0, Last = -1; // inclusive sample range
    QString DateText, TimeText;
    QStringList Comments;
    std::array<QString, ExtraChannels + 1> ExtraNames;
    std::array<QString, ExtraChannels + 1> ExtraUnits;
    uint8_t LoggerFamily = 0;
    TUnitsSetting Units;
    uint16_t Polynomial = 0x8005;
    bool WriteVertSpeed = false;
};
// Streams the file into the device with the progress and Cancel of the text writer.
TWriteStatus WriteTarvikFile(QIODevice &device, const TTarvikWriteInput &input,
                             const TWriteCallbacks &callbacks);
// The same file in memory.
QByteArray BuildTarvikFile(const TTarvikWriteInput &input);

} // namespace kvo::tkn
