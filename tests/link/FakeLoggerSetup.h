#pragma once
// A stand-in for the logger set-up model, installed as its creator in the given seams for one
// test, so the stream receiver's automatic set-up read can be watched.
#include "seams/SetupSeams.h"

#include <functional>
#include <vector>

class TFakeLoggerSetup final : public TLoggerSetupService
{
public:
    explicit TFakeLoggerSetup(TSetupSeams &seams) : FSeams(seams)
    {
        FSeams.CreateLoggerSetup = [this] { FSeams.LoggerSetup = this; };
    }
    ~TFakeLoggerSetup() override
    {
        FSeams.LoggerSetup = nullptr;
        FSeams.CreateLoggerSetup = nullptr;
    }

    void ReadSetup(uint8_t mode) override
    {
        Modes.push_back(mode);
        if (OnRead)
            OnRead();
    }
    void ReadCANChannelNames() override {}
    bool SetupLogOpen() const override { return false; }
    void WriteSetupLogLine(const QString &) override {}

    std::vector<uint8_t> Modes; // one entry per read, its mode
    std::function<void()> OnRead;

private:
    TSetupSeams &FSeams;
};
