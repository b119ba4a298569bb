#pragma once
// TTKCustomTestSetup ("Custom Test"): the start and end speed (and, accelerating, an end
// distance) of the custom quick test. "Scan" checks the entries and closes with Accepted only
// when they make a test; Record() is then what was typed, a field left as shown keeping the
// stored value.
#include "graph/drift/QuickTests.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
class TNumericalEdit;

class TTKCustomTestSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TTKCustomTestSetup(QWidget *parent = nullptr);
    // Tag 0 acceleration, 1 deceleration; U and D the unit names.
    void Setup(int tag, const TCustomQuickTest &record, const QString &U, const QString &D);
    void ScanButtonClick();
    const TCustomQuickTest &Record() const { return FRecord; }

    TNumericalEdit *StartSpeedEdit = nullptr;
    TNumericalEdit *EndSpeedEdit = nullptr;
    TNumericalEdit *endDistanceEdit = nullptr;
    QRadioButton *UseEndSpeed = nullptr;
    QRadioButton *UseEndDistance = nullptr;
    QWidget *AccelPanel = nullptr;
    QPushButton *ScanButton = nullptr;

private:
    QLabel *StartLabel = nullptr;
    QLabel *EndLabel = nullptr;
    QLabel *DistanceLabel = nullptr;
    TCustomQuickTest FRecord;
    // What the fields were filled with: a field left as shown keeps the record's value.
    TCustomTestEntry FShown;
};
