#pragma once
// TVersionInfo: version texts of the program and its modules, the processor texts and the two
// department flags that unlock engineering features. The flags come from the settings store
// only (see Fill); nothing in the program unlocks them by itself.
#include <QString>
#include <QStringList>

#include <cstdint>

struct TWinVer {
    QString OSText;
    uint8_t TabletPC = 0;
    uint8_t MediaCenter = 0;
};

// The processor clock measured without waiting: the time-stamp counter and a monotonic clock
// read when it is made and again at Result(), so a caller that reads it a second later gets
// what MeasureCPUSpeed(1000) gives and holds up nothing meanwhile.
class TCPUClockProbe
{
public:
    TCPUClockProbe();
    // "nnnn.n MHz" over the time since the probe was made; empty when the counter is not
    // available or no time has passed.
    QString Result() const;

private:
    unsigned long long FStartTicks = 0;
    long long FStartNs = 0;
};

class TVersionInfo
{
public:
    QString ProgramVersion;
    QString LiveDataVersion;
    QString SetUpVersion;
    QString SummaryVersion;
    QString TerminalVersion;
    QString GraphModuleVersion;
    QString ReportGeneratorVersion;
    QString KalmanFilterVersion;
    QString ConfigVersion;
    QString DiskLoggingVersion;
    QString RealTimePlotVersion;
    QString CPUSpeed;
    uint8_t ProductionFlag = 0;
    uint8_t DesignFlag = 0;
    uint8_t LargeButtonMode = 0;
    TWinVer WinVer;

    // Program version, processor clock (blocks about measureMilliseconds), module versions and
    // department flags, in that order. 0 ms skips the clock measurement (CPUSpeed stays empty).
    void Fill(int measureMilliseconds = 1000);

    // "major.minor.release (Build nnn)" from the application version; empty when it has none.
    static QString GetFileVersion();
    static QString FormatFileVersion(const QString &applicationVersion);
    static QString GetCPUType();
    static QString MeasureCPUSpeed(int milliseconds = 1000);

    // Department flags from a folder that must exist and two lists of user names (lower-case
    // substring match). Empty folder or lists leave the flags 0.
    void SetDepartmentFlags(const QString &folder, const QStringList &productionUsers,
                            const QStringList &designUsers, const QString &userName);
};
