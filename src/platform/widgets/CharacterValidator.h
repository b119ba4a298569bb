#pragma once
// TCharacterValidator: for a text field whose characters go into a store that can hold only
// some (a logger's byte field, a code-page file). A character the store would turn into
// another one is refused as it is typed, and a paste holding one is refused whole, so the
// text shown is the text stored. Text set from code is not checked.
#include <QValidator>

class TCharacterValidator : public QValidator
{
public:
    using THolds = bool (*)(QChar);

    TCharacterValidator(THolds holds, QObject *parent);

    State validate(QString &text, int &) const override;

private:
    THolds FHolds;
};
