#pragma once
// TSetSplitNames: names the split gates. One label and edit box per split (1..N); OK stores
// every box's text as its split's name in the data model, Cancel stores nothing. The boxes refuse
// characters the split-line file cannot hold; OK refuses, with a message, a name a test file
// cannot hold. The scroll box shrinks to fit up to 16 splits and scrolls from 17 on.
#include <QDialog>

#include <vector>

class QLineEdit;
class QScrollArea;
class TGlobalVariables;

class TSetSplitNames : public QDialog
{
    Q_OBJECT
public:
    TSetSplitNames(TGlobalVariables &model, QWidget *parent = nullptr);

    QScrollArea *ScrollBox() const { return FScrollBox; }
    // Edit box of split n (1..N).
    QLineEdit *NameEdit(int split) const;

    static constexpr int ScrollBoxHeight = 545;

    // Creates, shows modally and frees the dialog; true when the names were stored.
    static bool Execute(TGlobalVariables &model, QWidget *owner);

private:
    bool NamesHold() const;
    void StoreNames();

    TGlobalVariables &FModel;
    QScrollArea *FScrollBox;
    std::vector<QLineEdit *> FEdits;
};
