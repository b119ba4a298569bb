/*
 * Builds the dialog that saves chosen configuration sections to a file, or loads a file and
 * applies the ticked sections, all through TConfigFiles. It shows a toolbar with Save, or with
 * Load and Apply, plus Exit, and six section boxes stored in FBoxes in ConfigListNames() order.
 * When saving, boxes are enabled by FFiles.CanSave. When loading, every box is cleared and
 * disabled, and then ReadHeader enables the ones the file holds. BoxClicked enables Save or Apply
 * only while some enabled box is ticked, so it has to run after any change the code makes to the
 * boxes.
 */
#include "config/ui/ConfigDialog.h"

#include "config/ConfigTexts.h"
#include "platform/Notifier.h"
#include "platform/widgets/WindowFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
struct TBoxEntry {
    const char *ObjectName;
    const char *CaptionId;
};
// In the order of ConfigListNames().
const TBoxEntry BoxEntries[6] = {
    {"ScreenLayout_CheckBox", "IDS_SCREENLAYOUT"},
    {"ChannelAxis_CheckBox", "IDS_CHANNELAXIS"},
    {"AdvancedGraph_CheckBox", "IDS_ADVANCEDGRAPH"},
    {"GraphRun_CheckBox", "IDS_GRAPHRUNS"},
    {"RepGen_CheckBox", "IDS_REPGEN"},
    {"DAXO_CheckBox", "IDS_DAXOSETTINGS"},
};
// The report generator's list name; Box() returns null for any name that is not in
// ConfigListNames().
const QString RepGen = QStringLiteral("Report Generator Settings");
} // namespace

// Mode 1 builds the save toolbar and every other mode builds the load toolbar; Save and Apply
// start disabled until a box is ticked.
TConfigDialog::TConfigDialog(TConfigFiles &files, int mode, QWidget *parent, int edition)
    : QDialog(parent), FFiles(files), FMode(mode)
{
    setObjectName(QStringLiteral("Config"));
    const bool save = mode == 1;
    setWindowTitle(ConfigText(save ? "IDS_SAVECONFIG" : "IDS_LOADCONFIG"));
    auto *layout = new QVBoxLayout(this);
    auto *toolbar = new QToolBar(this);
    layout->addWidget(toolbar);
    const QString filter = ConfigText("IDS_FILTER");
    // The choosers capture the filter once and can be replaced after construction, because the
    // Save and Load handlers only call them.
    ChooseSaveFile = [this, filter] {
        return QFileDialog::getSaveFileName(this, windowTitle(), QString(), filter);
    };
    ChooseOpenFile = [this, filter] {
        return QFileDialog::getOpenFileName(this, windowTitle(), QString(), filter);
    };
    if (save) {
        FSave = toolbar->addAction(ConfigText("IDS_SAVE"), this, &TConfigDialog::SaveClicked);
        FSave->setObjectName(QStringLiteral("Save_Item"));
        FSave->setEnabled(false);
    } else {
        FLoad = toolbar->addAction(ConfigText("IDS_LOADFILE"), this, &TConfigDialog::LoadClicked);
        FLoad->setObjectName(QStringLiteral("Load_Item"));
        FApply = toolbar->addAction(ConfigText("IDS_APPLY"), this, &TConfigDialog::ApplyClicked);
        FApply->setObjectName(QStringLiteral("Apply_Item"));
        FApply->setEnabled(false);
    }
    QAction *exit = toolbar->addAction(ConfigText("IDS_EXIT"), this, &QDialog::reject);
    exit->setObjectName(QLatin1String(save ? "Exit_Item" : "Exit_Item2"));

    for (int i = 0; i < 6; ++i) {
        // In edition 3 the sixth box gets a different caption, but its object name stays the same.
        const bool qor = edition == 3 && i == 5;
        auto *box = new QCheckBox(ConfigText(qor ? "IDS_QORBOX" : BoxEntries[i].CaptionId), this);
        box->setObjectName(QLatin1String(BoxEntries[i].ObjectName));
        // Saving offers what can be saved now; loading offers only what the file holds.
        box->setEnabled(save && FFiles.CanSave(ConfigListNames()[i]));
        connect(box, &QCheckBox::clicked, this, &TConfigDialog::BoxClicked);
        layout->addWidget(box);
        FBoxes[size_t(i)] = box;
    }
    // The boxes alone would make the dialog so narrow that its title is cut in the title bar.
    setMinimumWidth(std::max(minimumSizeHint().width(), TitleBarWidth(*this)));
}

QCheckBox *TConfigDialog::Box(const QString &listName) const
{
    // A name's position in ConfigListNames() is its index into FBoxes.
    const qsizetype i = ConfigListNames().indexOf(listName);
    return i < 0 ? nullptr : FBoxes[size_t(i)];
}

QStringList TConfigDialog::Ticked() const
{
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        // A box counts only if it is both ticked and enabled, so a ticked box that loading has
        // disabled is neither saved nor applied.
        if (FBoxes[size_t(i)]->isChecked() && FBoxes[size_t(i)]->isEnabled())
            names << ConfigListNames()[i];
    }
    return names;
}

void TConfigDialog::BoxClicked()
{
    // Only one of FSave and FApply exists, depending on the mode.
    const bool any = !Ticked().isEmpty();
    if (FSave)
        FSave->setEnabled(any);
    if (FApply)
        FApply->setEnabled(any);
}

void TConfigDialog::SaveClicked()
{
    QString name = ChooseSaveFile ? ChooseSaveFile() : QString();
    if (name.isEmpty())
        return;
    // A name without an extension gets ".hcf", so "setup" becomes "setup.hcf" while "setup.txt"
    // stays as it is.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".hcf");
    // An existing file is replaced only on an explicit Yes; No is the default answer.
    if (QFileInfo::exists(name) &&
        Notifier().Ask(name + QLatin1Char(' ') + ConfigText("IDS_FILEEXISTS") +
                           QStringLiteral("\r\n") + ConfigText("IDS_REPLACEQUERY"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return;
    QString message;
    if (!FFiles.Save(name, Ticked(), message)) {
        Notifier().ShowError(message);
        return;
    }
    // The dialog is accepted only after a successful write, so result() shows whether the file was
    // written.
    accept();
}

void TConfigDialog::LoadClicked()
{
    const QString name = ChooseOpenFile ? ChooseOpenFile() : QString();
    if (name.isEmpty())
        return;
    // Clearing every box first means that a failed header read leaves nothing selectable, and the
    // BoxClicked that follows disables Apply.
    for (QCheckBox *box : FBoxes) {
        box->setChecked(false);
        box->setEnabled(false);
    }
    QStringList offered;
    QString message;
    if (!FFiles.ReadHeader(name, offered, message)) {
        // A failure with an empty message shows nothing.
        if (!message.isEmpty())
            Notifier().ShowError(message);
        BoxClicked();
        return;
    }
    for (const QString &listName : offered) {
        QCheckBox *box = Box(listName);
        box->setEnabled(true);
        // The logger's settings are applied to the connected logger at once: the user ticks
        // them on purpose.
        box->setChecked(!FFiles.SetupMode());
    }
    BoxClicked();
    // Mode 2 unticks every other box; if the file holds the report generator's section, it is
    // ticked and applied straight away, and otherwise nothing is applied.
    if (FMode == 2) {
        for (QCheckBox *box : FBoxes) {
            if (box != Box(RepGen))
                box->setChecked(false);
        }
        if (Box(RepGen)->isEnabled()) {
            Box(RepGen)->setChecked(true);
            ApplyClicked();
        }
    }
}

void TConfigDialog::ApplyClicked()
{
    const QStringList names = Ticked();
    if (names.isEmpty())
        return;
    // The dialog stays disabled while the sections apply, so a second click cannot start another
    // apply.
    setEnabled(false);
    const QStringList messages = FFiles.Apply(names);
    setEnabled(true);
    // Each section's message is shown in turn.
    for (const QString &m : messages)
        Notifier().ShowError(m);
    // A section that stopped at a record leaves the dialog open, with what it read before.
    if (!FFiles.ApplyStopped())
        accept();
}
