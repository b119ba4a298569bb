#include <gtest/gtest.h>

#include "platform/widgets/AccessKeys.h"

#include "ShownCaption.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

TEST(AccessKeys, EachCaptionTakesAFreeLetterWordStartsFirst)
{
    const struct {
        QStringList captions;
        QStringList expected;
    } cases[] = {
        // Word starts first, then any letter; a letter is taken whatever its case.
        {{"Load All", "Save", "Summary", "Settings"},
         {"&Load All", "&Save", "S&ummary", "S&ettings"}},
        {{"Open In Notepad", "Append file to Main"}, {"&Open In Notepad", "&Append file to Main"}},
        {{"Load", "Load Compare File 1"}, {"&Load", "Load &Compare File 1"}},
        // A key a caption already has stays and is not given twice.
        {{"Graph", "&Grid"}, {"G&raph", "&Grid"}},
        // "&&" is an ampersand, not a key.
        {{"Start / Finish && Splits"}, {"&Start / Finish && Splits"}},
        {{"&&", "Save"}, {"&&", "&Save"}},
        // No letter left, or nothing to take one from: no key.
        {{"ab", "ba", "ab"}, {"&ab", "&ba", "ab"}},
        {{"", "  ", "115200", "57600"}, {"", "  ", "&115200", "&57600"}},
        // Other alphabets and accents are letters too.
        {{"Réglages", "Rapport", "Échelle"}, {"&Réglages", "R&apport", "&Échelle"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.captions.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(AccessKeys::Assign(c.captions), c.expected);
    }
}

TEST(AccessKeys, MenuItemsCarryTheirKeysOnlyWhileTheMenuIsOpen)
{
    QMenu menu;
    QAction *save = menu.addAction(QStringLiteral("Save"));
    QAction *summary = menu.addAction(QStringLiteral("Summary"));
    menu.addSeparator();
    QAction *hidden = menu.addAction(QStringLiteral("Hidden"));
    hidden->setVisible(false);
    QMenu *sub = menu.addMenu(QStringLiteral("Units"));
    QAction *metres = sub->addAction(QStringLiteral("Metres"));
    AccessKeys::ManageMenu(&menu);

    emit menu.aboutToShow();
    EXPECT_EQ(save->text(), QStringLiteral("&Save"));
    EXPECT_EQ(summary->text(), QStringLiteral("S&ummary"));
    EXPECT_EQ(sub->menuAction()->text(), QStringLiteral("U&nits"));
    EXPECT_EQ(hidden->text(), QStringLiteral("Hidden"));
    // A submenu gets its own keys when it opens.
    emit sub->aboutToShow();
    EXPECT_EQ(metres->text(), QStringLiteral("&Metres"));
    emit sub->aboutToHide();
    EXPECT_EQ(metres->text(), QStringLiteral("Metres"));

    // A caption changed while the menu is open (a new language) is not overwritten.
    summary->setText(QStringLiteral("Résumé"));
    emit menu.aboutToHide();
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
    EXPECT_EQ(summary->text(), QStringLiteral("Résumé"));
    EXPECT_EQ(sub->menuAction()->text(), QStringLiteral("Units"));
    emit menu.aboutToShow();
    EXPECT_EQ(summary->text(), QStringLiteral("&Résumé"));
}

// A channel, file or test name shown on a widget keeps every "&" it holds: none of them becomes
// the widget's access key, and in the menus and toolbars that get keys the name's item takes a
// free letter of its own, as any caption does.
TEST(AccessKeys, NamesShowEveryAmpersandAndGetTheirKeyLikeAnyCaption)
{
    const struct {
        QString Name;
        QString MenuKey; // the key the item carries in the open menu beside "Save"
    } cases[] = {
        {QStringLiteral("P&L"), QStringLiteral("Alt+P")},
        {QStringLiteral("R&D run.kvo"), QStringLiteral("Alt+R")},
        {QStringLiteral("Save & Go"), QStringLiteral("Alt+G")},
        {QStringLiteral("Oil && Water"), QStringLiteral("Alt+O")},
        {QStringLiteral("Brake&"), QStringLiteral("Alt+B")},
        {QStringLiteral("&"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        const QString caption = AccessKeys::Plain(c.Name);
        QCheckBox box(caption);
        EXPECT_EQ(ShownCaption(box.text()), c.Name);
        EXPECT_TRUE(QKeySequence::mnemonic(box.text()).isEmpty());

        QMenu menu;
        menu.addAction(QStringLiteral("Save"));
        QAction *item = menu.addAction(caption);
        AccessKeys::ManageMenu(&menu);
        emit menu.aboutToShow();
        EXPECT_EQ(ShownCaption(item->text()), c.Name);
        EXPECT_EQ(QKeySequence::mnemonic(item->text()).toString(), c.MenuKey);
        emit menu.aboutToHide();
        EXPECT_EQ(item->text(), caption);

        QToolBar bar;
        bar.addAction(QStringLiteral("Save"));
        QAction *button = bar.addAction(caption);
        AccessKeys::ManageToolBars({&bar});
        QApplication::processEvents();
        const QString shown = qobject_cast<QToolButton *>(bar.widgetForAction(button))->text();
        EXPECT_EQ(ShownCaption(shown), c.Name);
        EXPECT_EQ(QKeySequence::mnemonic(shown).toString(), c.MenuKey);
    }
}
