/*
 * Creates each subsystem command's action in the menu its spec names. Spec and action are stored
 * at the same index, so UpdateEnabled and Retranslate walk both lists together.
 */
#include "platform/widgets/CommandRegistry.h"

#include "platform/Translations.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

QAction *TCommandRegistry::Add(TCommandSpec spec)
{
    QMenu *menu = FOwner.findChild<QMenu *>(spec.Menu);
    if (!menu)
        return nullptr;
    auto *action = new QAction(Tr(spec.CaptionForm, spec.CaptionId), &FOwner);
    action->setObjectName(spec.ObjectName);
    // When Before is empty or names no item of the menu, before stays null and insertAction puts
    // the action at the end.
    QAction *before = nullptr;
    if (!spec.Before.isEmpty()) {
        for (QAction *a : menu->actions()) {
            if (a->objectName() == spec.Before) {
                before = a;
                break;
            }
        }
    }
    menu->insertAction(before, action);
    if (spec.Handler)
        QObject::connect(action, &QAction::triggered, action, spec.Handler);
    FSpecs.push_back(std::move(spec));
    FActions.push_back(action);
    return action;
}

void TCommandRegistry::UpdateEnabled(bool fileSource) const
{
    for (size_t i = 0; i < FSpecs.size(); ++i) {
        QAction *action = FActions[i];
        // An action destroyed elsewhere leaves a null guarded pointer and is skipped, while its
        // spec is kept.
        if (!action)
            continue;
        const TCommandSpec &spec = FSpecs[i];
        // Any is always allowed. FileOnly needs a file source and LiveOnly needs a live one,
        // because for LiveOnly the left side is false and matches only a false fileSource.
        const bool source = spec.Source == TCommandSource::Any ||
                            (spec.Source == TCommandSource::FileOnly) == fileSource;
        action->setEnabled(source && (!spec.Available || spec.Available()));
    }
}

void TCommandRegistry::Retranslate() const
{
    for (size_t i = 0; i < FSpecs.size(); ++i) {
        if (QAction *action = FActions[i])
            action->setText(Tr(FSpecs[i].CaptionForm, FSpecs[i].CaptionId));
    }
}
