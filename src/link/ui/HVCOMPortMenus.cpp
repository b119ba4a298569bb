/*
 * Shows a THVCOMPort's port list and language choice as Qt submenus and passes clicks back to the
 * component. Build clears any earlier build, tells the component which menus exist, then adds the
 * submenus. The port items are recreated each time the port submenu is about to show, and the
 * language items are fixed at build time. Items are held through QPointer, so the item lists
 * tolerate actions that were deleted elsewhere.
 */
#include "link/ui/HVCOMPortMenus.h"

#include "link/HVCOMPort.h"
#include "link/ui/COMPortForm.h"

#include <QAction>

THVCOMPortMenus::THVCOMPortMenus(THVCOMPort &component, QMenu *comMenu, QMenu *languageMenu,
                                 QObject *parent)
    : QObject(parent), FComponent(component), FComMenu(comMenu), FLanguageMenu(languageMenu)
{
    // Each entry of the image array is loaded once, from PortMenuImage at the same index.
    for (int i = 0; i < int(FImages.size()); ++i)
        FImages[size_t(i)] = PortMenuImage(i);
}

THVCOMPortMenus::~THVCOMPortMenus()
{
    // Removes the submenus when the view goes, so none is left in the window's menus.
    Destroy();
}

QIcon THVCOMPortMenus::Image(int index) const
{
    // An index outside the array gives an empty icon; for example, Image(4) or Image(-1) returns
    // QIcon().
    return index >= 0 && index < int(FImages.size()) ? FImages[size_t(index)] : QIcon();
}

QList<QAction *> THVCOMPortMenus::PortItems() const
{
    return LiveActions(FPortItems);
}

QList<QAction *> THVCOMPortMenus::LanguageItems() const
{
    return LiveActions(FLanguageItems);
}

void THVCOMPortMenus::Build()
{
    // Clearing first means a second Build replaces the submenus instead of stacking another pair.
    Destroy();
    FComponent.HasComMenu = FComMenu != nullptr;
    FComponent.HasLanguageMenu = FLanguageMenu != nullptr;
    FComponent.CreateCOMMenu();
    if (FComMenu) {
        FPortSubmenu = FComMenu->addMenu(Image(ImageSelected), FComponent.ComMenuCaption());
        // The port submenu stays empty until it is first opened; each opening refills it from the
        // component.
        connect(FPortSubmenu, &QMenu::aboutToShow, this, &THVCOMPortMenus::RefreshPortList);
    }
    if (FLanguageMenu) {
        FLanguageSubmenu = FLanguageMenu->addMenu(Image(3), FComponent.LanguageMenuCaption());
        static const char *const names[] = {"English", "Français", "Deutsch", "Italiano"};
        // Each tag from 1 to 4 names the item names[tag - 1] and is stored as the item's data,
        // which is compared with Language() here and on click.
        for (int tag = 1; tag <= 4; ++tag) {
            QAction *item = FLanguageSubmenu->addAction(QString::fromUtf8(names[tag - 1]));
            item->setData(tag);
            if (tag == FComponent.Language())
                item->setIcon(Image(3));
            connect(item, &QAction::triggered, this, [this, item] { LanguageItemClick(item); });
            FLanguageItems.append(item);
        }
    }
}

void THVCOMPortMenus::Destroy()
{
    // This is read before the deletes, because the QPointers read null afterwards. DestroyCOMMenu
    // runs only after a Build, so destroying an unbuilt view leaves the component alone.
    const bool built = FPortSubmenu || FLanguageSubmenu;
    FPortItems.clear();
    FLanguageItems.clear();
    // Deleting a submenu also deletes the actions it created; deleting a null pointer does
    // nothing.
    delete FPortSubmenu.data();
    delete FLanguageSubmenu.data();
    if (built)
        FComponent.DestroyCOMMenu();
}

void THVCOMPortMenus::RefreshPortList()
{
    if (!FPortSubmenu)
        return;
    const QList<TPortEntry> entries = FComponent.PortList();
    for (const QPointer<QAction> &item : std::as_const(FPortItems)) {
        if (item) {
            FPortSubmenu->removeAction(item);
            // The action is destroyed later, from the event loop, so one still running a click
            // handler is not destroyed beneath it.
            item->deleteLater();
        }
    }
    FPortItems.clear();
    for (const TPortEntry &entry : entries) {
        QAction *item = FPortSubmenu->addAction(entry.Caption);
        // The entry's Name is kept as data; a click hands it back to the component.
        item->setData(entry.Name);
        item->setEnabled(entry.Enabled);
        item->setVisible(entry.Visible);
        item->setIcon(Image(entry.Image));
        connect(item, &QAction::triggered, this, [this, item] { PortItemClick(item); });
        FPortItems.append(item);
    }
}

void THVCOMPortMenus::PortItemClick(QAction *item)
{
    // If a refresh deletes the action during the component's call, chosen turns null and no icon
    // is set.
    QPointer<QAction> chosen(item);
    for (const QPointer<QAction> &a : std::as_const(FPortItems)) {
        if (a)
            a->setIcon(QIcon());
    }
    // Choosing waits a moment and runs the event loop; the item may go meanwhile.
    FComponent.PortItemClick(item->data().toString());
    if (chosen)
        chosen->setIcon(Image(ImageConnected));
}

void THVCOMPortMenus::LanguageItemClick(QAction *item)
{
    const int tag = item->data().toInt();
    // Choosing the current language again does nothing: the component is not called and the icons
    // stay.
    if (tag == FComponent.Language())
        return;
    FComponent.LanguageItemClick(tag);
    for (const QPointer<QAction> &a : std::as_const(FLanguageItems)) {
        if (a)
            a->setIcon(a == item ? Image(3) : QIcon());
    }
}
