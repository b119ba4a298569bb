// The column set-up dialog: what its OK lets through into the test file.
#include "report/ui/ColumnSetupForm.h"
#include "config/ConfigFormat.h"
#include "platform/Notifier.h"
#include "report/TestConditions.h"
#include "report/testfile/ReportTestFile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A user-text column's label ticked for autosave becomes the autosave base name, which the test
// file holds in its conditions record. A label that record cannot give back (a bracket without
// its pair, a second line) is refused at OK with a message and the dialog stays open; the
// labels it keeps are taken and come back from the saved file as the autosave name. A label not
// used for autosave goes only into the header record, which holds it whatever it is.
TEST(ColumnSetupForm, AnAutoSaveLabelTheTestFileCannotKeepIsRefusedAtOk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("label.hcf"));
    const QString base = QStringLiteral("/data/brake runs/Results");
    const struct {
        const char *Label;
        bool AutoSave;
        bool Taken;
    } cases[] = {
        {"Run (wet)", true, true},
        {"Run  2", true, true},
        {"Run 1)", true, true}, // the last bracket of the record's text closes it
        {"Run (1", true, false},
        {"1) wet", true, false}, // the bracket would end the text at "1)"
        {"Run\nwet", true, false},
        {"Run (1", false, true},
        {"Run\nwet", false, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Label);
        TColumnData column;
        column.ColType = 31;
        TColumnSetup setup({{QString(), 0, TColumnTypeEntry::TKind::Fixed},
                            {QStringLiteral("User text"), 31, TColumnTypeEntry::TKind::Fixed}},
                           column, QString());
        TColumnSetupForm form(setup, base);
        form.ColumnLabel->setPlainText(QString::fromUtf8(k.Label));
        form.AutoSave_CheckBox->setChecked(k.AutoSave);
        TRecordingNotifier notifier;
        const TNotifierScope scope(notifier);
        form.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(form.result() == QDialog::Accepted, k.Taken);
        EXPECT_EQ(notifier.Texts(TRecordingNotifier::TKind::Error).size(), k.Taken ? 0 : 1);
        if (!k.Taken)
            continue;

        TReportTestDefinition d;
        d.Conditions.AutoSave.BaseName = base;
        ASSERT_TRUE(setup.Apply(d.Columns[2], d.Conditions));
        QStringList records;
        WriteReportGeneratorRecords(d, records, true);
        ASSERT_TRUE(WriteConfigLines(
            path, QStringList{ConfigHeaderLine(), QStringLiteral("[Report Generator]")} + records));
        TReportTestDefinition back;
        QString message;
        ASSERT_EQ(ReadReportGeneratorRecords(*ReadConfigLines(path), WrittenConfigVersions, false,
                                             back, message),
                  TReportReadResult::Read)
            << message.toStdString();
        EXPECT_EQ(back.Conditions.AutoSave.BaseName, d.Conditions.AutoSave.BaseName);
    }
}
