#include "core/numeric/CalcExpress.h"

#include "platform/Notifier.h"
#include "platform/NumberFormat.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

Q_LOGGING_CATEGORY(lcCalcExpress, "core.calcexpress")

namespace
{

// Token kinds, also the codes of the parser's postfix output (Compile turns them into TOp).
enum TKind : int {
    KindEnd = 0, // also "start of text" as the kind before the first token
    KindOpen = 1,
    KindClose = 2,
    KindPlus = 3,
    KindMinus = 4,
    KindTimes = 5,
    KindDivide = 6,
    KindNumber = 7,
    KindVariable = 8,
    KindNegate = 9,
    KindCos = 10,
    KindSin = 11,
    KindTan = 12,
    KindCot = 13,
    KindAbs = 14,
    KindSign = 15,
    KindSqrt = 16,
    KindLn = 17,
    KindExp = 18,
    KindArcSin = 19,
    KindArcCos = 20,
    KindArcTan = 21,
    KindArcCot = 22,
    KindSinh = 23,
    KindCosh = 24,
    KindTanh = 25,
    KindCoth = 26,
    KindHeaviside = 27,
    KindPower = 31,
    KindInvalid = -1,
};

struct TFunctionName {
    std::u16string_view Name;
    TKind Kind;
};

constexpr TFunctionName kFunctions[] = {
    {u"cos", KindCos},
    {u"sin", KindSin},
    {u"tg", KindTan},
    {u"tan", KindTan},
    {u"ctg", KindCot},
    {u"abs", KindAbs},
    {u"sgn", KindSign},
    {u"sign", KindSign},
    {u"sqrt", KindSqrt},
    {u"ln", KindLn},
    {u"exp", KindExp},
    {u"arcsin", KindArcSin},
    {u"arccos", KindArcCos},
    {u"arctg", KindArcTan},
    {u"arctan", KindArcTan},
    {u"arcctg", KindArcCot},
    {u"sh", KindSinh},
    {u"sinh", KindSinh},
    {u"ch", KindCosh},
    {u"cosh", KindCosh},
    {u"th", KindTanh},
    {u"tanh", KindTanh},
    {u"cth", KindCoth},
    {u"coth", KindCoth},
    {u"heaviside", KindHeaviside},
    {u"h", KindHeaviside},
};

// Deeper nesting than any hand-typed formula; it keeps a hostile formula (from a configuration
// file) from exhausting the stack of the recursive parser.
constexpr int kMaxDepth = 200;

struct TToken {
    TKind Kind = KindEnd;
    long double Value = 0;
    int Index = -1;
};

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsIdentifierStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool IsIdentifierChar(char16_t c)
{
    return IsIdentifierStart(c) || IsDigit(c);
}

// Recursive descent over the lower-cased text, emitting postfix code as it goes. Any error
// stops the parse (Failed), the caller discards the partial program.
class TParser
{
public:
    TParser(std::u16string_view text, const QStringList &variables, char separator)
        : FText(text), FVariables(variables), FSeparator(separator)
    {
    }

    bool Run(std::vector<TCalcExpress::TInstruction> &program, int &maxStack)
    {
        Next();
        ParseExpression();
        if (!FFailed && FToken.Kind != KindEnd)
            Fail("unbalanced ')'");
        if (FFailed)
            return false;
        program = std::move(FProgram);
        maxStack = FMaxStack;
        return true;
    }

    QString Error() const { return FError; }

private:
    void Fail(const char *why)
    {
        if (!FFailed) {
            FFailed = true;
            FError = QString::fromLatin1(why);
        }
    }

    void Emit(int op, long double value = 0, int index = -1)
    {
        FProgram.push_back({value, op, index});
        if (op == KindNumber || op == KindVariable)
            FMaxStack = std::max(FMaxStack, ++FStack);
        else if (op == KindPlus || op == KindMinus || op == KindTimes || op == KindDivide ||
                 op == KindPower)
            --FStack;
    }

    void SkipBlanks()
    {
        while (FPos < FText.size() && (FText[FPos] == u' ' || FText[FPos] == u'\t'))
            ++FPos;
    }

    // digits [separator digits] [e [sign] digits]; a missing digit is "Wrong number.".
    TToken ScanNumber(bool negative)
    {
        std::string text;
        if (negative)
            text.push_back('-');
        auto digits = [&] {
            const std::size_t start = FPos;
            while (FPos < FText.size() && IsDigit(FText[FPos]))
                text.push_back(static_cast<char>(FText[FPos++]));
            return FPos > start;
        };
        bool ok = digits();
        if (ok && FPos < FText.size() && FText[FPos] == static_cast<unsigned char>(FSeparator)) {
            ++FPos;
            text.push_back('.');
            ok = digits();
        }
        if (ok && FPos < FText.size() && FText[FPos] == u'e') {
            ++FPos;
            text.push_back('e');
            if (FPos < FText.size() && (FText[FPos] == u'+' || FText[FPos] == u'-'))
                text.push_back(static_cast<char>(FText[FPos++]));
            ok = digits();
        }
        const auto value = ok ? ParseLongDouble(text, '.') : std::nullopt;
        if (!value) {
            Fail("Wrong number.");
            return {KindInvalid};
        }
        return {KindNumber, *value};
    }

    TToken ScanIdentifier()
    {
        const std::size_t start = FPos;
        while (FPos < FText.size() && IsIdentifierChar(FText[FPos]))
            ++FPos;
        const std::u16string_view name = FText.substr(start, FPos - start);
        for (const TFunctionName &f : kFunctions) {
            if (f.Name == name)
                return {f.Kind};
        }
        const QString qname = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
        int index = -1;
        for (qsizetype i = 0; i < FVariables.size() && index < 0; ++i) {
            if (FVariables[i].compare(qname, Qt::CaseInsensitive) == 0)
                index = static_cast<int>(i);
        }
        if (index < 0)
            qCDebug(lcCalcExpress) << "identifier" << qname << "is not declared; it reads as 0";
        return {KindVariable, 0, index};
    }

    TToken Scan()
    {
        SkipBlanks();
        if (FPos >= FText.size())
            return {KindEnd};
        const char16_t c = FText[FPos];
        if (IsDigit(c))
            return ScanNumber(false);
        if (IsIdentifierStart(c))
            return ScanIdentifier();
        ++FPos;
        switch (c) {
        case u'(':
            return {KindOpen};
        case u')':
            return {KindClose};
        case u'+':
            return {KindPlus};
        case u'-':
            // A minus glued to a digit right after the start or "(" is part of the literal.
            if ((FToken.Kind == KindEnd || FToken.Kind == KindOpen) && FPos < FText.size() &&
                IsDigit(FText[FPos]))
                return ScanNumber(true);
            return {KindMinus};
        case u'*':
            return {KindTimes};
        case u'/':
            return {KindDivide};
        case u'^':
            return {KindPower};
        default:
            Fail("unexpected character");
            return {KindInvalid};
        }
    }

    void Next()
    {
        FPrevious = FToken.Kind;
        FToken = Scan();
    }

    // term {("+" | "-") term}; must end at the end of the text or at ")".
    void ParseExpression()
    {
        if (++FDepth > kMaxDepth) {
            Fail("nested too deeply");
            return;
        }
        ParseTerm();
        while (!FFailed && (FToken.Kind == KindPlus || FToken.Kind == KindMinus)) {
            const TKind op = FToken.Kind;
            Next();
            ParseTerm();
            Emit(op);
        }
        if (!FFailed && FToken.Kind != KindEnd && FToken.Kind != KindClose)
            Fail("operator expected");
        --FDepth;
    }

    // [leading "-" or "+" right after the start or "("] factor {("*" | "/") factor}
    void ParseTerm()
    {
        bool negate = false;
        if (FPrevious == KindEnd || FPrevious == KindOpen) {
            if (FToken.Kind == KindMinus) {
                negate = true;
                Next();
            } else if (FToken.Kind == KindPlus) {
                Next();
            }
        }
        ParseFactor();
        while (!FFailed && (FToken.Kind == KindTimes || FToken.Kind == KindDivide)) {
            const TKind op = FToken.Kind;
            Next();
            ParseFactor();
            Emit(op);
        }
        if (negate)
            Emit(KindNegate);
    }

    // "(" expression ")" | number | variable | function "(" expression ")", then {"^" exponent}
    void ParseFactor()
    {
        if (FFailed)
            return;
        const TToken token = FToken;
        if (token.Kind == KindOpen) {
            Next();
            ParseParenthesised();
        } else if (token.Kind == KindNumber || token.Kind == KindVariable) {
            Emit(token.Kind, token.Value, token.Index);
            Next();
        } else if (token.Kind >= KindCos && token.Kind <= KindHeaviside) {
            Next();
            if (FToken.Kind != KindOpen) {
                Fail("'(' expected after a function name");
                return;
            }
            Next();
            ParseParenthesised();
            Emit(token.Kind);
        } else {
            Fail("number, name or '(' expected");
            return;
        }
        while (!FFailed && FToken.Kind == KindPower) {
            Next();
            ParseExponent();
            Emit(KindPower);
        }
    }

    // The rest after "(": an expression and its ")".
    void ParseParenthesised()
    {
        ParseExpression();
        if (FFailed)
            return;
        if (FToken.Kind != KindClose) {
            Fail("')' expected");
            return;
        }
        Next();
    }

    // A single number or variable, optionally in one pair of parentheses.
    void ParseExponent()
    {
        if (FFailed)
            return;
        const bool parenthesised = FToken.Kind == KindOpen;
        if (parenthesised)
            Next();
        if (FToken.Kind != KindNumber && FToken.Kind != KindVariable) {
            Fail("an exponent is a number or a name");
            return;
        }
        Emit(FToken.Kind, FToken.Value, FToken.Index);
        Next();
        if (parenthesised) {
            if (FToken.Kind != KindClose) {
                Fail("')' expected after the exponent");
                return;
            }
            Next();
        }
    }

    std::u16string_view FText;
    const QStringList &FVariables;
    char FSeparator;
    std::size_t FPos = 0;
    TToken FToken;
    TKind FPrevious = KindEnd;
    int FDepth = 0;
    bool FFailed = false;
    QString FError;
    std::vector<TCalcExpress::TInstruction> FProgram;
    int FStack = 0;
    int FMaxStack = 0;
};

// Radian arguments go to the x87 instructions, several times faster than the library's software
// routines for 80-bit values; arguments beyond their range (2^63) go to the library.
#if defined(__x86_64__) || defined(__i386__)
inline long double Sin(long double x)
{
    if (!(std::fabs(x) < 0x1p63L))
        return std::sin(x);
    long double r;
    asm("fsin" : "=t"(r) : "0"(x));
    return r;
}

inline long double Cos(long double x)
{
    if (!(std::fabs(x) < 0x1p63L))
        return std::cos(x);
    long double r;
    asm("fcos" : "=t"(r) : "0"(x));
    return r;
}

inline long double Tan(long double x)
{
    if (!(std::fabs(x) < 0x1p63L))
        return std::tan(x);
    long double r, one;
    asm("fptan" : "=t"(one), "=u"(r) : "0"(x)); // pushes 1 above tan(x)
    return r;
}
#else
inline long double Sin(long double x)
{
    return std::sin(x);
}
inline long double Cos(long double x)
{
    return std::cos(x);
}
inline long double Tan(long double x)
{
    return std::tan(x);
}
#endif

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kDegToRad = kPi / 180.0L;
constexpr long double kRadToDeg = 180.0L / kPi;

// ---- Trigonometry of angles in degrees ----
//
// Degrees reduce exactly: x - 90k is exact in 64-bit precision, so multiples of 90 degrees give
// exact zeros and ones (sin(180) = 0, where sin of 180 * pi/180 is not), and what remains is an
// angle of at most about 45 degrees, where short series reach full 64-bit precision. Faster
// than the x87 instructions too, which matters for maths channels over long runs.

// Taylor series to x^19 and x^20: below 1e-21 relative error for |t| <= pi/4 (plus margin),
// under the 5e-20 of the 64-bit mantissa. Evaluated in two halves to shorten the chain.
inline long double SinSeries(long double t)
{
    const long double z = t * t, z2 = z * z, z4 = z2 * z2;
    const long double low =
        (-1.0L / 6 + z * (1.0L / 120)) + z2 * (-1.0L / 5040 + z * (1.0L / 362880));
    const long double high = (-1.0L / 39916800 + z * (1.0L / 6227020800)) +
                             z2 * (-1.0L / 1307674368000 + z * (1.0L / 355687428096000)) +
                             z4 * (-1.0L / 121645100408832000);
    return t + t * z * (low + z4 * high);
}

inline long double CosSeries(long double t)
{
    const long double z = t * t, z2 = z * z, z4 = z2 * z2;
    const long double low =
        (1.0L / 24 - z * (1.0L / 720)) + z2 * (1.0L / 40320 - z * (1.0L / 3628800));
    const long double high = (1.0L / 479001600 - z * (1.0L / 87178291200)) +
                             z2 * (1.0L / 20922789888000 - z * (1.0L / 6402373705728000)) +
                             z4 * (1.0L / 2432902008176640000);
    return 1.0L - z / 2 + z2 * (low + z4 * high);
}

// Beyond this the reduction would no longer be exact; such angles take the x87 route.
constexpr long double kMaxExactDegrees = 0x1p52L;

// The angle less the nearest multiple of 90 degrees, and that multiple's quadrant 0..3.
inline long double ReduceDegrees(long double x, unsigned &quadrant)
{
    // Adding 1.5 * 2^63 rounds to a whole number within the 64-bit mantissa, without the x87
    // control word changes of nearbyint or integer casts.
    const long double k = (x * (1.0L / 90) + 0x1.8p63L) - 0x1.8p63L;
    quadrant = static_cast<unsigned>(static_cast<long long>(static_cast<double>(k))) & 3u;
    return (x - k * 90) * kDegToRad;
}

inline long double SinDegrees(long double x)
{
    if (!(std::fabs(x) < kMaxExactDegrees))
        return Sin(x * kDegToRad);
    unsigned quadrant;
    const long double t = ReduceDegrees(x, quadrant);
    switch (quadrant) {
    case 0:
        return SinSeries(t);
    case 1:
        return CosSeries(t);
    case 2:
        return -SinSeries(t);
    default:
        return -CosSeries(t);
    }
}

inline long double CosDegrees(long double x)
{
    if (!(std::fabs(x) < kMaxExactDegrees))
        return Cos(x * kDegToRad);
    unsigned quadrant;
    const long double t = ReduceDegrees(x, quadrant);
    switch (quadrant) {
    case 0:
        return CosSeries(t);
    case 1:
        return -SinSeries(t);
    case 2:
        return -CosSeries(t);
    default:
        return SinSeries(t);
    }
}

// tan in degrees; at odd multiples of 90 the division by zero is a fault, as it should be.
inline long double TanDegrees(long double x)
{
    if (!(std::fabs(x) < kMaxExactDegrees))
        return Tan(x * kDegToRad);
    unsigned quadrant;
    const long double t = ReduceDegrees(x, quadrant);
    const long double s = SinSeries(t), c = CosSeries(t);
    return (quadrant & 1u) ? -c / s : s / c;
}

// ---- The compiled program ----
//
// The parser's postfix kinds become dense operation codes for a threaded interpreter. A binary
// operation whose right operand was pushed just before it takes that operand from the
// instruction itself (…C: literal, …V: variable), which halves the instructions of "a*1.5" or
// "b/c" and keeps them off the stack; a whole literal exponent is decided at compile time.

#define DAXO_CALC_OPS(X)                                                                           \
    X(Const)                                                                                       \
    X(Var)                                                                                         \
    X(Add)                                                                                         \
    X(AddC)                                                                                        \
    X(AddV)                                                                                        \
    X(Sub)                                                                                         \
    X(SubC)                                                                                        \
    X(SubV)                                                                                        \
    X(Mul)                                                                                         \
    X(MulC) X(MulV) X(Div) X(DivC) X(DivV) X(Pow) X(PowC) X(PowV) X(PowWhole) X(Neg) X(Cos) X(Sin) \
        X(Tan) X(Cot) X(Abs) X(Sign) X(Sqrt) X(Ln) X(Exp) X(ArcSin) X(ArcCos) X(ArcTan) X(ArcCot)  \
            X(Sinh) X(Cosh) X(Tanh) X(Coth) X(Heaviside) X(End)

enum TOp : int {
#define DAXO_ENUM(name) Op##name,
    DAXO_CALC_OPS(DAXO_ENUM)
#undef DAXO_ENUM
};

// Whole exponents up to this size multiply out, as Power does at run time.
constexpr long double kMaxWholeExponent = 1024.0L;

int FunctionOp(int kind)
{
    switch (kind) {
    case KindNegate:
        return OpNeg;
    case KindCos:
        return OpCos;
    case KindSin:
        return OpSin;
    case KindTan:
        return OpTan;
    case KindCot:
        return OpCot;
    case KindAbs:
        return OpAbs;
    case KindSign:
        return OpSign;
    case KindSqrt:
        return OpSqrt;
    case KindLn:
        return OpLn;
    case KindExp:
        return OpExp;
    case KindArcSin:
        return OpArcSin;
    case KindArcCos:
        return OpArcCos;
    case KindArcTan:
        return OpArcTan;
    case KindArcCot:
        return OpArcCot;
    case KindSinh:
        return OpSinh;
    case KindCosh:
        return OpCosh;
    case KindTanh:
        return OpTanh;
    case KindCoth:
        return OpCoth;
    case KindHeaviside:
        return OpHeaviside;
    default:
        return -1;
    }
}

int BinaryOp(int kind)
{
    switch (kind) {
    case KindPlus:
        return OpAdd;
    case KindMinus:
        return OpSub;
    case KindTimes:
        return OpMul;
    case KindDivide:
        return OpDiv;
    case KindPower:
        return OpPow;
    default:
        return -1;
    }
}

std::vector<TCalcExpress::TInstruction>
Compile(const std::vector<TCalcExpress::TInstruction> &postfix)
{
    std::vector<TCalcExpress::TInstruction> program;
    program.reserve(postfix.size() + 1);
    for (const TCalcExpress::TInstruction &in : postfix) {
        if (in.Op == KindNumber) {
            program.push_back({in.Value, OpConst, -1});
        } else if (in.Op == KindVariable) {
            program.push_back({0, OpVar, in.Index});
        } else if (const int op = BinaryOp(in.Op); op >= 0) {
            // The right operand was pushed just before, and something lies below it.
            if (program.size() >= 2 &&
                (program.back().Op == OpConst || program.back().Op == OpVar)) {
                TCalcExpress::TInstruction &last = program.back();
                last.Op = op + (last.Op == OpConst ? 1 : 2);
                if (last.Op == OpPowC && std::fabs(last.Value) <= kMaxWholeExponent &&
                    last.Value == static_cast<long double>(static_cast<int>(last.Value))) {
                    last.Op = OpPowWhole;
                    last.Index = static_cast<int>(last.Value);
                }
            } else {
                program.push_back({0, op, -1});
            }
        } else {
            program.push_back({0, FunctionOp(in.Op), -1});
        }
    }
    program.push_back({0, OpEnd, -1});
    return program;
}

inline long double WholePower(long double base, int exponent)
{
    unsigned n = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    long double result = 1, factor = base;
    while (n != 0) {
        if (n & 1)
            result *= factor;
        factor *= factor;
        n >>= 1;
    }
    return exponent < 0 ? 1.0L / result : result;
}

// Whole exponents multiply out (exact where the product is representable, and fast); others go
// to the library's power function. Rounding |e| + 2^63 to the 64-bit mantissa gives the nearest
// whole number without touching the x87 control word (as trunc and integer casts do).
long double Power(long double base, long double exponent)
{
    const long double magnitude = std::fabs(exponent);
    if (magnitude <= 1024.0L) {
        const long double shifted = magnitude + 0x1p63L;
        const long double whole = shifted - 0x1p63L;
        if (whole == magnitude) {
            const int n = static_cast<int>(static_cast<double>(whole));
            return WholePower(base, exponent < 0 ? -n : n);
        }
    }
    return std::pow(base, exponent);
}

} // namespace

TCalcExpress::TCalcExpress(QObject *owner) : QObject(owner)
{
    Parse(FFormula);
}

bool TCalcExpress::SetFormula(const QString &text)
{
    FFormula = text.toLower();
    if (Parse(FFormula))
        return true;
    ReportError();
    return false;
}

void TCalcExpress::SetVariables(const QStringList &names)
{
    FVariables = names;
    if (!Parse(FFormula))
        ReportError(); // only when the decimal separator changed since the formula was set
}

bool TCalcExpress::Parse(const QString &lowered)
{
    TParser parser(std::u16string_view(reinterpret_cast<const char16_t *>(lowered.utf16()),
                                       static_cast<std::size_t>(lowered.size())),
                   FVariables, DecimalSeparator());
    std::vector<TInstruction> program;
    int maxStack = 0;
    if (!parser.Run(program, maxStack)) {
        qCDebug(lcCalcExpress) << "formula" << lowered.left(80) << "refused:" << parser.Error();
        return false;
    }
    FNamesUndeclared = std::any_of(program.begin(), program.end(), [](const TInstruction &in) {
        return in.Op == KindVariable && in.Index < 0;
    });
    FVariablesRead.clear();
    for (const TInstruction &in : program)
        if (in.Op == KindVariable && in.Index >= 0)
            FVariablesRead.push_back(in.Index);
    std::sort(FVariablesRead.begin(), FVariablesRead.end());
    FVariablesRead.erase(std::unique(FVariablesRead.begin(), FVariablesRead.end()),
                         FVariablesRead.end());
    FProgram = Compile(program);
    FStack.assign(static_cast<std::size_t>(maxStack) + 1, 0.0L);
    return true;
}

void TCalcExpress::ReportError()
{
    FFormula = QStringLiteral("0");
    Parse(FFormula);
    const QString message = QStringLiteral("Error in formula.");
    if (FErrorHandler)
        FErrorHandler(message);
    else
        Notifier().ShowError(message);
}

long double TCalcExpress::Calc(std::span<const long double> args)
{
    // The top of the stack stays in `top`; `sp` points at the value below it. The first
    // instruction is always a push, which parks the undefined `top` in the spare slot 0.
    //
    // Faults are found without testing every intermediate value: NaN and infinity carry through
    // every operation to the result, where a non-finite value is the fault. The operations that
    // could turn them into a finite value (sign(NaN) = 0, exp(-inf) = 0, x/inf = 0, NaN^0 = 1)
    // make NaN of a non-finite operand instead. A zero divisor gives 0 whatever the dividend:
    // the divisor is what is looked at first, and a fault of a dividend that is never used is
    // no fault of the formula.
    long double *sp = FStack.data();
    long double top = 0;
    long double right = 0;
    const std::size_t argCount = args.size();
    const bool degrees = FUseDegrees;
    const long double fromRadians = FUseDegrees ? kRadToDeg : 1.0L;
    const auto arg = [&](int index) {
        return static_cast<std::size_t>(index) < argCount ? args[index] : 0.0L;
    };
    constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();
    const auto finite = [](long double x) { return std::isfinite(x); };

    for (const TInstruction *in = FProgram.data();; ++in) {
        switch (static_cast<TOp>(in->Op)) {
        case OpConst:
            *++sp = top;
            top = in->Value;
            break;
        case OpVar:
            *++sp = top;
            top = arg(in->Index);
            break;

#define DAXO_BINARY(name, operation)                                                               \
    case Op##name:                                                                                 \
        right = top;                                                                               \
        top = *sp--;                                                                               \
        operation;                                                                                 \
        break;                                                                                     \
    case Op##name##C:                                                                              \
        right = in->Value;                                                                         \
        operation;                                                                                 \
        break;                                                                                     \
    case Op##name##V:                                                                              \
        right = arg(in->Index);                                                                    \
        operation;                                                                                 \
        break;

            DAXO_BINARY(Add, top += right)
            DAXO_BINARY(Sub, top -= right)
            DAXO_BINARY(Mul, top *= right)
            DAXO_BINARY(Div, top = right == 0                     ? 0.0L
                                   : finite(top) && finite(right) ? top / right
                                                                  : nan)
            DAXO_BINARY(Pow, top = finite(top) && finite(right) ? Power(top, right) : nan)
#undef DAXO_BINARY

        case OpPowWhole:
            top = finite(top) ? WholePower(top, in->Index) : nan;
            break;
        case OpNeg:
            top = -top;
            break;
        case OpCos:
            top = degrees ? CosDegrees(top) : Cos(top);
            break;
        case OpSin:
            top = degrees ? SinDegrees(top) : Sin(top);
            break;
        case OpTan:
            top = degrees ? TanDegrees(top) : Tan(top);
            break;
        case OpCot:
            top = 1.0L / (degrees ? TanDegrees(top) : Tan(top));
            break;
        case OpAbs:
            top = std::fabs(top);
            break;
        case OpSign:
            top = !finite(top) ? nan : top > 0 ? 1.0L : (top < 0 ? -1.0L : 0.0L);
            break;
        case OpSqrt:
            top = std::sqrt(top);
            break;
        case OpLn:
            top = std::log(top);
            break;
        case OpExp:
            top = finite(top) ? std::exp(top) : nan;
            break;
        case OpArcSin:
            top = std::asin(top) * fromRadians;
            break;
        case OpArcCos:
            top = std::acos(top) * fromRadians;
            break;
        case OpArcTan:
            top = finite(top) ? std::atan(top) * fromRadians : nan;
            break;
        case OpArcCot:
            top = finite(top) ? (kPi / 2 - std::atan(top)) * fromRadians : nan;
            break;
        case OpSinh:
            top = (std::exp(top) - std::exp(-top)) / 2;
            break;
        case OpCosh:
            top = (std::exp(top) + std::exp(-top)) / 2;
            break;
        case OpTanh: {
            const long double p = std::exp(top), m = std::exp(-top);
            top = (p - m) / (p + m);
            break;
        }
        case OpCoth: {
            const long double p = std::exp(top), m = std::exp(-top);
            top = (p + m) / (p - m);
            break;
        }
        case OpHeaviside:
            top = !finite(top) ? nan : top >= 0 ? 1.0L : 0.0L;
            break;
        case OpEnd:
            FLastCalcFailed = !finite(top);
            return FLastCalcFailed ? nan : top;
        default:
            __builtin_unreachable(); // Compile emits only the operations above
        }
    }
}
