#pragma once
// The two memory-store windows: "Memory Stores" (all ten stores, opened from the main window)
// and the assign dialog "Memory store" the result grid opens for a value or a column. Both fill
// the forms of report/MemoryStoreEdits.h and apply them there.
#include "report/MemoryStoreEdits.h"

#include <QDialog>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class TNumericalEdit;
class TResultTable;

class TMemStore : public QWidget
{
    Q_OBJECT
public:
    TMemStore(TMemoryStoreSet &stores, QWidget *parent = nullptr);

    // Applies every page; false (and a warning) when a value is not a number.
    bool Apply();
    // Shows the window (again). The stores may have changed since the pages were filled: the
    // fields the user has not edited are brought up to date, the user's edits stay.
    void ShowCurrent();

    struct TPage {
        QLineEdit *Name = nullptr;
        TNumericalEdit *Value = nullptr;
        QComboBox *Column = nullptr;
        QCheckBox *Start = nullptr;
        QCheckBox *End = nullptr;
        QCheckBox *Line = nullptr;
        QCheckBox *ColumnAverage = nullptr;
    };
    std::array<TPage, MemoryStoreCount> Pages;

private:
    TMemoryStoreForm PageForm(int n) const;
    TMemoryStoreSet &FStores;
    QTabWidget *FTabs = nullptr;
    TMemoryStoreForms FShown; // what the pages were filled with
};

class TRepGenMemStore : public QDialog
{
    Q_OBJECT
public:
    // Value mode: `value` is the grid cell's number. Column mode: `column` of `table`.
    static TRepGenMemStore *ForValue(TMemoryStoreSet &stores, TResultTable &table, double value,
                                     QWidget *parent);
    static TRepGenMemStore *ForColumn(TMemoryStoreSet &stores, TResultTable &table, int column,
                                      QWidget *parent);
    void Apply();

    QComboBox *Store = nullptr;
    QLineEdit *Name = nullptr;
    QCheckBox *Start = nullptr;
    QCheckBox *End = nullptr;
    QCheckBox *ColumnAverage = nullptr;
    QCheckBox *Line = nullptr;
    QCheckBox *AllLines = nullptr;
    QLineEdit *LineNumber = nullptr;

private:
    TRepGenMemStore(TMemoryStoreSet &stores, TResultTable &table, QWidget *parent);
    void ShowStore(int n);
    TMemoryStoreSet &FStores;
    TResultTable &FTable;
    TAssignStoreForm FForm;
};
