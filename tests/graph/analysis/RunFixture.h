/*
 * Turns hand-made TLine records into the text of a logged-data file and loads it through
 * kvo::ReadLoggedData, so tests start from the same channels a real load produces. SteadyLines
 * builds the records and KvoText formats them as header, optional units, comments and data
 * sections. Load reads that text and puts the run in slot 1. It then copies the run into slot 0
 * and gives both slots the same sample count, log rate and file name. Count, Value and Snapshot
 * read what Load left, so each test calls Load first.
 */
#pragma once
// A data model whose slots 0 and 1 hold a run made from hand-written lines, read by the real
// logged-data reader so that every derived channel is there as after a load.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "core/files/FileRoutines.h"
#include "core/files/KvoReader.h"
#include "core/model/GlobalVariables.h"
#include "platform/Notifier.h"

struct TLine {
    int Sats = 9;
    double Time = 0.0; // hhmmss.ss
    double Latitude = 3000.0;
    double Longitude = 60.0;
    double Kmh = 50.0;
    double Heading = 90.0;
    double Height = 100.0;
    double VerticalKmh = 0.0;
    // Written only when KvoText is asked for extras; each line then carries it after the eight
    // fixed columns.
    double Extra = 20.0; // the one extra channel, when the file has it
};

// Lines of a run moving at a constant speed and heading, from 10:20:30.00 unless told; the
// time of day starts again at midnight.
inline std::vector<TLine> SteadyLines(int count, double rate, double kmh = 50.0,
                                      double heading = 45.0, double startSeconds = 37230.0)
{
    std::vector<TLine> lines(static_cast<size_t>(count));
    // Distance per sample in metres. For example, 36 km/h at 10 Hz gives 36 / 3.6 / 10 = 1 m
    // between samples.
    const double metresPerSample = kmh / 3.6 / rate;
    for (int i = 0; i < count; ++i) {
        TLine &l = lines[static_cast<size_t>(i)];
        // Seconds since midnight wrap at 86400. With startSeconds 86399.5 and rate 2, sample 1
        // falls at 0 and its Time is 000000.00.
        const double seconds = std::fmod(startSeconds + i / rate, 86400.0);
        const int h = static_cast<int>(seconds / 3600), m = static_cast<int>(seconds / 60) % 60;
        // Packs seconds into hhmmss.ss. 37230.1 s gives h 10 and m 20, so Time = 100000 + 2000 +
        // 30.1 = 102030.1.
        l.Time = h * 10000 + m * 100 + (seconds - h * 3600 - m * 60);
        // Rounds to hundredths, the precision KvoText prints, so float noise from the subtraction
        // cannot tip the printed digit.
        l.Time = std::round(l.Time * 100) / 100;
        l.Kmh = kmh;
        // A different value per sample, so a test can tell which index an extra-channel reading
        // came from.
        l.Extra = 20.0 + i;
        // Cycles 0.00 to 0.06 over every seven samples, so the vertical channel is not constant.
        l.VerticalKmh = 0.01 * (i % 7);
        l.Heading = heading;
        const double d = metresPerSample * i;
        // Moves along the heading from the start point, dividing metres by fixed factors. Latitude
        // grows for headings near 0 and longitude falls for headings between 0 and 180.
        l.Latitude = 3000.0 + d * std::cos(heading * std::numbers::pi / 180.0) / 1853.3404;
        l.Longitude =
            60.0 - d * std::sin(heading * std::numbers::pi / 180.0) / 1853.3404 / 0.6427876;
    }
    return lines;
}

inline QByteArray KvoText(const std::vector<TLine> &lines, double rate, bool extras = false)
{
    QByteArray t =
        "File created on 12/12/2026 at 10:20:30\r\n\r\n[header]\r\nsatellites\r\ntime\r\n"
        "latitude\r\nlongitude\r\nvelocity kmh\r\nheading\r\nheight\r\n"
        "vertical velocity kmh\r\n";
    // The extra channel needs a header name and, further down, a units section. Both appear only
    // together with the per-line value.
    if (extras)
        t += "Oil Temp\r\n";
    t += "\r\n";
    if (extras)
        t += "[channel units]\r\ndegC\r\n\r\n";
    t += "[comments]\r\nLog Rate (Hz) : " + QByteArray::number(rate) + "\r\n\r\n[data]\r\n";
    for (const TLine &l : lines) {
        // Zero-padded fields give fixed columns, e.g. Time 102030.1 prints as 102030.10 and 0 as
        // 000000.00; latitude and longitude always carry a sign.
        t += QString::asprintf("%03d %09.2f %+.6f %+.6f %.3f %.2f %+.2f %+.3f", l.Sats, l.Time,
                               l.Latitude, l.Longitude, l.Kmh, l.Heading, l.Height, l.VerticalKmh)
                 .toLatin1();
        if (extras)
            t += " " + QByteArray::number(l.Extra);
        t += "\r\n";
    }
    return t;
}

class RunFixture : public ::testing::Test
{
protected:
    RunFixture()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        // The setup struct is filled before the model is built, so CPUMeasureMilliseconds is 0
        // from construction.
        Model = std::make_unique<TGlobalVariables>(setup);
    }

    // Reads the lines as a file into slots 0 and 1, with speed held in `speedUnit`.
    void Load(const std::vector<TLine> &lines, double rate, int speedUnit = SpeedKmh,
              bool extras = false)
    {
        Model->UnitsOfMeasurement.SetSpeedUnit(static_cast<uint8_t>(speedUnit));
        kvo::TReadSettings settings;
        // The reader gets the same speed unit as the model, so derived speed channels are in the
        // unit the model reports.
        settings.Derived.Units.SpeedUnit = speedUnit;
        // The reader takes the model's current turn radius, smoothing and deviation heading. A
        // test that changes them must do so before Load for the derived channels to reflect it.
        settings.Derived.MaxTurnRadius = Model->MaxTurnRadius;
        settings.Derived.TurnRadiusSmoothBy = Model->TurnRadiusSmoothBy;
        settings.Derived.DeviationHeading = Model->DeviationHeading;
        kvo::TReadCallbacks callbacks;
        // Answers the reader with the same rate that KvoText wrote into the comments section.
        callbacks.AskLogRate = [rate] { return rate; };
        const QByteArray bytes = KvoText(lines, rate, extras);
        kvo::TReadResult result = kvo::ReadLoggedData(
            std::string_view(bytes.constData(), bytes.size()), settings, callbacks);
        // A fatal assertion inside a helper only returns from Load, leaving the model slots
        // untouched; the calling test keeps running.
        ASSERT_EQ(result.Status, kvo::TReadStatus::Ok);
        Columns = result.Scan.Header.Map;
        // Taken before result.Run is moved into the model below.
        const int count = result.Run.SampleCount;
        // Names the first CAN channel like the header entry KvoText wrote.
        if (extras)
            Model->CANChannel(FirstCANChannelId)->SetName(QStringLiteral("Oil Temp"));
        PutRun(*Model, 1, std::move(result.Run));
        // Slot 0 gets a copy of slot 1, so a test can change one slot and compare it against the
        // other.
        CopyRun(*Model, 1, 0);
        for (int slot : {0, 1}) {
            Model->FileData.SetSampleCount(slot, count);
            Model->FileData.SetLogRate(slot, result.LogRate);
            Model->FileData.SetFileName(slot, QStringLiteral("run.kvo"));
        }
    }

    int Count(int slot = 0) const { return Model->FileData.GetSampleCount(slot); }
    double Value(int id, int index, int slot = 0) const
    {
        return Model->GetChannelValue(id, slot, index);
    }

    // Every channel array of a slot, for comparing a slot before and after.
    kvo::TRunData Snapshot(int slot) const
    {
        kvo::TRunData copy;
        // TakeRun and PutRun need a mutable model, while the slot is restored before returning.
        auto &model = const_cast<TGlobalVariables &>(*Model);
        kvo::TRunData run = TakeRun(model, slot);
        copy = run;
        PutRun(model, slot, std::move(run));
        return copy;
    }
    static bool SameRun(const kvo::TRunData &a, const kvo::TRunData &b)
    {
        // Compares only the D, F, B and Extra arrays of the two runs.
        return a.D == b.D && a.F == b.F && a.B == b.B && a.Extra == b.Extra;
    }

    std::unique_ptr<TGlobalVariables> Model;
    kvo::TVar_To_Load Columns;
    TRecordingNotifier Notices;
    // Declared after Notices so it is built from an existing recorder and destroyed before it.
    TNotifierScope NotifierScope{Notices};
};
