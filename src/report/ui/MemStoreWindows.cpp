/*
 * Two windows edit the stores of a TMemoryStoreSet. TMemStore has one tab per store: it fills each
 * tab from MemoryStoreFormOf, remembers that form in FShown, and Apply gathers every page and
 * hands them to ApplyMemoryStoreForms. ShowCurrent refreshes only the fields whose controls still
 * show what was filled in. TRepGenMemStore is built through ForValue or ForColumn: value mode
 * hides the capture boxes and shows the chosen store's name, while column mode takes the name from
 * the column heading and preselects a store already capturing that column. Both windows use
 * NameEdit for names and LockWithAverage for the capture boxes.
 */
#include "report/ui/MemStoreWindows.h"

#include "platform/Notifier.h"
#include "platform/widgets/AccessKeys.h"
#include "platform/widgets/CharacterValidator.h"
#include "platform/widgets/NumericalEdit.h"
#include "report/ReportTexts.h"
#include "report/ResultTable.h"
#include "report/testfile/ReportTestFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{
QString MemStoreText(const char *id)
{
    return ReportText(id);
}

// The report columns a store can capture, by grid column.
QStringList ColumnChoices()
{
    QStringList items;
    // The items are "1" to ResultColumnCount, so item index c is grid column c.
    for (int c = 0; c < ResultColumnCount; ++c)
        items << QString::number(c + 1);
    return items;
}

QLineEdit *NameEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // The name goes into test files' records, which a "}" would end.
    edit->setValidator(new TCharacterValidator(TestFileNameHolds, edit));
    // textEdited fires only for user edits and not for setText, so the correction does not
    // retrigger itself. The caret is put back because setText moves it to the end.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString fixed = MemoryStoreNameText(text);
        if (fixed != text) {
            const int caret = edit->cursorPosition();
            edit->setText(fixed);
            edit->setCursorPosition(caret);
        }
    });
    return edit;
}

// The list item a store's column selects; a column the list does not hold selects nothing.
int ShownIndex(int column, const QComboBox *list)
{
    // A column of 12 with 10 items gives -1, which leaves the combo box showing no item.
    return column >= 0 && column < list->count() ? column : -1;
}

// Ticking the column average clears and locks the other capture boxes.
void LockWithAverage(QCheckBox *average, std::initializer_list<QWidget *> others)
{
    // The widgets are copied into a vector so the lambda keeps them after the initializer_list's
    // backing array is gone.
    std::vector<QWidget *> list(others);
    auto follow = [average, list] {
        for (QWidget *w : list) {
            w->setEnabled(!average->isChecked());
            if (average->isChecked())
                if (auto *box = qobject_cast<QCheckBox *>(w))
                    box->setChecked(false);
        }
    };
    // follow() runs once straight away so the boxes start in the right state. Unticking the
    // average re-enables the other boxes but does not restore their ticks.
    QObject::connect(average, &QCheckBox::toggled, average, follow);
    follow();
}
} // namespace

TMemStore::TMemStore(TMemoryStoreSet &stores, QWidget *parent)
    : QWidget(parent, Qt::Window), FStores(stores)
{
    setObjectName(QStringLiteral("MemStore"));
    // Closing through Cancel, or after a successful Apply, deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(MemStoreText("MemStore"));
    auto *bar = new QToolBar(this);
    QAction *apply = bar->addAction(MemStoreText("Apply_Item"));
    apply->setObjectName(QStringLiteral("Apply_Item"));
    QAction *cancel = bar->addAction(MemStoreText("Cancel_Item"));
    cancel->setObjectName(QStringLiteral("Cancel_Item"));
    connect(apply, &QAction::triggered, this, [this] {
        // On a failed Apply the window stays open on the tab of the bad store.
        if (Apply())
            close();
    });
    connect(cancel, &QAction::triggered, this, &QWidget::close);
    FTabs = new QTabWidget(this);
    // Tabs are numbered 1 to MemoryStoreCount, and Pages and FShown are indexed by n - 1.
    for (int n = 1; n <= MemoryStoreCount; ++n) {
        TPage &p = Pages[static_cast<size_t>(n - 1)];
        auto *page = new QWidget(FTabs);
        auto *form = new QFormLayout(page);
        p.Name = NameEdit(page);
        p.Name->setObjectName(QStringLiteral("NameEdit%1").arg(n));
        p.Value = new TNumericalEdit(page);
        p.Value->SetAllowNegative(true);
        p.Value->setObjectName(QStringLiteral("ValueEdit%1").arg(n));
        form->addRow(MemStoreText("IDS_NAME"), p.Name);
        form->addRow(MemStoreText("IDS_VALUE"), p.Value);
        auto *group = new QGroupBox(MemStoreText("IDS_REPGENSETTINGS"), page);
        auto *g = new QFormLayout(group);
        p.Column = new QComboBox(group);
        p.Column->addItems(ColumnChoices());
        p.Column->setObjectName(QStringLiteral("ComboBox%1").arg(n));
        g->addRow(MemStoreText("IDS_COLUMN"), p.Column);
        p.Start = new QCheckBox(MemStoreText("IDS_STARTOFTEST"), group);
        p.End = new QCheckBox(MemStoreText("IDS_ENDOFTEST"), group);
        p.Line = new QCheckBox(MemStoreText("IDS_TESTLINE"), group);
        p.ColumnAverage = new QCheckBox(MemStoreText("IDS_COLUMNAVERAGE"), group);
        for (QCheckBox *b : {p.Start, p.End, p.Line, p.ColumnAverage})
            g->addRow(b);
        form->addRow(group);

        // FShown keeps the form each page was filled with; PageForm starts from it and ShowCurrent
        // compares against it.
        const TMemoryStoreForm &f = FShown[static_cast<size_t>(n - 1)] =
            MemoryStoreFormOf(stores.Store(n));
        p.Name->setText(f.Name);
        p.Value->setText(f.Value);
        p.Column->setCurrentIndex(ShownIndex(f.Column, p.Column));
        p.Start->setChecked(f.Start);
        p.End->setChecked(f.End);
        p.Line->setChecked(f.Line);
        p.ColumnAverage->setChecked(f.ColumnAverage);
        // This is called after the ticks are set, so a store that captures the average opens with
        // the other boxes cleared and locked.
        LockWithAverage(p.ColumnAverage, {p.Start, p.End, p.Line});
        FTabs->addTab(page, AccessKeys::Plain(f.Name));
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(FTabs);
}

TMemoryStoreForm TMemStore::PageForm(int n) const
{
    const TPage &p = Pages[static_cast<size_t>(n - 1)];
    // Starting from FShown carries over the fields that have no control, such as ShownName and
    // ShownCapture.
    TMemoryStoreForm f = FShown[static_cast<size_t>(n - 1)];
    f.Name = p.Name->text();
    f.Value = p.Value->text();
    f.Column = p.Column->currentIndex();
    f.Start = p.Start->isChecked();
    f.End = p.End->isChecked();
    f.Line = p.Line->isChecked();
    f.ColumnAverage = p.ColumnAverage->isChecked();
    return f;
}

void TMemStore::ShowCurrent()
{
    for (int n = 1; n <= MemoryStoreCount; ++n) {
        const TPage &p = Pages[static_cast<size_t>(n - 1)];
        TMemoryStoreForm &shown = FShown[static_cast<size_t>(n - 1)];
        const TMemoryStoreForm page = PageForm(n);
        const TMemoryStoreForm now = MemoryStoreFormOf(FStores.Store(n));
        // A field is refreshed only while its control still shows what it was filled with. For
        // example, if the tab was filled with "Temp" and the user typed "T2", "T2" stays; if it
        // still shows "Temp", it becomes the store's current name.
        if (page.Name == shown.ShownName)
            p.Name->setText(now.Name);
        if (page.Column == ShownIndex(shown.ShownColumn, p.Column))
            p.Column->setCurrentIndex(ShownIndex(now.ShownColumn, p.Column));
        // The capture boxes are compared as one capture value, so changing any one of them keeps
        // all four as the user set them.
        if (MemoryStoreCaptureOf(page) == shown.ShownCapture) {
            // The average first: it unlocks or clears the other boxes.
            p.ColumnAverage->setChecked(now.ColumnAverage);
            p.Start->setChecked(now.Start);
            p.End->setChecked(now.End);
            p.Line->setChecked(now.Line);
        }
        // A value captured meanwhile is not shown; an untouched value text keeps it on Apply.
        shown.Name = shown.ShownName = now.ShownName;
        shown.Column = shown.ShownColumn = now.ShownColumn;
        shown.Start = now.Start;
        shown.End = now.End;
        shown.Line = now.Line;
        shown.ColumnAverage = now.ColumnAverage;
        shown.ShownCapture = now.ShownCapture;
        FTabs->setTabText(n - 1, AccessKeys::Plain(now.Name));
    }
    // raise() brings an already open window to the front.
    show();
    raise();
}

bool TMemStore::Apply()
{
    TMemoryStoreForms forms;
    for (int n = 1; n <= MemoryStoreCount; ++n)
        forms[static_cast<size_t>(n - 1)] = PageForm(n);
    // A non-zero result is a store number, and its tab (number - 1) is made current.
    const int bad = ApplyMemoryStoreForms(FStores, forms);
    if (bad != 0) {
        Notifier().ShowWarning(MemStoreText("IDS_VALUEERROR") + QString::number(bad));
        FTabs->setCurrentIndex(bad - 1);
        return false;
    }
    return true;
}

TRepGenMemStore::TRepGenMemStore(TMemoryStoreSet &stores, TResultTable &table, QWidget *parent)
    : QDialog(parent), FStores(stores), FTable(table)
{
    setObjectName(QStringLiteral("RepGenMemStore"));
    setWindowTitle(MemStoreText("RepGenMemStore"));
    auto *bar = new QToolBar(this);
    QAction *apply = bar->addAction(MemStoreText("Apply_Item"));
    apply->setObjectName(QStringLiteral("Apply_Item"));
    QAction *cancel = bar->addAction(MemStoreText("Cancel_Item"));
    connect(apply, &QAction::triggered, this, [this] {
        // Apply returns nothing, so the dialog is accepted straight after it.
        Apply();
        accept();
    });
    connect(cancel, &QAction::triggered, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    auto *form = new QFormLayout;
    Store = new QComboBox(this);
    // Item index i is store i + 1.
    for (int n = 1; n <= MemoryStoreCount; ++n)
        Store->addItem(QString::number(n));
    Name = NameEdit(this);
    form->addRow(MemStoreText("IDS_ASSIGNTOSTORE"), Store);
    form->addRow(MemStoreText("IDS_NAME"), Name);
    layout->addLayout(form);
    Start = new QCheckBox(MemStoreText("IDS_STARTOFTEST"), this);
    End = new QCheckBox(MemStoreText("IDS_ENDOFTEST"), this);
    ColumnAverage = new QCheckBox(MemStoreText("IDS_COLUMNAVERAGE"), this);
    Line = new QCheckBox(MemStoreText("IDS_TESTLINE"), this);
    AllLines = new QCheckBox(MemStoreText("IDS_ALLLINES"), this);
    LineNumber = new QLineEdit(this);
    // The range starts at 0 because 0 stands for all lines: ForColumn ticks All lines when a
    // store's LineNumber is 0.
    LineNumber->setValidator(new QIntValidator(0, 1000000, LineNumber));
    // Unticking All lines re-enables the edit but leaves its "0" in place.
    connect(AllLines, &QCheckBox::toggled, this, [this](bool all) {
        LineNumber->setEnabled(!all);
        if (all)
            LineNumber->setText(QStringLiteral("0"));
    });
    // The line-number edit is listed after All lines for a reason. Clearing All lines fires its
    // toggled(false), which re-enables the edit; handling the edit afterwards disables it again.
    // It keeps its text, since only checkboxes are cleared.
    LockWithAverage(ColumnAverage, {Start, End, Line, AllLines, LineNumber});
}

TRepGenMemStore *TRepGenMemStore::ForValue(TMemoryStoreSet &stores, TResultTable &table,
                                           double value, QWidget *parent)
{
    auto *d = new TRepGenMemStore(stores, table, parent);
    // Value mode captures the given number, so all capture controls are hidden.
    d->FForm.ValueMode = true;
    d->FForm.Value = value;
    for (QWidget *w : std::initializer_list<QWidget *>{d->Start, d->End, d->ColumnAverage, d->Line,
                                                       d->AllLines, d->LineNumber})
        w->hide();
    // The name follows the chosen store. Store 1 is filled below because index 0 is already
    // current and raises no signal.
    connect(d->Store, &QComboBox::currentIndexChanged, d,
            [d](int i) { d->Name->setText(d->FStores.Store(i + 1).Name); });
    d->Name->setText(stores.Store(1).Name);
    return d;
}

TRepGenMemStore *TRepGenMemStore::ForColumn(TMemoryStoreSet &stores, TResultTable &table,
                                            int column, QWidget *parent)
{
    auto *d = new TRepGenMemStore(stores, table, parent);
    d->FForm.ValueMode = false;
    d->FForm.Column = column;
    auto *settings = new QGroupBox(MemStoreText("IDS_SETTINGS"), d);
    auto *g = new QVBoxLayout(settings);
    for (QWidget *w : std::initializer_list<QWidget *>{d->Start, d->End, d->ColumnAverage, d->Line,
                                                       d->AllLines, d->LineNumber})
        g->addWidget(w);
    d->layout()->addWidget(settings);
    // A heading set up on two lines: the one-line edit would hide the break, and the store's
    // test-file record could not hold it.
    d->Name->setText(NameOnOneLine(table.Text(column, 0)));
    // A column outside the grid is treated as type 0.
    const int type = column >= 0 && column < ResultColumnCount
                         ? table.Columns[static_cast<size_t>(column)].ColType
                         : 0;
    // For these column types the average is unticked and locked; because it stays disabled,
    // ShowStore leaves it alone.
    if (type == 3 || type == 5 || type == 22 || type == 23 || type == 31) {
        d->ColumnAverage->setChecked(false);
        d->ColumnAverage->setEnabled(false);
    }
    // The dialog defaults to All lines, and the loop below overrides that for a store already
    // capturing the column.
    d->AllLines->setChecked(true);
    // This handler is connected before the loop so the loop's setCurrentIndex already shows that
    // store. ShowStore is still called afterwards because index 0 raises no signal.
    connect(d->Store, &QComboBox::currentIndexChanged, d, [d](int i) { d->ShowStore(i + 1); });
    for (int n = 1; n <= MemoryStoreCount; ++n) {
        const TMemoryStore &s = stores.Store(n);
        // If several stores capture this column, the last one found is selected, and its line
        // number is the one shown.
        if (s.CapturedColumn == column) {
            d->Store->setCurrentIndex(n - 1);
            d->AllLines->setChecked(s.LineNumber == 0);
            if (s.LineNumber != 0)
                d->LineNumber->setText(QString::number(s.LineNumber));
        }
    }
    d->ShowStore(d->Store->currentIndex() + 1);
    return d;
}

void TRepGenMemStore::ShowStore(int n)
{
    const TMemoryStore &s = FStores.Store(n);
    // The average is set first: through LockWithAverage a ticked average disables Start, so the
    // check below then leaves those boxes cleared.
    if (ColumnAverage->isEnabled())
        ColumnAverage->setChecked(s.CaptureFlags & TMemoryStore::ColumnAverage);
    if (Start->isEnabled()) {
        Start->setChecked(s.CaptureFlags & TMemoryStore::AtStart);
        End->setChecked(s.CaptureFlags & TMemoryStore::AtEnd);
        Line->setChecked(s.CaptureFlags & TMemoryStore::AtLine);
    }
}

void TRepGenMemStore::Apply()
{
    // Combo index 0 is store 1.
    FForm.Store = Store->currentIndex() + 1;
    FForm.Name = Name->text();
    FForm.Start = Start->isChecked();
    FForm.End = End->isChecked();
    FForm.Line = Line->isChecked();
    FForm.AllLines = AllLines->isChecked();
    // The line number is passed as text, together with the All lines tick, and ApplyAssignStore
    // interprets both.
    FForm.LineNumber = LineNumber->text();
    FForm.ColumnAverage = ColumnAverage->isChecked();
    ApplyAssignStore(FStores, FTable, FForm);
}
