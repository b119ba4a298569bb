#pragma once
// The DX3 family's four internal A/D inputs on the channels page: their Log and Serial boxes
// (bits 12 to 15 of the log and serial masks), counted against the logger's CAN-channel limit,
// and the window that shows a calibration's readings against the inputs' limits.
#include "setup/IntADCalibration.h"
#include "setup/IntADChannels.h"
#include "setup/SetupModel.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace IntADGrid
{
// Grid layout: row 0 headers, rows 1..4 the inputs, then Check All and UnCheck All.
inline constexpr int CheckAllRow = 5;
inline constexpr int UnCheckAllRow = 6;
inline constexpr int RowCount = 7;
inline constexpr int ColumnCount = 6;
inline constexpr int LogColumn = 3;
inline constexpr int SerialColumn = 5;

// The mask bit of input row 1..4.
constexpr int RowBit(int row)
{
    return 11 + row;
}

using TResult = IntADMasks::TResult;

// The mask rule of setup/IntADChannels.h, by grid row.
bool Ticked(const TDAXO_Info &info, int row, bool serial);
bool Editable(const TDAXO_Info &info, int row, bool serial);
TResult SetChannel(TDAXO_Info &info, int row, bool serial, bool ticked);
void CountLogged(TDAXO_Info &info);
} // namespace IntADGrid

// The readings of a calibration beside the limits, each failing reading in red.
class TIntADCalResults : public QDialog
{
    Q_OBJECT
public:
    TIntADCalResults(const TIntADReadings &r5, const TIntADReadings &r12, QWidget *parent);

    bool Passed() const { return FPassed; }
    QLabel *Result_Label = nullptr;
    QTableWidget *Grid = nullptr;

private:
    bool FPassed = true;
};
