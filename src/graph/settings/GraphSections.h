#pragma once
// The graph module's three sections of a configuration file, as records over plain values:
// "[Channel / Axis]" (chart flags and margins, the 57 extra axes, the 25 standard and 32 CAN
// channels' display state, the speed axis), "[Advanced Graph]" (the chart's zoom, scroll,
// texts, panel, margins and the map cursors' styles) and "[Graph Runs]" (the files of the four
// run slots). The graph windows apply what is read here (graph/ui/GraphSections.cpp); the
// settings file "Graph Settings.hcf" holds the first two sections.
//
// Readers apply record by record, as the format has always done: a value that does not
// convert stops the reading with the record named, and what was read before it stays.
#include "core/model/GlobalVariables.h"
#include "graph/model/GraphModel.h"
#include "seams/SavedSections.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

inline constexpr int ChannelAxisVersion = 2;
inline constexpr int ChannelAxisRefusedFrom = 3;
inline constexpr int ChannelAxisVersionPosition = 2;
inline constexpr int AdvancedGraphVersion = 3;
inline constexpr int AdvancedGraphRefusedFrom = 4;
inline constexpr int AdvancedGraphVersionPosition = 3;
inline constexpr int ExtraAxisCount = 57;
inline constexpr int CANGraphChannelCount = 32;

enum class TGraphSectionRead { Read, NoSection, Malformed };

// ---- [Channel / Axis] ----

void WriteChannelAxisRecords(const TGlobalVariables &model, const TSpeedAxis &speedAxis,
                             QStringList &lines);
// `speedAxis` null: the speed axis values of the Velocity record are not taken. `version` is
// the file's number for the section (1 has no speed axis values on the Velocity record).
TGraphSectionRead ReadChannelAxisRecords(const QStringList &fileLines, int version,
                                         TGlobalVariables &model, TSpeedAxis *speedAxis,
                                         QString &message);

// The lines of a file whose [Channel / Axis] section was written under the units `from`, with
// the typed ranges as they read under `to`: the speed axis and each extra axis of a standard
// channel that is not scaled automatically, converted as the runs are. Every other value and
// line stays as written.
QStringList ConvertChannelAxisRanges(const QStringList &fileLines, const TUnitsOfMeasurement &from,
                                     const TUnitsOfMeasurement &to);

// ---- [Advanced Graph] ----
//
// Enumerations are stored as ordinals of our own fixed tables (TGraphOrdinals below); the
// chart applies them through those tables and a value outside its table is ignored there.

// One of the chart's four texts: title, subtitle, sub-foot, footnote.
struct TChartText {
    bool Visible = false;
    bool AdjustFrame = false;
    int Alignment = 2; // TGraphOrdinals::Alignment
    bool CustomPosition = false;
    int Left = 0, Top = 0;
    uint32_t FillColour = 0xFFFFFF;
    int Bevel = 0; // TGraphOrdinals::Bevel
    int BevelWidth = 2;
    int ShapeStyle = 0;             // TGraphOrdinals::Shape
    uint32_t FontColour = 0xFF0000; // blue (0x00BBGGRR)
    int FontSize = 8;
    uint32_t ShadowColour = 0xC0C0C0;
    int ShadowHorizontal = 0, ShadowVertical = 0;
    bool GradientVisible = false;
    uint32_t GradientStart = 0xFFFFFF, GradientEnd = 0x00FFFF, GradientMiddle = 0x1FFFFFFF;
    QStringList Lines;
    QString FontName = QStringLiteral("Arial");
    // The extra record.
    bool Transparent = false;
    bool FrameVisible = false, FrameSmallDots = false;
    uint32_t FrameColour = 0;
    int FrameEndStyle = 0, FramePenStyle = 0, FrameWidth = 1;
    uint32_t BrushColour = 0xFFFFFF;
    int BrushStyle = 0, InterCharSpacing = 0;
    bool OutlineVisible = false;
    int OutlineWidth = 1, OutlineEndStyle = 0, OutlinePenStyle = 0;
    uint32_t OutlineColour = 0;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

// The title alone of the four texts fits its frame to its text.
inline TChartText BuiltInChartTitle()
{
    TChartText title;
    title.AdjustFrame = true;
    return title;
}

// A default-made one is the chart's built-in look: what a first start without a graph
// settings file shows and then saves.
struct TAdvancedGraph {
    bool ZoomAllowed = true;
    bool ZoomAnimated = false; // the 5 steps apply only once a file turns the animation on
    int AnimationSteps = 5;
    int MinimumPixels = 16;
    int ZoomDirection = 0; // TGraphOrdinals::Direction
    int ZoomButton = 0;    // TGraphOrdinals::MouseButton
    uint32_t ZoomPenColour = 0xFF0000;
    int ZoomPenStyle = 0; // TGraphOrdinals::PenStyle
    bool ZoomPenVisible = true;
    int ZoomPenWidth = 1;
    int ZoomBrushStyle = 1; // TGraphOrdinals::BrushStyle: clear
    uint32_t ZoomBrushColour = 0xFFFFFF;
    int PanningMode = 1;  // TGraphOrdinals::Panning: horizontal
    int ScrollButton = 1; // right
    // Title, subtitle, sub-foot, footnote.
    std::array<TChartText, 4> Texts{BuiltInChartTitle(), TChartText{}, TChartText{}, TChartText{}};
    uint32_t PanelColour = 0xFFFFFF;
    int BorderStyle = 0, BorderWidth = 0, InnerBevel = 0, OuterBevel = 2, PanelBevelWidth = 1;
    bool PanelGradientVisible = false;
    int PanelGradientDirection = 0; // TGraphOrdinals::GradientDirection
    uint32_t PanelGradientStart = 0xFFFFFF, PanelGradientEnd = 0x00FFFF;
    int MarginTop = 3, MarginBottom = 3, MarginLeft = 3, MarginRight = 3;
    std::array<int, 4> CursorStyles{5, 5, 5, 5}; // TGraphOrdinals::PointStyle, runs 1..4
    std::array<uint32_t, 4> CursorColours{0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00};
    QString BackgroundImage;
};

// Our fixed ordinal tables. The files count each enumeration from 0 in the order below; the
// chart maps an ordinal through these and ignores (with a warning) one outside its table.
namespace TGraphOrdinals
{
// 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none.
inline constexpr int PenStyleCount = 6;
// 0 solid, 1 clear, 2 horizontal, 3 vertical, 4 forward diagonal, 5 backward diagonal,
// 6 cross, 7 diagonal cross.
inline constexpr int BrushStyleCount = 8;
// 0 left, 1 right, 2 centre.
inline constexpr int AlignmentCount = 3;
// 0 rectangle, 1 rounded rectangle.
inline constexpr int ShapeCount = 2;
// 0 none, 1 lowered, 2 raised.
inline constexpr int BevelCount = 3;
// 0 none, 1 single line.
inline constexpr int BorderCount = 2;
// 0 horizontal, 1 vertical, 2 both.
inline constexpr int DirectionCount = 3;
// 0 left, 1 right, 2 middle.
inline constexpr int MouseButtonCount = 3;
// 0 none, 1 horizontal, 2 vertical, 3 both.
inline constexpr int PanningCount = 4;
// 0 round, 1 square, 2 flat.
inline constexpr int PenEndCount = 3;
// 0 top to bottom, 1 bottom to top, 2 left to right, 3 right to left.
inline constexpr int GradientDirectionCount = 4;
// 0 rectangle, 1 circle, 2 triangle, 3 down triangle, 4 cross, 5 diagonal cross, 6 star,
// 7 diamond, 8 small dot, 9 nothing (the map cursor's point styles).
inline constexpr int PointStyleCount = 10;
// Whether an ordinal lies in a table of `count` entries.
inline bool Valid(int ordinal, int count)
{
    return ordinal >= 0 && ordinal < count;
}
} // namespace TGraphOrdinals

// A background picture whose path would not come back (GraphRecordPathHolds) is written as none.
void WriteAdvancedGraphRecords(const TAdvancedGraph &graph, QStringList &lines);
// Reads into `graph`: the margins start at 3 (a file without a Margin record leaves them so);
// files of version 1 give every cursor the diagonal cross, files of version 1 and 2 the
// cursor colours in `velocityColours` (the speed trace's colours of runs 1..4).
TGraphSectionRead ReadAdvancedGraphRecords(const QStringList &fileLines, int version,
                                           const std::array<uint32_t, 4> &velocityColours,
                                           TAdvancedGraph &graph, QString &message);

// ---- [Graph Runs] ----

struct TGraphRunFile {
    int Slot = 0; // 1..4 the runs, 5 the circuit-map overlay
    QString Path;
};
// One record "n - {path}" per occupied slot (paths[n - 1]), the whole path kept: a folder name
// with a "." must not cut it. The circuit-map overlay is record 5, which readers that know only
// the four runs pass over. A path that would not come back (GraphRecordPathHolds) is left out
// rather than written as another file's name: the answer lists those, for the user to be told.
QStringList WriteGraphRunsRecords(const std::array<QString, 5> &paths, QStringList &lines);
std::vector<TGraphRunFile> ReadGraphRunsRecords(const QStringList &fileLines);

// Whether a file's path comes back unchanged from a record of these sections: the files are
// Windows-1252, so a character the code page lacks would come back as "?", and a "}" or a line
// break would end the record or the line inside the path.
bool GraphRecordPathHolds(const QString &path);

// Texts of the graph sections' messages, in the interface language.
QString GraphSectionText(const char *id);

// ---- The graph settings file ----

// "Default Settings/Graph Settings.hcf" in the user's data folder.
QString GraphSettingsFilePath();
// The header, the list of the two sections and the sections themselves.
QStringList ComposeGraphSettingsFile(const QStringList &channelAxis,
                                     const QStringList &advancedGraph);
