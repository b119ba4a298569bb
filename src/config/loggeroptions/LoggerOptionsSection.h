#pragma once
// The logger's own settings in a configuration file ("[DAXO Options]"): saved from the set-up
// model of the connected logger and loaded back into it. Loading goes further than the model:
// the DX3 family's internal analogue inputs are written straight into logger memory and the
// logger's own vehicle-CAN module gets its channels, so the section works only while a set-up
// window is connected; everything else reaches the logger when the set-up is written.
//
// Records, in order: DAXO (family word, revisions, versions, serial), CAN, Logging, GPS,
// OP Config (two layouts: the SX/SL unit types and the others; a file's outputs load only into
// a logger of the layout they were saved in, and a file of the other layout leaves the
// logger's serial rate and Kalman levels as they were), Internal AD and Internal VCI (DX3
// family).
#include "seams/SavedSections.h"
#include "seams/SetupSeams.h"

#include <QString>
#include <QStringList>

// The logger memory block of internal analogue input j (0..3): scale, offset (singles, least
// significant byte first), name (10) and units (9), zero-padded.
inline constexpr uint32_t InternalInputAddress = 3940;
inline constexpr uint32_t InternalInputStride = 43;
inline constexpr int InternalInputBytes = 27;

// The section's format version this program writes, and the first it refuses.
inline constexpr int LoggerOptionsVersion = 3;
inline constexpr int LoggerOptionsRefusedFrom = 4;

void WriteLoggerOptions(const TSetupAccess &setup, QStringList &lines);
// Reads the section from a whole file's lines; the message to show, empty when it loaded.
QString ReadLoggerOptions(const TSetupAccess &setup, const QStringList &fileLines,
                          const TConfigVersions &versions);

// The registry entry; `current` gives the connected set-up (null pointers outside one).
TSavedSection LoggerOptionsSection(std::function<TSetupAccess()> current);
