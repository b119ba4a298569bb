#pragma once
// The set-up dialog's fields as data: every control of the test definition with its page, its
// kind and how its text is read from and written into the record. The dialog builds its
// controls from this list and copies through it, so record-to-form and form-to-record cover the
// same fields in the same order (the order form-to-record stops in when a strict number does
// not parse).
#include "report/TestConditions.h"

#include <QMap>
#include <QString>

#include <functional>
#include <vector>

enum class TSetupPage { Start, End, Line, Options, SpeedColumns1, SpeedColumns11 };

enum class TSetupKind {
    Check,  // "1" / "0"
    Number, // a decimal; text that does not parse stores 0
    Whole,  // an integer; text that does not parse stores 0
    Strict, // a number that must parse: form-to-record stops with an error
    Repeat, // an integer, 1 when it does not parse
    Choice, // the index of a list item
    Text,   // free text
};

// What the label beside a value names: values are held in the units shown beside them when they
// were typed, and changing the units converts none of them.
enum class TSetupUnit { None, Speed, Distance };

struct TSetupField {
    const char *Control;
    TSetupPage Page;
    TSetupKind Kind;
    std::function<QString(const TTestConditions &)> Get;
    // False when a Strict text does not parse.
    std::function<bool(TTestConditions &, const QString &)> Set;
    const char *Caption = nullptr; // text id of its label, when it has one of its own
    // Shown with two decimals, so its text may be shorter than the value it stands for.
    bool Rounded = false;
    // A speed column's bounds have none here: theirs follow the column's type.
    TSetupUnit Unit = TSetupUnit::None;
};

// The units of a speed column's start and end values, by its type (TSpeedColumn::Type).
TSetupUnit SpeedColumnStartUnit(int type);
TSetupUnit SpeedColumnEndUnit(int type);

// In form-to-record order.
const std::vector<TSetupField> &SetupFields();

using TSetupForm = QMap<QString, QString>; // control name -> text

TSetupForm RecordToForm(const TTestConditions &conditions);
// Copies the form into the record in order; returns the control whose text did not parse (the
// fields before it keep their new values), empty when all went in.
QString FormToRecord(const TSetupForm &form, TTestConditions &conditions);
// The same for a form filled from the record, `shown` holding the texts it was filled with: a
// rounded field whose text is still its shown text keeps the record's value (9.995 shows as
// "10.00" and must not come back as 10). Every text read becomes its field's shown text, since
// it now stands for what it stored.
QString FormToRecord(const TSetupForm &form, TTestConditions &conditions, TSetupForm &shown);

// The row-count edit: 100..15000 rows (the report's last row index + 1); empty when not a number.
std::optional<int> SetupRowCount(const QString &text);
// The repeat count one arrow step (`step` +1 or -1) from the edit's text: a text that is not a
// count stands for 1, and the count stays within 1 and the largest integer.
int SteppedRepeatCount(const QString &text, int step);
// ".txt" 0 ... ".doc" 4, -1 for any other text.
int AutoSaveFormatOf(const QString &extension);
QString AutoSaveExtensionOf(int format);
