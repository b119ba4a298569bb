// The port window's menus over fake ports: where the submenus go, what the port items show,
// what choosing a port or a language does.
#include "link/ui/COMPortForm.h"
#include "../FakePort.h"
#include "../LinkTestSupport.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "link/LiveValues.h"
#include "link/PortSelection.h"
#include "link/UsbDetection.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// A device source that always reports an empty list, so the form's USB detection never finds a
// logger and only the menus decide which port opens.
class TNoDevices final : public TUsbDeviceSource
{
public:
    QList<TUsbSerialDevice> SerialDevices() override { return {}; }
};

// Builds a listed port from a name and a description and leaves the other four fields empty.
TSystemPortInfo Listed(const char *name, const char *description = "")
{
    return {QString::fromLatin1(name), QString::fromLatin1(description), {}, {}, {}, {}};
}

// Separators become "-" so that a whole menu, separators included, compares as one string list.
QStringList Captions(const QList<QAction *> &actions)
{
    QStringList captions;
    for (const QAction *a : actions)
        captions.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}
} // namespace

class COMPortFormTest : public ::testing::Test
{
protected:
    COMPortFormTest() : FScope(Notes)
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        CreateGlobalVariables(setup);
        GlobalVariables->RealTimeMode = 1;
        // After this call Fake is the port the form opens, and the entries of Probes are what
        // probing a port name reports, as the tests below set them.
        UseFakePorts(Fake, Probes);
        Comms = &FComms;
        Form = std::make_unique<TCOMPortForm>(&FDevices);
        // The lambda returns Ports as it is at each call, so a test can fill Ports after the form
        // exists and before the menu is opened.
        Form->Ports().Lister = [this] { return Ports; };
        // As the device link hands them over in the program.
        Form->Ports().SetLiveValues(&FComms);
        // Live only while the global variables exist and RealTimeMode is nonzero; the constructor
        // sets it to 1.
        Form->Ports().IsLive = [] { return GlobalVariables && GlobalVariables->RealTimeMode; };

        // Options plays the program's options menu: two items of its own and a hidden baud
        // submenu, so tests can see where the form inserts its submenus and where the baud menu
        // goes.
        Options.addAction(QStringLiteral("Units"));
        Options.addAction(QStringLiteral("WideScreen"));
        Baud.setTitle(QStringLiteral("Baud Rate"));
        Baud.addAction(QStringLiteral("115200"));
        Options.addMenu(&Baud)->setVisible(false);
    }
    ~COMPortFormTest() override
    {
        // The form goes first, while the Comms and global variables it was given still exist.
        Form.reset();
        Comms = nullptr;
        TSerialPortFactory::Reset();
        DestroyGlobalVariables();
    }

    // Opens the port submenu as the user does, which lists the ports afresh.
    QList<QAction *> OpenPortMenu()
    {
        // Emitting aboutToShow runs the same refresh that opening the submenu would.
        emit Form->PortSubmenu()->aboutToShow();
        return Form->PortItems();
    }
    // Matches on the action's data, the port name, rather than its caption; null when no item has
    // that name.
    QAction *Item(const QString &name)
    {
        for (QAction *a : Form->PortItems()) {
            if (a->data().toString() == name)
                return a;
        }
        return nullptr;
    }
    // Icons are compared by cache key against the form's own image, so only that exact image
    // matches.
    bool HasImage(const QAction *item, int image) const
    {
        return item->icon().cacheKey() == Form->Image(image).cacheKey();
    }

    TFakePort *Fake = nullptr;
    QHash<QString, TPortProbe> Probes;
    QList<TSystemPortInfo> Ports;
    TRecordingNotifier Notes;
    QMenu Options;
    QMenu Baud;
    std::unique_ptr<TCOMPortForm> Form;

private:
    TNoDevices FDevices;
    TComms FComms;
    TNotifierScope FScope;
};

TEST_F(COMPortFormTest, SubmenusTakeTheirPlacesAndGoAgainWithoutATrace)
{
    SetLanguage(LanguageGerman);
    // Options is given as both the port and the language parent, and Baud as the menu to move.
    Form->BuildPortAndLanguageMenus(&Options, &Options, &Baud);
    ASSERT_TRUE(Form->PortSubmenu());
    ASSERT_TRUE(Form->LanguageSubmenu());
    EXPECT_EQ(Captions(Options.actions()),
              (QStringList{QStringLiteral("COM Anschlussbuchse Auswahl"), QStringLiteral("Sprache"),
                           QStringLiteral("Units"), QStringLiteral("WideScreen")}));
    // The baud rates moved to the port submenu's end, hidden until the terminal shows them.
    const QList<QAction *> portEntries = Form->PortSubmenu()->actions();
    ASSERT_FALSE(portEntries.isEmpty());
    EXPECT_EQ(portEntries.last(), Baud.menuAction());
    EXPECT_FALSE(Baud.menuAction()->isVisible());

    // The current language is marked.
    const QList<QAction *> languages = Form->LanguageItems();
    EXPECT_EQ(Captions(languages),
              (QStringList{QStringLiteral("English"), QStringLiteral("Français"),
                           QStringLiteral("Deutsch"), QStringLiteral("Italiano")}));
    for (const QAction *a : languages)
        EXPECT_EQ(HasImage(a, 3), a->data().toInt() == LanguageGerman) << a->text().toStdString();

    Fake->Open(QStringLiteral("ttyS0"));
    // Destroying the menus closes the open port and leaves Options with only its own two items,
    // Baud among neither.
    Form->DestroyMenus();
    EXPECT_FALSE(Fake->IsOpen()); // rebuilding the menus closes the port
    EXPECT_EQ(Captions(Options.actions()),
              (QStringList{QStringLiteral("Units"), QStringLiteral("WideScreen")}));
    EXPECT_FALSE(Baud.menuAction()->isVisible());
    // English again before the rebuild, so the language submenu is captioned "Language".
    SetLanguage(LanguageEnglish);

    // Built again, with the language only (editions without a port menu).
    Form->BuildPortAndLanguageMenus(nullptr, &Options);
    EXPECT_FALSE(Form->PortSubmenu());
    EXPECT_EQ(Captions(Options.actions()),
              (QStringList{QStringLiteral("Units"), QStringLiteral("Language"),
                           QStringLiteral("WideScreen")}));
}

TEST_F(COMPortFormTest, EditionsWithoutItalianOfferThreeLanguages)
{
    // Editions 1 and 2 get three language items and 0, 3 and 4 get four; each pass rebuilds the
    // menus, so the count is that edition's alone.
    const struct {
        uint8_t Edition;
        int Items;
    } cases[] = {{0, 4}, {1, 3}, {2, 3}, {3, 4}, {4, 4}};
    for (const auto &c : cases) {
        GlobalVariables->Constants.Edition = c.Edition;
        Form->BuildPortAndLanguageMenus(nullptr, &Options);
        EXPECT_EQ(Form->LanguageItems().size(), c.Items) << int(c.Edition);
    }
}

TEST_F(COMPortFormTest, PortItemsShowTheStateOfEachPort)
{
    Form->BuildPortAndLanguageMenus(&Options, nullptr);
    Ports = {Listed("ttyS0"), Listed("ttyS1", "Modem"), Listed("ttyUSB0"), Listed("ttyACM0")};
    // Busy by another program: the item below is disabled. ttyACM0 is also Busy, but as our own
    // open port it stays enabled and shows ImageConnected.
    Probes[QStringLiteral("ttyUSB0")] = TPortProbe::Busy; // another program has it
    Probes[QStringLiteral("ttyACM0")] = TPortProbe::Busy; // we have it, below
    ASSERT_TRUE(Form->Ports().SelectPort(QStringLiteral("ttyACM0")));

    const QList<QAction *> items = OpenPortMenu();
    // The test expects ttyS1 disabled, though it differs from ttyS0 only by its "Modem"
    // description.
    ASSERT_EQ(Captions(items), (QStringList{QStringLiteral("ttyS0"), QStringLiteral("ttyS1"),
                                            QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM0")}));
    const struct {
        const char *Name;
        bool Enabled;
        int Image;
    } expected[] = {{"ttyS0", true, ImageNone},
                    {"ttyS1", false, ImageNone},
                    {"ttyUSB0", false, ImageNone},
                    {"ttyACM0", true, ImageConnected}};
    for (const auto &e : expected) {
        const QAction *item = Item(QString::fromLatin1(e.Name));
        ASSERT_TRUE(item) << e.Name;
        EXPECT_EQ(item->isEnabled(), e.Enabled) << e.Name;
        EXPECT_TRUE(HasImage(item, e.Image)) << e.Name;
    }

    // Once our port closes its item says so without the menu being opened again.
    Probes[QStringLiteral("ttyACM0")] = TPortProbe::Free;
    Form->Ports().ClosePort();
    // Polled, since the item changes after the close and the menu is not reopened to refresh it.
    EXPECT_TRUE(WaitUntil([this] {
        const QAction *item = Item(QStringLiteral("ttyACM0"));
        return item && HasImage(item, ImageClosed);
    }));
    // Opening the menu again lists the ports once, not twice.
    EXPECT_EQ(OpenPortMenu().size(), 4);
}

TEST_F(COMPortFormTest, ChoosingAPortItemOpensItAndStoresIt)
{
    Form->BuildPortAndLanguageMenus(&Options, nullptr);
    Ports = {Listed("ttyS0"), Listed("ttyACM0")};
    OpenPortMenu();
    Item(QStringLiteral("ttyS0"))->trigger();
    ASSERT_TRUE(Fake->IsOpen());
    EXPECT_EQ(Fake->PortName(), QStringLiteral("ttyS0"));

    // The same fake port is reused, now named ttyACM0, and this choice leaves the buffer-full
    // threshold at 6144.
    Item(QStringLiteral("ttyACM0"))->trigger();
    EXPECT_EQ(Fake->PortName(), QStringLiteral("ttyACM0"));
    EXPECT_EQ(Comms->BufferFullThreshold, 6144);
    QString stored;
    TRegistryRoutines::ReadWriteString(u"\\Options", u"CommPort", false, RegRead, stored);
    EXPECT_EQ(stored, QStringLiteral("ttyACM0"));
    // The chosen item is marked at once, the others not.
    EXPECT_TRUE(HasImage(Item(QStringLiteral("ttyACM0")), ImageSelected));
    EXPECT_TRUE(HasImage(Item(QStringLiteral("ttyS0")), ImageNone));

    // Neither the same port again nor any port during a command session changes anything.
    QList<bool> states;
    // The receiver object ends the connection when the test ends, before the form goes.
    QObject watching;
    QObject::connect(&Form->Ports(), &TPortSelection::PortStateChanged, &watching,
                     [&](bool open) { states.append(open); });
    // Choosing the port already open, and any port while CommandSession is 1, must emit no state
    // change and keep ttyACM0 selected.
    Item(QStringLiteral("ttyACM0"))->trigger();
    Comms->CommandSession = 1;
    Item(QStringLiteral("ttyS0"))->trigger();
    Comms->CommandSession = 0;
    EXPECT_TRUE(states.isEmpty());
    EXPECT_EQ(Form->Ports().SelectedPort(), QStringLiteral("ttyACM0"));
}

TEST_F(COMPortFormTest, ChoosingAnotherLanguageAsksForARestart)
{
    // Stored value 1 is what choosing the first item, English, matches, so that choice asks for
    // nothing.
    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegWrite, 1);
    Form->BuildPortAndLanguageMenus(nullptr, &Options);
    const QList<QAction *> items = Form->LanguageItems();
    ASSERT_EQ(items.size(), 4);

    items[0]->trigger(); // English, as stored
    EXPECT_TRUE(Notes.Notices.isEmpty());

    items[2]->trigger(); // German
    // Choosing the third item, German, stores 3, and a restart is asked for once.
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", false, RegRead, 0), 3);
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("You must now restart for your changes to take affect")});
    // Only the chosen item carries image 3, the mark that the language test above also checks for
    // the current language.
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(HasImage(items[i], 3), i == 2);
}
