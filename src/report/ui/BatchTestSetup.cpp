/*
 * Edits an ordered list of test file paths shown in a QListWidget, seeded from the batch list and
 * name held in the caller's TTestConditions. The toolbar actions ask for a file through a file
 * dialog and pass it to LoadList, SaveList or AddTest, which can also be called directly. Loading
 * and saving copy the shown list and name into the conditions and clear the changed flag. Adding,
 * removing, moving and clearing touch only the shown list: they blank the shown name and set the
 * flag, which done() checks before it lets the dialog close.
 */
#include "report/ui/BatchTestSetup.h"

#include "platform/Notifier.h"
#include "report/ReportTexts.h"
#include "report/TestConditions.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{
QString BatchText(const char *id)
{
    return ReportText(id);
}

QString Filter(const char *id)
{
    // "Description|*.ext" as the file dialogs want it.
    const QString text = BatchText(id);
    // Only the text before the first '|' is returned, and a text with no '|' is returned whole.
    return text.section(QLatin1Char('|'), 0, 0);
}
} // namespace

TRepGenBatchTestSetup::TRepGenBatchTestSetup(TTestConditions &conditions, QWidget *parent)
    : QDialog(parent), FConditions(conditions)
{
    setObjectName(QStringLiteral("RepGenBatchTestSetup"));
    setWindowTitle(BatchText("RepGenBatchTestSetup"));
    auto *bar = new QToolBar(this);
    // Each action's object name is its text id, so it can be found by that name; `bar` is captured
    // by reference and is used only while the constructor runs.
    auto add = [&](const char *name, auto handler) {
        QAction *a = bar->addAction(BatchText(name));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
    };
    add("BatchLoad_Item", [this] {
        const QString f =
            QFileDialog::getOpenFileName(this, QString(), QString(), Filter("IDS_BTF_FILTER"));
        if (!f.isEmpty())
            LoadList(f);
    });
    add("BatchSave_Item", [this] {
        const QString f =
            QFileDialog::getSaveFileName(this, QString(), QString(), Filter("IDS_BTF_FILTER"),
                                         nullptr, QFileDialog::DontConfirmOverwrite);
        if (!f.isEmpty())
            SaveList(f);
    });
    add("BatchAdd_Item", [this] {
        const QString f =
            QFileDialog::getOpenFileName(this, QString(), QString(), Filter("IDS_RCF_FILTER"));
        if (!f.isEmpty())
            AddTest(f);
    });
    add("BatchRemove_Item", [this] { RemoveTest(); });
    add("BatchUp_Item", [this] { MoveUp(); });
    add("BatchDown_Item", [this] { MoveDown(); });
    add("BatchRemoveAll_Item", [this] { RemoveAll(); });
    // Close goes through reject(), which reaches done() and its unsaved-changes question.
    add("BatchClose_Item", [this] { reject(); });
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("BatchTest_ListBox"));
    connect(List, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        const QString file = item->text();
        // A path that no longer exists shows an error and is not passed on; with no OnOpenTest
        // set, a double click does nothing.
        if (!QFileInfo::exists(file)) {
            Notifier().ShowError(BatchText("IDS_FILENOTFOUND") + QStringLiteral(" - ") + file);
            return;
        }
        if (OnOpenTest)
            OnOpenTest(file);
    });
    auto *status = new QStatusBar(this);
    status->addWidget(new QLabel(BatchText("IDS_FILENAMELABEL"), status));
    FName = new QLabel(status);
    status->addWidget(FName, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(List);
    layout->addWidget(status);
    // The dialog opens showing the batch's current name and files, with FChanged false.
    FName->setText(conditions.BatchTest.ListName);
    List->addItems(conditions.BatchTest.Files);
}

QStringList TRepGenBatchTestSetup::ShownFiles() const
{
    QStringList files;
    for (int i = 0; i < List->count(); ++i)
        files << List->item(i)->text();
    return files;
}

QString TRepGenBatchTestSetup::ShownName() const
{
    return FName->text();
}

void TRepGenBatchTestSetup::SetName(const QString &name)
{
    FName->setText(name);
}

bool TRepGenBatchTestSetup::LoadList(const QString &fileName)
{
    QString error;
    // On failure the optional is empty and `error` holds the message.
    const std::optional<TBatchList> list = ReadBatchList(fileName, &error);
    if (!list) {
        Notifier().ShowError(error + QLatin1Char(' ') + fileName);
        return false;
    }
    // The list is replaced only after a successful read, so a failed load leaves both the shown
    // list and the conditions as they were.
    List->clear();
    List->addItems(list->Files);
    // A user's list is named after its file, whatever name line it holds.
    SetName(QFileInfo(fileName).fileName());
    FConditions.BatchTest.Files = list->Files;
    FConditions.BatchTest.ListName = ShownName();
    FChanged = false;
    return true;
}

bool TRepGenBatchTestSetup::SaveList(const QString &chosen)
{
    QString fileName = chosen;
    // "tests" becomes "tests.btf", and "A.BTF" is kept as it is because the check ignores case.
    if (!fileName.endsWith(QLatin1String(".btf"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".btf");
    // The question defaults to No, and any answer but Yes returns without writing.
    if (QFileInfo::exists(fileName) &&
        Notifier().Ask(fileName + QLatin1Char(' ') + BatchText("IDS_FILEEXISTS") +
                           QLatin1Char('\n') + BatchText("IDS_REPLACEQUERY"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return false;
    QString error;
    // The shown files are written with an empty name line; a failed write leaves the name, the
    // conditions and FChanged untouched.
    if (!WriteBatchList(fileName, {QString(), ShownFiles()}, false, error)) {
        Notifier().ShowError(error);
        return false;
    }
    SetName(QFileInfo(fileName).fileName());
    FConditions.BatchTest.Files = ShownFiles();
    FConditions.BatchTest.ListName = ShownName();
    FChanged = false;
    return true;
}

bool TRepGenBatchTestSetup::AddTest(const QString &fileName)
{
    if (!IsTestFile(fileName)) {
        Notifier().ShowError(BatchText("IDS_NOREPGEN") + QLatin1Char(' ') + fileName);
        return false;
    }
    // The path is stored absolute, so a relative name is resolved against the current directory at
    // the moment it is added.
    List->addItem(QFileInfo(fileName).absoluteFilePath());
    // The edited list no longer matches any saved file, so the name is blanked; the conditions
    // stay as they were until a load or save.
    SetName(QString());
    FChanged = true;
    return true;
}

void TRepGenBatchTestSetup::RemoveTest()
{
    const int row = List->currentRow();
    // currentRow() is -1 when no item is current.
    if (row < 0)
        return;
    // takeItem removes the item and hands it to the caller, so it must be deleted here.
    delete List->takeItem(row);
    SetName(QString());
    FChanged = true;
}

void TRepGenBatchTestSetup::MoveUp()
{
    const int row = List->currentRow();
    if (row <= 0)
        return;
    // The move is a take followed by an insert: with row 2 current, the item is reinserted at 1
    // and the selection follows it.
    List->insertItem(row - 1, List->takeItem(row));
    List->setCurrentRow(row - 1);
    SetName(QString());
    FChanged = true;
}

void TRepGenBatchTestSetup::MoveDown()
{
    const int row = List->currentRow();
    // The last row cannot move down: with 3 items and row 2 current, 3 >= 3 returns.
    if (row < 0 || row + 1 >= List->count())
        return;
    List->insertItem(row + 1, List->takeItem(row));
    List->setCurrentRow(row + 1);
    SetName(QString());
    FChanged = true;
}

void TRepGenBatchTestSetup::RemoveAll()
{
    List->clear();
    SetName(QString());
    FChanged = true;
}

void TRepGenBatchTestSetup::done(int result)
{
    // The question is asked only when there are unsaved changes and the list is not empty, so an
    // emptied list closes without asking. Because it is asked here, it covers both accept and
    // reject, and any answer but Yes keeps the dialog open.
    if (FChanged && List->count() > 0 &&
        Notifier().Ask(BatchText("IDS_DATACHANGED"), TQuestionButtons::YesNo, TAnswer::No) !=
            TAnswer::Yes)
        return; // kept open
    QDialog::done(result);
}
