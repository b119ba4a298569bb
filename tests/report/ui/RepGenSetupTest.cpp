// The set-up dialog: a definition shown in its controls comes back unchanged, the changed flag
// follows conditions only, and the speed-column generator fills the rows.
#include "report/ui/RepGenSetup.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/widgets/NumericalEdit.h"
#include "report/SetupForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Unit names for a metric set-up, used by the tests that do not vary the unit names shown beside
// the values.
TRepGenSetupView KmhMetres()
{
    TRepGenSetupView view;
    view.SpeedUnit = QStringLiteral("km/h");
    view.DistanceUnit = QStringLiteral("metres");
    return view;
}

// The layout that holds the widget itself, searched from `layout` down.
QLayout *HoldingLayout(QLayout *layout, QWidget *widget)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return layout;
    // Otherwise each child item is searched depth-first. An item holding a widget has a null
    // layout(), which the null check at the top turns into no match, so the first nested layout
    // that directly holds the widget is returned.
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout *found = HoldingLayout(layout->itemAt(i)->layout(), widget))
            return found;
    }
    return nullptr;
}

// The label stands after the value on the value's own line: in the same row of a box, or in the
// same grid row further right.
bool Beside(const QWidget *label, QWidget *value)
{
    // Only the layout that directly holds the value counts. The label must be an item of that same
    // layout, so a label in a parent or sibling layout is not beside it even if it is drawn to the
    // right.
    QLayout *layout = HoldingLayout(value->parentWidget()->layout(), value);
    if (!label || !layout || layout->indexOf(label) < 0)
        return false;
    // In a grid, row and column come from the item positions; both spans go into one throwaway
    // variable. Any other layout is compared by item order, a later index meaning after the value.
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int valueRow, valueColumn, labelRow, labelColumn, span;
        grid->getItemPosition(grid->indexOf(value), &valueRow, &valueColumn, &span, &span);
        grid->getItemPosition(grid->indexOf(label), &labelRow, &labelColumn, &span, &span);
        return labelRow == valueRow && labelColumn > valueColumn;
    }
    return layout->indexOf(label) > layout->indexOf(value);
}

// Many fields are set away from their defaults, so a field the dialog loses or alters shows up
// when the written section is compared. Array indexes start at 0 while control names count from 1:
// SpeedColumns[12] is the row shown as "scName13".
TTestConditions Sample()
{
    TTestConditions c;
    c.StartSpeedOn = true;
    c.StartSpeed = 12.5;
    c.StartDecreasing = true;
    c.StartTriggerSpeedFrom = 5;
    c.EndDistanceOn = true;
    c.EndDistance = 402.34;
    c.LineDistanceStep = 50;
    c.LineTimes[3] = 1.25;
    c.LineMaths2Below = -3;
    c.Beep = TTestConditions::BeepAtEnd | TTestConditions::BeepAtLine;
    c.AccelUnits = 2;
    c.TimeFormat = 1;
    c.ContinuousTesting = false;
    c.RepeatCount = 3;
    c.HideEndLineSpeed = 20;
    c.CommentRows = 2;
    c.CorrectedStartSpeed = 10;
    c.AccelSmoothing = 4;
    // "/tmp/res" is the base name the autosave tests expect to find again when a picked folder is
    // refused.
    c.AutoSave = {true, 3, 7, QStringLiteral("/tmp/res"), QStringLiteral(".html")};
    c.SpeedColumns[12] = {TSpeedColumn::TrigToDist, 0,    100,  -1, 0,
                          QStringLiteral("0-100"),  true, false};
    return c;
}
} // namespace

TEST(RepGenSetup, ADefinitionShownAndAppliedComesBackUnchanged)
{
    TTestConditions c = Sample();
    const QStringList before = WriteTestConditionsSection(c);
    TRepGenSetup dialog(c, 1500, KmhMetres());
    // StartDecreasing from Sample shows as "1" in the slope group. The trigger speed 5 shows with
    // two decimals, as "5.00".
    EXPECT_EQ(dialog.ControlText("StartSlopeGroup"), QStringLiteral("1"));
    EXPECT_EQ(dialog.ControlText("BrakeTriggerStartGreaterThan_Edit"), QStringLiteral("5.00"));
    // Applying the untouched controls and writing the section again must give the same lines, and
    // the changed flag stays clear. The row count passed in comes back as 1500.
    ASSERT_TRUE(dialog.ApplyToRecord());
    EXPECT_EQ(WriteTestConditionsSection(c), before);
    EXPECT_FALSE(dialog.Changed());
    EXPECT_EQ(dialog.RowCount(), 1500);
}

TEST(RepGenSetup, OnlyConditionsCountAsAChange)
{
    TTestConditions c = Sample();
    TRepGenSetup dialog(c, 1500, KmhMetres());
    // Renaming row 3 and ticking its Use box both edit a speed column, which leaves Changed clear.
    // The end speed is a condition and sets it.
    dialog.SetControlText("scName3", QStringLiteral("renamed"));
    dialog.SetControlText("scUse3", QStringLiteral("1"));
    EXPECT_FALSE(dialog.Changed()) << "speed columns are not the test's conditions";
    dialog.SetControlText("EndSpeedEdit", QStringLiteral("80"));
    EXPECT_TRUE(dialog.Changed());
    EXPECT_FALSE(dialog.UnitsChanged());
    // Sample stores AccelUnits 2. Choosing index 0 in the acceleration units group is a unit
    // change, which UnitsChanged reports apart from Changed.
    dialog.SetControlText("Accelunitgroup", QStringLiteral("0"));
    EXPECT_TRUE(dialog.UnitsChanged());
}

// A speed-column name goes into a test file's record, which a "}" would end: the name field
// refuses it as typed or pasted, and takes ")" and blanks, which the file holds.
TEST(RepGenSetup, ASpeedColumnNameRefusesTheBraceThatWouldEndItsRecord)
{
    TTestConditions c = Sample();
    TRepGenSetup dialog(c, 1500, KmhMetres());
    auto *edit = qobject_cast<QLineEdit *>(dialog.Control(QStringLiteral("scName2")));
    ASSERT_TRUE(edit);
    // Each insert goes through the edit's filtering: "}" is dropped, and "a}b" is refused as a
    // whole rather than becoming "ab", leaving only the first and third pieces. Row "scName2" is
    // SpeedColumns[1].
    for (const char *typed : {"Time (s)", "}", " 0-100", "a}b"})
        edit->insert(QLatin1String(typed));
    EXPECT_EQ(edit->text(), QStringLiteral("Time (s) 0-100"));
    ASSERT_TRUE(dialog.ApplyToRecord());
    EXPECT_EQ(c.SpeedColumns[1].Name, QStringLiteral("Time (s) 0-100"));
}

// The autosave folder picked with "..." goes into the test file: one the file keeps (runs of
// blanks, paired brackets) is taken as picked; one it cannot keep is refused there and then,
// with a message, instead of leaving a test file that will not load or a folder that changed.
TEST(RepGenSetup, AnAutoSaveFolderTheTestFileCannotKeepIsRefusedWhenPicked)
{
    // Shown is the base name the dialog keeps: the picked file's path without its extension. For
    // example, "/data/runs (wet)/brake.txt" becomes "/data/runs (wet)/brake".
    const struct {
        const char *Picked;
        const char *Shown; // nullptr: refused
    } cases[] = {
        {"/data/Brake  tests/run.csv", "/data/Brake  tests/run"},
        {"/data/runs (wet)/brake.txt", "/data/runs (wet)/brake"},
        {"/home/eng/Results {wet}/brake.csv", nullptr},
        {"/data/run (1/brake.csv", nullptr},
    };
    for (const auto &k : cases) {
        TTestConditions c = Sample();
        TRepGenSetup dialog(c, 1500, KmhMetres());
        TRecordingNotifier notifier;
        const TNotifierScope scope(notifier);
        // A refused pick returns false and raises exactly one error. After Apply, the base name is
        // either the picked one or Sample's "/tmp/res", unchanged.
        EXPECT_EQ(dialog.ChooseAutoSaveName(QLatin1String(k.Picked)), k.Shown != nullptr)
            << k.Picked;
        EXPECT_EQ(notifier.Texts(TRecordingNotifier::TKind::Error).size(), k.Shown ? 0 : 1)
            << k.Picked;
        ASSERT_TRUE(dialog.ApplyToRecord());
        EXPECT_EQ(c.AutoSave.BaseName, k.Shown ? QLatin1String(k.Shown) : QLatin1String("/tmp/res"))
            << k.Picked;
    }
}

TEST(RepGenSetup, AStrictNumberThatDoesNotParseKeepsTheDialogOpen)
{
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    TTestConditions c = Sample();
    TRepGenSetup dialog(c, 1500, KmhMetres());
    dialog.SetControlText("StartSpeedEdit", QStringLiteral("33"));
    // An emptied line distance fails strict parsing, so Apply returns false with one error.
    // Filling the field with 25 lets the next Apply succeed and store 25.
    dialog.SetControlText("distancelines", QString());
    EXPECT_FALSE(dialog.ApplyToRecord());
    EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Error).size(), 1);
    EXPECT_EQ(c.StartSpeed, 33.0) << "fields before the failing one are stored";
    dialog.SetControlText("distancelines", QStringLiteral("25"));
    EXPECT_TRUE(dialog.ApplyToRecord());
    EXPECT_EQ(c.LineDistanceStep, 25);
}

TEST(RepGenSetup, RowCountIsKeptWithinItsLimits)
{
    TTestConditions c;
    TRepGenSetup dialog(c, 1500, KmhMetres());
    auto *rows = dialog.findChild<QLineEdit *>(QStringLiteral("RowCount_Edit"));
    ASSERT_NE(rows, nullptr);
    // Values outside the limits are clamped, not refused: 50 is raised to 100 and 20000 is lowered
    // to 15000, and both Applies succeed.
    rows->setText(QStringLiteral("50"));
    ASSERT_TRUE(dialog.ApplyToRecord());
    EXPECT_EQ(dialog.RowCount(), 100);
    rows->setText(QStringLiteral("20000"));
    ASSERT_TRUE(dialog.ApplyToRecord());
    EXPECT_EQ(dialog.RowCount(), 15000);
}

TEST(RepGenSetup, AutoGenerateFillsTheSpeedColumnRows)
{
    TTestConditions c;
    c.SpeedColumns[15].Use = true;
    TRepGenSetup dialog(c, 1500, KmhMetres());
    // Going from 100 down to 0 in steps of 20 gives five rows: 100-80, 80-60, 60-40, 40-20 and
    // 20-0. So row 5 is the last one ticked and row 6 is not. scType5 shows 1, the value passed
    // first.
    ASSERT_TRUE(dialog.AutoGenerate(1, "100", "0", "20"));
    EXPECT_EQ(dialog.ControlText("scName1"), QStringLiteral("100-80"));
    EXPECT_EQ(dialog.ControlText("scName5"), QStringLiteral("20-0"));
    EXPECT_EQ(dialog.ControlText("scType5"), QStringLiteral("1"));
    EXPECT_EQ(dialog.ControlText("scUse5"), QStringLiteral("1"));
    EXPECT_EQ(dialog.ControlText("scUse6"), QStringLiteral("0"));
    EXPECT_EQ(dialog.ControlText("scUse16"), QStringLiteral("0")) << "later rows are cleared";
    EXPECT_TRUE(c.SpeedColumns[15].Use) << "the record changes only on Apply";
    // Apply writes the generated rows into the record. Row 5 is SpeedColumns[4], ending at 0, and
    // the cleared row 16 turns SpeedColumns[15].Use off.
    ASSERT_TRUE(dialog.ApplyToRecord());
    EXPECT_EQ(c.SpeedColumns[4].Name, QStringLiteral("20-0"));
    EXPECT_EQ(c.SpeedColumns[4].EndValue, 0.0);
    EXPECT_FALSE(c.SpeedColumns[15].Use);
}

TEST(RepGenSetup, AutoGenerateRefusesAnIncrementThatMakesNoRowsAndChangesNothing)
{
    struct Case {
        const char *Increment;
        const char *Says;
    };
    // Increments under 0.01 are named as too small, while 0 and negative steps fail as numbers.
    // Both "0.000000001" and "0.005" get the too-small message.
    const Case cases[] = {
        {"0.000000001", "'0.000000001' is too small an increment; the smallest is 0.01"},
        {"0.005", "'0.005' is too small an increment; the smallest is 0.01"},
        {"0", "'0' is not a valid number"},
        {"-10", "'-10' is not a valid number"},
    };
    for (const Case &k : cases) {
        TRecordingNotifier notices;
        const TNotifierScope scope(notices);
        TTestConditions c = Sample();
        TRepGenSetup dialog(c, 1500, KmhMetres());
        EXPECT_FALSE(dialog.AutoGenerate(1, "0", "100", k.Increment)) << k.Increment;
        EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Error), QStringList{k.Says});
        // The rows still show Sample's values: row 13 keeps "0-100" and stays ticked, and row 1
        // stays empty, so nothing was generated.
        EXPECT_EQ(dialog.ControlText("scUse13"), QStringLiteral("1")) << k.Increment;
        EXPECT_EQ(dialog.ControlText("scName13"), QStringLiteral("0-100")) << k.Increment;
        EXPECT_EQ(dialog.ControlText("scName1"), QString()) << k.Increment;
    }
}

TEST(RepGenSetup, AutoGenerateStoresTheValuesUnderEitherSeparator)
{
    // Going from 0 to 95 in steps of 10 gives ten rows, with the last one cut at 95: it runs
    // 90-95, not 90-100. Its end is shown with the separator in force, and Apply reads it back as
    // 95 under either separator.
    for (const char separator : {'.', ','}) {
        const TDecimalSeparatorScope scope(separator);
        TTestConditions c;
        TRepGenSetup dialog(c, 1500, KmhMetres());
        ASSERT_TRUE(dialog.AutoGenerate(1, "0", "95", "10"));
        EXPECT_EQ(dialog.ControlText("scEnd10"),
                  QStringLiteral("95") + QLatin1Char(separator) + QStringLiteral("00"));
        ASSERT_TRUE(dialog.ApplyToRecord());
        EXPECT_EQ(c.SpeedColumns[0].EndValue, 10.0) << separator;
        EXPECT_EQ(c.SpeedColumns[9].StartValue, 90.0) << separator;
        EXPECT_EQ(c.SpeedColumns[9].EndValue, 95.0) << separator;
    }
}

TEST(RepGenSetup, UntouchedTwoDecimalFieldsKeepTheirStoredValues)
{
    // These fields show two decimals; one left as shown must not round what it stands for.
    struct TRounded {
        // Control names the edit, and Value is a stored value with more than two decimals. At
        // returns a reference to that value within a set of conditions, so one table drives both
        // setting and checking.
        const char *Control;
        double Value;
        double &(*At)(TTestConditions &);
    };
    // For example, 62.137 shows as "62.14", yet Apply on the untouched field must still give
    // 62.137, not the value of the shown text.
    const TRounded fields[] = {
        {"BrakeTriggerStartGreaterThan_Edit", 9.995,
         [](TTestConditions &c) -> double & { return c.StartTriggerSpeedFrom; }},
        {"BrakeTriggerStartLessThan_Edit", 12.345,
         [](TTestConditions &c) -> double & { return c.StartTriggerSpeedBelow; }},
        {"BrakeTriggerEndGreaterThan_Edit", 0.004,
         [](TTestConditions &c) -> double & { return c.EndTriggerSpeedFrom; }},
        {"BrakeTriggerEndLessThan_Edit", 30.125,
         [](TTestConditions &c) -> double & { return c.EndTriggerSpeedBelow; }},
        {"HidelastSpeed", 49.995,
         [](TTestConditions &c) -> double & { return c.HideEndLineSpeed; }},
        {"scStart1", 0,
         [](TTestConditions &c) -> double & { return c.SpeedColumns[0].StartValue; }},
        {"scEnd1", 62.137,
         [](TTestConditions &c) -> double & { return c.SpeedColumns[0].EndValue; }},
        {"scEnd10", 94.996,
         [](TTestConditions &c) -> double & { return c.SpeedColumns[9].EndValue; }},
    };
    for (const char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        const TDecimalSeparatorScope scope(separator);
        // Rewrites a text written with "." in the separator under test, so "62.14" is compared as
        // "62,14" when ',' is in force.
        const auto local = [separator](const char *text) {
            return QString::fromLatin1(text).replace(QLatin1Char('.'), QLatin1Char(separator));
        };
        TTestConditions c = Sample();
        for (const TRounded &f : fields)
            f.At(c) = f.Value;
        const QStringList before = WriteTestConditionsSection(c);
        // The dialog is built after the values are set, so its shown texts are the two-decimal
        // renderings of these values.
        TRepGenSetup dialog(c, 1500, KmhMetres());
        EXPECT_EQ(dialog.ControlText("scEnd1"), local("62.14"));
        ASSERT_TRUE(dialog.ApplyToRecord());
        for (const TRounded &f : fields)
            EXPECT_EQ(f.At(c), f.Value) << f.Control;
        EXPECT_EQ(WriteTestConditionsSection(c), before) << "what Save Set-Up writes";

        // A retyped field is read as typed, also when it is typed back to the first text.
        dialog.SetControlText("scEnd1", local("62.1"));
        ASSERT_TRUE(dialog.ApplyToRecord());
        EXPECT_EQ(c.SpeedColumns[0].EndValue, 62.1);
        dialog.SetControlText("scEnd1", local("62.14"));
        ASSERT_TRUE(dialog.ApplyToRecord());
        EXPECT_EQ(c.SpeedColumns[0].EndValue, 62.14);
        EXPECT_EQ(c.HideEndLineSpeed, 49.995) << "still untouched";

        // The generator's rows are its own values, even where one reads like the shown text.
        ASSERT_TRUE(dialog.AutoGenerate(1, "0", "95", "10"));
        ASSERT_EQ(dialog.ControlText("scEnd10"), local("95.00"));
        ASSERT_TRUE(dialog.ApplyToRecord());
        EXPECT_EQ(c.SpeedColumns[9].EndValue, 95.0);
    }
}

// Values are held in the units shown beside them when typed and are not converted when the
// units change: the label is what tells a km/h test opened under mph apart.
TEST(RepGenSetup, EveryValueShowsTheNameOfItsUnitBesideIt)
{
    // Both unit pairs are run, so a label fixed to one unit name fails under the other.
    const struct {
        const char *Speed;
        const char *Distance;
    } units[] = {{"mph", "feet"}, {"km/h", "metres"}};
    for (const auto &u : units) {
        SCOPED_TRACE(u.Speed);
        TTestConditions c = Sample(); // speed column 13 runs from the trigger to a distance
        TRepGenSetupView view;
        view.SpeedUnit = QLatin1String(u.Speed);
        view.DistanceUnit = QLatin1String(u.Distance);
        TRepGenSetup dialog(c, 1500, view);
        const QString speed = view.SpeedUnit;
        const QString distance = view.DistanceUnit;
        const struct {
            const char *Control;
            // Unit refers to the speed and distance strings declared just above, which outlive the
            // array.
            const QString &Unit;
        } values[] = {
            {"StartSpeedEdit", speed},
            {"BrakeTriggerStartLessThan_Edit", speed},
            {"EndDistanceEdit", distance},
            {"distancelines", distance},
            {"distanceline2", distance},
            {"speedline4", speed},
            {"HidelastSpeed", speed},
            {"MFDDStartSpeedEdit", speed},
            {"correctedstartedit", speed},
            {"scStart1", speed}, // speed to speed
            {"scEnd1", speed},
            {"scStart13", speed},
            {"scEnd13", distance},
        };
        // Each listed value needs a label from UnitLabel with the expected unit text, placed after
        // the control on its own line as Beside checks.
        for (const auto &v : values) {
            QLabel *label = dialog.UnitLabel(QLatin1String(v.Control));
            ASSERT_NE(label, nullptr) << v.Control;
            EXPECT_EQ(label->text(), v.Unit) << v.Control;
            EXPECT_TRUE(Beside(label, dialog.Control(QLatin1String(v.Control)))) << v.Control;
        }
        // Fields in seconds or percent have no unit label, so UnitLabel returns null for them.
        EXPECT_EQ(dialog.UnitLabel(QStringLiteral("EndTimeEdit")), nullptr) << "seconds";
        EXPECT_EQ(dialog.UnitLabel(QStringLiteral("MFDDstartedit")), nullptr) << "percent";

        // A speed column's bounds follow its type as it is changed.
        dialog.SetControlText("scType13", QString::number(TSpeedColumn::DistToDist));
        EXPECT_EQ(dialog.UnitLabel(QStringLiteral("scStart13"))->text(), distance);
        dialog.SetControlText("scType13", QString::number(TSpeedColumn::TrigToSpeed));
        EXPECT_EQ(dialog.UnitLabel(QStringLiteral("scEnd13"))->text(), speed);

        auto *note = dialog.findChild<QLabel *>(QStringLiteral("autocorrectedstartspeednote"));
        ASSERT_NE(note, nullptr);
        // The note beside the automatic box carries the speed unit name within its sentence.
        EXPECT_EQ(note->text(), QStringLiteral("(nearest 10 %1 from trigger)").arg(speed));

        // The generator dialog begins with both bounds in speed. SpeedToDist changes only the end
        // to distance, and DistToDist then turns the start to distance as well.
        TRepGenAutoGenerateSpeedCol generator(dialog);
        auto *type = generator.findChild<QComboBox *>(QStringLiteral("scType"));
        auto *startUnit = generator.findChild<QLabel *>(QStringLiteral("scStart_Unit"));
        auto *endUnit = generator.findChild<QLabel *>(QStringLiteral("scEnd_Unit"));
        ASSERT_TRUE(type && startUnit && endUnit);
        EXPECT_EQ(startUnit->text(), speed);
        EXPECT_EQ(endUnit->text(), speed);
        type->setCurrentIndex(TSpeedColumn::SpeedToDist);
        EXPECT_EQ(startUnit->text(), speed);
        EXPECT_EQ(endUnit->text(), distance);
        type->setCurrentIndex(TSpeedColumn::DistToDist);
        EXPECT_EQ(startUnit->text(), distance);
    }
}

TEST(RepGenSetup, TheTimingLineMemosShowTheFirstPointOfEachLine)
{
    TTestConditions c = Sample();
    TRepGenSetupView view = KmhMetres();
    // Only the start-finish line is given, as the point (-1.5, 52.25). Both of its memos show it
    // as "x : y", and the finish line's memos, never set, show "not defined".
    view.StartFinish = {-1.5, 52.25};
    TRepGenSetup dialog(c, 1500, view);
    const struct {
        const char *Memo;
        const char *Shows;
    } memos[] = {
        {"startfinishstartmemo", "-1.5 : 52.25"},
        {"startfinishendmemo", "-1.5 : 52.25"},
        {"finishstartmemo", "not defined"},
        {"finishendmemo", "not defined"},
    };
    for (const auto &m : memos) {
        auto *memo = dialog.findChild<QLineEdit *>(QLatin1String(m.Memo));
        ASSERT_NE(memo, nullptr) << m.Memo;
        EXPECT_EQ(memo->text(), QLatin1String(m.Shows)) << m.Memo;
        EXPECT_TRUE(memo->isReadOnly()) << m.Memo;
    }
}

// The folder is the one of the name the dialog holds, picked with "..." and not yet applied
// too; each click tells, ticking or not, and opening the dialog tells nothing.
// A typed corrected start speed beside a ticked "worked out from the trigger" box reads as
// the one in use; only one of the two can be.
TEST(RepGenSetup, TheTypedCorrectedStartSpeedIsOffWhileItIsWorkedOutFromTheTrigger)
{
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "opened ticked" : "opened clear");
        TTestConditions c = Sample();
        c.AutoCorrectedStartSpeed = automatic;
        TRepGenSetup dialog(c, 1500, KmhMetres());
        auto *box =
            qobject_cast<QCheckBox *>(dialog.Control(QStringLiteral("autocorrectedstartspeedbox")));
        QWidget *edit = dialog.Control(QStringLiteral("correctedstartedit"));
        QLabel *unit = dialog.UnitLabel(QStringLiteral("correctedstartedit"));
        ASSERT_TRUE(box && edit && unit);
        // The corrected start speed edit sits in a nested layout inside a form row. The row's
        // caption is found by searching each row's field layout for the edit.
        auto *form = qobject_cast<QFormLayout *>(edit->parentWidget()->layout());
        ASSERT_NE(form, nullptr);
        QWidget *caption = nullptr;
        for (int r = 0; r < form->rowCount(); ++r) {
            QLayoutItem *field = form->itemAt(r, QFormLayout::FieldRole);
            if (field && HoldingLayout(field->layout(), edit))
                caption = form->itemAt(r, QFormLayout::LabelRole)->widget();
        }
        ASSERT_NE(caption, nullptr);
        // The box is clicked into the opened state, then its opposite, then back. At each stage
        // the edit, its unit label and its caption are enabled exactly when the box is clear.
        for (const bool ticked : {automatic, !automatic, automatic}) {
            if (box->isChecked() != ticked)
                box->click();
            for (QWidget *w : {edit, static_cast<QWidget *>(unit), caption})
                EXPECT_EQ(w->isEnabled(), !ticked) << w->objectName().toStdString();
        }
    }
}

TEST(RepGenSetup, ClickingAutosaveTellsOfAMissingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // there names a file in the existing temporary folder; gone names one inside a subfolder that
    // is never created.
    const QString there = dir.filePath(QStringLiteral("run"));
    const QString gone = dir.filePath(QStringLiteral("gone/run"));
    const struct {
        const char *Case;
        QString Stored;
        QString Picked; // empty: none
        bool Missing;
    } cases[] = {
        {"folder there", there, {}, false},
        {"folder missing", gone, {}, true},
        {"missing folder picked", there, gone + QStringLiteral(".txt"), true},
        {"folder there picked", gone, there + QStringLiteral(".csv"), false},
    };
    const QString missing = QStringLiteral("Auto save directory does not exist.");
    for (const auto &k : cases) {
        TRecordingNotifier notices;
        const TNotifierScope scope(notices);
        TTestConditions c = Sample();
        c.AutoSave.BaseName = k.Stored;
        TRepGenSetup dialog(c, 1500, KmhMetres());
        // A picked name replaces the stored one, so the folder checked is the picked file's.
        // Neither opening the dialog nor picking raises a notice.
        if (!k.Picked.isEmpty()) {
            ASSERT_TRUE(dialog.ChooseAutoSaveName(k.Picked)) << k.Case;
        }
        EXPECT_TRUE(notices.Notices.isEmpty()) << k.Case;
        auto *box = qobject_cast<QCheckBox *>(dialog.Control(QStringLiteral("autosavebox")));
        ASSERT_NE(box, nullptr);
        // Two clicks tick and then clear the box. With a missing folder, each click gives the same
        // error, two in all, and Changed is set even though the box ends as it started.
        box->click();
        box->click();
        const QStringList told = k.Missing ? QStringList{missing, missing} : QStringList();
        EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Error), told) << k.Case;
        EXPECT_TRUE(dialog.Changed()) << k.Case;
    }
}

// Speed-column bounds and the generator's step are sizes: a minus sign, typed or pasted, is
// refused in the generator as in the rows it fills.
TEST(RepGenSetup, SpeedColumnBoundsAndTheGeneratorsInputsRefuseAMinusSign)
{
    TTestConditions c;
    TRepGenSetup dialog(c, 1500, KmhMetres());
    TRepGenAutoGenerateSpeedCol generator(dialog);
    const struct {
        QWidget *Window;
        const char *Edit;
    } edits[] = {
        {&generator, "scStart"}, {&generator, "scEnd"}, {&generator, "scInc"},
        {&dialog, "scStart1"},   {&dialog, "scEnd20"},
    };
    for (const auto &e : edits) {
        // The same check runs on the generator's three inputs and on the bounds of the first and
        // last rows in the set-up dialog.
        auto *edit = e.Window->findChild<TNumericalEdit *>(QLatin1String(e.Edit));
        ASSERT_NE(edit, nullptr) << e.Edit;
        edit->clear();
        // Each character is sent as a key press carrying only its text. The "-" is dropped and the
        // rest is accepted, leaving "12.5".
        for (const QChar typed : QStringLiteral("-12.5")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(typed));
            QCoreApplication::sendEvent(edit, &press);
        }
        EXPECT_EQ(edit->text().toStdString(), "12.5") << e.Edit;
        // With the cursor at the start, pasting "-" through PasteFiltered leaves the text
        // unchanged.
        edit->setCursorPosition(0);
        edit->PasteFiltered(QStringLiteral("-"));
        EXPECT_EQ(edit->text().toStdString(), "12.5") << e.Edit;
    }
}

// A continuous test never reads its repeat count: the dialog shows it as a disabled "1", whether
// the definition came with the dialog or through "Load Set-Up", and a repeated test shows its own
// count open to editing.
TEST(RepGenSetup, TheRepeatCountIsOpenOnlyForARepeatedTest)
{
    const struct {
        const char *Case;
        bool OpenedContinuous;
        bool LoadedContinuous; // the definition a load brings: the one that counts
        bool Load;
    } cases[] = {
        {"opened continuous", true, true, false},
        {"opened repeated", false, false, false},
        {"continuous loaded over repeated", false, true, true},
        {"continuous loaded over continuous", true, true, true},
        {"repeated loaded over continuous", true, false, true},
    };
    for (const auto &k : cases) {
        TTestConditions c = Sample();
        c.ContinuousTesting = k.OpenedContinuous;
        c.RepeatCount = 4;
        TRepGenSetup dialog(c, 1500, KmhMetres());
        if (k.Load) {
            // OnLoad is replaced by a function that rewrites c with the loaded continuity and a
            // repeat count of 4, ignores its int argument and returns true. After Load_ItemClick,
            // the controls reflect that definition.
            dialog.OnLoad = [&c, &k](int &) {
                c.ContinuousTesting = k.LoadedContinuous;
                c.RepeatCount = 4;
                return true;
            };
            dialog.Load_ItemClick();
        }
        QWidget *edit = dialog.Control(QStringLiteral("Repeat_Edit"));
        ASSERT_NE(edit, nullptr) << k.Case;
        // Whenever the definition in force is continuous, the edit is disabled and shows "1", even
        // though c.RepeatCount holds 4. Apply then stores 1 as the count.
        EXPECT_EQ(edit->isEnabled(), !k.LoadedContinuous) << k.Case;
        EXPECT_EQ(dialog.ControlText("Repeat_Edit"),
                  k.LoadedContinuous ? QStringLiteral("1") : QStringLiteral("4"))
            << k.Case;
        // A dialog that was opened but not loaded over reports no change, even when it shows "1"
        // for a stored 4.
        if (!k.Load) {
            EXPECT_FALSE(dialog.Changed()) << k.Case;
        }
        ASSERT_TRUE(dialog.ApplyToRecord()) << k.Case;
        EXPECT_EQ(c.RepeatCount, k.LoadedContinuous ? 1 : 4) << k.Case;
        EXPECT_EQ(c.ContinuousTesting, k.LoadedContinuous) << k.Case;
    }
}

// The arrows beside the repeat count step it from what the edit holds, a text that is not a
// count standing for 1, and never below 1; they are open only with the edit.
TEST(RepGenSetup, TheRepeatCountsArrowsStepItFromTheEditsText)
{
    TTestConditions c = Sample();
    TRepGenSetup dialog(c, 1500, KmhMetres());
    auto *edit = qobject_cast<QLineEdit *>(dialog.Control(QStringLiteral("Repeat_Edit")));
    auto *up = dialog.findChild<QAbstractButton *>(QStringLiteral("Repeat_Up"));
    auto *down = dialog.findChild<QAbstractButton *>(QStringLiteral("Repeat_Down"));
    ASSERT_TRUE(edit && up && down);
    EXPECT_TRUE(Beside(up, edit) && Beside(down, edit));
    const struct {
        const char *Text;
        QAbstractButton *Arrow;
        const char *After;
    } steps[] = {
        {"1", down, "1"}, {"abc", up, "2"}, {"abc", down, "1"}, {"4", up, "5"},
        {"4", down, "3"}, {"", up, "2"},    {" 7 ", up, "8"},   {"2147483647", up, "2147483647"},
    };
    for (const auto &s : steps) {
        edit->setText(QLatin1String(s.Text));
        s.Arrow->click();
        EXPECT_EQ(edit->text(), QLatin1String(s.After))
            << s.Text << (s.Arrow == up ? " up" : " down");
    }
    // The last step left 2147483647 in the edit, and Apply stores it unchanged.
    ASSERT_TRUE(dialog.ApplyToRecord());
    EXPECT_EQ(c.RepeatCount, 2147483647);

    auto *choice =
        qobject_cast<QComboBox *>(dialog.Control(QStringLiteral("ContinuousTesting_RadioGroup")));
    ASSERT_NE(choice, nullptr);
    // Index 1 of the continuity choice is the repeated test, and the edit and both arrows are
    // enabled only there. Stepping through 0, 1, 0 checks both directions of the switch.
    for (const int index : {0, 1, 0}) {
        choice->setCurrentIndex(index);
        for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(up),
                           static_cast<QWidget *>(down)})
            EXPECT_EQ(w->isEnabled(), index == 1) << w->objectName().toStdString();
    }
    TTestConditions continuous = Sample();
    continuous.ContinuousTesting = true;
    // A dialog opened on a continuous test starts with both arrows disabled, before any change to
    // the choice.
    TRepGenSetup opened(continuous, 1500, KmhMetres());
    for (const char *arrow : {"Repeat_Up", "Repeat_Down"}) {
        auto *button = opened.findChild<QAbstractButton *>(QLatin1String(arrow));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled()) << arrow;
    }
}
