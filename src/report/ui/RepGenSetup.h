#pragma once
// TRepGenSetup: the "Report Generator Setup" dialog over the current test definition. Its
// controls are built from the set-up form's field list (report/SetupForm.h): record-to-form when
// it opens, form-to-record on "Apply" and on "Save Set-Up". Closed with neither, it changed
// nothing; after a save the record has changed whatever button closes it.
// "Auto Generate" fills the speed-column rows (report/SpeedColumnGenerator.h).
#include "report/SetupForm.h"

#include <QDialog>
#include <QMap>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

// What the dialog shows from outside the definition. The values are held in the units shown
// beside them when they were typed and are not converted when the units change, so the unit
// names are what tells the user that a 100 is km/h and not mph.
struct TRepGenSetupView {
    QString SpeedUnit;    // the chosen speed unit's name, in the interface language
    QString DistanceUnit; // the chosen distance unit's name
    // The first point of the start/finish line and of the separate finish line, which start and
    // end conditions can wait for; both 0 while the line is not set.
    struct TLinePoint {
        double Longitude = 0.0;
        double Latitude = 0.0;
    };
    TLinePoint StartFinish;
    TLinePoint Finish;
};

class TRepGenSetup : public QDialog
{
    Q_OBJECT
public:
    // `rowCount`: the report's rows (its last row index + 1), shown and edited here too.
    TRepGenSetup(TTestConditions &conditions, int rowCount, const TRepGenSetupView &view,
                 QWidget *parent = nullptr);

    // The control of a field, by its name.
    QWidget *Control(const QString &name) const { return FControls.value(name); }
    // The unit label beside a field's value (one label may stand beside a row of values of one
    // unit); null for a field without a unit.
    QLabel *UnitLabel(const QString &name) const { return FUnitLabels.value(name); }
    QString ControlText(const QString &name) const;
    void SetControlText(const QString &name, const QString &text);

    // Form-to-record; false (with the number parser's error shown) when a strict number did not
    // parse: the dialog then stays open.
    bool ApplyToRecord();
    // "Apply": form-to-record and close.
    void Apply_ItemClick();
    // "Load Set-Up": the test file the user picks replaces the definition, then the form shows
    // it. "Save Set-Up": form-to-record, then the definition is saved to a file; the dialog
    // stays open. Each item does nothing while its hook is empty.
    void Load_ItemClick();
    void Save_ItemClick();
    // Answers whether a test was loaded, and the report's row count after it.
    std::function<bool(int &rowCount)> OnLoad;
    // Saves the definition with the row count the dialog shows (the grid takes it only when
    // the dialog closes); false when no file was written.
    std::function<bool(int rowCount)> OnSave;
    // The autosave base name from the file the user picked with "...": refused (false) with a
    // message, the name shown left as it was, when a test file could not give it back.
    bool ChooseAutoSaveName(const QString &fileName);
    // "Auto Generate" with its four inputs; false when they do not make rows.
    bool AutoGenerate(int type, const QString &start, const QString &end, const QString &increment);
    // The name of the unit for a value of `unit`; empty for none.
    QString UnitName(TSetupUnit unit) const;

    bool Changed() const { return FChanged; }
    // Form-to-record ran (Apply or Save Set-Up, even one stopped by a bad number): the record
    // may differ from what the report was set up with.
    bool RecordWritten() const { return FRecordWritten; }
    // The record as it stands is a test file's: saved or loaded here since the last
    // form-to-record.
    bool RecordSaved() const { return FRecordSaved; }
    bool UnitsChanged() const { return FUnitsChanged; }
    int RowCount() const { return FRowCount; }

private:
    void Build();
    QWidget *MakeControl(const TSetupField &field, QWidget *parent);
    void RecordToControls();
    // The repeat count and its arrows are open only for a repeated test; a continuous one shows
    // "1".
    void FollowRepeatChoice();
    QLabel *MakeUnitLabel(TSetupUnit unit, QWidget *parent);

    TTestConditions &FConditions;
    const TRepGenSetupView FView;
    QMap<QString, QWidget *> FControls;
    QMap<QString, QLabel *> FUnitLabels;
    // The texts standing for the record's values: an untouched rounded field keeps its value.
    TSetupForm FShown;
    QTabWidget *FPages = nullptr;
    QLineEdit *FRowCountEdit = nullptr;
    int FRowCount;
    bool FChanged = false;
    bool FUnitsChanged = false;
    bool FRecordWritten = false;
    bool FRecordSaved = false;
    bool FLoading = false;
};

// "Auto Generate": the type, bounds and step of a run of speed columns, filled into the set-up
// dialog's rows on "Apply". The bounds' unit labels follow the type, as the rows' do.
class TRepGenAutoGenerateSpeedCol : public QDialog
{
    Q_OBJECT
public:
    explicit TRepGenAutoGenerateSpeedCol(TRepGenSetup &setup);
};
