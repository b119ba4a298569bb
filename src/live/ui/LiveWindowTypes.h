#pragma once
// The six kinds of live window: each only draws the value the common behaviour hands it and
// adds its own set-up items.
//   TLiveMatrix     0  the value as text on an LED matrix, channel-specific formats
//   TLiveLineGraph  1  scrolling traces of the channel and of added channels
//   TLiveLevelBar   2  a bar of LEDs in three colour zones
//   TLiveMeter      3  an angular meter with three colour zones
//   TLiveCompass    6  a compass dial
//   TLiveText       7  seven-segment digits
#include "live/LiveDisplays.h"
#include "live/LiveTraces.h"
#include "live/ui/LiveWindow.h"

class QCustomPlot;
class QCPGraph;
class TLiveChartEditor;
class TAngularMeter;
class THvCompass;
class THvDigitGroup;
class TLedIndicator;
class TLedMatrix;

// A window of `type` (null for an unknown one), not yet registered or shown.
TLiveWindow *CreateLiveWindow(TDAXODataMenu &registry, uint8_t type, QWidget *owner);
// Windows whose size their display fixes.
bool FixedSizeType(uint8_t type);

class TLiveMatrix : public TLiveWindow
{
    Q_OBJECT
public:
    TLiveMatrix(TDAXODataMenu &registry, QWidget *owner);
    void NewSample() override;
    TLedMatrix *Matrix() const { return VrMatrix1; }

protected:
    double ShowValue(double y, double raw) override;
    void ClearDisplay() override;
    bool OffersRxCount() const override { return true; }
    int LargeButtonKind() const override { return 5; }
    TMaximise Maximise() const override { return TMaximise::OwnSizeUnderMain; }

private:
    void FitToCode(int code);
    TLedMatrix *VrMatrix1;
    int FPreviousCode = -1;
};

class TLiveText : public TLiveWindow
{
    Q_OBJECT
public:
    TLiveText(TDAXODataMenu &registry, QWidget *owner);
    void ApplyRecord(const TDAXOLiveData &record, bool fromStored) override;
    THvDigitGroup *Digits() const { return VrDigitGroup1; }
    bool SetDigitsText(const QString &text);
    bool SetDecimalsText(const QString &text);
    void SetFontColour(uint32_t colour);
    void SetBackgroundColour(uint32_t colour);

protected:
    double ShowValue(double y, double raw) override;
    void ClearDisplay() override;
    int LargeButtonKind() const override { return 10; }
    TMaximise Maximise() const override { return TMaximise::UnderMain; }
    void AddSetupItems(QMenu *setup) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    THvDigitGroup *VrDigitGroup1;
};

class TLiveMeter : public TLiveWindow
{
    Q_OBJECT
public:
    TLiveMeter(TDAXODataMenu &registry, QWidget *owner);
    void LoadAlertSettings() override;
    TAngularMeter *Meter() const { return Meter1; }

protected:
    double ShowValue(double y, double raw) override;
    void ClearDisplay() override;
    int LargeButtonKind() const override { return 6; }
    TMaximise Maximise() const override { return TMaximise::UnderMain; }
    bool CompactSetup() const override { return false; }
    void resizeEvent(QResizeEvent *event) override;

private:
    TAngularMeter *Meter1;
};

class TLiveLevelBar : public TLiveWindow
{
    Q_OBJECT
public:
    TLiveLevelBar(TDAXODataMenu &registry, QWidget *owner);
    void LoadAlertSettings() override;
    bool SetElementsText(const QString &text);
    TLedIndicator *Indicator() const { return VrIndicator1; }

protected:
    double ShowValue(double y, double raw) override;
    void ClearDisplay() override;
    int LargeButtonKind() const override { return 8; }
    TMaximise Maximise() const override { return TMaximise::OwnSizeUnderMain; }
    bool CompactSetup() const override { return false; }
    void AddSetupItems(QMenu *setup) override;

private:
    TLedIndicator *VrIndicator1;
};

class TLiveCompass : public TLiveWindow
{
    Q_OBJECT
public:
    TLiveCompass(TDAXODataMenu &registry, QWidget *owner);
    THvCompass *Dial() const { return Meter1; }

protected:
    double ShowValue(double y, double raw) override;
    void ClearDisplay() override;
    int LargeButtonKind() const override { return 9; }
    void resizeEvent(QResizeEvent *event) override;

private:
    THvCompass *Meter1;
};

class TLiveLineGraph : public TLiveWindow
{
    Q_OBJECT
public:
    TLiveLineGraph(TDAXODataMenu &registry, QWidget *owner);
    void ApplyRecord(const TDAXOLiveData &record, bool fromStored) override;
    void UnitsChanged(const TUnitsOfMeasurement &from, const TUnitsOfMeasurement &to) override;
    void NewSample() override;
    void RepGenValues() override;
    void NoComms() override;
    void ChannelsChanged(int wParam) override;
    void RepColumnMoved(qintptr wParam, qintptr lParam) override;

    // Menu commands.
    void AddChannel(int code, const QString &caption);
    bool SetMaxSamplesText(const QString &text);
    bool SetSmoothLevelText(const QString &text) override;
    void SetAutoRange(bool on);
    void ResetAxis();
    // The chart editor; `exec` answers for the user in tests (exec() when empty).
    void RunChartEditor(const std::function<int(TLiveChartEditor &)> &exec = {});

    const TLiveTraces &Traces() const { return FTraces; }
    QCustomPlot *Chart() const { return Chart1; }

protected:
    double ShowValue(double y, double raw) override;
    void ClearDisplay() override;
    int LargeButtonKind() const override { return 7; }
    bool CompactSetup() const override { return true; }
    void AddSetupItems(QMenu *setup) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Plot step for every trace that `liveTraces` selects (live or report-generator codes).
    void PlotTraces(bool reportValues);
    // The added CAN traces re-bound after the logger's channel list changed.
    void ResolveAddedTraces();
    void SyncChart();
    void RebuildGraphs();
    void ClearTraces();
    QCustomPlot *Chart1;
    QAction *AutoRange_Item = nullptr;
    TLiveTraces FTraces;
};
