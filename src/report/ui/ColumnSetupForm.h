#pragma once
// TColumnSetupForm: the column set-up dialog a click on a result column's header opens. A thin
// view over TColumnSetup (report/ColumnSetup.h): the type list, the label, the statistic boxes,
// multiplier and offset, and the auto-insert boxes of the text types.
#include "report/ColumnSetup.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class TNumericalEdit;

class TColumnSetupForm : public QDialog
{
    Q_OBJECT
public:
    // `autoSaveBaseName`: the test's autosave base name, whose folder a label ticked for
    // autosave is put in.
    TColumnSetupForm(TColumnSetup &setup, const QString &autoSaveBaseName,
                     QWidget *parent = nullptr);

    QComboBox *ParameterListBox = nullptr;
    QPlainTextEdit *ColumnLabel = nullptr;
    TNumericalEdit *MultiplierEdit = nullptr;
    TNumericalEdit *OffsetEdit = nullptr;
    std::array<QCheckBox *, TColumnSetup::StatCount> StatBoxes{};
    QCheckBox *AutoSave_CheckBox = nullptr;
    std::array<QCheckBox *, 3> UserTextBoxes{}; // start, line, end

    // Reads the controls into the set-up; the caller applies it on Accepted.
    void Collect();

private:
    void Show();
    TColumnSetup &FSetup;
    QString FAutoSaveBaseName;
    QGroupBox *FOptions = nullptr;
    QGroupBox *FUserText = nullptr;
    bool FShowing = false;
};
