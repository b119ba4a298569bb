// The set-up dialog's record-to-form and form-to-record: every field of the test definition has
// its own control, and a definition survives the trip through the form.
#include "report/SetupForm.h"

#include <QSet>

#include <gtest/gtest.h>

namespace
{
// A text for the control that differs from what a fresh definition shows.
QString Distinct(const TSetupField &f, int i)
{
    // The index i gives each numeric text its own value, so that a Number field at i = 2 gets
    // "9.25" and a Strict one gets "9". The commentsSize and fileformatmemo controls get fixed
    // texts instead; the ".csv" differs from the ".txt" a fresh form shows.
    const QString control = QLatin1String(f.Control);
    switch (f.Kind) {
    case TSetupKind::Check:
        return QStringLiteral("1");
    case TSetupKind::Number:
        return QString::number(7.25 + i);
    case TSetupKind::Strict:
        return QString::number(7 + i);
    case TSetupKind::Whole:
        return control == QLatin1String("commentsSize") ? QStringLiteral("3")
                                                        : QString::number(7 + i);
    case TSetupKind::Repeat:
        return QStringLiteral("4");
    case TSetupKind::Choice:
        return QStringLiteral("1");
    case TSetupKind::Text:
        return control == QLatin1String("fileformatmemo") ? QStringLiteral(".csv")
                                                          : QStringLiteral("text %1").arg(i);
    }
    // Reached only for a kind the switch does not list, which then gets an empty text.
    return {};
}

// Each "name=value" line is split at its first '=', so "a=b=c" maps "a" to "b=c". A repeated name
// keeps its last value.
QMap<QString, QString> Lines(const TTestConditions &c)
{
    QMap<QString, QString> lines;
    for (const QString &line : WriteTestConditionsSection(c))
        lines.insert(line.section('=', 0, 0), line.section('=', 1));
    return lines;
}
} // namespace

TEST(SetupForm, EveryFieldOfTheDefinitionHasAControlOfItsOwn)
{
    // The fresh record is made to match what a trip through the form makes of the defaults.
    // Without that, lines the trip alone changes would count as reached by whichever control came
    // first.
    TTestConditions fresh;
    fresh.AutoSave.Extension = QStringLiteral(".txt"); // what the form shows for format 0
    fresh.RepeatCount = 1;                             // what the form makes of 0
    const QMap<QString, QString> before = Lines(fresh);
    QSet<QString> covered;
    QMap<QString, QString> reachedBy; // changed section line ("name=value") -> control
    int i = 0;
    for (const TSetupField &f : SetupFields()) {
        const QString control = QLatin1String(f.Control);
        // A choice tries both items, because one of them is the form's current value and is
        // skipped below.
        QStringList candidates = {Distinct(f, i++)};
        if (f.Kind == TSetupKind::Choice) // every item of a choice
            candidates = {QStringLiteral("0"), QStringLiteral("1")};
        bool reaches = false;
        for (const QString &text : candidates) {
            // Each candidate starts from a new form, so only this one control differs from the
            // fresh record.
            TSetupForm form = RecordToForm(fresh);
            // A text equal to what the form already shows would change nothing.
            if (form[control] == text)
                continue;
            form[control] = text;
            TTestConditions c = fresh;
            // An empty result means every control parsed; otherwise it names the first control
            // that failed.
            ASSERT_TRUE(FormToRecord(form, c).isEmpty()) << f.Control;
            const QMap<QString, QString> after = Lines(c);
            // Any line whose value differs from the fresh section counts as reached by this
            // control.
            for (auto it = after.begin(); it != after.end(); ++it) {
                if (before.value(it.key()) == it.value())
                    continue;
                reaches = true;
                // Bits of one field (the beeps) and the name a ticked speed column gets share
                // a line name, never a value.
                const QString line = it.key() + QLatin1Char('=') + it.value();
                // The key is the whole line, so two controls may change the same name to different
                // values. A single name=value line reached from two controls is a failure.
                if (reachedBy.contains(line) && reachedBy[line] != control)
                    ADD_FAILURE() << line.toStdString() << " reached by " << f.Control << " and "
                                  << reachedBy[line].toStdString();
                reachedBy[line] = control;
                covered << it.key();
            }
        }
        EXPECT_TRUE(reaches) << f.Control << " reaches no field";
    }
    QStringList missing;
    // Every line name of the fresh section must have been changed by at least one control.
    for (const QString &name : before.keys())
        if (!covered.contains(name))
            missing << name;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

TEST(SetupForm, ADefinitionSurvivesTheTripThroughTheForm)
{
    // Every control is overwritten with a distinct text, so the record built from it differs from
    // the defaults in each field.
    TSetupForm form = RecordToForm(TTestConditions{});
    int i = 0;
    for (const TSetupField &f : SetupFields())
        form[QLatin1String(f.Control)] = Distinct(f, i++);
    TTestConditions original;
    ASSERT_TRUE(FormToRecord(form, original).isEmpty());
    TTestConditions copy;
    // A second trip starts from the form of the first record; equal sections show that the form
    // reproduces every field it was given.
    ASSERT_TRUE(FormToRecord(RecordToForm(original), copy).isEmpty());
    EXPECT_EQ(WriteTestConditionsSection(copy), WriteTestConditionsSection(original));
}

TEST(SetupForm, TextsThatDoNotParse)
{
    TTestConditions c;
    TSetupForm form = RecordToForm(c);
    // Controls are applied in order up to the first one that fails. StartSpeed and EndSpeed are
    // taken, but Hidefirstbox, which comes after distancelines, is not.
    form["StartSpeedEdit"] = "12.5";
    form["EndSpeedEdit"] = "fast";   // a decimal that does not parse is 0
    form["accelsmoothedit"] = "2.5"; // not an integer: 0
    form["Repeat_Edit"] = "";        // 1
    form["distancelines"] = "";      // must parse: stops here
    form["Hidefirstbox"] = "1";      // after the failing field: not applied
    // Set after the form was built, so the expected 0.0 can only come from the unparsable "fast".
    c.EndSpeed = 99;
    EXPECT_EQ(FormToRecord(form, c), QStringLiteral("distancelines"));
    EXPECT_EQ(c.StartSpeed, 12.5);
    EXPECT_EQ(c.EndSpeed, 0.0);
    EXPECT_FALSE(c.HideStartLine);
    // With distancelines valid the whole form applies, including the controls after it.
    form["distancelines"] = "50";
    EXPECT_TRUE(FormToRecord(form, c).isEmpty());
    EXPECT_EQ(c.AccelSmoothing, 0);
    EXPECT_EQ(c.RepeatCount, 1);
    EXPECT_TRUE(c.HideStartLine);
}

TEST(SetupForm, ARepeatCountBelowOneIsRaisedToOne)
{
    // A test file can hold any count; below 1 a "Repeat Test" would never run out.
    const struct {
        const char *Text;
        int Count;
    } cases[] = {{"0", 1}, {"-1", 1}, {"-20", 1}, {"1", 1}, {"3", 3}};
    for (const auto &k : cases) {
        TTestConditions c;
        TSetupForm form = RecordToForm(c);
        form["Repeat_Edit"] = QString::fromLatin1(k.Text);
        EXPECT_TRUE(FormToRecord(form, c).isEmpty()) << k.Text;
        EXPECT_EQ(c.RepeatCount, k.Count) << k.Text;
    }
}

TEST(SetupForm, SpeedColumnsInUseGetANameAndDirectionsAreOneChoice)
{
    TTestConditions c;
    TSetupForm form = RecordToForm(c);
    // Column 7 is ticked with no name and must get "Speed Column 7" in SpeedColumns[6]. Column 8
    // is unticked and its name stays empty.
    form["scUse7"] = "1";
    form["scName7"] = "";
    form["scUse8"] = "0";
    form["scName8"] = "";
    // Start item 1 means decreasing only; end item 2 means neither direction is set.
    form["StartSlopeGroup"] = "1";
    form["EndSlopeGroup"] = "2";
    ASSERT_TRUE(FormToRecord(form, c).isEmpty());
    EXPECT_EQ(c.SpeedColumns[6].Name, QStringLiteral("Speed Column 7"));
    EXPECT_TRUE(c.SpeedColumns[7].Name.isEmpty());
    EXPECT_FALSE(c.StartIncreasing);
    EXPECT_TRUE(c.StartDecreasing);
    EXPECT_FALSE(c.EndIncreasing || c.EndDecreasing) << "either direction";
}

TEST(SetupForm, RowCountAndAutosaveFormat)
{
    struct Case {
        const char *Text;
        std::optional<int> Rows;
    };
    // Counts are held between 100 and 15000, so "50" gives 100 and "20000" gives 15000. Empty text
    // and "1e3" do not parse.
    for (const Case &k : {Case{"50", 100}, Case{"20000", 15000}, Case{"2500", 2500},
                          Case{"", std::nullopt}, Case{"1e3", std::nullopt}})
        EXPECT_EQ(SetupRowCount(QString::fromLatin1(k.Text)), k.Rows) << k.Text;
    TTestConditions c;
    c.AutoSave.Format = 2;
    TSetupForm form = RecordToForm(c);
    EXPECT_EQ(form["fileformatmemo"], QStringLiteral(".xls"));
    // An extension outside the form's list leaves Format unchanged at 2.
    form["fileformatmemo"] = ".pdf"; // not one of the five: unchanged
    ASSERT_TRUE(FormToRecord(form, c).isEmpty());
    EXPECT_EQ(c.AutoSave.Format, 2);
    form["fileformatmemo"] = ".html";
    ASSERT_TRUE(FormToRecord(form, c).isEmpty());
    EXPECT_EQ(c.AutoSave.Format, 3);
    EXPECT_EQ(c.AutoSave.Extension, QStringLiteral(".html"));
}
