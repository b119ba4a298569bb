#pragma once
// TRepGenBatchTestSetup: the batch list dialog. Edits a list of test files; "Load Test" and
// "Save Test" read and write batch list files and make that list the batch's, the other
// commands change only the list shown. A double click opens a test in the set-up dialog.
#include "report/BatchList.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
struct TTestConditions;

class TRepGenBatchTestSetup : public QDialog
{
    Q_OBJECT
public:
    TRepGenBatchTestSetup(TTestConditions &conditions, QWidget *parent = nullptr);

    // The commands with their file already chosen (the toolbar asks through file dialogs).
    bool LoadList(const QString &fileName);
    bool SaveList(const QString &fileName);
    bool AddTest(const QString &fileName);
    void RemoveTest();
    void MoveUp();
    void MoveDown();
    void RemoveAll();

    QStringList ShownFiles() const;
    QString ShownName() const;
    bool Changed() const { return FChanged; }

    QListWidget *List = nullptr;
    // A double-clicked test (the window loads it and opens its set-up).
    std::function<void(const QString &fileName)> OnOpenTest;

protected:
    void done(int result) override;

private:
    void SetName(const QString &name);
    TTestConditions &FConditions;
    QLabel *FName = nullptr;
    bool FChanged = false;
};
