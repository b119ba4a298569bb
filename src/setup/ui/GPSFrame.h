#pragma once
// The GPS page's frame of every set-up window: the correction (DGPS) commands for the
// logger's GPS engine, the Kalman-filter items, and a line of free text for the engine.
// The commands run at once through the command layer, which knows the engine's language and
// reports each outcome itself; the frame picks the command, shows the progress text and keeps
// the window disabled while the command runs.
#include <QWidget>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class TDAXOType;
class TLoggerSetup;

class TGPS_Frame : public QWidget
{
    Q_OBJECT
public:
    TGPS_Frame(TLoggerSetup &setup, TDAXOType &type, QWidget *window);

    QMenu *DGPSMenu() const { return FDGPS; }
    QMenu *DX3DGPSMenu() const { return FDX3DGPS; }
    QMenu *KalmanMenu() const { return FKalman; }
    QMenu *SX2BaseStation() const { return FSX2BaseStation; }
    QAction *EnableBaseStationItem() const { return FEnableBaseStation; }
    // Shows or hides a menu of the frame's tool bar.
    static void SetMenuVisible(QMenu *menu, bool visible);

    // Which engine a message to a two-engine unit goes to: 0 first, 1 second. By default the
    // "Select GPS Engine" dialog asks.
    std::function<int()> ChooseEngine;
    // The GPS revision as the window shows it (the Kalman warning looks for "DA00" in it).
    std::function<QString()> GPSRevisionText;
    // Whether RTK corrections may be enabled now (the window says why not); unset: always.
    std::function<bool()> RTKAllowed;

    // The commands, as the items run them.
    void DisableDGPS();
    void EnableWAAS();
    void EnableBaseStation(int mode);
    void DX3DisableDGPS();
    void DX3EnableWAAS();
    void DX3BaseStation(int tag);
    void DisableKalman();
    void EnableKalman();
    void SendMessage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs one command with the window disabled and the progress shown, whatever its outcome.
    void RunCommand(const std::function<void()> &command);
    void Step(const char *textId);

    TLoggerSetup &FSetup;
    TDAXOType &FType;
    QWidget *FWindow;
    QMenu *FDGPS;
    QMenu *FDX3DGPS;
    QMenu *FKalman;
    QMenu *FSX2BaseStation;
    QAction *FEnableBaseStation;
    QLineEdit *FMessage;
    QPushButton *FSend;
};

// The modal "Select GPS Engine" dialog: 0 for "GPS 1", 1 for "GPS 2".
int AskGPSEngine(QWidget *parent);
