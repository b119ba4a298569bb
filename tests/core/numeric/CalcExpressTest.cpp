/*
 * Exercises the formula evaluator. SetFormula parses text against the declared variable names, and
 * Calc evaluates it over a positional argument list in degrees or radians. A parse error sends
 * "Error in formula." to the error handler, or to the notifier when no handler is set, and resets
 * the formula to "0". An evaluation fault returns NaN and sets LastCalcFailed, which the next Calc
 * clears again. The Evaluator helper collects messages, so tests can also assert that valid
 * formulas produced none.
 */
#include <gtest/gtest.h>

#include "core/numeric/CalcExpress.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// An evaluator whose error messages land in a list instead of a box.
struct Evaluator {
    TCalcExpress calc;
    QStringList messages;

    // With the handler installed, every parse message lands in messages instead of reaching the
    // notifier, which is the path WithoutAHandlerTheErrorGoesToTheNotifier checks.
    explicit Evaluator(QStringList variables = {})
    {
        calc.SetErrorHandler([this](const QString &m) { messages.append(m); });
        calc.SetVariables(variables);
    }
};

// args bind to the declared variables by position: with variables {"x", "y"}, {2, 3} gives x = 2
// and y = 3.
struct ValueCase {
    const char *formula;
    std::vector<long double> args;
    long double expected;
};

// Each formula must parse, match within 1e-12 and leave the failure flag clear. Messages are
// checked once after the whole batch, so a stray message from any case fails the test.
void ExpectValues(Evaluator &e, std::initializer_list<ValueCase> cases)
{
    for (const ValueCase &c : cases) {
        ASSERT_TRUE(e.calc.SetFormula(QString::fromUtf8(c.formula))) << c.formula;
        const long double value = e.calc.Calc(c.args);
        // The long double values are narrowed to double because EXPECT_NEAR compares doubles.
        EXPECT_NEAR(static_cast<double>(value), static_cast<double>(c.expected), 1e-12)
            << c.formula;
        EXPECT_FALSE(e.calc.LastCalcFailed()) << c.formula;
    }
    EXPECT_TRUE(e.messages.isEmpty()) << e.messages.join(u'|').toStdString();
}

} // namespace

// A fresh evaluator holds the formula "0", declares no variables and works in degrees, so Calc
// with no arguments gives 0.
TEST(CalcExpress, StartsAsZeroInDegrees)
{
    TCalcExpress calc;
    EXPECT_EQ(calc.Formula(), QStringLiteral("0"));
    EXPECT_TRUE(calc.Variables().isEmpty());
    EXPECT_TRUE(calc.UseDegrees());
    EXPECT_EQ(calc.Calc({}), 0.0L);
}

TEST(CalcExpress, OperatorsFollowPrecedenceAndAssociativity)
{
    Evaluator e({"x", "y"});
    // Powers group left to right, so "2^3^2" is (2^3)^2 = 64 and not 512. Division by zero yields
    // 0 without a fault. The exponent forms accepted here, a literal, (y) and (-1), contrast with
    // 2^-1, x^(y+1) and 2^sin(1), which the malformed-formula test refuses.
    ExpectValues(e, {
                        {"2+3*4", {}, 14},
                        {"(2+3)*4", {}, 20},
                        {"10-4-3", {}, 3},
                        {"8/4/2", {}, 1},
                        {"2^3^2", {}, 64}, // left-associative
                        {"2*3^2", {}, 18},
                        {"2^3*2", {}, 16},
                        {"x^(y)", {2, 3}, 8},
                        {"2^(-1)", {}, 0.5},
                        {"sin(30)^2", {}, 0.25},
                        {" ( 1 + 2 ) * ( 3 - 1 ) ", {}, 6},
                        {"1/0", {}, 0},
                        {"x/(y-y)", {5, 1}, 0},
                        {"1.5e3", {}, 1500},
                        {"2e-3*1000", {}, 2},
                        {"1E+2", {}, 100},
                    });
}

TEST(CalcExpress, MinusBelongsToTheLiteralOrNegatesTheWholeTerm)
{
    Evaluator e({"x", "y"});
    // A minus directly touching a digit is part of the literal, so "-2^2" is (-2)^2 = 4. Before a
    // name, a parenthesis or a blank, the minus negates the whole term that follows.
    ExpectValues(e, {
                        {"-2^2", {}, 4},   // literal -2, squared
                        {"-x^2", {2}, -4}, // the term x^2 negated
                        {"- 2^2", {}, -4}, // a blank parts the minus from the digit
                        {"-(2)^2", {}, -4},
                        {"(-2)^2", {}, 4},
                        {"2*(-3)", {}, -6},
                        {"3-2", {}, 1},         // after a number a minus is subtraction
                        {"-x*y+1", {2, 3}, -5}, // -(x*y) + 1
                        {"+5", {}, 5},
                        {"(+x)", {4}, 4},
                        {"sin(-30)", {}, -0.5},
                        {"-1.5e-3*1000", {}, -1.5},
                    });
}

TEST(CalcExpress, FunctionsInDegreesAndInRadians)
{
    const long double pi = std::acos(-1.0L);
    struct Case {
        const char *formula;
        long double degrees;
        long double radians;
    };
    // The degrees column holds exact angle results, such as arcctg(0) = 90. The radians column
    // uses the library on the same numbers. Worked sums: sgn(-7) + sign(0)*10 + sgn(2)*100 = -1 +
    // 0 + 100 = 99. heaviside(0) + h(-0.1)*10 + h(3)*100 = 1 + 0 + 100 = 101, so h(0) is 1.
    const Case cases[] = {
        {"sin(90)", 1, std::sin(90.0L)},
        {"cos(60)", 0.5, std::cos(60.0L)},
        {"tan(45)", 1, std::tan(45.0L)},
        {"tg(45)", 1, std::tan(45.0L)},
        {"ctg(45)", 1, 1 / std::tan(45.0L)},
        {"arctan(1)", 45, pi / 4},
        {"arctg(1)", 45, pi / 4},
        {"arcsin(0.5)", 30, std::asin(0.5L)},
        {"arccos(0)", 90, pi / 2},
        {"arcctg(1)", 45, pi / 4},
        {"arcctg(0)", 90, pi / 2},
        // Neither the argument nor the result of the others is an angle.
        {"abs(-3)", 3, 3},
        {"sgn(-7)+sign(0)*10+sgn(2)*100", 99, 99},
        {"sqrt(16)", 4, 4},
        {"ln(exp(2))", 2, 2},
        {"sh(1)", std::sinh(1.0L), std::sinh(1.0L)},
        {"cosh(1)", std::cosh(1.0L), std::cosh(1.0L)},
        {"th(0.5)", std::tanh(0.5L), std::tanh(0.5L)},
        {"coth(2)", 1 / std::tanh(2.0L), 1 / std::tanh(2.0L)},
        {"heaviside(0)+h(-0.1)*10+h(3)*100", 101, 101},
    };
    Evaluator e;
    // One evaluator is switched between modes, and each formula is parsed again under the current
    // mode before it is evaluated.
    for (bool degrees : {true, false}) {
        e.calc.SetUseDegrees(degrees);
        for (const Case &c : cases) {
            ASSERT_TRUE(e.calc.SetFormula(QString::fromLatin1(c.formula))) << c.formula;
            EXPECT_NEAR(static_cast<double>(e.calc.Calc({})),
                        static_cast<double>(degrees ? c.degrees : c.radians), 1e-12)
                << c.formula << (degrees ? " in degrees" : " in radians");
        }
    }
}

TEST(CalcExpress, DegreesAreExactAtRightAnglesAndFullPrecisionBetween)
{
    Evaluator e({"x"});
    struct Exact {
        const char *formula;
        long double x;
        long double expected;
    };
    // 360 * 2777777 + 30 is 30 degrees plus a whole number of turns; reaching sin = 0.5 within
    // 1e-19 shows the angle is reduced exactly in degrees before any conversion to radians.
    const Exact exact[] = {
        {"sin(x)", 180, 0}, {"sin(x)", -360, 0},
        {"sin(x)", 90, 1},  {"sin(x)", 270, -1},
        {"cos(x)", 90, 0},  {"cos(x)", 180, -1},
        {"cos(x)", 0, 1},   {"tan(x)", 0, 0},
        {"tan(x)", 180, 0}, {"sin(x)", 360.0L * 2777777 + 30, 0.5L},
    };
    for (const Exact &c : exact) {
        ASSERT_TRUE(e.calc.SetFormula(c.formula));
        EXPECT_NEAR(static_cast<double>(e.calc.Calc({c.x}) - c.expected), 0.0, 1e-19)
            << c.formula << " at " << static_cast<double>(c.x);
    }

    // Against the library in radians, whose own argument rounding allows about 1e-18 here,
    // times the slope of tan near its poles.
    const long double pi = std::acos(-1.0L);
    for (const char *formula : {"sin(x)", "cos(x)", "tan(x)"}) {
        ASSERT_TRUE(e.calc.SetFormula(formula));
        // The 0.37-degree step does not divide 90, so the sweep from -720 to 720 samples many
        // angles between right angles.
        for (long double x = -720; x <= 720; x += 0.37L) {
            const long double r = x * pi / 180;
            const long double expected = formula[0] == 's'   ? std::sin(r)
                                         : formula[0] == 'c' ? std::cos(r)
                                                             : std::tan(r);
            // A tolerance of 2e-18 applies where the result is 0. It grows with 1 + tan², which is
            // tan's derivative: at tan = 10 it is 2.02e-16.
            const long double tolerance = 2e-18L * (1 + expected * expected);
            EXPECT_LE(std::fabs(e.calc.Calc({x}) - expected), tolerance)
                << formula << " at " << static_cast<double>(x);
        }
    }

    // Poles of tan and cotangent are faults, not huge numbers.
    for (const char *formula : {"tan(90)", "tan(-270)", "ctg(180)", "ctg(0)"}) {
        ASSERT_TRUE(e.calc.SetFormula(formula));
        // A pole must give NaN and set the flag, rather than a huge finite value.
        EXPECT_TRUE(std::isnan(e.calc.Calc({}))) << formula;
        EXPECT_TRUE(e.calc.LastCalcFailed()) << formula;
    }
}

TEST(CalcExpress, NamesAreCaseInsensitiveAndBoundAtParseTime)
{
    // Names match ignoring case, and Formula() returns the text lower-cased. With A = 4, Speed =
    // 10 and PI = 3, 2*pi + speed/a = 6 + 2.5 = 8.5.
    Evaluator e({"A", "Speed", "PI"});
    ASSERT_TRUE(e.calc.SetFormula("2*pi + SPEED/a"));
    EXPECT_EQ(e.calc.Formula(), QStringLiteral("2*pi + speed/a"));
    EXPECT_NEAR(static_cast<double>(e.calc.Calc({4, 10, 3})), 8.5, 1e-15);

    // New names re-bind the formula that is already set.
    e.calc.SetVariables({"pi", "a", "speed"});
    // After the re-declaration the order is pi, a, speed, so {3, 4, 10} binds the same values and
    // again gives 8.5.
    EXPECT_NEAR(static_cast<double>(e.calc.Calc({3, 4, 10})), 8.5, 1e-15);
    EXPECT_TRUE(e.messages.isEmpty());
}

TEST(CalcExpress, MissingVariablesReadAsZeroWithoutReadingPastTheArguments)
{
    Evaluator e({"a", "b", "c"});
    struct Case {
        const char *formula;
        std::vector<long double> args;
        long double expected;
        bool undeclared; // the formula names something not declared
    };
    // Undeclared names and variables past the end of args both read as 0. "a + undeclared*5 + 1"
    // with a = 2 gives 3. "a2" is its own undeclared name, so "a2*2 + a" gives 2. "c^2 + 1" with
    // only two arguments gives 1.
    const Case cases[] = {
        {"a + undeclared*5 + 1", {2}, 3, true},
        {"a2*2 + a", {2}, 2, true},      // digits belong to the name
        {"a + b + c", {1, 2}, 3, false}, // c lies beyond the arguments
        {"a + b + c", {}, 0, false},
        {"c^2 + 1", {1, 2}, 1, false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(e.calc.SetFormula(c.formula)) << c.formula;
        EXPECT_EQ(e.calc.NamesUndeclared(), c.undeclared) << c.formula;
        // A copy of exactly the given size, so that reading past it would trip the sanitizer.
        std::vector<long double> args(c.args);
        EXPECT_EQ(e.calc.Calc(args), c.expected) << c.formula;
        EXPECT_FALSE(e.calc.LastCalcFailed());
    }
    // Declaring the name binds it.
    ASSERT_TRUE(e.calc.SetFormula("a + undeclared"));
    // A SetVariables call after SetFormula re-binds the parsed formula, so "undeclared" now takes
    // the second argument: 1 + 2 = 3.
    e.calc.SetVariables({"a", "undeclared"});
    EXPECT_FALSE(e.calc.NamesUndeclared());
    EXPECT_EQ(e.calc.Calc({1, 2}), 3);
}

TEST(CalcExpress, FloatingPointFaultsGiveNaNAndTheErrorFlag)
{
    Evaluator e({"x"});
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    struct Case {
        const char *formula;
        std::vector<long double> args;
    };
    // These cases cover domain errors, overflow beyond long double range and NaN arguments. A
    // fault nested inside a function or power whose result would be finite, such as h(ctg(0)) or
    // ln(0)^0, still yields NaN and the flag.
    const Case cases[] = {
        {"ln(-1)", {}},
        {"ln(0)", {}},
        {"sqrt(-4)", {}},
        {"exp(100000)", {}},
        {"1/exp(100000)", {}},
        {"arcsin(2)", {}},
        {"ctg(0)", {}},
        {"coth(0)", {}},
        {"0^(-1)", {}},
        {"(-8)^0.5", {}},
        {"h(ln(-1))", {}},
        {"x*2", {nan}},
        {"1e4000*1e4000", {}},
        // Operations that turn a fault into a finite value still report it.
        {"h(ctg(0))", {}},
        {"sgn(ln(0))", {}},
        {"exp(-exp(100000))", {}},
        {"arctan(exp(100000))", {}},
        {"arcctg(ln(0))", {}},
        {"ln(0)^0", {}},
        {"1^x", {nan}},
        {"1/ln(0)", {}},
        {"x/(x-x)", {nan}}, // a divisor that is itself a fault is no zero
        {"2/x", {std::numeric_limits<long double>::infinity()}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(e.calc.SetFormula(c.formula)) << c.formula;
        std::vector<long double> args(c.args);
        EXPECT_TRUE(std::isnan(e.calc.Calc(args))) << c.formula;
        EXPECT_TRUE(e.calc.LastCalcFailed()) << c.formula;
    }
    // The flag belongs to one evaluation.
    ASSERT_TRUE(e.calc.SetFormula("sqrt(x)"));
    EXPECT_TRUE(std::isnan(e.calc.Calc({-1})));
    EXPECT_EQ(e.calc.Calc({9}), 3);
    EXPECT_FALSE(e.calc.LastCalcFailed());
    EXPECT_TRUE(e.messages.isEmpty());
}

// The divisor is looked at first: when it is 0 the result is 0, and what the dividend would
// have been, a fault included, does not matter.
TEST(CalcExpress, ZeroDivisorGivesZeroWhateverTheDividend)
{
    Evaluator e({"x"});
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    struct Case {
        const char *formula;
        std::vector<long double> args;
    };
    // Each divisor evaluates to 0, such as x with x = 0, or (x - x) with x = 3, so each case must
    // give exactly 0 with no fault. This holds even where the dividend alone would be NaN or
    // infinite.
    const Case cases[] = {
        {"ln(-1)/0", {}},     {"sqrt(x)/0", {-4}},      {"exp(100000)/0", {}},
        {"sgn(ln(0))/0", {}}, {"(1+h(ln(-1)))/x", {0}}, {"x/0", {nan}},
        {"x/0", {inf}},       {"ln(0)^x/(x-x)", {3}},   {"(1/0)/0", {}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(e.calc.SetFormula(c.formula)) << c.formula;
        std::vector<long double> args(c.args);
        EXPECT_EQ(e.calc.Calc(args), 0) << c.formula;
        EXPECT_FALSE(e.calc.LastCalcFailed()) << c.formula;
    }
    // Used anywhere else, the same dividend is still a fault.
    ASSERT_TRUE(e.calc.SetFormula("ln(-1)/0 + sgn(ln(0))"));
    EXPECT_TRUE(std::isnan(e.calc.Calc({})));
    EXPECT_TRUE(e.calc.LastCalcFailed());
    EXPECT_TRUE(e.messages.isEmpty());
}

TEST(CalcExpress, MalformedFormulasReportAnErrorAndBecomeZero)
{
    // Among the refused forms are an empty or blank text, unbalanced parentheses, incomplete
    // exponents and decimals, and juxtaposition such as "2 3" or "2(3)". Also refused are a
    // function without parentheses or argument, doubled operators, a comma under the '.'
    // separator, and characters the grammar does not know.
    const char *const malformed[] = {
        "",     "   ", "(1+2", "1+2)", "2*-3",     "x^(y+1)", "1e",    "1.",
        "1.e5", "2e+", "2 3",  "x y",  "2(3)",     "sin 30",  "sin()", "sin",
        "1+",   "*2",  "1+-2", "2^-1", "2^sin(1)", "2^(x",    "((1)",  "()",
        "1,5",  "#",   "x.5",  "2^",   ".5",       "3°",      "1)+(2",
    };
    Evaluator e({"x", "y"});
    for (const char *text : malformed) {
        // Parsing "x+1" first means the "0" checked below can only come from the failed parse
        // resetting the formula, not from the default.
        ASSERT_TRUE(e.calc.SetFormula("x+1")) << text;
        e.messages.clear();
        EXPECT_FALSE(e.calc.SetFormula(QString::fromUtf8(text))) << '"' << text << '"';
        EXPECT_EQ(e.messages, QStringList{QStringLiteral("Error in formula.")}) << text;
        EXPECT_EQ(e.calc.Formula(), QStringLiteral("0")) << text;
        // The reset formula ignores its arguments and evaluates to 0.
        EXPECT_EQ(e.calc.Calc({5, 6}), 0) << text;
    }
}

TEST(CalcExpress, NestingBeyondAnyTypedFormulaIsRefusedNotACrash)
{
    Evaluator e;
    // 100000 levels of parentheses must fail with exactly one message; 50 levels must still parse.
    const QString deep = QString(100000, u'(') + u'1' + QString(100000, u')');
    EXPECT_FALSE(e.calc.SetFormula(deep));
    EXPECT_EQ(e.messages.size(), 1);
    const QString fine = QString(50, u'(') + u'1' + QString(50, u')');
    EXPECT_TRUE(e.calc.SetFormula(fine));
}

TEST(CalcExpress, NumbersUseTheProgramSeparatorAtParseTime)
{
    Evaluator e;
    {
        // The scope sets ',' as the decimal separator for its lifetime. Under it "1.5*2" is
        // malformed and produces one message.
        TDecimalSeparatorScope comma(',');
        ASSERT_TRUE(e.calc.SetFormula("1,5*2"));
        EXPECT_FALSE(e.calc.SetFormula("1.5*2"));
        ASSERT_TRUE(e.calc.SetFormula("2,5e1"));
    }
    // Parsed once: the value stays after the separator changes back.
    EXPECT_EQ(e.calc.Calc({}), 25);
    // The single message is the one from "1.5*2" inside the scope.
    EXPECT_EQ(e.messages.size(), 1);
}

TEST(CalcExpress, WithoutAHandlerTheErrorGoesToTheNotifier)
{
    TRecordingNotifier recorder;
    // The scope installs the recorder as the notifier while it lives. The evaluator below has no
    // handler, so its parse error must reach the recorder as an Error.
    TNotifierScope scope(recorder);
    TCalcExpress calc;
    EXPECT_FALSE(calc.SetFormula("(1+2"));
    EXPECT_EQ(recorder.Texts(TRecordingNotifier::TKind::Error),
              QStringList{QStringLiteral("Error in formula.")});
}
