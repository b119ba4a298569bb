#pragma once
// TSplitTimesWindow: the table of real-time lap timing, one column per lap with the lap time,
// the splits and the last sector. It shows the session's TLapTimesTable; the lap-timing window
// owns it and tells it when the table changed. Redraws are gathered into one per pass of the
// event loop, so a quick scan pays for none of the samples in between.
#include <QPointer>
#include <QWidget>

#include <functional>

class QCloseEvent;
class QKeyEvent;
class QTableView;
class TLapTimesModel;
class TLapTimesTable;

class TSplitTimesWindow : public QWidget
{
    Q_OBJECT
public:
    TSplitTimesWindow(const TLapTimesTable &table, QWidget *parent = nullptr);
    ~TSplitTimesWindow() override;

    // The table changed; redrawn on the next pass of the event loop.
    void TableChanged();
    // At once (tests, the end of a replay).
    void Refresh();
    // Width and scroll bars for the table's number of splits.
    void ResetTable();

    QTableView *Grid() const { return FGrid; }
    // Keys the window does not use itself go to the circuit window's gate keys.
    std::function<bool(QKeyEvent *)> ForwardKey;
    // Ctrl+F4: lap timing closes.
    std::function<void()> CloseLapTiming;

protected:
    // The window manager's close (the close box is off) ends lap timing as a whole.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const TLapTimesTable &FTable;
    TLapTimesModel *FModel;
    QTableView *FGrid;
    bool FPending = false;
};
