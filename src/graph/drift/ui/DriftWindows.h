#pragma once
// The three drift windows, thin views the drift tools fill: TDriftResults (one column per
// sector: peak drift, average G, average speed, score), TDriftCar (the drift angle on a meter)
// and TDriftG (the current lateral against longitudinal acceleration). Each is a tool window
// over the main window, keeps its place under "\Window Positions\Sector Mode\..." and frees
// itself when closed; the drift tools hold them through QPointer.
#include "graph/drift/DriftScoring.h"

#include <QWidget>

class QCPGraph;
class QCustomPlot;
class QLabel;
class QTableWidget;
class TAngularMeter;
class TShell;

class TDriftResults : public QWidget
{
    Q_OBJECT
public:
    TDriftResults(TShell &shell, QWidget *parent = nullptr);
    static constexpr int Columns = 7, Rows = 6;

    // Header of sector n (1..6): light green while the sector is armed.
    void SetArmed(int sector, bool armed);
    bool Armed(int sector) const;
    void ResetHeaders();
    // Rows 1, 2, 3 and 5 of sector n's column after its end gate.
    void ShowSector(int sector, const TSectorResults &results, const QString &speedUnit);
    // Empties every sector's cells and resets the headers.
    void ClearResults();
    // Says in the sector's column that the run never crossed its gates.
    void ShowNoCrossing(int sector, const QString &text);
    QString Cell(int column, int row) const;
    QTableWidget *Grid() const { return FGrid; }
    void Retranslate();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void LayOut();
    TShell &FShell;
    QTableWidget *FGrid = nullptr;
};

class TDriftCar : public QWidget
{
    Q_OBJECT
public:
    TDriftCar(TShell &shell, QWidget *below, QWidget *parent = nullptr);
    void ShowAngle(double degrees);
    TAngularMeter *Meter() const { return Meter1; }
    void Retranslate();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TShell &FShell;
    TAngularMeter *Meter1 = nullptr;
    QLabel *FCaption = nullptr;
};

class TDriftG : public QWidget
{
    Q_OBJECT
public:
    TDriftG(TShell &shell, QWidget *meter, QWidget *parent = nullptr);
    // The one point shown: lateral (x) and longitudinal (y) acceleration in g.
    void ShowPoint(double lateral, double longitudinal);
    QCPGraph *Series() const { return Series1; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TShell &FShell;
    QCustomPlot *Chart1 = nullptr;
    QCPGraph *Series1 = nullptr;
    bool FCreating = true;
    bool FSquaring = false;
};
