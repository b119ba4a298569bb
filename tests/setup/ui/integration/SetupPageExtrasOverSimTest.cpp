// The set-up window's display-module page, its CAN bus operation help and what it asks after a
// configuration file brought new logger settings, on a whole exchange with the simulated
// logger: a display module sits on the logger's bus beside the frequency module, and its
// editor is opened from the page, edited, written and read back through the logger's relay.
#include "SetupWindowFixture.h"

#include "MemoryModuleSim.h"
#include "core/model/GlobalVariables.h"
#include "modules/ui/DisplayEditorWindow.h"
#include "platform/Translations.h"
#include "setup/ui/DisplayModuleButton.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace
{

class SetupPageExtrasTest : public SetupWindowTest
{
protected:
    SetupPageExtrasTest()
    {
        TSimModule display = TSimModule::Make(18, 4711, 18, 0);
        display.Memory = Display;
        Sim.Setup().Modules.append(display);
        MakeSetup();
    }

    // Clicks the button and, once the editor is up (modal), hands it to the step.
    void WithEditor(QAbstractButton *button,
                    const std::function<void(TDisplayEditorWindow &)> &step)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *editor = qobject_cast<TDisplayEditorWindow *>(QApplication::activeModalWidget());
            if (!editor || seen)
                return;
            seen = true;
            poll.stop();
            step(*editor);
            editor->close();
        });
        poll.start();
        button->click();
        EXPECT_TRUE(seen) << "the editor did not open";
    }

    std::shared_ptr<TMemoryModuleSim> Display =
        std::make_shared<TMemoryModuleSim>(TMemoryModuleSim::Display(18));
};

TEST_F(SetupPageExtrasTest, TheDisplayPageOpensTheEditorWhichWritesWhatReadsBack)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    auto *channels = Find<QTabWidget>(window, "Channels_PageControl");
    QWidget *family = channels->findChild<QWidget *>(QStringLiteral("MFDModules"));
    ASSERT_NE(family, nullptr);
    const int familyTab = channels->indexOf(family);
    EXPECT_TRUE(channels->isTabVisible(familyTab));
    EXPECT_EQ(channels->tabText(familyTab), QStringLiteral("Multi Function Display"));
    auto *pages = family->findChild<QTabWidget *>(QStringLiteral("MFD_PageControl"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 1);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("004711 - F/W 18.00"));
    auto *button = Find<QAbstractButton>(window, "SetupMFD_Btn");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Setup Multifunction Display"));
    EXPECT_EQ(Display->Committed(225, 1), QByteArray(1, char(9)));

    bool setupHidden = false;
    WithEditor(button, [&](TDisplayEditorWindow &editor) {
        setupHidden = !window->isVisible();
        auto *contrast = editor.findChild<QSlider *>(QStringLiteral("Contrast_Slider"));
        ASSERT_NE(contrast, nullptr);
        EXPECT_EQ(contrast->value(), 9);
        contrast->setValue(4);
        EXPECT_TRUE(editor.ApplyItem()->isEnabled());
        editor.ApplyClicked();
        EXPECT_FALSE(editor.ApplyItem()->isEnabled()) << "every step was written";
    });
    EXPECT_TRUE(setupHidden) << "the set-up window steps aside while the editor runs";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Display->Commits(), 1);
    EXPECT_EQ(Display->Committed(225, 1), QByteArray(1, char(4)));
    // The bus was scanned again before the read: the page still names the module.
    EXPECT_EQ(pages->count(), 1);
    EXPECT_TRUE(channels->isTabVisible(channels->indexOf(family)));
    EXPECT_EQ(Find<QAbstractButton>(window, "SetupMFD_Btn"), button);

    // Opened again, the editor reads the new setting back from the module.
    WithEditor(button, [&](TDisplayEditorWindow &editor) {
        EXPECT_EQ(editor.findChild<QSlider *>(QStringLiteral("Contrast_Slider"))->value(), 4);
    });
    EXPECT_TRUE(Texts(TRecordingNotifier::TKind::Error).isEmpty())
        << Texts(TRecordingNotifier::TKind::Error).join(QLatin1Char('|')).toStdString();
    CloseWith(window);
    EXPECT_TRUE(Setup->Closed());
}

// The button's frame is a fifth larger each way with the wide-screen option, truncated to
// whole pixels, and centred on its tab on either screen; its picture stands above the caption.
TEST_F(SetupPageExtrasTest, TheDisplayButtonsFrameGrowsOnAWideScreenAndStaysCentred)
{
    const bool ownModel = GlobalVariables == nullptr;
    if (ownModel) {
        TGlobalVariablesSetup model;
        model.CPUMeasureMilliseconds = 0;
        CreateGlobalVariables(model);
    }
    QSize normal;
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide screen" : "normal screen");
        GlobalVariables->Options.WideScreen = wide ? 1 : 0;
        if (TDAXOSetupBase *open = OpenSetupWindow())
            delete open;
        MakeSetup();
        TDAXOIISetup_Form *window = Open();
        ASSERT_NE(window, nullptr);
        Find<QAction>(window, "channels_Item")->trigger();
        auto *channels = Find<QTabWidget>(window, "Channels_PageControl");
        channels->setCurrentWidget(channels->findChild<QWidget *>(QStringLiteral("MFDModules")));
        QCoreApplication::processEvents();
        auto *frame = Find<TMFD_SetupBtn_Frame>(window, "MFD_SetupBtn_Frame1");
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->isVisible());
        const QSize design = frame->DesignSize();
        if (wide) {
            EXPECT_EQ(design, normal) << "the design does not depend on the option";
            EXPECT_EQ(frame->size(), QSize(int(design.width() * 1.2), int(design.height() * 1.2)));
        } else {
            normal = design;
            EXPECT_EQ(frame->size(), design);
        }
        const QRect tab = frame->parentWidget()->rect();
        EXPECT_LE(std::abs(frame->geometry().center().x() - tab.center().x()), 1);
        EXPECT_LE(std::abs(frame->geometry().center().y() - tab.center().y()), 1);
        auto *button = Find<QToolButton>(window, "SetupMFD_Btn");
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->iconSize().width(), wide ? int(48 * 1.2) : 48);
        EXPECT_EQ(button->size(), frame->size()) << "the button fills its frame";
        CloseWith(window);
    }
    GlobalVariables->Options.WideScreen = 0;
    if (ownModel)
        DestroyGlobalVariables();
}

TEST_F(SetupPageExtrasTest, AModuleGoneFromTheBusOpensNoEditor)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    auto *button = Find<QAbstractButton>(window, "SetupMFD_Btn");
    ASSERT_NE(button, nullptr);
    // Unplugged after the window opened: the rescan before the read no longer finds it.
    Sim.Setup().Modules.removeLast();
    button->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Display->Messages().isEmpty());
    auto *channels = Find<QTabWidget>(window, "Channels_PageControl");
    EXPECT_FALSE(channels->isTabVisible(
        channels->indexOf(channels->findChild<QWidget *>(QStringLiteral("MFDModules")))));
    CloseWith(window);
}

TEST_F(SetupPageExtrasTest, BusOperationHelpExplainsBothRoles)
{
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    auto *help = Find<QPushButton>(window, "BusOperationHelp_Btn");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->parentWidget(), Find<QGroupBox>(window, "CANBusOperation_RadioGroup"));
    Notes.Notices.clear();
    help->click();
    EXPECT_EQ(Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral(
                  "CAN Bus Operation\r\n\r\nInternal\r\nDAXO receives and transmits CAN, for use "
                  "with external DAXO modules\r\n\r\nExternal\r\nDAXO transmits CAN only")});

    const int language = Language();
    SetLanguage(LanguageFrench);
    Notes.Notices.clear();
    help->click();
    SetLanguage(language);
    ASSERT_EQ(Texts(TRecordingNotifier::TKind::Info).size(), 1);
    EXPECT_TRUE(Texts(TRecordingNotifier::TKind::Info)
                    .first()
                    .endsWith(QStringLiteral("DAXO transmet seulement CAN")));
    CloseWith(window);
}

// A configuration file's logger settings reach an open output dialog; without one, the user
// is asked to open it and load the file again.
TEST_F(SetupPageExtrasTest, NewLoggerSettingsAskForOutputConfigureUnlessItIsOpen)
{
    const auto opener = OutputConfigurationOpener();
    SetOutputConfigurationOpener([](TDAXOSetupBase &) {});
    bool open = false;
    SetOutputConfigurationOpen([&open](const TDAXOSetupBase &) { return open; });
    TDAXOIISetup_Form *window = Open();
    ASSERT_NE(window, nullptr);
    const QString asked = QStringLiteral("In order to correctly load output configure settings "
                                         "please open output configure and reload file");
    Notes.Notices.clear();
    Host.RefreshSetupWindow();
    EXPECT_EQ(Texts(TRecordingNotifier::TKind::Info), QStringList{asked});

    open = true;
    Notes.Notices.clear();
    Host.RefreshSetupWindow();
    EXPECT_TRUE(Texts(TRecordingNotifier::TKind::Info).isEmpty());
    CloseWith(window);
    SetOutputConfigurationOpen({});
    SetOutputConfigurationOpener(opener);
}

} // namespace
