#pragma once
// The CAN bit-timing calculator window: the user types a wanted rate and a tolerance, the
// window lists every register setting of the device's controller within it, and a double
// click (or Enter) on a row hands that setting back in BTR0/BTR1 and closes.
//
// Callers set DeviceCode, BTR0 and BTR1 first. Shown modally it starts from the rate of the
// current pair; not shown, DecodeBTRText gives that rate for an "Other - ... KBit" caption.
#include "setup/CanBitTiming.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QTableView;
class TCanBitTimingModel;

class TCANBaudRateCalc : public QDialog
{
    Q_OBJECT
public:
    explicit TCANBaudRateCalc(QWidget *parent = nullptr);

    uint8_t BTR0 = 0;
    uint8_t BTR1 = 0;
    uint8_t DeviceCode = 0;

    // Resets the list for the device code, puts the rate of BTR0/BTR1 (kbit/s, "0.000") into
    // the rate field and returns it.
    QString DecodeBTRText();

    // The whole calculation of the Calculate button.
    void Calculate();
    // Hands the row's setting back, tells the user and closes; false for no such row.
    bool ChooseRow(int row);

    TCanBitTimingModel *ResultModel() const { return FModel; }
    // A field's mark: "red" (not a number), "orange" (nothing within the tolerance) or empty.
    static QString FieldMark(const QLineEdit *edit);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TCanController Controller() const { return CanControllerForDevice(DeviceCode); }
    void InitResultGrid();
    void ApplyWidth();
    void SetFieldColour(QLineEdit *edit, const char *colour);

    TCanBitTimingModel *FModel;
    QLineEdit *FFreqEdit;
    QLineEdit *FToleranceEdit;
    QLineEdit *FClockEdit;
    QLabel *FClockLabel;
    QGroupBox *FSamples;
    QRadioButton *FOneSample;
    QRadioButton *FThreeSamples;
    QLabel *FSelectLabel;
    QTableView *FGrid;
};

// The calculator shown modally over `parent` for the device, starting from the pair; the pair
// takes the chosen setting (unchanged when the user closes without choosing). True when a
// setting was chosen.
bool RunCANBaudRateCalc(QWidget *parent, uint8_t deviceCode, uint8_t &btr0, uint8_t &btr1);
// `other` + " - " + the pair's rate + " KBit": the caption of a bit-rate menu's "Other".
QString OtherRateCaption(const QString &other, uint8_t deviceCode, uint8_t btr0, uint8_t btr1);
