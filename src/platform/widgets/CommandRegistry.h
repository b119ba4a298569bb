#pragma once
// The commands of the main window's menus and toolbars that belong to a subsystem. Each
// subsystem adds its own at install (object name, caption, the menu it goes in, when it is
// enabled, what it does), so a new command touches only its own subsystem; the main window
// places them and keeps their enabled state with the data source.
//
// Captions come from the subsystem's own text table (platform/Translations.h) and follow the
// interface language; the main window's edition layout may still hide or rename them by
// object name, as it does its own items.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;

enum class TCommandSource { Any, FileOnly, LiveOnly };

struct TCommandSpec {
    QString ObjectName;      // the action's object name, also the edition layout's key
    std::string CaptionForm; // text table and identifier of the caption
    std::string CaptionId;
    QString Menu;   // object name of the menu it goes in
    QString Before; // object name of the item it precedes there; empty: at the end
    TCommandSource Source = TCommandSource::Any;
    // Besides the source: whether it can run now (its subsystem's part is there); empty: yes.
    std::function<bool()> Available;
    std::function<void()> Handler;
};

class TCommandRegistry
{
public:
    // Menus are looked up under `owner` by object name; actions are children of `owner`.
    explicit TCommandRegistry(QWidget &owner) : FOwner(owner) {}

    // Creates the action in its menu; null when the menu does not exist (nothing is added).
    QAction *Add(TCommandSpec spec);

    // Enables each command as the source and its Available allow.
    void UpdateEnabled(bool fileSource) const;
    // Captions in the current interface language.
    void Retranslate() const;

    const std::vector<TCommandSpec> &Specs() const { return FSpecs; }

private:
    QWidget &FOwner;
    std::vector<TCommandSpec> FSpecs;
    std::vector<QPointer<QAction>> FActions;
};
