/*
 * A modal dialog that edits a report test definition (the test conditions) and its row count on
 * six tabbed pages. Build creates one named control per entry of SetupFields() and registers it in
 * FControls, so everything else reaches a control by name and reads or writes it as text: "1"/"0"
 * for check boxes, the item index for choices, the text for edits. RecordToControls fills the
 * controls from the record through RecordToForm, and ApplyToRecord copies them back through
 * FormToRecord; Apply, Save and the auto-generate dialog all go through these. Loading and saving
 * files go through the OnLoad and OnSave callbacks, which exchange the row count. The FChanged,
 * FUnitsChanged, FRecordWritten and FRecordSaved flags record what happened to the definition
 * while the dialog was open.
 */
#include "report/ui/RepGenSetup.h"

#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/widgets/CharacterValidator.h"
#include "platform/widgets/NumericalEdit.h"
#include "report/ReportTexts.h"
#include "report/SpeedColumnGenerator.h"
#include "report/TimeTexts.h"
#include "report/testfile/ReportTestFile.h"
#include "report/ui/ResultsFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace
{
QString RepGenSetupText(const char *id)
{
    return ReportText(id);
}

// Looks up each id's text, keeping the order given.
QStringList Items(std::initializer_list<const char *> ids)
{
    QStringList items;
    for (const char *id : ids)
        items << RepGenSetupText(id);
    return items;
}

// The item order matters: a choice's value in the form is its index, so index 1 of
// "ContinuousTesting_RadioGroup" is the repeat test. Any name not matched here, such as "scType3"
// or the auto-generate dialog's "scType", gets the five speed-column types.
QStringList ChoiceItems(const QString &control)
{
    if (control.endsWith(QLatin1String("SlopeGroup")))
        return Items({"IDS_INCREASING", "IDS_DECREASING", "IDS_EITHER"});
    if (control == QLatin1String("Accelunitgroup"))
        return {QStringLiteral("G"), QStringLiteral("m/s2"), QStringLiteral("ft/s2")};
    if (control == QLatin1String("timeFormat_RadioGroup"))
        return {QStringLiteral("s.ss"), QStringLiteral("mm:ss")};
    if (control == QLatin1String("ContinuousTesting_RadioGroup"))
        return Items({"IDS_CONTINUOUSTESTING", "IDS_REPEATTEST"});
    return Items({"IDS_SC_SPEEDSPEED", "IDS_SC_SPEEDDIST", "IDS_SC_TRIGSPEED", "IDS_SC_TRIGDIST",
                  "IDS_SC_DISTDIST"});
}

// The timing lines' memos, beside the start and end conditions that wait for them.
const struct {
    // Box is the check box whose row gets the memo, Memo names the read-only edit added after it,
    // and Finish picks FView.Finish over FView.StartFinish.
    const char *Box;
    const char *Memo;
    bool Finish;
} LineMemos[] = {
    {"UseStartfinishbox", "startfinishstartmemo", false},
    {"UseStartOnfinishLinebox", "finishstartmemo", true},
    {"UseStartFinishendBox", "startfinishendmemo", false},
    {"usefinishendbox", "finishendmemo", true},
};

// A point at 0 longitude and 0 latitude counts as not defined; any other point shows as "longitude
// : latitude" in general number format.
QString LineMemoText(const TRepGenSetupView::TLinePoint &point)
{
    if (point.Longitude == 0.0 && point.Latitude == 0.0)
        return RepGenSetupText("IDS_NOTDEFINED");
    return FormatGeneral(point.Longitude) + QStringLiteral(" : ") + FormatGeneral(point.Latitude);
}

// Tab captions; a value outside the six pages gets an empty caption.
QString PageTitle(TSetupPage page)
{
    switch (page) {
    case TSetupPage::Start:
        return RepGenSetupText("IDS_PAGE_START");
    case TSetupPage::End:
        return RepGenSetupText("IDS_PAGE_END");
    case TSetupPage::Line:
        return RepGenSetupText("IDS_PAGE_LINE");
    case TSetupPage::Options:
        return RepGenSetupText("IDS_PAGE_OPTIONS");
    case TSetupPage::SpeedColumns1:
        return RepGenSetupText("IDS_PAGE_SC1");
    case TSetupPage::SpeedColumns11:
        return RepGenSetupText("IDS_PAGE_SC11");
    }
    return {};
}
} // namespace

// Build must run first: RecordToControls finds every control by name in FControls. The conditions
// are held by reference, so an apply writes straight into the caller's definition.
TRepGenSetup::TRepGenSetup(TTestConditions &conditions, int rowCount, const TRepGenSetupView &view,
                           QWidget *parent)
    : QDialog(parent), FConditions(conditions), FView(view), FRowCount(rowCount)
{
    setObjectName(QStringLiteral("TRepGenSetup"));
    setWindowTitle(RepGenSetupText("TRepGenSetup"));
    Build();
    RecordToControls();
}

// None gives an empty text, which is how the speed-column unit labels start before their type sets
// them.
QString TRepGenSetup::UnitName(TSetupUnit unit) const
{
    switch (unit) {
    case TSetupUnit::Speed:
        return FView.SpeedUnit;
    case TSetupUnit::Distance:
        return FView.DistanceUnit;
    case TSetupUnit::None:
        break;
    }
    return {};
}

QLabel *TRepGenSetup::MakeUnitLabel(TSetupUnit unit, QWidget *parent)
{
    return new QLabel(UnitName(unit), parent);
}

// Every control is named after its field and registered under that name; ControlText,
// SetControlText and the form copy depend on it.
QWidget *TRepGenSetup::MakeControl(const TSetupField &field, QWidget *parent)
{
    const QString name = QLatin1String(field.Control);
    QWidget *w = nullptr;
    auto changed = [this, name] {
        // RecordToControls sets the controls' values, which fires these signals; FLoading keeps
        // that from marking the test as changed.
        if (FLoading)
            return;
        // The speed columns and the row count do not count as a change of the test.
        if (!name.startsWith(QLatin1String("sc")))
            FChanged = true;
        // The acceleration unit also counts as a change of the test, since its name does not start
        // with "sc".
        if (name == QLatin1String("Accelunitgroup"))
            FUnitsChanged = true;
    };
    switch (field.Kind) {
    case TSetupKind::Check: {
        const QString caption = RepGenSetupText(field.Control);
        // When the looked-up text is the control name itself, the box has no caption of its own.
        auto *box = new QCheckBox(caption == name ? QString() : caption, parent);
        connect(box, &QCheckBox::toggled, this, changed);
        w = box;
        break;
    }
    case TSetupKind::Choice: {
        auto *combo = new QComboBox(parent);
        combo->addItems(ChoiceItems(name));
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
        w = combo;
        break;
    }
    case TSetupKind::Text: {
        auto *edit = new QLineEdit(parent);
        // The autosave name and format are chosen with their buttons.
        const bool speedColumnName = name.startsWith(QLatin1String("scName"));
        // Only the speed-column names are typed; every other text field is read-only and filled by
        // its button.
        edit->setReadOnly(!speedColumnName);
        // The name goes into a test-file record, which a "}" would end.
        if (speedColumnName)
            edit->setValidator(new TCharacterValidator(TestFileNameHolds, edit));
        connect(edit, &QLineEdit::textChanged, this, changed);
        w = edit;
        break;
    }
    // Number and Strict fields: decimals are allowed for Number and for Strict except
    // "distancelines", and a minus sign only for fields whose names start with "maths".
    default: {
        auto *edit = new TNumericalEdit(parent);
        edit->SetAllowDecimalSeparator(
            field.Kind == TSetupKind::Number ||
            (field.Kind == TSetupKind::Strict && name != QLatin1String("distancelines")));
        edit->SetAllowNegative(name.startsWith(QLatin1String("maths")));
        connect(edit, &QLineEdit::textChanged, this, changed);
        w = edit;
        break;
    }
    }
    w->setObjectName(name);
    FControls.insert(name, w);
    return w;
}

// Makes the tool bar, the six pages, then each field's control in SetupFields() order, and finally
// the rules that tie controls to each other. Each page sits in a scroll area; the speed-column
// pages use a grid and the others a form.
void TRepGenSetup::Build()
{
    auto *bar = new QToolBar(this);
    QAction *load = bar->addAction(RepGenSetupText("IDS_LOADSETUP"));
    load->setObjectName(QStringLiteral("Load_Item"));
    connect(load, &QAction::triggered, this, &TRepGenSetup::Load_ItemClick);
    QAction *save = bar->addAction(RepGenSetupText("IDS_SAVESETUP"));
    save->setObjectName(QStringLiteral("Save_Item"));
    connect(save, &QAction::triggered, this, &TRepGenSetup::Save_ItemClick);
    QAction *apply = bar->addAction(RepGenSetupText("Apply_Item"));
    apply->setObjectName(QStringLiteral("Close_Item"));
    connect(apply, &QAction::triggered, this, &TRepGenSetup::Apply_ItemClick);

    FPages = new QTabWidget(this);
    QMap<TSetupPage, QFormLayout *> forms;
    QMap<TSetupPage, QGridLayout *> grids;
    // The speed-column headings go in grid row 0 at columns 0, 1, 3, 5 and 6; columns 2 and 4 are
    // left for the start and end unit labels.
    for (TSetupPage page :
         {TSetupPage::Start, TSetupPage::End, TSetupPage::Line, TSetupPage::Options,
          TSetupPage::SpeedColumns1, TSetupPage::SpeedColumns11}) {
        auto *scroll = new QScrollArea(FPages);
        auto *content = new QWidget(scroll);
        if (page == TSetupPage::SpeedColumns1 || page == TSetupPage::SpeedColumns11) {
            auto *grid = new QGridLayout(content);
            const std::pair<const char *, int> heads[] = {{"IDS_SC_TYPE", 0},
                                                          {"IDS_SC_START", 1},
                                                          {"IDS_SC_END", 3},
                                                          {"IDS_SC_USE", 5},
                                                          {"IDS_SC_NAME", 6}};
            for (const auto &[id, column] : heads)
                grid->addWidget(new QLabel(RepGenSetupText(id), content), 0, column);
            grids.insert(page, grid);
        } else {
            forms.insert(page, new QFormLayout(content));
        }
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        FPages->addTab(scroll, PageTitle(page));
    }
    // Check boxes open a row; the edits and choices that follow join it. Values of one unit
    // side by side share the unit label after the last of them.
    QHBoxLayout *row = nullptr;
    QWidget *rowParent = nullptr;
    TSetupUnit rowUnit = TSetupUnit::None;
    QStringList rowUnitFields;
    // Closes the row's unit group: one label after the last field of the group, shared by every
    // field of it in FUnitLabels, so a unit change can relabel them all.
    const auto labelUnit = [&] {
        if (rowUnit != TSetupUnit::None) {
            QLabel *label = MakeUnitLabel(rowUnit, rowParent);
            label->setObjectName(rowUnitFields.back() + QStringLiteral("_Unit"));
            row->addWidget(label);
            for (const QString &field : rowUnitFields)
                FUnitLabels.insert(field, label);
        }
        rowUnit = TSetupUnit::None;
        rowUnitFields.clear();
    };
    int scRow = 0;
    for (const TSetupField &f : SetupFields()) {
        const QString name = QLatin1String(f.Control);
        // grids.value gives null for the form pages, which fall through to the form branch below.
        if (QGridLayout *grid = grids.value(f.Page)) {
            QWidget *parent = grid->parentWidget();
            // Each "scType" field starts a new speed-column row, so the fields of one column must
            // come in the list after its type.
            if (name.startsWith(QLatin1String("scType")))
                ++scRow;
            const bool start = name.startsWith(QLatin1String("scStart"));
            const bool end = name.startsWith(QLatin1String("scEnd"));
            const int column = name.startsWith(QLatin1String("scType"))  ? 0
                               : start                                   ? 1
                               : end                                     ? 3
                               : name.startsWith(QLatin1String("scUse")) ? 5
                                                                         : 6;
            // Columns 1 to 10 and 11 to 20 both land in grid rows 1 to 10 of their own page; for
            // example the 13th type gives (13 - 1) % 10 + 1 = 3.
            const int gridRow = (scRow - 1) % 10 + 1;
            grid->addWidget(MakeControl(f, parent), gridRow, column);
            if (start || end) {
                // Starts empty; the type's follow below sets whether it reads as a speed or a
                // distance.
                QLabel *label = MakeUnitLabel(TSetupUnit::None, parent);
                label->setObjectName(name + QStringLiteral("_Unit"));
                grid->addWidget(label, gridRow, column + 1);
                FUnitLabels.insert(name, label);
            }
            continue;
        }
        QFormLayout *form = forms.value(f.Page);
        QWidget *parent = form->parentWidget();
        QWidget *w = MakeControl(f, parent);
        const QString caption = RepGenSetupText(f.Control);
        // A field opens a new form row when it is a check box, when there is no row yet, or when
        // it has a caption of its own; a field without one joins the row before it.
        const bool newRow = f.Kind == TSetupKind::Check || !row || caption != name;
        // The unit group also closes when the unit changes inside a row, so each run of one unit
        // gets its own label.
        if (newRow || f.Unit != rowUnit)
            labelUnit();
        if (newRow) {
            row = new QHBoxLayout;
            rowParent = parent;
            // A check box carries its caption itself, so its row label stays empty.
            form->addRow(f.Kind == TSetupKind::Check || caption == name ? QString() : caption, row);
        }
        row->addWidget(w);
        if (name == QLatin1String("Repeat_Edit")) {
            auto *edit = qobject_cast<QLineEdit *>(w);
            for (const auto &[arrowName, arrow, step] :
                 {std::tuple{"Repeat_Up", Qt::UpArrow, 1},
                  std::tuple{"Repeat_Down", Qt::DownArrow, -1}}) {
                auto *button = new QToolButton(parent);
                button->setObjectName(QLatin1String(arrowName));
                button->setArrowType(arrow);
                row->addWidget(button);
                // Each arrow rewrites the count stepped by +1 or -1 through SteppedRepeatCount.
                connect(button, &QToolButton::clicked, this, [edit, step = step] {
                    edit->setText(QString::number(SteppedRepeatCount(edit->text(), step)));
                });
            }
        }
        // The unit label is not placed yet: a later field of the same unit may still join this
        // group.
        if (f.Unit != TSetupUnit::None) {
            rowUnit = f.Unit;
            rowUnitFields << name;
        }
        // The timing-line check boxes get the line's point beside them.
        for (const auto &memo : LineMemos) {
            if (name != QLatin1String(memo.Box))
                continue;
            auto *edit =
                new QLineEdit(LineMemoText(memo.Finish ? FView.Finish : FView.StartFinish), parent);
            edit->setObjectName(QLatin1String(memo.Memo));
            edit->setReadOnly(true);
            row->addWidget(edit);
        }
        // The note goes on a row of its own under the check box and names the speed unit.
        if (name == QLatin1String("autocorrectedstartspeedbox")) {
            auto *note =
                new QLabel(QStringLiteral("(%1 10 %2 %3)")
                               .arg(RepGenSetupText("IDS_NEAREST"), UnitName(TSetupUnit::Speed),
                                    RepGenSetupText("IDS_FROMTRIGGER")),
                           parent);
            note->setObjectName(QStringLiteral("autocorrectedstartspeednote"));
            form->addRow(QString(), note);
        }
    }
    // The last row's unit group is still open after the loop.
    labelUnit();
    // A speed column's bounds are speeds or distances as its type says.
    for (int n = 1; n <= SpeedColumnCount; ++n) {
        // Sets the start and end labels for the type shown now and again whenever the type
        // changes.
        auto *type = qobject_cast<QComboBox *>(Control(QStringLiteral("scType%1").arg(n)));
        QLabel *start = UnitLabel(QStringLiteral("scStart%1").arg(n));
        QLabel *end = UnitLabel(QStringLiteral("scEnd%1").arg(n));
        const auto follow = [this, start, end](int t) {
            start->setText(UnitName(SpeedColumnStartUnit(t)));
            end->setText(UnitName(SpeedColumnEndUnit(t)));
        };
        follow(type->currentIndex());
        connect(type, &QComboBox::currentIndexChanged, this, follow);
    }
    // The row count, the speed-column buttons and the autosave buttons.
    QFormLayout *options = forms.value(TSetupPage::Options);
    // The row count is not one of SetupFields(), so the form copy leaves it out; RecordToControls
    // and ApplyToRecord handle it on their own.
    FRowCountEdit = new TNumericalEdit(options->parentWidget());
    FRowCountEdit->setObjectName(QStringLiteral("RowCount_Edit"));
    options->addRow(RepGenSetupText("IDS_ROWCOUNT"), FRowCountEdit);
    auto *chooseName = new QPushButton(QStringLiteral("..."), options->parentWidget());
    chooseName->setObjectName(QStringLiteral("changeautosavefilenamebutton"));
    // The file dialog starts at the current base name; an empty name means it was cancelled.
    connect(chooseName, &QPushButton::clicked, this, [this] {
        const QString name =
            QFileDialog::getSaveFileName(this, QString(), ControlText("autosavebasename"));
        if (!name.isEmpty())
            ChooseAutoSaveName(name);
    });
    auto *resetIndex =
        new QPushButton(RepGenSetupText("IDS_RESETFILEINDEX"), options->parentWidget());
    resetIndex->setObjectName(QStringLiteral("Button2"));
    connect(resetIndex, &QPushButton::clicked, this,
            [this] { SetControlText("autosavefileindex", QStringLiteral("0")); });
    auto *format = new QPushButton(QStringLiteral("..."), options->parentWidget());
    format->setObjectName(QStringLiteral("fileformatbutton"));
    // Choose gives 1 to 5 for a format and anything else when nothing was chosen; format r is
    // extension r - 1.
    connect(format, &QPushButton::clicked, this, [this] {
        const int r = TResultsFormat::Choose(this);
        if (r >= 1 && r <= 5)
            SetControlText("fileformatmemo", AutoSaveExtensionOf(r - 1));
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chooseName);
    buttons->addWidget(resetIndex);
    buttons->addWidget(format);
    options->addRow(buttons);
    // The corrected start speed is typed only while it is not worked out from the trigger.
    auto *autoCorrected =
        qobject_cast<QCheckBox *>(Control(QStringLiteral("autocorrectedstartspeedbox")));
    // The corrected-start-speed edit, its unit label and its form row's caption are enabled and
    // disabled together, so the loop finds the row whose field layout holds the edit.
    QWidget *corrected = Control(QStringLiteral("correctedstartedit"));
    QList<QWidget *> typedSpeed{corrected, UnitLabel(QStringLiteral("correctedstartedit"))};
    for (int r = 0; r < options->rowCount(); ++r) {
        QLayoutItem *field = options->itemAt(r, QFormLayout::FieldRole);
        QLayoutItem *label = options->itemAt(r, QFormLayout::LabelRole);
        if (field && field->layout() && field->layout()->indexOf(corrected) >= 0 && label)
            typedSpeed << label->widget();
    }
    const auto followAutoCorrected = [typedSpeed](bool automatic) {
        for (QWidget *w : typedSpeed)
            if (w)
                w->setEnabled(!automatic);
    };
    // Applied now for the state just built, and on each toggle after.
    followAutoCorrected(autoCorrected->isChecked());
    connect(autoCorrected, &QCheckBox::toggled, this, followAutoCorrected);
    // Told at once rather than when a test ends with nowhere to save it. The folder is the one
    // of the name shown here, which a test start checks again once it is applied.
    auto *autoSave = qobject_cast<QCheckBox *>(Control(QStringLiteral("autosavebox")));
    // Connected to clicked rather than toggled: a setChecked from RecordToControls does not emit
    // it, so only the user's click checks the folder. An index that is not a number counts as 0.
    connect(autoSave, &QCheckBox::clicked, this, [this] {
        const int index = ParseInt(QStringView(ControlText("autosavefileindex"))).value_or(0);
        if (!AutoSaveFolderExists(ControlText("autosavebasename"), index,
                                  ControlText("fileformatmemo")))
            Notifier().ShowError(RepGenSetupText("IDS_AUTOSAVEDIR_ERR"));
    });
    auto *repeat =
        qobject_cast<QComboBox *>(Control(QStringLiteral("ContinuousTesting_RadioGroup")));
    auto *repeatEdit = qobject_cast<QLineEdit *>(Control(QStringLiteral("Repeat_Edit")));
    // Only the repeat-test choice enables the count and its arrows.
    connect(repeat, &QComboBox::currentIndexChanged, this, &TRepGenSetup::FollowRepeatChoice);
    // Only typed text triggers this: a number below 1, such as "0", becomes "1"; text that is not
    // a number is left as it is.
    connect(repeatEdit, &QLineEdit::textEdited, this, [repeatEdit](const QString &t) {
        bool ok = false;
        if (t.toInt(&ok) < 1 && ok)
            repeatEdit->setText(QStringLiteral("1"));
    });

    QGridLayout *sc1 = grids.value(TSetupPage::SpeedColumns1);
    // The auto-generate button sits only on the first speed-column page, in row 11 below the ten
    // column rows.
    auto *generate = new QPushButton(RepGenSetupText("IDS_AUTOGENERATE"), sc1->parentWidget());
    generate->setObjectName(QStringLiteral("Button1"));
    sc1->addWidget(generate, 11, 0);
    connect(generate, &QPushButton::clicked, this, [this] {
        TRepGenAutoGenerateSpeedCol d(*this);
        d.exec();
    });
    for (QGridLayout *grid : grids) {
        const bool first = grid == sc1;
        auto *check = new QPushButton(RepGenSetupText("IDS_CHECKALL"), grid->parentWidget());
        auto *uncheck = new QPushButton(RepGenSetupText("IDS_UNCHECKALL"), grid->parentWidget());
        grid->addWidget(check, 11, 1);
        grid->addWidget(uncheck, 11, 3);
        // Room the page has over goes below the rows, not between the headings and the rows.
        grid->setRowStretch(12, 1);
        // Check all and uncheck all set every use box of their page: columns 1 to 10 on the first,
        // 11 to 20 on the second.
        for (auto [button, on] : {std::pair{check, true}, std::pair{uncheck, false}})
            connect(button, &QPushButton::clicked, this, [this, first, on = on] {
                for (int n = first ? 1 : 11; n <= (first ? 10 : 20); ++n)
                    SetControlText(QStringLiteral("scUse%1").arg(n),
                                   on ? QStringLiteral("1") : QStringLiteral("0"));
            });
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(FPages);
    resize(640, 560);
}

// Check boxes read "1" or "0", choices their index, and line edits (the numerical edits included)
// their text; any other widget or an unknown name gives an empty text.
QString TRepGenSetup::ControlText(const QString &name) const
{
    QWidget *w = Control(name);
    if (auto *box = qobject_cast<QCheckBox *>(w))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return QString::number(combo->currentIndex());
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    return {};
}

// The reverse of ControlText: only "1" checks a box, and a choice text that is not a number
// selects index 0.
void TRepGenSetup::SetControlText(const QString &name, const QString &text)
{
    QWidget *w = Control(name);
    if (auto *box = qobject_cast<QCheckBox *>(w))
        box->setChecked(text == QLatin1String("1"));
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setCurrentIndex(text.toInt());
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(text);
}

// Keeps the folder and the name without its last extension: for "runs/brake.csv" the base is
// "runs/brake". A name the test file cannot hold is refused with an error and leaves the field as
// it was.
bool TRepGenSetup::ChooseAutoSaveName(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString name = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    // Refused now rather than found when the test file will not load, or autosaves elsewhere.
    if (!TestFileAutoSaveNameHolds(name)) {
        Notifier().ShowError(RepGenSetupText("IDS_AUTOSAVENAME_BAD") + QStringLiteral("\r\n") +
                             name);
        return false;
    }
    SetControlText("autosavebasename", name);
    return true;
}

// Leaving the repeat test puts the count back to 1; the arrows are found by the object names Build
// gave them.
void TRepGenSetup::FollowRepeatChoice()
{
    const bool repeated = ControlText("ContinuousTesting_RadioGroup") == QLatin1String("1");
    Control(QStringLiteral("Repeat_Edit"))->setEnabled(repeated);
    for (const char *arrow : {"Repeat_Up", "Repeat_Down"})
        findChild<QToolButton *>(QLatin1String(arrow))->setEnabled(repeated);
    if (!repeated)
        SetControlText("Repeat_Edit", QStringLiteral("1"));
}

// FShown keeps the texts as shown; FormToRecord gets it back on apply to compare the controls'
// texts with. The flags are cleared last, so filling the controls does not count as a change.
void TRepGenSetup::RecordToControls()
{
    FLoading = true;
    FShown = RecordToForm(FConditions);
    const TSetupForm &form = FShown;
    for (auto it = form.begin(); it != form.end(); ++it)
        SetControlText(it.key(), it.value());
    // The choice may already have been shown, and the count is filled in after it, so the
    // choice's rule is not left to its change alone.
    FollowRepeatChoice();
    FRowCountEdit->setText(QString::number(FRowCount));
    FLoading = false;
    FChanged = false;
    FUnitsChanged = false;
}

// FormToRecord returns the name of the first field that is not a number, or an empty text. The row
// count is checked only after every field went through.
bool TRepGenSetup::ApplyToRecord()
{
    TSetupForm form;
    for (const TSetupField &f : SetupFields())
        form.insert(QLatin1String(f.Control), ControlText(QLatin1String(f.Control)));
    const QString failed = FormToRecord(form, FConditions, FShown);
    // A bad number stops the copy part way: the fields before it are in the record already.
    FRecordWritten = true;
    FRecordSaved = false;
    if (!failed.isEmpty()) {
        Notifier().ShowError(
            QStringLiteral("'%1' %2").arg(ControlText(failed), RepGenSetupText("IDS_NOTANUMBER")));
        // A control sits in a page's content widget, that in the scroll area's viewport, and that
        // in the scroll area, which is the tab page to show.
        FPages->setCurrentWidget(Control(failed)->parentWidget()->parentWidget()->parentWidget());
        Control(failed)->setFocus();
        return false;
    }
    // An invalid count stops the apply; a valid one is written back in its normal form.
    const std::optional<int> rows = SetupRowCount(FRowCountEdit->text());
    if (!rows) {
        Notifier().ShowError(QStringLiteral("'%1' %2").arg(FRowCountEdit->text(),
                                                           RepGenSetupText("IDS_NOTANUMBER")));
        return false;
    }
    FRowCount = *rows;
    FRowCountEdit->setText(QString::number(FRowCount));
    return true;
}

// OnLoad gets the row count by reference and returns true only when a definition was read; without
// the callback nothing happens.
void TRepGenSetup::Load_ItemClick()
{
    int rowCount = FRowCount;
    if (!OnLoad || !OnLoad(rowCount))
        return;
    FRowCount = rowCount;
    // What the file brought in counts as a change, as if typed.
    RecordToControls();
    FChanged = true;
    FUnitsChanged = true;
    // The record matches the file just read, even though it counts as changed.
    FRecordSaved = true;
}

// OnSave is called only after a full apply succeeded, and its result says whether the record is
// saved.
void TRepGenSetup::Save_ItemClick()
{
    if (OnSave && ApplyToRecord())
        FRecordSaved = OnSave(FRowCount);
}

// The dialog closes only when every field and the row count are valid.
void TRepGenSetup::Apply_ItemClick()
{
    if (ApplyToRecord())
        accept();
}

// Parses start, end and increment, stopping with an error at the first that is not a number.
// GenerateSpeedColumns gives no rows when it cannot make them; an increment above 0 but under
// SmallestSpeedColumnIncrement gets its own message, any other failure names the increment as not
// a number.
bool TRepGenSetup::AutoGenerate(int type, const QString &start, const QString &end,
                                const QString &increment)
{
    double v[3];
    int k = 0;
    for (const QString &t : {start, end, increment}) {
        const std::optional<double> parsed = ParseDouble(QStringView(t).trimmed());
        v[k++] = parsed.value_or(0.0);
        if (!parsed) {
            Notifier().ShowError(
                QStringLiteral("'%1' %2").arg(t, RepGenSetupText("IDS_NOTANUMBER")));
            return false;
        }
    }
    const auto rows = GenerateSpeedColumns(type, v[0], v[1], v[2]);
    if (!rows) {
        if (v[2] > 0 && v[2] < SmallestSpeedColumnIncrement) {
            Notifier().ShowError(QStringLiteral("'%1' %2 %3")
                                     .arg(increment, RepGenSetupText("IDS_SC_INCREMENTTOOSMALL"),
                                          FormatFixed(SmallestSpeedColumnIncrement, 2)));
        } else {
            Notifier().ShowError(
                QStringLiteral("'%1' %2").arg(increment, RepGenSetupText("IDS_NOTANUMBER")));
        }
        return false;
    }
    for (int n = 1; n <= SpeedColumnCount; ++n) {
        // One generated row per speed column, indexed from 0; only the parts a row holds are set,
        // except the use box, which is always written.
        const TGeneratedSpeedColumn &row = (*rows)[static_cast<size_t>(n - 1)];
        if (row.Type)
            SetControlText(QStringLiteral("scType%1").arg(n), QString::number(*row.Type));
        // A generated bound is its own value, even where its text reads like the one shown.
        if (row.Start) {
            SetControlText(QStringLiteral("scStart%1").arg(n), *row.Start);
            FShown.remove(QStringLiteral("scStart%1").arg(n));
        }
        if (row.End) {
            SetControlText(QStringLiteral("scEnd%1").arg(n), *row.End);
            FShown.remove(QStringLiteral("scEnd%1").arg(n));
        }
        if (row.Name)
            SetControlText(QStringLiteral("scName%1").arg(n), *row.Name);
        SetControlText(QStringLiteral("scUse%1").arg(n),
                       row.Use ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return true;
}

// Picks a column type, start, end and increment, with unit labels following the type as on the
// pages. OK hands them to the set-up's AutoGenerate and closes only when it filled the columns, so
// a refused value can be corrected in place.
TRepGenAutoGenerateSpeedCol::TRepGenAutoGenerateSpeedCol(TRepGenSetup &setup) : QDialog(&setup)
{
    setWindowTitle(RepGenSetupText("IDS_AUTOGENERATE"));
    auto *form = new QFormLayout(this);
    auto *type = new QComboBox(this);
    type->setObjectName(QStringLiteral("scType"));
    type->addItems(ChoiceItems(QStringLiteral("scType")));
    form->addRow(RepGenSetupText("IDS_SC_TYPE"), type);
    const auto bound = [this, form](const char *name, const char *caption) {
        auto *edit = new TNumericalEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->SetAllowNegative(false);
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        auto *unit = new QLabel(this);
        unit->setObjectName(QLatin1String(name) + QStringLiteral("_Unit"));
        row->addWidget(unit);
        form->addRow(RepGenSetupText(caption), row);
        return std::pair{edit, unit};
    };
    const auto [start, startUnit] = bound("scStart", "IDS_SC_START");
    const auto [end, endUnit] = bound("scEnd", "IDS_SC_END");
    // The rows it fills take no minus sign, and a step below 0 makes none.
    auto *inc = new TNumericalEdit(this);
    inc->setObjectName(QStringLiteral("scInc"));
    inc->SetAllowNegative(false);
    form->addRow(RepGenSetupText("IDS_SC_INCREMENT"), inc);
    const auto follow = [&setup, startUnit = startUnit, endUnit = endUnit](int t) {
        startUnit->setText(setup.UnitName(SpeedColumnStartUnit(t)));
        endUnit->setText(setup.UnitName(SpeedColumnEndUnit(t)));
    };
    follow(type->currentIndex());
    connect(type, &QComboBox::currentIndexChanged, this, follow);
    auto *ok = new QPushButton(RepGenSetupText("Apply_Item"), this);
    form->addRow(ok);
    connect(ok, &QPushButton::clicked, this, [this, &setup, type, start = start, end = end, inc] {
        if (setup.AutoGenerate(type->currentIndex(), start->text(), end->text(), inc->text()))
            accept();
    });
}
