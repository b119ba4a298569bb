#pragma once
// Formula evaluator of the maths channels and the report generator's result columns.
//
// A formula over named variables ("2*a + sin(b)^2") is parsed once, when Formula or Variables
// change, into a flat postfix program; Calc runs that program for each sample without
// allocating. Variable names are bound to their positions in Variables at parse time and
// compared case-insensitively. Numbers use the program's decimal separator as it stands when the
// formula is parsed.
//
// A malformed formula is never an exception: the error handler (by default the program's
// Notifier) gets "Error in formula." and the formula becomes "0". Evaluation never fails loudly
// either: division by zero gives 0 (whatever the dividend, a fault included), a name that is not
// declared and a variable the argument list does not reach give 0, and a floating-point fault
// (logarithm or root of a negative number, overflow, a value that is not finite) makes Calc
// return NaN with LastCalcFailed() set.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

class TCalcExpress : public QObject
{
public:
    using TErrorHandler = std::function<void(const QString &message)>;

    explicit TCalcExpress(QObject *owner = nullptr);

    // The formula as accepted, lower-cased; "0" after an error.
    QString Formula() const { return FFormula; }
    // Parses Text; false (after reporting "Error in formula.") when it is malformed.
    bool SetFormula(const QString &text);

    QStringList Variables() const { return FVariables; }
    // Copies the names and parses the formula again, binding its names to the new positions.
    void SetVariables(const QStringList &names);

    // Trigonometric arguments and inverse results in degrees (true at creation) or radians.
    bool UseDegrees() const { return FUseDegrees; }
    void SetUseDegrees(bool value) { FUseDegrees = value; }

    // True when the formula as parsed names something that is not one of Variables (it reads
    // as 0). Callers whose names are all known beforehand refuse such a formula with it.
    bool NamesUndeclared() const { return FNamesUndeclared; }
    // Positions in Variables of the names the formula as parsed reads, each once, in order.
    const std::vector<int> &VariablesRead() const { return FVariablesRead; }

    // Where "Error in formula." goes; an empty handler restores the Notifier.
    void SetErrorHandler(TErrorHandler handler) { FErrorHandler = std::move(handler); }

    // Evaluates with Args in the order of Variables.
    long double Calc(std::span<const long double> args);
    long double Calc(std::initializer_list<long double> args)
    {
        return Calc(std::span<const long double>(args.begin(), args.size()));
    }
    // True when the last Calc met a floating-point fault (its result is then NaN).
    bool LastCalcFailed() const { return FLastCalcFailed; }

    // One step of the compiled program (public for the parser in the .cpp only).
    struct TInstruction {
        long double Value; // literal
        int Op;
        int Index; // variable position, -1 when not declared
    };

private:
    bool Parse(const QString &lowered);
    void ReportError();

    QString FFormula = QStringLiteral("0");
    QStringList FVariables;
    bool FUseDegrees = true;
    TErrorHandler FErrorHandler;

    std::vector<TInstruction> FProgram;
    std::vector<long double> FStack;
    bool FLastCalcFailed = false;
    bool FNamesUndeclared = false;
    std::vector<int> FVariablesRead;
};
