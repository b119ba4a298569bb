// The source switch and the units changes: who hears of them in which order, and what is left
// alone when nothing changes.
#include "core/shell/CoreServices.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/SettingsSections.h"
#include "platform/MessageHub.h"
#include "platform/SettingsStore.h"
#include "seams/Services.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// Records the desktop loads and saves the switch asks of the configuration files.
struct TDesktops : TConfigService {
    // Points at the fixture's Events, so desktop loads and saves are logged in one list with the
    // subscriber and hub events, in a single order.
    QStringList *Events = nullptr;
    void Run(int) override {}
    void LoadDefaultDesktop() override { *Events << "load desktop"; }
    void SaveDefaultDesktop() override { *Events << "save desktop"; }
    bool SaveReportGeneratorAs(QString &) override { return false; }
    void SaveDefaultReportGenerator() override {}
    void LoadDefaultReportGenerator(int) override {}
};

class CoreServices : public ::testing::Test
{
protected:
    // Builds a fresh model with CPUMeasureMilliseconds 0 and hands it to both the source switch
    // and the units service, plugs the recording desktops into the services, and logs both hub
    // signals. Context is the receiver, so the connections end when the fixture is destroyed.
    CoreServices()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Core.Source.SetModel(CreateGlobalVariables(setup));
        Core.Units.SetModel(GlobalVariables);
        Desktops.Events = &Events;
        Services.Config.Files = &Desktops;
        auto &hub = TMessageHub::Instance();
        QObject::connect(&hub, &TMessageHub::SourceChanged, &Context,
                         [this] { Events << "hub source"; });
        QObject::connect(&hub, &TMessageHub::UnitsChanged, &Context,
                         [this] { Events << "hub units"; });
    }
    // Pairs with CreateGlobalVariables in the constructor, so each test starts with a new model.
    ~CoreServices() override { DestroyGlobalVariables(); }

    // Subscribes at a given order and logs "name live" or "name file". The optional context lets a
    // test tie a subscription to an object it destroys.
    void Follow(int order, const char *name, QObject *context = nullptr)
    {
        Core.Source.Subscribe(
            order, context ? context : &Context, [this, name](const TSourceChange &change) {
                Events << QStringLiteral("%1 %2").arg(QLatin1String(name),
                                                      QLatin1String(change.Live ? "live" : "file"));
            });
    }

    QStringList Events;
    TDesktops Desktops;
    TServices Services;
    // Core is declared after Services because it is built from it, and members are initialized in
    // declaration order.
    TCoreServices Core{Services};
    QObject Context;
};
} // namespace

// The expected switch order is: save the desktop being left, call the subscribers in order, with
// equal orders in subscription order, then load the desktop and signal the hub last.
TEST_F(CoreServices, ASwitchSavesTheDesktopLeftThenTellsEachPartyInItsOrderThenTheHub)
{
    ASSERT_EQ(Services.Source, &Core.Source);
    Follow(TDataSource::OrderPort, "port");
    Follow(TDataSource::OrderItems, "items");
    {
        // This context is destroyed at the closing brace, so "gone window" must never appear among
        // the events.
        auto gone = std::make_unique<QObject>();
        Follow(TDataSource::OrderRuns, "gone window", gone.get());
    }
    Follow(TDataSource::OrderItems, "second items");

    Core.Source.Switch(true);
    EXPECT_EQ(GlobalVariables->RealTimeMode, 1);
    EXPECT_EQ(Events, (QStringList{"save desktop", "items live", "second items live",
                                   "load desktop", "port live", "hub source"}));

    // Set up for the mode it is in: nothing saved, and the file desktop is the first show's.
    Events.clear();
    // The mode is set to file directly, so the switch to file starts from the mode it is already
    // in, and no desktop is saved or loaded.
    GlobalVariables->SetRealTimeMode(0);
    Core.Source.Switch(false);
    EXPECT_EQ(Events, (QStringList{"items file", "second items file", "port file", "hub source"}));

    // With "AutoSave" unticked the desktop left is not saved.
    Events.clear();
    // Only the save disappears with AutoSaveDesktop off; the new mode's desktop is still loaded.
    Services.Config.AutoSaveDesktop = false;
    Core.Source.Switch(true);
    EXPECT_EQ(Events, (QStringList{"items live", "second items live", "load desktop", "port live",
                                   "hub source"}));
}

// With a deviation setup service present, the desktop is saved but not loaded; the link callbacks
// are logged in its place, and the second Switch(true) logs "link file".
TEST_F(CoreServices, LapTimingAndTheDeviationSetupKeepTheirDesktopsAndTheLinkFollowsTheMode)
{
    struct TOpenDeviation : TDeviationSetupService {
    } deviation;
    Services.Graph.DeviationSetup = &deviation;
    Core.Source.SetLink({[] { return QStringLiteral("ttyUSB0"); }, [] { return false; },
                         [] { return true; }, [this] { Events << "link file"; },
                         [this] { Events << "link live"; }});
    EXPECT_TRUE(Core.Source.PortChosen());
    Core.Source.Switch(true);
    Core.Source.Switch(true);
    EXPECT_EQ(Events, (QStringList{"save desktop", "link live", "hub source", "save desktop",
                                   "link file", "hub source"}));

    // So does lap timing.
    Services.Graph.DeviationSetup = nullptr;
    // With the deviation setup cleared and lap timing's reset hook set, the same save-without-load
    // sequence is expected.
    Services.LapTiming.ResetLapTiming = [] {};
    Events.clear();
    Core.Source.Switch(true);
    EXPECT_EQ(Events, (QStringList{"save desktop", "link live", "hub source"}));
}

TEST_F(CoreServices, AUnitAlreadyChosenChangesNothingAndTellsNobody)
{
    // Counts the calls that reach the units subscriber.
    int told = 0;
    Core.Units.Subscribe(0, &Context, [&told](const TOptionChange &) { ++told; });
    const uint8_t speed = GlobalVariables->UnitsOfMeasurement.SpeedUnit;
    // Choosing the speed unit already in use returns false, writes no setting, and tells neither
    // the subscriber nor the hub.
    EXPECT_FALSE(Core.Units.SetSpeedUnit(speed));
    EXPECT_EQ(SettingsStore::Read(Sections::VelocityUnit, u"Kmh").Kind, TSettingKind::Missing);
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(Events.isEmpty());

    // A new distance unit returns true, updates the model, stores Metres as 0, and tells the
    // subscriber and the hub once each.
    EXPECT_TRUE(Core.Units.SetDistanceUnit(DistanceFeet));
    EXPECT_EQ(GlobalVariables->UnitsOfMeasurement.DistanceUnit, DistanceFeet);
    EXPECT_EQ(SettingsStore::Read(Sections::DistanceUnit, u"Metres").Integer, 0);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(Events, QStringList{"hub units"});
}
