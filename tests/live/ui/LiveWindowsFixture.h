#pragma once
// A live-window registry without a main window, on a data model in live mode with live values
// the test writes; beeps and flashes are counted instead of sounded.
#include <gtest/gtest.h>

#include "../../link/LiveModel.h"
#include "live/LiveWindowBehaviour.h"
#include "live/ui/DAXODataMenu.h"
#include "live/ui/LiveWindow.h"
#include "live/ui/LiveWindowTypes.h"
#include "platform/MessageHub.h"
#include "seams/Services.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

#include <map>
#include <memory>

struct TCountingAlerts : TAlertOutput {
    int Beeps = 0;
    bool FlashOn = false;
    void Beep() override { ++Beeps; }
    void Flash(bool on) override { FlashOn = on; }
};

// Result columns as the report generator would hand them over.
class TColumnsRepGen : public TRepGenService
{
public:
    std::map<int, double> Columns;
    void ShowRestored() override {}
    void SetBlocked(bool, bool) override {}
    void StartTest(int) override {}
    void TogglePause(uint8_t) override {}
    void PickTest() override {}
    void RunBatchTest() override {}
    void Reset() override {}
    void ScanFile() override {}
    bool FileScanRunning() const override { return false; }
    bool HandlingGridClick() const override { return false; }
    double ResultColumnValue(int column) const override
    {
        const auto it = Columns.find(column);
        return it == Columns.end() ? 0.0 : it->second;
    }
};

class LiveWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateLiveModel(&Values);
        Comms = &Values;
        Values.Satellites = 8;
        Values.SpeedKnots = 10;
        Services.Report.RepGen = &RepGen;
        Registry = std::make_unique<TDAXODataMenu>(Services, nullptr);
        Registry->AlertOverride = &Alerts;
    }
    void TearDown() override
    {
        Registry.reset();
        Comms = nullptr;
        DestroyGlobalVariables();
    }
    // Windows closed by their own command go at the next turn of the event loop.
    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static void Sample() { TMessageHub::Instance().Send(WM_NEWSAMPLE); }
    template <typename T> T *Open(const TDAXOLiveData &record)
    {
        return dynamic_cast<T *>(Registry->CreateFromRecord(record));
    }
    static TDAXOLiveData Record(uint8_t type, int channel,
                                const QString &caption = QStringLiteral("c"))
    {
        TDAXOLiveData r;
        r.DisplayType = type;
        r.Channel = channel;
        r.Caption = caption;
        r.WindowRect = QRect(100, 100, 300, 250);
        return r;
    }

    TComms Values;
    TServices Services;
    TColumnsRepGen RepGen;
    TCountingAlerts Alerts;
    std::unique_ptr<TDAXODataMenu> Registry;
};
