// The PC-logging window as the user meets it: it logs from the moment it is shown, says why
// Graph and Record cannot be used, asks before closing in live mode, refuses to close while a
// command runs, and steps aside while the terminal has the port.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "../../link/LiveModel.h"
#include "LiveUiSupport.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "live/ui/DiskLogging.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"

#include <QLabel>
#include <QScreen>

namespace
{

class DiskLoggingWindowTest : public ::testing::Test
{
protected:
    DiskLoggingWindowTest()
    {
        TRegistryRoutines::DeleteSection(Sections::LogFile);
        CreateLiveModel(&comms);
        Comms = &comms;
        comms.ChannelMask = 0x3;
        comms.LogFilePrefix = QStringLiteral("dizad_");
        settings.LogFolder = dir.path();
        host.Live = [] { return GlobalVariables && GlobalVariables->RealTimeMode; };
        host.LoadFile = [](const QString &) { return true; };
        host.ShowGraph = [] {};
    }
    ~DiskLoggingWindowTest() override
    {
        delete window;
        Comms = nullptr;
        DestroyGlobalVariables();
    }

    TDiskLogging *Open(bool device = true)
    {
        window = new TDiskLogging(services, nullptr, comms, &receiver, host,
                                  std::make_unique<TFakeRecorder>(device), settings);
        return window;
    }

    QTemporaryDir dir;
    TComms comms;
    TStreamReceiver receiver{comms};
    TServices services;
    TDiskLoggingHost host;
    TPcLogSettings settings;
    QPointer<TDiskLogging> window;
    TRecordingNotifier notifier;
    TNotifierScope scope{notifier};
};

TEST_F(DiskLoggingWindowTest, ShowingArmsANewFileAndTheWindowIsTheSeamWhileItLives)
{
    Open()->show();
    EXPECT_EQ(services.PcLogging.DiskLogging, window.data());
    EXPECT_TRUE(comms.LoggingOn);
    EXPECT_FALSE(window->Start_Btn->isEnabled());
    EXPECT_TRUE(window->Stop_Btn->isEnabled());
    ASSERT_TRUE(receiver.Receivers.LogSample);

    delete window;
    EXPECT_EQ(services.PcLogging.DiskLogging, nullptr);
    EXPECT_FALSE(receiver.Receivers.LogSample);
    // Nothing is logged while the window does not exist.
    EXPECT_FALSE(comms.LoggingOn);
}

TEST_F(DiskLoggingWindowTest, GraphAndRecordSayWhyTheyCannotBeUsed)
{
    Open(false)->show();
    window->FunctionKey(3);
    EXPECT_FALSE(window->Graph_Btn->isEnabled());
    EXPECT_FALSE(window->Graph_Btn->toolTip().isEmpty());
    window->VoiceTagging_CheckBox->click();
    EXPECT_TRUE(window->VoiceTagging_GroupBox->isVisible());
    EXPECT_FALSE(window->Record_VoiceTag->isEnabled());
    EXPECT_EQ(window->Record_VoiceTag->toolTip(),
              QStringLiteral("No audio input device: voice tags cannot be recorded"));
    window->VoiceTagging_CheckBox->click();
    EXPECT_FALSE(window->VoiceTagging_GroupBox->isVisible());

    services.Graph.CreateMenu = [](QObject *) {};
    window->FunctionKey(7);
    window->FunctionKey(3);
    EXPECT_TRUE(window->Graph_Btn->isEnabled());
    EXPECT_TRUE(window->Graph_Btn->toolTip().isEmpty());
}

TEST_F(DiskLoggingWindowTest, ClosingInLiveModeAsksAndYesClearsTheOption)
{
    Open()->show();
    notifier.Answers = {TAnswer::No};
    window->close();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(GlobalVariables->Options.DiskLoggingOption, 1);

    window->Commands().Busy = true;
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(notifier.Texts(TRecordingNotifier::TKind::Question).size(), 1);
    window->Commands().Busy = false;

    notifier.Answers = {TAnswer::Yes};
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(GlobalVariables->Options.DiskLoggingOption, 0);
    EXPECT_FALSE(comms.LoggingOn);
}

TEST_F(DiskLoggingWindowTest, BlockingHidesOrDisablesAndGivesItBackWhereItWas)
{
    Open()->show();
    window->move(123, 77);
    const QPoint at = window->pos();
    window->SetBlocked(true, true);
    EXPECT_FALSE(window->isVisible());
    window->SetBlocked(false, true);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), at);
    window->SetBlocked(true, false);
    EXPECT_FALSE(window->isEnabled());
    window->SetBlocked(false, false);
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(DiskLoggingWindowTest, AFolderThatCannotBeMadeIsReported)
{
    settings.LogFolder = QStringLiteral("/proc/no-such-place/Log Files");
    Open()->show();
    comms.SpeedKnots = 5;
    comms.Time = 1;
    window->Commands().Writer().LogSample();
    QCoreApplication::processEvents();
    const QStringList errors = notifier.Texts(TRecordingNotifier::TKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Unable to create directory\n")));
    EXPECT_FALSE(comms.LoggingOn);
}

} // namespace

// In every language the window stays on the screen, also where it opens at the screen's right
// edge and its texts (French and Italian are the longest) make it wider than in English.
TEST_F(DiskLoggingWindowTest, TheWindowStaysOnTheScreenInEveryLanguage)
{
    for (int language : {LanguageEnglish, LanguageFrench, LanguageGerman, LanguageItalian}) {
        SetLanguage(language);
        Open();
        const QRect area = window->screen()->availableGeometry();
        // Where the English window stood at the right edge, as a stored place brings it back.
        window->move(area.right() - 300, area.top() + 200);
        window->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << "language " << language << ": " << window->frameGeometry().right() << " > "
            << area.right();
        // A longer status widens it while shown.
        window->Status_Label->setText(QString(80, QLatin1Char('x')));
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(window->frameGeometry())) << "language " << language;
        delete window;
    }
    SetLanguage(LanguageEnglish);
}
