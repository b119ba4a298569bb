/*
 * Mirrors a TColumnSetup owned by the caller. Show copies the set-up into the controls, and the
 * signal handlers write each change back. FShowing is true while Show, or the label's own rewrite,
 * sets controls, so the handlers ignore the signals those writes raise. Choosing a type or
 * toggling a statistic changes the set-up and then calls Show again, because which controls are
 * enabled and visible depends on the set-up. Label edits reach the set-up at once, while
 * multiplier and offset reach it only through Collect.
 */
#include "report/ui/ColumnSetupForm.h"

#include "platform/Notifier.h"
#include "platform/widgets/NumericalEdit.h"
#include "report/ReportTexts.h"
#include "report/testfile/ReportTestFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace
{
QString ColumnText(const char *id)
{
    return ReportText(id);
}

// The order matches TStat: index s is cast to TStat, so the table must hold exactly StatCount ids,
// in that order.
const char *const kStatIds[TColumnSetup::StatCount] = {
    "MaxBox",        "MinBox",   "AvgStartbox", "AvgBetweenbox", "MaxBetweenBox",
    "MinBetweenBox", "DeltaBox", "colavgbox",   "StdDevbox"};
} // namespace

TColumnSetupForm::TColumnSetupForm(TColumnSetup &setup, const QString &autoSaveBaseName,
                                   QWidget *parent)
    : QDialog(parent), FSetup(setup), FAutoSaveBaseName(autoSaveBaseName)
{
    setObjectName(QStringLiteral("ColumnSetupForm"));
    setWindowTitle(ColumnText("ColumnSetupForm"));
    ParameterListBox = new QComboBox(this);
    ParameterListBox->setObjectName(QStringLiteral("ParameterListBox"));
    ParameterListBox->setMaxVisibleItems(32);
    for (const TColumnTypeEntry &e : setup.Entries())
        ParameterListBox->addItem(e.Text);
    ColumnLabel = new QPlainTextEdit(this);
    ColumnLabel->setObjectName(QStringLiteral("ColumnLabel"));
    ColumnLabel->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The height fits three text lines plus 12 pixels, matching the three-line limit the label
    // handler enforces.
    ColumnLabel->setFixedHeight(ColumnLabel->fontMetrics().lineSpacing() * 3 + 12);
    MultiplierEdit = new TNumericalEdit(this);
    MultiplierEdit->setObjectName(QStringLiteral("MultiplierEdit"));
    MultiplierEdit->SetAllowNegative(true);
    OffsetEdit = new TNumericalEdit(this);
    OffsetEdit->setObjectName(QStringLiteral("OffsetEdit"));
    OffsetEdit->SetAllowNegative(true);

    FOptions = new QGroupBox(this);
    FOptions->setObjectName(QStringLiteral("Options_Panel"));
    auto *options = new QVBoxLayout(FOptions);
    for (int s = 0; s < TColumnSetup::StatCount; ++s) {
        auto *box = new QCheckBox(ColumnText(kStatIds[s]), FOptions);
        box->setObjectName(QLatin1String(kStatIds[s]));
        options->addWidget(box);
        StatBoxes[static_cast<size_t>(s)] = box;
        // `s` is captured by value, so each box sets its own statistic.
        connect(box, &QCheckBox::toggled, this, [this, s](bool on) {
            if (FShowing)
                return;
            // The redraw that follows shows what the set-up holds: it takes the typed texts first.
            Collect();
            // Collect runs first because Show rewrites the label, multiplier and offset from the
            // set-up, which would otherwise drop what was typed but not yet collected.
            FSetup.SetStat(static_cast<TColumnSetup::TStat>(s), on);
            Show();
        });
    }
    FUserText = new QGroupBox(ColumnText("UserText_GroupBox"), this);
    FUserText->setObjectName(QStringLiteral("GenerateLine_Panel"));
    auto *userText = new QVBoxLayout(FUserText);
    const char *ut[] = {"utTestStart_CheckBox", "utTestLine_CheckBox", "utTestEnd_CheckBox"};
    // The boxes are created in the order start, line, end, so box i sets bit bits[i]. Show uses
    // the same table, and both must stay equal.
    const uint8_t bits[] = {1, 4, 2};
    for (int i = 0; i < 3; ++i) {
        auto *box = new QCheckBox(ColumnText(ut[i]), FUserText);
        box->setObjectName(QLatin1String(ut[i]));
        userText->addWidget(box);
        UserTextBoxes[static_cast<size_t>(i)] = box;
        // With flags 1 (start), ticking the line box gives 1|4 = 5, and then unticking start gives
        // 5 & ~1 = 4.
        connect(box, &QCheckBox::toggled, this, [this, bit = bits[i]](bool on) {
            if (!FShowing)
                FSetup.UserTextFlags = static_cast<uint8_t>(on ? (FSetup.UserTextFlags | bit)
                                                               : (FSetup.UserTextFlags & ~bit));
        });
    }
    AutoSave_CheckBox = new QCheckBox(ColumnText("AutoSave_CheckBox"), FUserText);
    AutoSave_CheckBox->setObjectName(QStringLiteral("AutoSave_CheckBox"));
    userText->addWidget(AutoSave_CheckBox);
    // Show hides this box unless the set-up's code is 31 and ticks it only then, so user clicks
    // reach AutoSaveName only in that case.
    connect(AutoSave_CheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!FShowing)
            FSetup.AutoSaveName = on;
    });

    auto *form = new QFormLayout;
    form->addRow(ParameterListBox);
    form->addRow(ColumnLabel);
    form->addRow(ColumnText("MultiplierLabel"), MultiplierEdit);
    form->addRow(ColumnText("OffsetLabel"), OffsetEdit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Collect();
        // Refused here, while the label can still be changed: once saved, the test file would
        // not load, or would autosave under another name.
        const std::optional<QString> name = FSetup.AutoSaveBaseName(FAutoSaveBaseName);
        // When AutoSaveBaseName yields no name, nothing is checked and OK accepts; otherwise the
        // error keeps the dialog open.
        if (name && !TestFileAutoSaveNameHolds(*name)) {
            Notifier().ShowError(ColumnText("IDS_AUTOSAVELABEL_BAD") + QStringLiteral("\r\n") +
                                 *name);
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FOptions);
    layout->addWidget(FUserText);
    layout->addWidget(buttons);

    // The combo items were added in Entries() order, so the index is passed straight to
    // ChooseEntry, and Show then redraws the controls for the new type.
    connect(ParameterListBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (FShowing)
            return;
        FSetup.ChooseEntry(index);
        Show();
    });
    connect(ColumnLabel, &QPlainTextEdit::textChanged, this, [this] {
        if (FShowing)
            return;
        QString text = ColumnLabel->toPlainText();
        // At most three lines, and no braces (they delimit the configuration files' records).
        QStringList lines = text.remove(QLatin1Char('{')).remove(QLatin1Char('}')).split('\n');
        // QString::remove edits `text` in place, so a difference from the control means braces
        // were removed. For example, "a{b}" becomes "ab" and is rewritten, and four lines are cut
        // to the first three. FShowing keeps the rewrite's own textChanged from re-entering, and
        // the cursor is moved to the end because setPlainText resets it.
        if (lines.size() > 3 || text != ColumnLabel->toPlainText()) {
            FShowing = true;
            ColumnLabel->setPlainText(lines.mid(0, 3).join('\n'));
            ColumnLabel->moveCursor(QTextCursor::End);
            FShowing = false;
        }
        // The label is read back after any rewrite, so the set-up never holds braces or more than
        // three lines.
        FSetup.Label = ColumnLabel->toPlainText();
        FSetup.Modified = true;
    });
    // The controls are filled from the set-up only after every handler is connected; FShowing
    // keeps those handlers quiet while it runs.
    Show();
}

void TColumnSetupForm::Show()
{
    FShowing = true;
    ParameterListBox->setCurrentIndex(FSetup.Entry());
    ColumnLabel->setPlainText(FSetup.Label);
    MultiplierEdit->setText(FSetup.Multiplier);
    OffsetEdit->setText(FSetup.Offset);
    // Availability only enables or disables controls: a disabled statistic box still shows whether
    // the set-up has that statistic.
    const TColumnSetup::TAvailability a = FSetup.Availability();
    for (int s = 0; s < TColumnSetup::StatCount; ++s) {
        StatBoxes[static_cast<size_t>(s)]->setChecked(
            FSetup.Stat(static_cast<TColumnSetup::TStat>(s)));
        StatBoxes[static_cast<size_t>(s)]->setEnabled(a.Stat[static_cast<size_t>(s)]);
    }
    MultiplierEdit->setEnabled(a.Scaling);
    OffsetEdit->setEnabled(a.Scaling);
    // Text types show the user-text group in place of the statistic boxes, and never both.
    const bool text = FSetup.TextType();
    FOptions->setVisible(!text);
    FUserText->setVisible(text);
    // These bits must match the table in the constructor, box for box.
    const uint8_t bits[] = {1, 4, 2};
    for (int i = 0; i < 3; ++i)
        UserTextBoxes[static_cast<size_t>(i)]->setChecked(FSetup.UserTextFlags & bits[i]);
    // The AutoSave box is shown only when Code() is 31, and it shows unticked for any other code,
    // whatever AutoSaveName holds.
    const bool userText = FSetup.Code() == 31;
    AutoSave_CheckBox->setVisible(userText);
    AutoSave_CheckBox->setChecked(userText && FSetup.AutoSaveName);
    FShowing = false;
}

void TColumnSetupForm::Collect()
{
    FSetup.Label = ColumnLabel->toPlainText();
    FSetup.Multiplier = MultiplierEdit->text();
    FSetup.Offset = OffsetEdit->text();
}
