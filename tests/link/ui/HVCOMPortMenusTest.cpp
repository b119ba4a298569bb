// The menus of a window with a port of its own: what they offer and what choosing does.
#include "link/ui/HVCOMPortMenus.h"
#include "../FakePort.h"
#include "core/settings/RegistryRoutines.h"
#include "link/HVCOMPort.h"
#include "link/PortSelection.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <gtest/gtest.h>

// Checks the menus a window with its own port gets: the port submenu, filled when it is about to
// show, and the language submenu. The component is built on a fake port, and its port list and
// busy answers come from the fixture's fields. Build must run before the submenus exist, and
// Destroy closes the port and empties both parent menus. The stored port and language are written
// to the registry before Build, which reads them.
class HVCOMPortMenusTest : public ::testing::Test
{
protected:
    HVCOMPortMenusTest() : Component(QStringLiteral("CalPort"), Port)
    {
        // Ports are reported busy by adding entries to Probes before Build or before the submenu
        // shows.
        AnswerProbesFrom(Probes);
        // The lambda reads Listed each time it is called, so filling Listed after this line still
        // takes effect.
        Component.Lister = [this] { return Listed; };
        Listed = {{QStringLiteral("ttyS0"), {}, {}, {}, {}, {}},
                  {QStringLiteral("ttyS1"), {}, {}, {}, {}, {}},
                  {QStringLiteral("ttyS2"), {}, {}, {}, {}, {}}};
    }
    // Resets the serial port factory's shared state so one test's setup does not reach the next.
    ~HVCOMPortMenusTest() override { TSerialPortFactory::Reset(); }

    // Returns nullptr when no item carries that port name, so callers that dereference it rely on
    // the port being listed.
    QAction *Item(THVCOMPortMenus &menus, const char *name)
    {
        for (QAction *a : menus.PortItems()) {
            if (a->data().toString() == QLatin1String(name))
                return a;
        }
        return nullptr;
    }
    // Icons are compared by cache key, so this passes only when the action holds the menus' own
    // image, not merely a similar one.
    static bool HasImage(const THVCOMPortMenus &menus, const QAction *a, int image)
    {
        return a->icon().cacheKey() == menus.Image(image).cacheKey();
    }

    TFakePort Port;
    THVCOMPort Component;
    QHash<QString, TPortProbe> Probes;
    QList<TSystemPortInfo> Listed;
    QMenu ComMenu;
    QMenu LanguageMenu;
};

TEST_F(HVCOMPortMenusTest, PortMenuListsAndChoosesThePortOfTheWindow)
{
    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegWrite, 3);
    QString stored = QStringLiteral("ttyS1");
    TRegistryRoutines::ReadWriteString(u"\\Options", u"CalPort", true, RegWrite, stored);
    Probes[QStringLiteral("ttyS1")] = TPortProbe::Busy; // ours, once open
    Probes[QStringLiteral("ttyS2")] = TPortProbe::Busy; // another program's

    THVCOMPortMenus menus(Component, &ComMenu, &LanguageMenu);
    menus.Build();
    // Build opens the port stored under the component's name ("CalPort"), here ttyS1.
    ASSERT_TRUE(Port.IsOpen());
    ASSERT_TRUE(menus.PortSubmenu());
    EXPECT_EQ(menus.PortSubmenu()->title(), QStringLiteral("COM Anschlussbuchse Auswahl"));
    EXPECT_EQ(menus.LanguageSubmenu()->title(), QStringLiteral("Sprache"));

    // The item list is built only when the submenu is about to show, so it is empty until this
    // signal.
    emit menus.PortSubmenu()->aboutToShow();
    ASSERT_EQ(menus.PortItems().size(), 3);
    EXPECT_TRUE(HasImage(menus, Item(menus, "ttyS1"), 2));
    EXPECT_TRUE(Item(menus, "ttyS0")->isEnabled());
    // ttyS1 stays enabled and marked while ttyS2 is disabled, although both probe as busy: only
    // ttyS1 is the window's own open port.
    EXPECT_FALSE(Item(menus, "ttyS2")->isEnabled());

    // Choosing another port reopens the port on it and stores the new name in the registry.
    Item(menus, "ttyS0")->trigger();
    EXPECT_EQ(Port.PortName(), QStringLiteral("ttyS0"));
    EXPECT_TRUE(Port.IsOpen());
    QString now;
    TRegistryRoutines::ReadWriteString(u"\\Options", u"CalPort", false, RegRead, now);
    EXPECT_EQ(now, QStringLiteral("ttyS0"));
    EXPECT_TRUE(HasImage(menus, Item(menus, "ttyS0"), 2));
    EXPECT_TRUE(HasImage(menus, Item(menus, "ttyS1"), -1));

    // Opened again, the list is rebuilt, not added to.
    emit menus.PortSubmenu()->aboutToShow();
    EXPECT_EQ(menus.PortItems().size(), 3);

    // Destroy closes the port as well as removing both submenus.
    menus.Destroy();
    EXPECT_FALSE(Port.IsOpen());
    EXPECT_TRUE(ComMenu.actions().isEmpty());
    EXPECT_TRUE(LanguageMenu.actions().isEmpty());
}

TEST_F(HVCOMPortMenusTest, LanguageMenuMarksAndChangesTheLanguage)
{
    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegWrite, 1);
    // With no parent for the port menu, Build creates no port submenu and opens no port.
    THVCOMPortMenus menus(Component, nullptr, &LanguageMenu);
    menus.Build();
    EXPECT_FALSE(Port.IsOpen()); // no port menu: the window has no port to open
    EXPECT_FALSE(menus.PortSubmenu());
    const QList<QAction *> items = menus.LanguageItems();
    ASSERT_EQ(items.size(), 4);
    // Stored language 1 marks the first item, so item i stands for language i + 1.
    EXPECT_TRUE(HasImage(menus, items[0], 3));

    QList<int> changes;
    QObject watching;
    QObject::connect(&Component, &THVCOMPort::LanguageChanged, &watching,
                     [&](int language) { changes.append(language); });
    items[0]->trigger(); // the current one
    items[3]->trigger();
    // Triggering the current language emits nothing; triggering items[3] emits 4 once.
    EXPECT_EQ(changes, QList<int>{4});
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(HasImage(menus, items[i], 3), i == 3);
}
