#pragma once
// THVCOMPortMenus: the port and language submenus of a window that keeps a port of its own
// through THVCOMPort (link/HVCOMPort.h), the add-on modules' factory test window among them.
// A thin view: the list, the choice and the stored settings are THVCOMPort's.
//
// Build adds a port submenu to the window's COM menu (rebuilt each time it opens) and a
// language submenu to its language menu, each only when the window gives that menu; Destroy
// (or the destructor) removes both and closes the component's port. Images as the program's
// own port menu (PortMenuImage): 0 the port symbol, 1 chosen but closed, 2 connected, 3 the
// language symbol marking the current language.
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <array>

class QAction;
class THVCOMPort;

class THVCOMPortMenus final : public QObject
{
    Q_OBJECT
public:
    // comMenu and languageMenu may be null; the component must outlive this view.
    THVCOMPortMenus(THVCOMPort &component, QMenu *comMenu, QMenu *languageMenu,
                    QObject *parent = nullptr);
    ~THVCOMPortMenus() override;

    // Reads the component's settings (opening its port when it opens by itself) and adds the
    // submenus.
    void Build();
    void Destroy();
    void RefreshPortList();

    QMenu *PortSubmenu() const { return FPortSubmenu; }
    QMenu *LanguageSubmenu() const { return FLanguageSubmenu; }
    QList<QAction *> PortItems() const;
    QList<QAction *> LanguageItems() const;
    QIcon Image(int index) const;

private:
    void PortItemClick(QAction *item);
    void LanguageItemClick(QAction *item);

    THVCOMPort &FComponent;
    QPointer<QMenu> FComMenu;
    QPointer<QMenu> FLanguageMenu;
    QPointer<QMenu> FPortSubmenu;
    QPointer<QMenu> FLanguageSubmenu;
    QList<QPointer<QAction>> FPortItems;
    QList<QPointer<QAction>> FLanguageItems;
    std::array<QIcon, 4> FImages;
};
