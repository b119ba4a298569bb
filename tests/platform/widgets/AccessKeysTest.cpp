#include <gtest/gtest.h>

#include "platform/widgets/AccessKeys.h"

#include <QAction>
#include <QMenu>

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
