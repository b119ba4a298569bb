/*
 * Lists the ".hcf" test files of one folder in a modeless window and hands the chosen file's full
 * path to the load callback it was given. The constructor reads the stored folder, falls back to
 * DefaultFolder when that folder is gone, and fills the list. Picking another folder stores it at
 * once and refills the list. Clicking Load, double-clicking an item or pressing Enter all go
 * through LoadSelected, which closes the window once a load succeeds. Tool windows stay blocked
 * from construction until the destructor runs.
 */
#include "report/ui/PickTest.h"

#include "core/settings/RegistryRoutines.h"
#include "platform/widgets/Shell.h"
#include "report/ReportTexts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{
// Kept with the other report settings, under "\Report Generator".
const QString kSection = QStringLiteral("\\Report Generator\\Pick Test");
} // namespace

QString TRepGenPickTest::DefaultFolder()
{
    // The path is only built here, not created; the constructor uses it even when it does not
    // exist yet.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Saved Tests");
}

TRepGenPickTest::TRepGenPickTest(TShell &shell, std::function<bool(const QString &)> load,
                                 QWidget *parent)
    : QWidget(parent, Qt::Window), FShell(shell), FLoad(std::move(load))
{
    setObjectName(QStringLiteral("RepGenPickTest"));
    // Every close, whether from the toolbar, Ctrl+F4 or a successful load, deletes the window, and
    // the destructor then lifts the block set at the end of the constructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ReportText("RepGenPickTest"));
    resize(400, 343);
    auto *bar = new QToolBar(this);
    QAction *title = bar->addAction(ReportText("IDS_PICKTEST"));
    // A disabled action acts as a title label in the toolbar.
    title->setEnabled(false);
    FLoadItem = bar->addAction(ReportText("PickLoad_Item"));
    FLoadItem->setObjectName(QStringLiteral("Load_Item"));
    // Load stays disabled until an item is clicked, although Fill selects the first row; Enter and
    // double-click reach LoadSelected either way.
    FLoadItem->setEnabled(false);
    connect(FLoadItem, &QAction::triggered, this, &TRepGenPickTest::LoadSelected);
    QAction *folder = bar->addAction(ReportText("IDS_SELECTDIRECTORY"));
    connect(folder, &QAction::triggered, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QString(), FFolder);
        // Cancelling the dialog returns an empty string and leaves the folder as it was.
        if (!chosen.isEmpty())
            SetFolder(chosen);
    });
    QAction *close = bar->addAction(ReportText("BatchClose_Item"));
    connect(close, &QAction::triggered, this, &QWidget::close);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("Test_ListBox"));
    connect(List, &QListWidget::itemClicked, this,
            [this] { FLoadItem->setEnabled(List->currentItem() != nullptr); });
    connect(List, &QListWidget::itemDoubleClicked, this, &TRepGenPickTest::LoadSelected);
    FStatus = new QLabel(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(List);
    layout->addWidget(FStatus);

    QString stored = DefaultFolder();
    TRegistryRoutines::ReadWriteString(kSection, u"Directory", true, RegRead, stored);
    // Whatever is read, a stored folder that no longer exists gives way to DefaultFolder.
    FFolder = QDir(stored).exists() ? stored : DefaultFolder();
    Fill();
    FShell.BlockToolWindows(true, false);
}

TRepGenPickTest::~TRepGenPickTest()
{
    FShell.BlockToolWindows(false, false);
    FShell.LinkActiveWindowNavigator();
}

void TRepGenPickTest::SetFolder(const QString &folder)
{
    FFolder = folder;
    QString stored = folder;
    // The folder is saved before anything is loaded, so the next dialog opens there even if the
    // user loads nothing.
    TRegistryRoutines::ReadWriteString(kSection, u"Directory", true, RegWrite, stored);
    Fill();
}

void TRepGenPickTest::Fill()
{
    FStatus->setText(FFolder);
    List->clear();
    const QStringList names = QDir(FFolder).entryList(QDir::Files, QDir::Name);
    // Only the last suffix counts, in any case: "A.HCF" is listed, while "a.hcf.bak" is not,
    // because its suffix is "bak".
    for (const QString &name : names)
        if (QFileInfo(name).suffix().toLower() == QLatin1String("hcf"))
            List->addItem(name);
    // Selecting the first row lets Enter load it without a click.
    if (List->count() > 0)
        List->setCurrentRow(0);
}

QStringList TRepGenPickTest::Tests() const
{
    QStringList names;
    for (int i = 0; i < List->count(); ++i)
        names << List->item(i)->text();
    return names;
}

bool TRepGenPickTest::LoadSelected()
{
    const QListWidgetItem *item = List->currentItem();
    if (!item)
        return false;
    const QString path = QDir(FFolder).filePath(item->text());
    // The file may have gone since the list was filled; a missing file, a missing callback or a
    // failed load leaves the window open.
    if (!QFileInfo::exists(path) || !FLoad || !FLoad(path))
        return false;
    close();
    return true;
}

void TRepGenPickTest::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        LoadSelected();
        return;
    }
    // Only Ctrl alone counts here: Ctrl+Shift+F4 goes on to QWidget.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::ControlModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
