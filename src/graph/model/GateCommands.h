#pragma once
// The chart's keys that set, move and clear the start/finish, finish, split and sector lines
// at the cursor, as changes of the data model's split information.
#include "core/model/GlobalVariables.h"

#include <QString>

#include <optional>

namespace GateCommands
{
// The line the keys set at a main-run sample: its position there, and ten samples behind it
// (the sample is raised to 10 so that both exist), a lost fix at the last good position before
// it. Nullopt past the main run's last sample, where the cursor can stand when a longer compare
// run stretches the axis: there is no position there to take.
std::optional<TSplitRecord> LineAt(const TGlobalVariables &model, int sample);
// First split 1..number of splits whose point 1 is unset; 0 when none is free.
int FirstFreeSplit(const TGlobalVariables &model);

// What the delete key's answer names.
struct TDeleteTarget {
    enum TKind { Nothing, Split, StartFinish, Finish };
    TKind Kind = Nothing;
    int SplitNumber = 0;
};
TDeleteTarget ParseDelete(const QString &answer, int splits);

// Stores a line; keeps its name.
void SetLine(TSplitRecord &line, const TSplitRecord &from);
void ClearLine(TSplitRecord &line);
} // namespace GateCommands
