// The radius-of-turn dialog and the centre-line deviation window, opened from the main
// window's items, with live samples fed to the deviation window directly.
#include "graph/analysis/ui/TurnSetupWindows.h"
#include "AnalysisWindowsUnderTest.h"
#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "graph/analysis/TurnSettings.h"
#include "link/LiveValues.h"
#include "platform/widgets/NumericalEdit.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace
{
// Fixture for the turn and deviation tools. It routes the global `Comms` to its own `Live` values,
// so samples fed here are the ones the windows read. It also closes any deviation window or radius
// dialog left open before the base fixture tears down.
class TurnSetupWindows : public AnalysisWindowsTest
{
protected:
    void SetUp() override
    {
        AnalysisWindowsTest::SetUp();
        // `Comms` points at this fixture's member, so `Feed` changes what the windows see without
        // a device link.
        Comms = &Live;
    }
    void TearDown() override
    {
        // A test may already have destroyed the main window, so `FMain` is checked before its
        // services are read.
        TDeviationSetupService *open =
            FMain.get() ? FMain.Services().Graph.DeviationSetup : nullptr;
        // `dynamic_cast` gives null when no deviation window is open, so nothing is closed then.
        if (auto *w = dynamic_cast<TDeviationSetupWindow *>(open))
            w->close();
        if (TRadiusOfTurnDialog *d = TRadiusOfTurnDialog::Current())
            d->close();
        AnalysisWindowsTest::TearDown();
        // Cleared last so the global does not keep the address of `Live` once the fixture is
        // destroyed.
        Comms = nullptr;
    }
    TDeviationSetupWindow *OpenDeviation()
    {
        // Opens the window through the main window's item, as a user would, rather than
        // constructing it.
        Item("DeviationSetup_Item")->trigger();
        Settle();
        // Null when the item did not open a deviation window; callers assert on the result.
        return dynamic_cast<TDeviationSetupWindow *>(FMain.Services().Graph.DeviationSetup);
    }
    // `knots` is shown in km/h.
    void Feed(TDeviationSetupWindow *w, bool trigger, double knots, double heading)
    {
        Live.BrakeTrigger = trigger ? 1 : 0;
        Live.SpeedKnots = knots;
        // The km/h channel is derived from knots, e.g. 30 knots gives 30 × 1.852 = 55.56 km/h.
        Live.Velocity = knots * 1.852;
        Live.Heading = heading;
        // The window reads the values just set, as if a new live sample had arrived.
        w->NewSample();
    }
    // A file whose one extra channel is an inertial one, the body angles' source.
    QString WriteInertial(const char *name, int count, double rate) const
    {
        const QString path = daxoTestHome() + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        // An empty path is returned when the file cannot be created, so a later load of it fails.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The extra channel written as "Oil Temp" is renamed "X_Accel", which is what marks the
        // file as inertial here.
        file.write(KvoText(SteadyLines(count, rate), rate, true).replace("Oil Temp", "X_Accel"));
        return path;
    }
    static std::string FileName(int slot)
    {
        QString name;
        // The name comes back through the out parameter; only its last path part is compared by
        // the tests.
        GlobalVariables->FileData.GetFileName(slot, name);
        return QFileInfo(name).fileName().toStdString();
    }
    static int ExtraId(const char *name)
    {
        // Extra channels hold consecutive ids starting at `FirstCANChannelId`, so they are scanned
        // by offset from it.
        for (int e = 0; e < GlobalVariables->FileData.ExtraChannelCount; ++e)
            if (GlobalVariables->CANChannel(FirstCANChannelId + e)->Name == QLatin1String(name))
                return FirstCANChannelId + e;
        // -1 when no extra channel has that name.
        return -1;
    }
    TComms Live;
    using Kind = TRecordingNotifier::TKind;
};
} // namespace

TEST_F(TurnSetupWindows, TheBrakeTriggerAveragesTheLiveHeadingAcrossNorth)
{
    // Real-time mode is what enables live averaging; with a file source the same item is disabled.
    GlobalVariables->SetRealTimeMode(1);
    // The averager is shared through a static accessor and outlives a window, so it is emptied
    // before each test.
    TDeviationSetupWindow::Averager().Clear(true);
    TDeviationSetupWindow *w = OpenDeviation();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->InfoLabel()->text(), QStringLiteral("No DAXO connected"));
    EXPECT_TRUE(w->AutoSampleItem()->isEnabled());

    Feed(w, false, 30.0, 10.0); // not sampling yet
    EXPECT_EQ(w->InfoLabel()->text(), QStringLiteral("Press brake trigger to start sampling"));
    Feed(w, true, 30.0, 359.0); // pressed: sampling starts with this sample
    EXPECT_TRUE(w->AutoSampleItem()->isChecked());
    EXPECT_TRUE(w->HeadingEdit()->isReadOnly());
    Feed(w, true, 30.0, 1.0);  // still held: no second toggle
    Feed(w, false, 0.1, 90.0); // below the moving threshold: not averaged
    Feed(w, false, 0.2, 90.0); // 0.37 km/h, but below the threshold's 0.27 knots
    Feed(w, false, 30.0, 359.0);
    Feed(w, false, 30.0, 1.0);
    EXPECT_EQ(w->InfoLabel()->text(), QStringLiteral("Press brake trigger to stop sampling"));
    // Four samples were taken: 359 and 1 while the trigger was held, then 359 and 1 again; the two
    // slow samples were skipped.
    EXPECT_EQ(TDeviationSetupWindow::Averager().Count(), 4);
    // A plain mean of 359, 1, 359 and 1 is 180; 0.00 shows the headings are averaged as
    // directions.
    EXPECT_EQ(w->HeadingEdit()->text(), QStringLiteral("0.00"));

    Feed(w, true, 30.0, 180.0); // pressed again: sampling stops, this sample not taken
    EXPECT_FALSE(w->AutoSampleItem()->isChecked());
    EXPECT_FALSE(w->HeadingEdit()->isReadOnly());
    // Stopping keeps the averaged heading in the edit for Apply.
    EXPECT_EQ(w->HeadingEdit()->text(), QStringLiteral("0.00"));
}

TEST_F(TurnSetupWindows, ApplyStoresAHeadingBelow360AndRecomputesTheDeviation)
{
    // A steady straight run heading 80 degrees, its deviation computed against the stored
    // reference of 0.
    LoadLines(SteadyLines(50, 10.0, 40.0, 80.0), 10.0, QStringLiteral("straight.kvo"));
    const double before = Value(ChCentreLineDeviation, 40);
    QPointer<TDeviationSetupWindow> w = OpenDeviation();
    ASSERT_TRUE(w);
    // A file source: no live averaging.
    EXPECT_FALSE(w->AutoSampleItem()->isEnabled());
    EXPECT_FALSE(w->InfoLabel()->isVisibleTo(w));

    // 360 is out of range: the window stays open, marks the edit red, and neither stores nor
    // recomputes anything.
    w->HeadingEdit()->setText(QStringLiteral("360"));
    w->ApplyClick();
    EXPECT_FALSE(w.isNull());
    EXPECT_TRUE(w->HeadingEdit()->styleSheet().contains(QLatin1String("red")));
    EXPECT_DOUBLE_EQ(GlobalVariables->DeviationHeading, 0.0);
    EXPECT_EQ(Recalculated, 0);

    // Set non-zero so the check below shows Apply restarts the live deviation.
    Live.CentreLineDeviation = 12.0;
    w->HeadingEdit()->setText(QStringLiteral("90"));
    // The compass follows the typed text before Apply is pressed.
    EXPECT_DOUBLE_EQ(w->Compass()->Position(), 90.0);
    w->ApplyClick();
    Settle();
    // A successful Apply closes the window, which nulls the guarded pointer.
    EXPECT_TRUE(w.isNull());
    EXPECT_DOUBLE_EQ(GlobalVariables->DeviationHeading, 90.0);
    EXPECT_DOUBLE_EQ(TRegistryRoutines::ReadWriteFloat(Sections::Options, u"Deviation Heading",
                                                       false, RegRead, -1.0),
                     90.0);
    EXPECT_EQ(Live.CentreLineDeviation, 0.0);
    EXPECT_EQ(Recalculated, 1);
    // Driving at 80 degrees against a reference of 90 drifts; against 0 it drifted the other way.
    EXPECT_NE(Value(ChCentreLineDeviation, 40), before);
    // Both loaded copies of the run were recomputed with the new reference.
    EXPECT_EQ(Value(ChCentreLineDeviation, 40, 0), Value(ChCentreLineDeviation, 40, 1));
}

// The window shows the stored heading to two decimals; applying that text untouched must not
// move the reference the channel was computed against.
TEST_F(TurnSetupWindows, UntouchedApplyKeepsTheStoredHeadingExact)
{
    // Shown to two decimals these read 123.46, 0.00 and 360.00; parsing that text back would move
    // the reference, and 360.00 would even be rejected.
    for (const double heading : {123.456, 0.004, 359.996}) {
        SCOPED_TRACE(heading);
        GlobalVariables->DeviationHeading = heading;
        // The registry gets the same value, so the window and the stored setting start in
        // agreement.
        TRegistryRoutines::ReadWriteFloat(Sections::Options, u"Deviation Heading", false, RegWrite,
                                          heading);
        LoadLines(SteadyLines(50, 10.0, 40.0, heading), 10.0, QStringLiteral("straight.kvo"));
        const double before = Value(ChCentreLineDeviation, 49);
        const int recalculated = Recalculated;
        QPointer<TDeviationSetupWindow> w = OpenDeviation();
        ASSERT_TRUE(w);
        Live.CentreLineDeviation = 12.0;
        w->ApplyClick();
        Settle();
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(GlobalVariables->DeviationHeading, heading);
        EXPECT_EQ(TRegistryRoutines::ReadWriteFloat(Sections::Options, u"Deviation Heading", false,
                                                    RegRead, -1.0),
                  heading);
        // Apply still restarts the live deviation and recomputes, as with a typed heading.
        EXPECT_EQ(Live.CentreLineDeviation, 0.0);
        EXPECT_EQ(Recalculated, recalculated + 1);
        // An unchanged reference leaves the recomputed channel exactly as it was.
        EXPECT_EQ(Value(ChCentreLineDeviation, 49), before);
        // Closes the window only if Apply failed to close it, so the next case opens a fresh one.
        if (w)
            w->close();
        Settle();
    }
}

TEST_F(TurnSetupWindows, RadiusOfTurnNeedsASmoothLevelAndRestartsTheLiveSmoothing)
{
    LoadLines(SteadyLines(50, 10.0), 10.0, QStringLiteral("straight.kvo"));
    Item("RadiusOfTurn_Item")->trigger();
    Settle();
    QPointer<TRadiusOfTurnDialog> d = TRadiusOfTurnDialog::Current();
    ASSERT_TRUE(d);
    // The dialog's defaults: a maximum radius of 1000 and a smooth level of 1.
    EXPECT_EQ(d->MaxRadiusEdit()->text(), QStringLiteral("1000.00"));
    EXPECT_EQ(d->SmoothEdit()->text(), QStringLiteral("1"));

    Notices.Notices.clear();
    // A smooth level of 0 is refused with a notice and the dialog stays open.
    d->SmoothEdit()->setText(QStringLiteral("0"));
    d->OkClick();
    Settle();
    ASSERT_FALSE(d.isNull());
    EXPECT_EQ(Notices.Texts(Kind::Info),
              QStringList{QStringLiteral("Please enter a smooth level of 1 or more")});

    // Non-zero so the reset on OK can be seen.
    Live.HeadingSmoothingSum = 55.0;
    d->MaxRadiusEdit()->setText(QStringLiteral("500"));
    d->SmoothEdit()->setText(QStringLiteral("4"));
    d->OkClick();
    Settle();
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(Live.HeadingSmoothingSum, 0.0);
    EXPECT_EQ(GlobalVariables->TurnRadiusSmoothBy, 4);
    EXPECT_DOUBLE_EQ(GlobalVariables->MaxTurnRadius, 500.0);
    // New settings only reach the channels on the next load, which the last notice says.
    EXPECT_EQ(Notices.Texts(Kind::Info).last(),
              QStringLiteral("Please reload file in order for changes to take effect"));
}

TEST_F(TurnSetupWindows, CreateChannelsTellsWhatIsMissingAndGivesItsItemBack)
{
    LoadLines(SteadyLines(50, 10.0), 10.0, QStringLiteral("straight.kvo"));
    // The steady file has no inertial channel, so creation must abort.
    QAction *item = Item("BodyChannel_Item");
    ASSERT_TRUE(item && item->isEnabled());
    Notices.Notices.clear();
    item->trigger();
    // The item is enabled again after the abort, so the user can retry.
    EXPECT_TRUE(item->isEnabled());
    ASSERT_EQ(Notices.Texts(Kind::Info).size(), 1);
    // Only the start is compared; the notice goes on after this sentence.
    EXPECT_TRUE(Notices.Texts(Kind::Info)[0].startsWith(
        QStringLiteral("No inertial data so aborting body angle channel creation.")));
}

// The angles are worked out while the progress lets events through, then added to the run
// loaded by then: a file handed over meanwhile waits until they are made, and opens without
// the first file's angles.
TEST_F(TurnSetupWindows, AFileHandedOverDuringCreateChannelsOpensWithoutTheirAngles)
{
    LoadFile(WriteInertial("first.kvo", 3000, 100.0));
    // The renamed channel is the first extra one.
    ASSERT_EQ(ExtraId("X_Accel"), FirstCANChannelId);
    const QString second = daxoTestHome() + QStringLiteral("/second.kvo");
    {
        QFile file(second);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(KvoText(SteadyLines(200, 10.0), 10.0));
    }
    bool creating = true, arrivedInside = false;
    // A zero-delay timer runs at the first event processing, which happens inside the creation's
    // progress; `arrivedInside` records that.
    QTimer::singleShot(0, FMain.get(), [&] {
        arrivedInside = creating;
        FMain->OpenHandedOverFile(second);
    });
    Item("BodyChannel_Item")->trigger();
    creating = false;
    EXPECT_TRUE(arrivedInside);
    // When the trigger returns, the first file is still the main run, so the handed-over file was
    // held back.
    EXPECT_EQ(FileName(1), "first.kvo");
    const int pitch = ExtraId("PitchAngle");
    ASSERT_GE(pitch, 0);
    // One angle for each of the first file's 3000 samples.
    EXPECT_EQ(GlobalVariables->GetChannelSampleCount(pitch, 1), 3000);

    const QDeadlineTimer deadline(5000);
    // The deferred open is polled for, up to five seconds.
    while (FileName(1) != "second.kvo" && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (KVO_File_Routines)
        KVO_File_Routines->close();
    Settle();
    ASSERT_EQ(FileName(1), "second.kvo");
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), 200);
    // The second file brings no extra channels, so the first file's angles are gone.
    EXPECT_EQ(GlobalVariables->FileData.ExtraChannelCount, 0);
    EXPECT_EQ(ExtraId("PitchAngle"), -1);
}

TEST_F(TurnSetupWindows, ToolWindowsStillOpenWhenTheMainWindowGoesLeaveQuietly)
{
    LoadLines(SteadyLines(50, 10.0), 10.0, QStringLiteral("straight.kvo"));
    ASSERT_TRUE(OpenDeviation());
    // A second tool window is opened, so two are alive when the main window goes.
    Item("ppKalman_Item")->trigger();
    Settle();
    ASSERT_TRUE(FMain.Services().Graph.KalmanFilter);
    // The windows go with the main window, as its children, without calling back into it.
    FMain.reset();
    Settle();
}

TEST_F(TurnSetupWindows, RunOnFileLoadClicksCreateChannelsAfterEachLoad)
{
    // With this option on, Create Channels runs after every load.
    GlobalVariables->Options.SetAutoGenerateBodyAngle(1);
    LoadLines(SteadyLines(50, 10.0), 10.0, QStringLiteral("straight.kvo"));
    Settle();
    const QStringList told =
        Notices.Texts(Kind::Info)
            .filter(QStringLiteral("No inertial data so aborting body angle channel creation."));
    // One load, one abort notice.
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(Item("BodyChannel_Item")->isEnabled());

    // Not held off by the load that started it: that load has ended by then.
    LoadFile(WriteInertial("inertial.kvo", 600, 100.0));
    Settle();
    const int pitch = ExtraId("PitchAngle");
    ASSERT_GE(pitch, 0);
    // Angles were made for the inertial file's 600 samples.
    EXPECT_EQ(GlobalVariables->GetChannelSampleCount(pitch, 1), 600);
    EXPECT_TRUE(Item("BodyChannel_Item")->isEnabled());
    // No file operation is left running once the automatic creation has ended.
    EXPECT_FALSE(TFileRoutinesWindow::OperationRunning());
}

// A file saved after Create Channels already holds the pitch angle; loading it again with the
// option on refreshes that channel rather than adding a second one each time.
TEST_F(TurnSetupWindows, RunOnFileLoadKeepsOnePitchAngleInAFileSavedWithIt)
{
    constexpr int Count = 100;
    constexpr double Stale = 7.5;
    // The header gains a PitchAngle channel after X_Accel, and the units line gains a matching
    // entry.
    QByteArray text = KvoText(SteadyLines(Count, 10.0), 10.0, true)
                          .replace("Oil Temp\r\n", "X_Accel\r\nPitchAngle\r\n")
                          .replace("degC\r\n", "g\r\n\xB0\r\n");
    // 8 is the length of "[data]\r\n", so `data` is where the first sample line starts.
    const qsizetype data = text.indexOf("[data]\r\n") + 8;
    QByteArray lines = text.mid(data);
    // Every sample line gains a last column holding 7.5, the stale pitch angle saved in the file.
    lines.replace("\r\n", " " + QByteArray::number(Stale) + "\r\n");
    text = text.left(data) + lines;
    const QString path = daxoTestHome() + QStringLiteral("/saved-with-angles.kvo");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    GlobalVariables->Options.SetAutoGenerateBodyAngle(1);
    // Three loads show the channel count stays at two instead of growing.
    for (int load = 1; load <= 3; ++load) {
        SCOPED_TRACE(load);
        LoadFile(path);
        Settle();
        ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(1), Count);
        EXPECT_EQ(GlobalVariables->FileData.ExtraChannelCount, 2);
        const int pitch = ExtraId("PitchAngle");
        ASSERT_EQ(pitch, FirstCANChannelId + 1);
        for (int slot : {0, 1})
            EXPECT_NE(GlobalVariables->GetChannelValue(pitch, slot, Count / 2), Stale) << slot;
    }
    // Refreshing never ran out of extra channels.
    EXPECT_TRUE(Notices.Texts(TRecordingNotifier::TKind::Info)
                    .filter(QStringLiteral("No Spare Channels Available"))
                    .isEmpty());
}
