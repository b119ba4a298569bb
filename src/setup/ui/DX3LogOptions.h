#pragma once
// The DX3 family's log conditions: the three choices of the logging page ("Only When
// Moving", "Continuously", "Advanced") and the "DAXO III Log Options" window in which the
// user edits the eight advanced conditions (a channel, a comparison and a value each).
//
// Conditions are edited in place in the set-up model; speeds are kept in knots and heights in
// metres and shown in the user's units. Closing the window stores the typed values row by
// row and is refused at the first value that does not read, naming its row.
#include "platform/widgets/ClosingDialog.h"
#include "setup/SetupModel.h"

#include <QStringList>

#include <array>
#include <optional>

class QAction;
class QComboBox;
class QTableWidget;
class TUnitsOfMeasurement;

namespace LogConditions
{
inline constexpr int SpeedChannel = 4;
inline constexpr int HeightChannel = 6;

// The logging page's choice: 0 keeps one condition, speed >= the moving threshold (knots);
// 1 clears them all; 2 leaves them as they are.
void ApplyChoice(TDAXO3LogOptions &options, int choice, double movingThresholdKnots);
// The window's channel list: the GPS channels (speed and height with their unit names), the
// four internal A/D channels, the trigger event time, then the logged module channels.
QStringList Channels(const QStringList &internalADNames, const QStringList &moduleChannels,
                     const TUnitsOfMeasurement &units);
QStringList Comparisons();
// A stored value as the window shows it ("0.000", speed and height in the user's units).
QString ValueText(const TDAXO3LogSettings &setting, const TUnitsOfMeasurement &units);
// A typed value as stored; nothing when it does not read as a number.
std::optional<float> StoredValue(uint8_t channel, const QString &text,
                                 const TUnitsOfMeasurement &units);

struct TRow {
    bool Used = false;
    QString Comparison; // the condition cell's text
    QString Value;
};
// Stores the rows' values in order; 0 when every row was stored, else the number (1..8) of
// the first used row whose value does not read (the rows before it are stored). A value whose
// text is still what its stored single shows keeps that single.
int StoreRows(const std::array<TRow, 8> &rows, TDAXO3LogOptions &options,
              const TUnitsOfMeasurement &units);
} // namespace LogConditions

class TDX3LogOptions : public TClosingDialog
{
    Q_OBJECT
public:
    // owner: the DX3 set-up window, hidden while this window is open. moduleChannels: the
    // names of the module channels whose Log box is ticked, slot by slot.
    TDX3LogOptions(TDAXO3LogOptions &options, const QStringList &internalADNames,
                   const QStringList &moduleChannels, const TUnitsOfMeasurement &units,
                   QWidget *owner);
    ~TDX3LogOptions() override;

    // The one open window, null when none.
    static TDX3LogOptions *Current();

    QTableWidget *Grid = nullptr;
    QAction *Close_Item = nullptr;

    // The cells of condition row 1..8.
    void SetUsed(int row, bool used);
    QComboBox *ChannelBox(int row) const;
    QComboBox *ComparisonBox(int row) const;
    void SetValueText(int row, const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FillRow(int row);
    void UsedChanged(int row);

    TDAXO3LogOptions &FOptions;
    const TUnitsOfMeasurement &FUnits;
    QWidget *FOwner;
    QStringList FChannels;
    bool FFilling = false;
};
