/*
 * Provides fakes for the live-window tests, plus printers so failing test output shows Qt strings
 * as text. The recorder reports a fixed device flag and can fail on demand; it notes start and
 * stop only when given a list. The smoother fake plugs itself into the graph seams while it lives,
 * and it and the report fake append each notable call to a caller's list.
 */
#pragma once
// Fakes the PC-logging tests share: a recorder that records nothing, and stand-ins for the graph
// module, the smoother window and the report generator that note what they were asked.
#include <QString>
#include <QStringList>

#include "live/ui/VoiceRecorder.h"
#include "seams/Services.h"

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}

class TFakeRecorder : public TVoiceRecorder
{
public:
    explicit TFakeRecorder(bool device = true, QStringList *log = nullptr)
        : FDevice(device), FLog(log)
    {
    }
    bool Available() const override { return FDevice; }
    // Recording follows FailStart, so a failed start leaves Recording() false and still logs the
    // attempt.
    bool Start(const QString &path) override
    {
        if (FLog)
            *FLog << QStringLiteral("record ") + path;
        FRecording = !FailStart;
        return !FailStart;
    }
    void Stop() override
    {
        if (FLog)
            *FLog << QStringLiteral("stop recording");
        FRecording = false;
    }
    bool Recording() const override { return FRecording; }
    // The same text whatever happened, for tests that check the error is shown.
    QString ErrorText() const override { return QStringLiteral("device busy"); }
    bool FailStart = false;

private:
    bool FDevice;
    QStringList *FLog;
    bool FRecording = false;
};

class TFakeKalman : public TKalmanFilterService
{
public:
    // Registering in the constructor means the fake must outlive every use of the seam.
    TFakeKalman(TGraphSeams &seams, QStringList &log) : FSeams(seams), FLog(log)
    {
        FSeams.KalmanFilter = this;
    }
    ~TFakeKalman() override
    {
        // Clears the seam only while it still points here, so a later fake's registration survives
        // this one's destruction.
        if (FSeams.KalmanFilter == this)
            FSeams.KalmanFilter = nullptr;
    }
    void SaveFilteredFile() override {}
    void ShowFileStatistics() override {}
    void SetAutoMode(int mode) override { FLog << QStringLiteral("kalman auto %1").arg(mode); }
    void RunFilter() override { FLog << QStringLiteral("kalman run"); }
    void Close() override
    {
        FLog << QStringLiteral("kalman close");
        // Unregisters like the destructor, so code closing the smoother finds the seam empty
        // afterwards.
        FSeams.KalmanFilter = nullptr;
    }

private:
    TGraphSeams &FSeams;
    QStringList &FLog;
};

class TFakeRepGen : public TRepGenService
{
public:
    explicit TFakeRepGen(QStringList &log) : FLog(log) {}
    void ShowRestored() override {}
    void SetBlocked(bool, bool) override {}
    void StartTest(int) override {}
    void TogglePause(uint8_t) override {}
    void PickTest() override {}
    void RunBatchTest() override {}
    void Reset() override { FLog << QStringLiteral("repgen reset"); }
    void ScanFile() override { FLog << QStringLiteral("repgen scan"); }
    // Tests set Scanning and HandlingGrid directly to steer the code under test.
    bool FileScanRunning() const override { return Scanning; }
    bool HandlingGridClick() const override { return HandlingGrid; }
    double ResultColumnValue(int) const override { return 0.0; }
    bool Scanning = false;
    bool HandlingGrid = false;

private:
    QStringList &FLog;
};
