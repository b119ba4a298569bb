#pragma once
// Access keys (the underlined letter: Alt+letter on a toolbar, the letter in an open menu) for
// menus and toolbars whose captions come from the translation tables. Each item takes the
// first letter of its caption that no other item of the same menu or window has taken, so the
// keys never clash in any language and follow the captions when the language changes.
//
// The captions themselves stay as the tables give them: menu items carry their key only while
// the menu is open, toolbar buttons carry it on the button.
#include <QList>
#include <QString>
#include <QStringList>

class QMenu;
class QToolBar;

namespace AccessKeys
{
// A name the user, a file or a logger gave (a channel, a test, a file, a memory store) as a
// caption that Qt shows as written on a button, check box, menu item, tab or group box: every
// "&" doubled, so "P&L" reads "P&L", not "PL" with Alt+L taken as its key.
QString Plain(const QString &name);

// The captions with "&" before each chosen letter. A caption that already has a key keeps it,
// an empty one or one without a free letter gets none; "&&" stays a literal ampersand.
QStringList Assign(const QStringList &captions);

// Gives the menu's items (and its submenus' items, when they open) their keys each time it
// opens, and takes them off again when it closes.
void ManageMenu(QMenu *menu);

// Gives the buttons of these toolbars, which share one window, keys that differ over all of
// them; kept up to date as items come, go, change caption or show and hide.
void ManageToolBars(const QList<QToolBar *> &bars);
} // namespace AccessKeys
