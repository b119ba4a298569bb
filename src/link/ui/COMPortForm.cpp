/*
 * Builds and keeps up the port and language submenus of the program's single port form, drawing
 * their 24-pixel icons in code. The constructor links a TPortSelection to a USB logger detector,
 * which uses a udev source of the form's own when none is lent, and adds a USB log when
 * GlobalVariables is set and its design flag is on. Once BuildPortAndLanguageMenus has created the
 * port submenu, each opening of it calls RefreshPortList, and so does each port state change by
 * way of a zero-delay single-shot timer. RefreshPortList drops the old port items and rebuilds
 * them from TPortSelection. Clicks on items go back to TPortSelection, and DestroyMenus undoes the
 * menus and closes the port.
 */
#include "link/ui/COMPortForm.h"

#include "core/model/GlobalVariables.h"
#include "link/PortSelection.h"
#include "link/UsbDetection.h"
#include "platform/Translations.h"

#include <QStandardPaths>
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

TCOMPortForm *COMPortForm = nullptr;

namespace
{
// Side of every menu image in pixels; the drawing functions below assume it, centring the lamp and
// the language symbol on (12, 12).
constexpr int ImageSize = 24;

QString FormText(const char *id)
{
    return Tr("TCOMPortForm", id);
}

// Draws a trapezoid shell 18 pixels wide at the top, then five pins spaced 2.75 apart with four
// below them, shifted by about half a spacing so they sit between the upper pins.
void DrawPortSymbol(QPainter &p)
{
    // A nine-pin connector seen from the front.
    QPolygonF shell;
    shell << QPointF(3, 7) << QPointF(21, 7) << QPointF(18, 17) << QPointF(6, 17);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(190, 190, 190));
    p.drawPolygon(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(6.5 + i * 2.75, 10.5), 0.9, 0.9);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(7.9 + i * 2.75, 13.5), 0.9, 0.9);
}

// A filled circle of radius 7.5 in the given colour, outlined in a darker shade of that colour.
void DrawLamp(QPainter &p, const QColor &colour)
{
    p.setPen(QPen(colour.darker(160), 1.5));
    p.setBrush(colour);
    p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
}

void DrawLanguageSymbol(QPainter &p)
{
    p.setPen(QPen(QColor(20, 70, 160), 1.5));
    p.setBrush(QColor(170, 200, 240));
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(3, 12), QPointF(21, 12));
    p.drawEllipse(QPointF(12, 12), 4, 9);
}

} // namespace

// Draws a new icon on every call, and FImages caches the results. Any index outside 0 to 3 draws
// nothing and gives an empty QIcon.
QIcon PortMenuImage(int index)
{
    QPixmap pixmap(ImageSize, ImageSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case ImageSelected:
        DrawPortSymbol(p);
        break;
    case ImageClosed:
        DrawLamp(p, QColor(220, 40, 40));
        break;
    case ImageConnected:
        DrawLamp(p, QColor(40, 180, 60));
        break;
    case 3:
        DrawLanguageSymbol(p);
        break;
    default:
        return QIcon();
    }
    p.end();
    return QIcon(pixmap);
}

TCOMPortForm::TCOMPortForm(TUsbDeviceSource *usbDevices, QObject *parent)
    : QObject(parent), FPorts(std::make_unique<TPortSelection>())
{
    setObjectName(QStringLiteral("COMPortForm"));
    // Fills the cache once, so Image() only looks up icons and never draws again.
    for (int i = 0; i < int(FImages.size()); ++i)
        FImages[size_t(i)] = PortMenuImage(i);
    // With no source lent, the form owns a udev source; the destructor frees it only after the
    // detector that holds it by reference.
    if (!usbDevices) {
        FOwnUsbDevices = std::make_unique<TUdevDeviceSource>();
        usbDevices = FOwnUsbDevices.get();
    }
    FDetector = std::make_unique<TUsbLoggerDetector>(
        *FPorts, *usbDevices, nullptr, TUsbLoggerDetector::TFirstScan::AfterStartUp);
    // GlobalVariables may still be null here, and then no USB log is made. The detector only gets
    // a logging callback when the log file opened.
    if (GlobalVariables && GlobalVariables->VersionInfo.DesignFlag) {
        FUsbLog = std::make_unique<TUsbLogFile>();
        // Beside the set-up logs, in the user's data folder.
        if (FUsbLog->Open(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)))
            FDetector->UsbLog = [log = FUsbLog.get()](const QString &line) {
                log->WriteLine(line);
            };
    }

    // Calling start(0) on a single-shot timer that is already running restarts it, so several
    // state changes before the event loop runs lead to one refresh.
    FRefreshLater.setSingleShot(true);
    connect(&FRefreshLater, &QTimer::timeout, this, &TCOMPortForm::RefreshPortList);
    // The port's state shows in its item: look again once the opening or closing is over.
    connect(FPorts.get(), &TPortSelection::PortStateChanged, this, [this] {
        // Until the port submenu is built there are no items to refresh.
        if (FPortSubmenu)
            FRefreshLater.start(0);
    });
}

TCOMPortForm::~TCOMPortForm()
{
    // The order matters: the menus go first, closing the port, while the detector and its source
    // still exist; then the detector goes before the source it refers to.
    DestroyMenus();
    FDetector.reset();
    FOwnUsbDevices.reset();
    if (FUsbLog)
        FUsbLog->Close();
    if (COMPortForm == this)
        COMPortForm = nullptr;
}

// A QPointer becomes null once its action is deleted, for example by the deleteLater in
// ClearPortItems, and such entries are left out.
QList<QAction *> LiveActions(const QList<QPointer<QAction>> &items)
{
    QList<QAction *> live;
    for (const QPointer<QAction> &a : items) {
        if (a)
            live.append(a);
    }
    return live;
}

QIcon TCOMPortForm::Image(int index) const
{
    return index >= 0 && index < int(FImages.size()) ? FImages[size_t(index)] : QIcon();
}

QList<QAction *> TCOMPortForm::PortItems() const
{
    return LiveActions(FPortItems);
}

QList<QAction *> TCOMPortForm::LanguageItems() const
{
    return LiveActions(FLanguageItems);
}

void TCOMPortForm::BuildPortAndLanguageMenus(QMenu *portParent, QMenu *languageParent,
                                             QMenu *baudRateMenu)
{
    // Calling this again replaces the menus. DestroyMenus also closes the port and gives the
    // baud-rate menu back, hidden.
    DestroyMenus();

    if (portParent) {
        FPortSubmenu = new QMenu(FormText("IDS_COMPORT"), portParent);
        FPortSubmenu->setObjectName(QStringLiteral("PortSubmenu"));
        FPortSubmenu->menuAction()->setIcon(Image(ImageSelected));
        const QList<QAction *> existing = portParent->actions();
        // value(0, nullptr) gives null for an empty parent, and insertMenu then appends, so the
        // submenu becomes the only entry.
        portParent->insertMenu(existing.value(0, nullptr), FPortSubmenu);
        connect(FPortSubmenu, &QMenu::aboutToShow, this, &TCOMPortForm::RefreshPortList);
        FPortEnd = FPortSubmenu->addSeparator();
        if (baudRateMenu) {
            // One place for the line settings: the main window's baud rates follow the port.
            QAction *baud = baudRateMenu->menuAction();
            // Takes the action off every widget that shows it, so the rates appear only in this
            // submenu.
            for (QObject *holder : baud->associatedObjects()) {
                if (auto *widget = qobject_cast<QWidget *>(holder))
                    widget->removeAction(baud);
            }
            FPortSubmenu->addAction(baud);
        }
        // Stays hidden until ShowBaudRates shows the rates.
        FPortEnd->setVisible(false);
    }

    if (baudRateMenu) {
        FBaudRateMenu = baudRateMenu;
        baudRateMenu->menuAction()->setVisible(false);
        // Only the items present now get connected. Each one passes its data as the rate, or its
        // text when it has no data, so an item labelled "9600" with no data selects 9600.
        for (QAction *item : baudRateMenu->actions())
            connect(item, &QAction::triggered, this, [this, item] {
                SelectBaudRate(item->data().isValid() ? item->data().toInt()
                                                      : item->text().toInt());
            });
    }

    if (languageParent) {
        FLanguageSubmenu = new QMenu(FormText("IDS_LANGUAGE"), languageParent);
        FLanguageSubmenu->setObjectName(QStringLiteral("LanguageSubmenu"));
        FLanguageSubmenu->menuAction()->setIcon(Image(3));
        const QList<QAction *> existing = languageParent->actions();
        // Index 1 makes it the second entry; if the parent has fewer than two entries, the submenu
        // is appended.
        languageParent->insertMenu(existing.value(1, nullptr), FLanguageSubmenu);
        static const char *const captions[] = {"IDS_ENGLISH", "IDS_FRENCH", "IDS_GERMAN",
                                               "IDS_ITALIAN"};
        const uint8_t edition = GlobalVariables ? GlobalVariables->Constants.Edition : 0;
        for (int tag : TPortSelection::LanguageTags(edition)) {
            // Tags count from 1: tag 1 takes captions[0], "IDS_ENGLISH".
            QAction *item = FLanguageSubmenu->addAction(FormText(captions[tag - 1]));
            item->setData(tag);
            if (tag == Language())
                item->setIcon(Image(3));
            connect(item, &QAction::triggered, this, [this, item] { LanguageItemClick(item); });
            FLanguageItems.append(item);
        }
    }
}

void TCOMPortForm::DestroyMenus()
{
    FRefreshLater.stop();
    FLanguageItems.clear();
    delete FLanguageSubmenu.data();
    // The port is closed even when no port submenu was ever built.
    FPorts->ClosePort();
    ClearPortItems();
    if (FBaudRateMenu) {
        // The baud rates are the main window's: they outlive our submenu, hidden as before.
        if (FPortSubmenu)
            FPortSubmenu->removeAction(FBaudRateMenu->menuAction());
        FBaudRateMenu->menuAction()->setVisible(false);
        // Removes only the connections to this form, leaving any other connections of these items
        // in place.
        for (QAction *item : FBaudRateMenu->actions())
            item->disconnect(this);
    }
    FBaudRateMenu = nullptr;
    FPortEnd = nullptr;
    delete FPortSubmenu.data();
}

bool TCOMPortForm::SelectBaudRate(int baud)
{
    TSerialPortInterface &port = FPorts->Port();
    // The ticks below follow port.BaudRate(), the rate the port actually has, not the rate that
    // was asked for.
    const bool ok = port.SetBaudRate(baud);
    if (FBaudRateMenu)
        for (QAction *item : FBaudRateMenu->actions()) {
            const int rate = item->data().isValid() ? item->data().toInt() : item->text().toInt();
            item->setChecked(rate == port.BaudRate());
        }
    return ok;
}

void TCOMPortForm::ShowBaudRates(bool shown)
{
    if (FBaudRateMenu) {
        FBaudRateMenu->menuAction()->setVisible(shown);
        if (FPortEnd)
            FPortEnd->setVisible(shown && FPortSubmenu &&
                                 FPortSubmenu->actions().contains(FBaudRateMenu->menuAction()));
    }
    // Hiding always sets LoggerBaudRate, even when there is no baud-rate menu.
    if (!shown)
        SelectBaudRate(LoggerBaudRate);
}

void TCOMPortForm::ClearPortItems()
{
    for (const QPointer<QAction> &item : std::as_const(FPortItems)) {
        if (!item)
            continue;
        if (FPortSubmenu)
            FPortSubmenu->removeAction(item);
        // Later, not now: this may run while one of these items is delivering its click.
        item->deleteLater();
    }
    FPortItems.clear();
}

void TCOMPortForm::RefreshPortList()
{
    // A direct refresh, such as the submenu opening, cancels any deferred refresh still waiting.
    FRefreshLater.stop();
    if (!FPortSubmenu)
        return;
    const QList<TPortEntry> entries = FPorts->RefreshPortList();
    ClearPortItems();
    for (const TPortEntry &entry : entries) {
        auto *item = new QAction(entry.Caption, FPortSubmenu);
        item->setData(entry.Name);
        item->setEnabled(entry.Enabled);
        item->setVisible(entry.Visible);
        // entry.Image picks one of the cached images; a value out of range gives no icon.
        item->setIcon(Image(entry.Image));
        connect(item, &QAction::triggered, this, [this, item] { PortItemClick(item); });
        // Items go in above the separator, so the baud-rate menu stays last.
        FPortSubmenu->insertAction(FPortEnd, item);
        FPortItems.append(item);
    }
}

void TCOMPortForm::PortItemClick(QAction *item)
{
    if (!item)
        return;
    const QString name = item->data().toString();
    // Choosing runs the event loop, in which the items may be rebuilt.
    QPointer<QAction> chosen(item);
    // When the choice fails, every mark stays as it was.
    if (!FPorts->SelectPort(name))
        return;
    for (const QPointer<QAction> &a : std::as_const(FPortItems)) {
        if (a && a != chosen)
            a->setIcon(QIcon());
    }
    // If a rebuild during SelectPort deleted the clicked item, the new item with the same port
    // name gets the mark.
    if (!chosen) {
        for (const QPointer<QAction> &a : std::as_const(FPortItems)) {
            if (a && a->data().toString() == name)
                chosen = a;
        }
    }
    if (chosen)
        chosen->setIcon(Image(ImageSelected));
}

void TCOMPortForm::LanguageItemClick(QAction *item)
{
    if (!item)
        return;
    // Marks only the clicked language, then hands its tag to TPortSelection.
    for (const QPointer<QAction> &a : std::as_const(FLanguageItems)) {
        if (a)
            a->setIcon(a == item ? Image(3) : QIcon());
    }
    FPorts->LanguageItemClick(item->data().toInt());
}
