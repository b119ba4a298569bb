#include "platform/widgets/AccessKeys.h"

#include <QAction>
#include <QEvent>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include <memory>
#include <utility>

namespace AccessKeys
{
namespace
{
// The key a caption already has, or a null character.
QChar ExistingKey(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i; // a literal ampersand
            continue;
        }
        return caption[i + 1].toLower();
    }
    return QChar();
}

// Positions of the caption's letters and digits, word starts first.
QList<qsizetype> Candidates(const QString &caption)
{
    QList<qsizetype> starts, others;
    bool wordStart = true;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        if (c == QLatin1Char('&') && i + 1 < caption.size() && caption[i + 1] == c) {
            ++i;
            wordStart = true;
            continue;
        }
        if (!c.isLetterOrNumber()) {
            wordStart = true;
            continue;
        }
        (wordStart ? starts : others) << i;
        wordStart = false;
    }
    return starts + others;
}

constexpr const char *ManagedProperty = "accessKeysManaged";
} // namespace

QString Plain(const QString &name)
{
    return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QStringList Assign(const QStringList &captions)
{
    QSet<QChar> taken;
    for (const QString &caption : captions) {
        const QChar key = ExistingKey(caption);
        if (!key.isNull())
            taken.insert(key);
    }
    QStringList out;
    out.reserve(captions.size());
    for (const QString &caption : captions) {
        QString keyed = caption;
        if (ExistingKey(caption).isNull()) {
            for (const qsizetype at : Candidates(caption)) {
                const QChar key = caption[at].toLower();
                if (taken.contains(key))
                    continue;
                taken.insert(key);
                keyed.insert(at, QLatin1Char('&'));
                break;
            }
        }
        out << keyed;
    }
    return out;
}

void ManageMenu(QMenu *menu)
{
    if (!menu || menu->property(ManagedProperty).toBool())
        return;
    menu->setProperty(ManagedProperty, true);
    // Caption given while open -> caption from the tables.
    auto shown = std::make_shared<QHash<QAction *, std::pair<QString, QString>>>();
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, shown] {
        QList<QAction *> items;
        QStringList captions;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible() || a->text().isEmpty())
                continue;
            items << a;
            captions << a->text();
            if (a->menu())
                ManageMenu(a->menu());
        }
        const QStringList keyed = Assign(captions);
        shown->clear();
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (keyed[i] == captions[i])
                continue;
            shown->insert(items[i], {keyed[i], captions[i]});
            items[i]->setText(keyed[i]);
        }
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [shown] {
        for (auto it = shown->cbegin(); it != shown->cend(); ++it) {
            // A caption changed meanwhile (a new language) is left as it was set.
            if (it.key()->text() == it.value().first)
                it.key()->setText(it.value().second);
        }
        shown->clear();
    });
}

namespace
{
// Watches the toolbars of one window and gives their buttons keys. The key goes on the button,
// not on the item: an item's icon text would stand in for an emptied caption.
class TToolBarKeys : public QObject
{
public:
    TToolBarKeys(const QList<QToolBar *> &bars, QObject *owner) : QObject(owner)
    {
        for (QToolBar *bar : bars) {
            FBars << bar;
            bar->installEventFilter(this);
        }
        Apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
        case QEvent::ActionChanged:
            // After the button has taken the item's new state, which resets its text.
            if (!FPending) {
                FPending = true;
                QTimer::singleShot(0, this, [this] { Apply(); });
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Apply()
    {
        FPending = false;
        QList<QToolButton *> buttons;
        QStringList captions;
        for (QToolBar *bar : std::as_const(FBars)) {
            if (!bar)
                continue;
            for (QAction *a : bar->actions()) {
                auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
                if (!button || a->isSeparator() || !a->isVisible() || a->iconText().isEmpty())
                    continue;
                buttons << button;
                // The button shows the caption without its "&"s; "&&" is a literal "&".
                captions << Plain(a->iconText());
            }
        }
        const QStringList keyed = Assign(captions);
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            if (buttons[i]->text() != keyed[i])
                buttons[i]->setText(keyed[i]);
        }
    }

    QList<QPointer<QToolBar>> FBars;
    bool FPending = false;
};
} // namespace

void ManageToolBars(const QList<QToolBar *> &bars)
{
    if (!bars.isEmpty())
        new TToolBarKeys(bars, bars.first());
}

} // namespace AccessKeys
