// The telemetry settings dialog and the relay as the program runs it: what OK stores and
// starts, what it refuses, and a server and a client on loopback carrying samples until the
// server goes away.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "../../link/LinkTestSupport.h"
#include "../../link/LiveModel.h"
#include "../BuildNetworkModule.h"
#include "LiveUiSupport.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "live/ui/InternetForm.h"
#include "live/ui/TelemetryLink.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"

namespace
{

class TelemetrySettingsTest : public ::testing::Test
{
protected:
    TelemetrySettingsTest()
    {
        // Clearing the section first means the only stored values are the defaults written when
        // the live model is created next, so Stored() checks see what a test's own OK wrote and
        // nothing from earlier runs.
        TRegistryRoutines::DeleteSection(Sections::Internet);
        CreateLiveModel(&comms);
        Comms = &comms;
        // Each connected or disconnected report is appended in order, so a test can check the last
        // state or whether any report ever said connected.
        host.ShowConnected = [this](bool connected) { caption.push_back(connected); };
        // The tick starts true, so a test that expects it cleared can tell that the form or link
        // really cleared it.
        host.SetInternetTick = [this](bool ticked) { tick = ticked; };
    }
    ~TelemetrySettingsTest() override
    {
        Comms = nullptr;
        DestroyGlobalVariables();
    }

    TInternetDetails &Details() { return GlobalVariables->InternetDetails; }
    // The start-up defaults are stored when the data model is made.
    int Stored(QStringView name)
    {
        // A key that was never written reads back as -1. Tests that expect 0 for Type or Port are
        // seeing the defaults stored at model creation.
        return TRegistryRoutines::ReadWriteInteger(Sections::Internet, name, false, RegRead, -1);
    }

    // Listening on port 0 lets the system pick an unused port. The probe closes when it goes out
    // of scope, so the returned port was free a moment ago but is not reserved.
    static quint16 FreePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    TBuildNetworkModule module;
    TComms comms;
    TTelemetryHost host;
    std::vector<bool> caption;
    bool tick = true;
    TRecordingNotifier notifier;
    // Members are destroyed in reverse order, so this scope ends before the notifier it refers to
    // is destroyed.
    TNotifierScope scope{notifier};
};

TEST_F(TelemetrySettingsTest, SkipCountArrowsStayWithinTheRange)
{
    struct Case {
        const char *text;
        int step;
        const char *expected;
    };
    // The top of 100 and the bottom of 0 are held. Text that is not a number counts as 0, so "abc"
    // stepped up gives "1". An ordinary "5" stepped down gives "4".
    const Case cases[] = {{"100", +1, "100"}, {"0", -1, "0"}, {"abc", +1, "1"}, {"5", -1, "4"}};
    TInternetForm form(nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        form.SkipCount_Edit->setText(QLatin1String(c.text));
        // The conditional operator is used only to choose which arrow to press.
        c.step > 0 ? form.SpinUp() : form.SpinDown();
        EXPECT_EQ(form.SkipCount_Edit->text(), QLatin1String(c.expected));
    }
}

TEST_F(TelemetrySettingsTest, OkWithNoneStoresTypeZeroAndKeepsThePort)
{
    Details().ConnectionType = 2;
    Details().Port = 4000;
    TInternetForm form(nullptr);
    form.SetInternetTick = host.SetInternetTick;
    // None clears the host's tick and hides the Advanced button before OK is pressed.
    form.None_Radio->click();
    EXPECT_FALSE(tick);
    EXPECT_FALSE(form.Advanced_Btn->isVisibleTo(&form));
    // A port typed while None is chosen must be ignored: both the in-memory port and the stored
    // port stay at 4000.
    form.ServerPort_Edit->setText(QStringLiteral("5000"));
    ASSERT_TRUE(form.BitBtn1Click());
    EXPECT_EQ(Details().ConnectionType, 0);
    EXPECT_EQ(Details().Port, 4000);
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(Sections::Internet, u"Type", false, RegRead, -1),
              0);
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(Sections::Internet, u"Port", false, RegRead, -1),
              4000);
}

TEST_F(TelemetrySettingsTest, OkOnTheAdvancedPageOnlyGoesBack)
{
    TInternetForm form(nullptr);
    form.Client_Radio->click();
    // OK pressed while the Advanced page is open still returns true, but it only swaps the panels
    // back. Type stays 0 both in memory and in storage.
    form.Advanced_BtnClick();
    EXPECT_TRUE(form.Advanced_Panel->isVisibleTo(&form));
    ASSERT_TRUE(form.BitBtn1Click());
    EXPECT_FALSE(form.Advanced_Panel->isVisibleTo(&form));
    EXPECT_TRUE(form.Panel1->isVisibleTo(&form));
    EXPECT_EQ(Stored(u"Type"), 0);
    EXPECT_EQ(Details().ConnectionType, 0);
}

TEST_F(TelemetrySettingsTest, ANumberThatIsNotOneChangesNothing)
{
    Details().Port = 4000;
    Details().SkipCount = 3;
    TInternetForm form(nullptr);
    form.Server_Radio->click();
    form.ServerPort_Edit->setText(QStringLiteral("12x"));
    // "12x" is refused with exactly one error. The stored Port is still the creation default of 0
    // rather than 4000, which shows that nothing was written back.
    EXPECT_FALSE(form.BitBtn1Click());
    EXPECT_EQ(notifier.Texts(TRecordingNotifier::TKind::Error).size(), 1);
    EXPECT_EQ(Details().ConnectionType, 0);
    EXPECT_EQ(Details().Port, 4000);
    EXPECT_EQ(Stored(u"Type"), 0);
    EXPECT_EQ(Stored(u"Port"), 0);
}

// The edits take any digits, so a port TCP cannot use must be refused here: left to the link, it
// was stored and then reported as the other PC's software not running.
TEST_F(TelemetrySettingsTest, APortOutsideOneTo65535IsRefusedAndNothingIsStored)
{
    struct TCase {
        const char *text;
        bool taken;
    };
    // 70000 and 65536 do not fit in 16 bits and 0 is below the range, so all three are refused.
    // 65535 is the largest port that is accepted.
    const TCase cases[] = {{"70000", false}, {"65536", false}, {"0", false}, {"65535", true}};
    // A pointer to member runs the same cases through both radio buttons. The server case types
    // into ServerPort_Edit and the client case into clientPort_Edit.
    for (QRadioButton *TInternetForm::*side :
         {&TInternetForm::Server_Radio, &TInternetForm::Client_Radio}) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.text);
            // Memory and storage are reset on every pass so that a refusal can be told apart from
            // a value left over by the accepted 65535 case in the server loop.
            Details().ConnectionType = 0;
            Details().Port = 4000;
            TRegistryRoutines::ReadWriteInteger(Sections::Internet, u"Type", false, RegWrite, 0);
            TRegistryRoutines::ReadWriteInteger(Sections::Internet, u"Port", false, RegWrite, 4000);
            notifier.Notices.clear();
            TInternetForm form(nullptr);
            (form.*side)->click();
            const bool server = side == &TInternetForm::Server_Radio;
            (server ? form.ServerPort_Edit : form.clientPort_Edit)->setText(QLatin1String(c.text));
            EXPECT_EQ(form.BitBtn1Click(), c.taken);
            if (c.taken) {
                EXPECT_TRUE(notifier.Notices.isEmpty());
                // An accepted OK stores connection type 1 for a server and 2 for a client.
                EXPECT_EQ(Details().ConnectionType, server ? 1 : 2);
                EXPECT_EQ(Details().Port, 65535);
                EXPECT_EQ(Stored(u"Port"), 65535);
            } else {
                EXPECT_EQ(notifier.Texts(TRecordingNotifier::TKind::Error),
                          QStringList(QStringLiteral("'%1' is not a port number from 1 to 65535")
                                          .arg(QLatin1String(c.text))));
                EXPECT_EQ(Details().ConnectionType, 0);
                EXPECT_EQ(Details().Port, 4000);
                EXPECT_EQ(Stored(u"Type"), 0);
                EXPECT_EQ(Stored(u"Port"), 4000);
            }
        }
    }
}

// The edit lets up to three digits through as unfinished; a count the relay would not use is
// refused with its range, as the port is, rather than stored as another count.
TEST_F(TelemetrySettingsTest, ASkipCountOutsideZeroTo100IsRefusedAndNothingIsStored)
{
    struct TCase {
        const char *text;
        bool taken;
    };
    // 101 is the first value over the top and 999 is the largest three-digit text. 100 is the top
    // value that is accepted.
    const TCase cases[] = {{"150", false}, {"101", false}, {"999", false}, {"100", true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.text);
        Details().ConnectionType = 0;
        Details().SkipCount = 3;
        TRegistryRoutines::ReadWriteInteger(Sections::Internet, u"Type", false, RegWrite, 0);
        TRegistryRoutines::ReadWriteInteger(Sections::Internet, u"Skip Count", false, RegWrite, 3);
        notifier.Notices.clear();
        TInternetForm form(nullptr);
        form.Server_Radio->click();
        // A valid port is set so that only the skip count decides whether OK is accepted.
        form.ServerPort_Edit->setText(QStringLiteral("4000"));
        form.SkipCount_Edit->setText(QLatin1String(c.text));
        EXPECT_EQ(form.BitBtn1Click(), c.taken);
        if (c.taken) {
            EXPECT_TRUE(notifier.Notices.isEmpty());
            EXPECT_EQ(Details().SkipCount, 100);
            EXPECT_EQ(Stored(u"Skip Count"), 100);
        } else {
            EXPECT_EQ(notifier.Texts(TRecordingNotifier::TKind::Error),
                      QStringList(QStringLiteral("'%1' is not a skip count from 0 to 100")
                                      .arg(QLatin1String(c.text))));
            EXPECT_EQ(Details().ConnectionType, 0);
            EXPECT_EQ(Details().SkipCount, 3);
            EXPECT_EQ(Stored(u"Type"), 0);
            EXPECT_EQ(Stored(u"Skip Count"), 3);
        }
    }
}

TEST_F(TelemetrySettingsTest, ServerAndClientCarrySamplesUntilTheServerGoes)
{
    // The sender has its own TComms, separate from the global comms, so a value that shows up in
    // comms can only have come through the relay.
    TComms sending;
    TStreamReceiver receivingStream(comms, *GlobalVariables);
    int announced = 0;
    // Counting the report-generator calls lets the test wait for exactly one delivered packet.
    receivingStream.Receivers.ReportGenerator = [&] { ++announced; };
    // The server is given the receiving stream and an empty host. The client is given the fixture
    // host, so its connection state reaches caption and tick.
    TTelemetryLink server(comms, &receivingStream, {});
    TTelemetryLink client(sending, nullptr, host);

    const quint16 port = FreePort();
    {
        // Each form lives in its own block, so it is destroyed before the next step. Opening a
        // form on a link drops that link's connections, as a later test shows.
        TInternetForm form(&server);
        form.Server_Radio->click();
        form.ServerPort_Edit->setText(QString::number(port));
        ASSERT_TRUE(form.BitBtn1Click());
    }
    {
        TInternetForm form(&client);
        form.SetInternetTick = host.SetInternetTick;
        form.Client_Radio->click();
        EXPECT_TRUE(tick);
        form.Address_Edit->setText(QStringLiteral("127.0.0.1"));
        form.clientPort_Edit->setText(QString::number(port));
        ASSERT_TRUE(form.BitBtn1Click());
    }
    // Both links share the one GlobalVariables->InternetDetails, so after the client's OK, Active
    // there reflects the client.
    ASSERT_TRUE(WaitUntil([&] { return client.Sender().Active(); }));
    EXPECT_EQ(Details().Active, 1);
    ASSERT_FALSE(caption.empty());
    EXPECT_TRUE(caption.back());

    // These values are set on the sending model only. RelayMainPacket sends them, and the checks
    // below look for them on the receiving side.
    sending.ChannelMask = 0x1F;
    sending.Satellites = 11;
    sending.Time = 3600.5;
    sending.Latitude = 3000.12345;
    sending.Longitude = -120.5;
    sending.SpeedKnots = 42.42;
    client.Sender().RelayMainPacket();
    ASSERT_TRUE(WaitUntil([&] { return announced == 1; }));
    // Time and latitude must arrive almost exactly. Speed is allowed 0.005 either way, so a value
    // rounded to hundredths still passes.
    EXPECT_EQ(comms.Satellites, 11);
    EXPECT_NEAR(comms.Time, 3600.5, 1e-9);
    EXPECT_NEAR(comms.Latitude, 3000.12345, 1e-5);
    EXPECT_NEAR(comms.SpeedKnots, 42.42, 0.005);

    // The server going away is a client error: the relay stops and says so.
    server.Deactivate();
    // The error is reported asynchronously, so the test waits for the first notice before it
    // checks the state.
    ASSERT_TRUE(WaitUntil([&] { return !notifier.Notices.isEmpty(); }));
    EXPECT_EQ(notifier.Texts(TRecordingNotifier::TKind::Error),
              QStringList({"An error has occurred.  Ensure the DAXO server software is running"}));
    // After the failure the link is off in every visible way: type 0, not active, tick cleared,
    // and the last caption report is disconnected.
    EXPECT_EQ(Details().ConnectionType, 0);
    EXPECT_EQ(Details().Active, 0);
    EXPECT_FALSE(tick);
    EXPECT_FALSE(caption.back());
}

TEST_F(TelemetrySettingsTest, AClientWhoseServerIsNotRunningIsToldAndTheRelayIsOff)
{
    TTelemetryLink client(comms, nullptr, host);
    TInternetForm form(&client);
    form.SetInternetTick = host.SetInternetTick;
    form.Client_Radio->click();
    EXPECT_TRUE(tick);
    form.Address_Edit->setText(QStringLiteral("127.0.0.1"));
    // A freshly freed port has no listener, so the connection attempt is refused. The wait below
    // allows 10 s for the error to arrive.
    form.clientPort_Edit->setText(QString::number(FreePort()));
    ASSERT_TRUE(form.BitBtn1Click());
    ASSERT_TRUE(WaitUntil([&] { return !notifier.Notices.isEmpty(); }, 10000));
    Pump(200); // nothing more is on its way
    EXPECT_EQ(notifier.Texts(TRecordingNotifier::TKind::Error),
              QStringList({"An error has occurred.  Ensure the DAXO server software is running"}));
    EXPECT_EQ(Details().ConnectionType, 0);
    EXPECT_EQ(Details().Active, 0);
    EXPECT_FALSE(tick);
    // The caption must never have reported connected, not even briefly.
    EXPECT_TRUE(std::find(caption.begin(), caption.end(), true) == caption.end());
    EXPECT_FALSE(client.Sender().Active());
}

TEST_F(TelemetrySettingsTest, WhenTheRelayStopsTheReceivingPCReportsSilence)
{
    // No logger on this PC: only relayed packets keep the no-data timer away. The interval is
    // far above the 10 ms between packets so that a loaded machine, which may hold a packet on
    // its way through loopback for tens of milliseconds, cannot pass for a silent relay.
    TStreamReceiver receivingStream(comms, *GlobalVariables);
    const int interval = 1000;
    receivingStream.SetSilenceInterval(interval);
    TTelemetryLink server(comms, &receivingStream, {});
    int noComms = 0;
    QObject context;
    // Tying the connection to a local context object drops it when the test ends, so the lambda
    // never outlives noComms.
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::NoComms, &context, [&] { ++noComms; });
    Details().ConnectionType = 1;
    // The server is set up through InternetDetails and Apply() directly, without the form.
    Details().Port = FreePort();
    ASSERT_TRUE(server.Apply());
    // A bare socket stands in for a relay client and writes encoded packets itself.
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, quint16(Details().Port));
    ASSERT_TRUE(WaitUntil([&] { return server.Receiver().ConnectionCount() == 1; }));

    QElapsedTimer clock;
    clock.start();
    // The loop sends for three silence intervals, about every 10 ms. The second field grows with
    // i, so no two packets are the same.
    for (uint32_t i = 0; clock.elapsed() < 3 * interval; ++i) {
        peer.write(EncodeRelayPacket({7, 360000 + i, 180000000, 7200000, 1000}));
        Pump(10);
    }
    EXPECT_EQ(noComms, 0) << "relayed packets are data";
    // Once the writes stop, the no-data report has to come within twenty intervals.
    EXPECT_TRUE(WaitUntil([&] { return noComms > 0; }, 20 * interval))
        << "the relay's end is silence";
}

TEST_F(TelemetrySettingsTest, OpeningTheSettingsDropsTheConnection)
{
    TTelemetryLink server(comms, nullptr, {});
    Details().ConnectionType = 1;
    Details().Port = FreePort();
    ASSERT_TRUE(server.Apply());
    TRelaySender other(comms);
    ASSERT_TRUE(other.ConnectTo(QStringLiteral("127.0.0.1"), quint16(Details().Port)));
    ASSERT_TRUE(WaitUntil([&] { return server.Receiver().ConnectionCount() == 1; }));
    // Building the form on a server link drops its one connection straight away. The form still
    // shows the stored server setting.
    TInternetForm form(&server);
    EXPECT_EQ(server.Receiver().ConnectionCount(), 0);
    EXPECT_TRUE(form.Server_Radio->isChecked());
}

TEST_F(TelemetrySettingsTest, AClientAddressThatIsNoAddressIsRefusedAsSuch)
{
    TTelemetryLink client(comms, nullptr, host);
    TInternetForm form(&client);
    form.SetInternetTick = host.SetInternetTick;
    form.Client_Radio->click();
    // The last octet, 300, is over 255. OK returns true, so the form closes, but the error is
    // shown and the link stays off with type 0.
    form.Address_Edit->setText(QStringLiteral("10.0.0.300"));
    form.clientPort_Edit->setText(QStringLiteral("5000"));
    ASSERT_TRUE(form.BitBtn1Click());
    EXPECT_EQ(notifier.Texts(TRecordingNotifier::TKind::Error),
              QStringList({"10.0.0.300 is not a valid IP address"}));
    EXPECT_EQ(Details().ConnectionType, 0);
    EXPECT_FALSE(tick);
    EXPECT_FALSE(client.Sender().Active());
}

TEST_F(TelemetrySettingsTest, WithoutTheNetworkModuleTheRelaySaysWhyAndNothingIsLeftStarted)
{
    struct TCase {
        const char *name;
        QRadioButton *TInternetForm::*side;
        int language;
        const char *message;
    };
    // Only the start of the message is fixed. The tests check the rest only for the module's file
    // name and the folder where it was looked for.
    const char *const english =
        "The program's network module, which relays the live data over TCP, could not be "
        "loaded: ";
    const TCase cases[] = {
        {"server", &TInternetForm::Server_Radio, LanguageEnglish, english},
        {"client", &TInternetForm::Client_Radio, LanguageEnglish, english},
        {"client, in French", &TInternetForm::Client_Radio, LanguageFrench,
         "Le module réseau du programme, qui relaie les données en direct par TCP, n'a pas pu "
         "être chargé : "},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        notifier.Notices.clear();
        // Notices, caption and tick are reset for each case so that one case's results do not leak
        // into the next.
        caption.clear();
        tick = true;
        const quint16 port = FreePort();
        TTelemetryLink link(comms, nullptr, host);
        QTemporaryDir noModule;
        // Pointing the module lookup at an empty temporary folder makes the network module fail to
        // load.
        UseProgramModuleFolders({noModule.path()});
        // The language is set back to English after the form, so later cases and later tests see
        // English text.
        SetLanguage(c.language);
        {
            TInternetForm form(&link);
            form.SetInternetTick = host.SetInternetTick;
            (form.*c.side)->click();
            form.Address_Edit->setText(QStringLiteral("127.0.0.1"));
            form.ServerPort_Edit->setText(QString::number(port));
            form.clientPort_Edit->setText(QString::number(port));
            // OK's return value is not what is being tested. The outcome is checked through the
            // notices and the link's state.
            form.BitBtn1Click();
        }
        SetLanguage(LanguageEnglish);

        const QStringList errors = notifier.Texts(TRecordingNotifier::TKind::Error);
        ASSERT_EQ(errors.size(), 1) << errors.join('|').toStdString();
        EXPECT_TRUE(errors[0].startsWith(QString::fromUtf8(c.message))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String("libdaxo_net.so")));
        EXPECT_TRUE(errors[0].contains(noModule.path())) << "where it was looked for";
        // Off, as after any relay that could not start.
        EXPECT_EQ(Details().ConnectionType, 0);
        EXPECT_EQ(Details().Active, 0);
        EXPECT_FALSE(tick);
        EXPECT_TRUE(std::find(caption.begin(), caption.end(), true) == caption.end());
        EXPECT_FALSE(link.Sender().Active());
        // Receiver port 0, together with a successful listen on the same port, shows that no
        // half-started server kept the port.
        EXPECT_EQ(link.Receiver().Port(), 0);
        QTcpServer sameport;
        EXPECT_TRUE(sameport.listen(QHostAddress::Any, port)) << "nobody holds the port";
        sameport.close();

        // Once the module is there, the same link starts as it would have.
        UseProgramModuleFolders(ProgramModuleFolders(QStringLiteral(DAXO_MODULE_DIR)));
        QTcpServer peer;
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
        // A client needs something listening, so it is pointed at the peer. A server reuses the
        // port freed above.
        Details().ConnectionType = c.side == &TInternetForm::Server_Radio ? 1 : 2;
        Details().Address = QStringLiteral("127.0.0.1");
        Details().Port = c.side == &TInternetForm::Server_Radio ? port : peer.serverPort();
        ASSERT_TRUE(link.Apply());
        if (c.side == &TInternetForm::Server_Radio)
            EXPECT_EQ(link.Receiver().Port(), port);
        else
            EXPECT_TRUE(WaitUntil([&] { return link.Sender().Active(); }));
        // The link is stopped before the next case creates a new link.
        link.Deactivate();
    }
}

} // namespace
