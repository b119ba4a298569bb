/*
 * Checks how TLargeButtons hides and restores button captions on a freshly built TMain. The
 * fixture builds the window, lets its creation finish, then wraps it in TLargeButtons. SetText
 * writes the stored large-buttons option and reapplies the layout, the same way changing the
 * option does. The first test compares the captions, the two toolbars and the Tools menu against
 * snapshots taken before InitLargeButtons. The second test checks that navigator menus linked by
 * window kind get their captions back from a store kept for each kind.
 */
#include <gtest/gtest.h>

#include "core/model/GlobalVariables.h"
#include "core/ui/LargeButtons.h"
#include "core/ui/MainWindow.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>

namespace
{
class LargeButtonLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsStore::SetApplicationTitle(QStringLiteral("DAXO Tools"));
        FMain = std::make_unique<TMain>(QStringLiteral("DAXO Tools"), QStringList());
        // The window finishes part of its creation from the event queue, so events are processed
        // before TLargeButtons reads the toolbars.
        QCoreApplication::processEvents();
        FButtons = std::make_unique<TLargeButtons>(*FMain);
    }
    void SetText(bool shown)
    {
        // The option is stored as the integer 1 or 0. ApplyButtonTextLayout reads it back from
        // there, so the test changes the option and not the buttons.
        GlobalVariables->Options.SetLargeButtons(shown ? 1 : 0);
        FButtons->ApplyButtonTextLayout();
    }
    // Captions are collected in action order, so comparing two lists also checks their order.
    static QStringList Texts(const QList<QAction *> &actions)
    {
        QStringList texts;
        for (const QAction *a : actions)
            texts << a->text();
        return texts;
    }
    std::unique_ptr<TMain> FMain;
    std::unique_ptr<TLargeButtons> FButtons;
};
} // namespace

TEST_F(LargeButtonLayout, HidingAndShowingTheTextTwiceRestoresTheMainWindow)
{
    // These snapshots, taken before any layout is applied, are what every later show must give
    // back exactly.
    const QStringList captions = Texts(FMain->TBToolbar2->actions());
    const QList<QAction *> top = FMain->TBToolbar4->actions();
    const QList<QAction *> tools = FMain->Tools_Menu->actions();

    FButtons->InitLargeButtons(); // nothing stored: the text starts hidden
    EXPECT_TRUE(FMain->LargeButtons_Item->isVisible());
    // With the text hidden, the fixed height loses 64 pixels: 165 - 64 = 101, for both the minimum
    // and the maximum.
    EXPECT_EQ(FMain->maximumHeight(), 165 - 64);
    EXPECT_EQ(FMain->minimumHeight(), 165 - 64);
    // TopToolbarCount records how many items left TBToolbar4, so they can be put back when the
    // text is shown.
    EXPECT_EQ(FButtons->TopToolbarCount(), int(top.size()));
    EXPECT_TRUE(FMain->TBToolbar4->actions().isEmpty());
    EXPECT_EQ(FMain->TBToolbar2->actions().last(), FMain->LargeButtons_Item);
    for (QAction *a : FMain->TBToolbar2->actions()) {
        if (a != FMain->LargeButtons_Item) {
            EXPECT_TRUE(a->text().isEmpty()) << a->objectName().toStdString();
        }
    }
    // The top toolbar's items, Show Button Text aside, now end the Tools menu.
    ASSERT_EQ(top.last(), FMain->LargeButtons_Item);
    // Only what lies past the Tools menu's original length is compared. It must equal the top
    // toolbar's items without the last one.
    EXPECT_EQ(FMain->Tools_Menu->actions().mid(tools.size()), top.mid(0, top.size() - 1));

    // Round 0 shows the text and then hides it again, and round 1 shows it once more. This proves
    // a second show after a hide still restores everything. No hide follows round 1, so the text
    // ends up shown.
    for (int round = 0; round < 2; ++round) {
        SetText(true);
        EXPECT_EQ(FMain->maximumHeight(), 165);
        EXPECT_EQ(FMain->minimumHeight(), 165);
        EXPECT_EQ(Texts(FMain->TBToolbar2->actions()), captions);
        EXPECT_EQ(FMain->TBToolbar4->actions(), top);
        EXPECT_EQ(FMain->Tools_Menu->actions(), tools);
        if (round == 0)
            SetText(false);
    }
    // With the text shown, the item is checked and its caption names the opposite action.
    EXPECT_TRUE(FMain->LargeButtons_Item->isChecked());
    EXPECT_EQ(FMain->LargeButtons_Item->text(), QStringLiteral("Button Text OFF"));
}

TEST_F(LargeButtonLayout, NavigatorCaptionsAreKeptPerWindowKind)
{
    FButtons->InitLargeButtons();
    auto meter = [] {
        auto *menu = new QMenu;
        for (const char *caption : {"Meter", "Set-up", "Close"})
            menu->addAction(QLatin1String(caption));
        return menu;
    };
    std::unique_ptr<QMenu> first(meter()), second(meter());
    // The value 6 is used here only as the key of a caption store.
    constexpr int MeterKind = 6;

    FButtons->LinkNavigatorMenu(first.get(), MeterKind);
    // While the text is hidden, only the first caption survives and the others are emptied.
    EXPECT_EQ(Texts(first->actions()), (QStringList{"Meter", "", ""}));
    EXPECT_EQ(FMain->LinkedNavigatorMenu(), first.get());
    // The second meter is stripped too; the store keeps the first meter's captions.
    second->actions()[1]->setText(QStringLiteral("Other"));
    // The second menu of the same kind is stripped as well. The next show restores "Set-up" and
    // not "Other", so the store still holds the captions from the first link.
    FButtons->LinkNavigatorMenu(second.get(), MeterKind);
    EXPECT_EQ(Texts(second->actions()), (QStringList{"Meter", "", ""}));

    SetText(true);
    // Linking again once the text is shown restores the captions from this kind's store.
    FButtons->LinkNavigatorMenu(second.get(), MeterKind);
    EXPECT_EQ(Texts(second->actions()), (QStringList{"Meter", "Set-up", "Close"}));
    // Another kind has a store of its own.
    std::unique_ptr<QMenu> graph(meter());
    // Kind 2 has no store of its own, and with the text shown its captions are left as they are.
    FButtons->LinkNavigatorMenu(graph.get(), 2);
    EXPECT_EQ(Texts(graph->actions()), (QStringList{"Meter", "Set-up", "Close"}));
}
