/*
 * Accepts a text only when the predicate holds for each of its characters, so empty text passes;
 * anything else is Invalid.
 */
#include "platform/widgets/CharacterValidator.h"

#include <algorithm>

TCharacterValidator::TCharacterValidator(THolds holds, QObject *parent)
    : QValidator(parent), FHolds(holds)
{
}

QValidator::State TCharacterValidator::validate(QString &text, int &) const
{
    return std::all_of(text.cbegin(), text.cend(), FHolds) ? Acceptable : Invalid;
}
