/*
 * Compiles a lower-cased formula into a postfix program and evaluates it over an array of long
 * double arguments. TParser scans and parses by recursive descent, emitting instructions as it
 * goes. Fuse then folds each push that directly precedes a binary operator into that operator, and
 * Calc runs the result on a stack sized from the parser's depth count. Variable names are bound to
 * indices at parse time, and the decimal separator is read at each parse, so SetVariables reparses
 * the stored formula. A formula that fails to parse is replaced by "0" and reported.
 */
#include "core/CalcExpress.h"

#include "platform/Notifier.h"
#include "platform/NumberFormat.h"

#include <QLoggingCategory>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

// Used for refused formulas and for names that are not declared.
Q_LOGGING_CATEGORY(lcCalcExpress, "core.calcexpress")

namespace
{

// Token kinds; the function kinds double as the program's operation codes.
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
    // Every kind is below 100, so a fused code (kind + 100 or kind + 200) never equals a plain
    // kind.
    KindPower = 31,
    // The scanner returns this only after Fail, and the set FFailed flag stops the parse.
    KindInvalid = -1,
};

struct TFunctionName {
    std::u16string_view Name;
    TKind Kind;
};

// Several names map to one kind. A name is matched only after the scanner has taken the whole
// identifier, so "sinh" is never read as "sin".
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

// Value is used only by numbers, and Index only by variables, where -1 marks an undeclared name.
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
    // Only ASCII letters and "_" start a name; any other character falls through to Scan's default
    // and fails.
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

    // ParseExpression fails on any leftover token except ")", so a token left over here must be an
    // unmatched ")". On success the program is moved out.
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
    // Only the first error is kept.
    void Fail(const char *why)
    {
        if (!FFailed) {
            FFailed = true;
            FError = QString::fromLatin1(why);
        }
    }

    // Pushes raise the depth and record the maximum, binary operators pop one, and functions and
    // negation leave the depth unchanged. For "a+b*c" the pushes reach 3, and then times and plus
    // bring the depth back to 1.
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
        // Only spaces and tabs count as blanks.
        while (FPos < FText.size() && (FText[FPos] == u' ' || FText[FPos] == u'\t'))
            ++FPos;
    }

    // digits [separator digits] [e [sign] digits]; a missing digit is "Wrong number.".
    TToken ScanNumber(bool negative)
    {
        // The literal is copied as ASCII with "." in place of the separator, so ParseLongDouble
        // with '.' reads it; with a ',' separator, "1,5e-3" becomes "1.5e-3".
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
        // Only the current separator joins digit runs. With ',' set, "1.5" stops after the 1 and
        // the "." then fails as an unexpected character; "1," with no digits after it is refused.
        if (ok && FPos < FText.size() && FText[FPos] == static_cast<unsigned char>(FSeparator)) {
            ++FPos;
            text.push_back('.');
            ok = digits();
        }
        // Only a lower-case "e" starts the exponent, which works because the text is lower-cased
        // first; "2e" or "2e+" without digits is refused.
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
        // Function names win over declared variables, so a variable called "ln" can never be read.
        for (const TFunctionName &f : kFunctions) {
            if (f.Name == name)
                return {f.Kind};
        }
        const QString qname = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
        int index = -1;
        // The first declared name that matches case-insensitively wins. An undeclared name keeps
        // index -1, which Calc reads as 0.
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
        // The position moves past the character before the switch, so the minus test below looks
        // at the character after "-".
        ++FPos;
        switch (c) {
        case u'(':
            return {KindOpen};
        case u')':
            return {KindClose};
        case u'+':
            return {KindPlus};
        // With the glued literal, "-2^2" yields (-2)^2 = 4, while "-a^2" negates the whole term
        // and yields -(a^2).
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
        // FPrevious is the kind of the token just consumed, which is what ParseTerm checks before
        // allowing a leading sign; while Scan runs, FToken still holds that same token.
        FPrevious = FToken.Kind;
        FToken = Scan();
    }

    // term {("+" | "-") term}; must end at the end of the text or at ")".
    void ParseExpression()
    {
        // The depth counts only expression levels, that is, parentheses and function arguments.
        if (++FDepth > kMaxDepth) {
            Fail("nested too deeply");
            return;
        }
        ParseTerm();
        while (!FFailed && (FToken.Kind == KindPlus || FToken.Kind == KindMinus)) {
            const TKind op = FToken.Kind;
            Next();
            ParseTerm();
            // Each operator is emitted after its right operand, which makes the operators
            // left-associative: "a-b-c" computes (a-b)-c.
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
        // A sign is allowed only at the start or right after "(". For example, "2*-3" fails at the
        // "-", while "2*(-3)" works.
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
        // Negation applies to the whole term, so "-a*b" computes -(a*b).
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
        // Each exponent is a single operand, so "a^b^c" computes (a^b)^c.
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
        // The exponent is a single operand: "2^(-1)" works because the glued literal is -1, but
        // "2^-1" and "2^(a+1)" fail.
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

    // A view over the caller's lowered text; it is valid only while Parse runs.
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

// The x87 instructions that the 80-bit arithmetic has at hand: several times faster than the
// library's software routines, with the same results for every argument below 2^63. Larger
// arguments go to the library.
#if defined(__x86_64__) || defined(__i386__)
inline long double Sin(long double x)
{
    // The negated test also sends NaN to the library, because a comparison with NaN is false.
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
// Other targets use the library for every argument.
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

// Whole exponents multiply out (exact where the product is representable, and fast); others go
// to the library's power function.
long double Power(long double base, long double exponent)
{
    // The range test comes first so the conversion is defined; it truncates without touching
    // the x87 control word, unlike trunc().
    if (std::fabs(exponent) <= 1024.0L &&
        static_cast<long double>(static_cast<long long>(exponent)) == exponent) {
        // This is binary exponentiation. For 3^5, n = 5 (binary 101) gives result 3 and factor 9,
        // then factor 81, then result 3*81 = 243. A negative exponent takes the reciprocal, so
        // 2^-3 = 1/8, and an exponent of 0 gives 1 for any base.
        auto n = static_cast<long long>(std::fabs(exponent));
        long double result = 1, factor = base;
        while (n != 0) {
            if (n & 1)
                result *= factor;
            factor *= factor;
            n >>= 1;
        }
        return exponent < 0 ? 1.0L / result : result;
    }
    // Exponents that are not whole, or whose magnitude is above 1024, go here.
    return std::pow(base, exponent);
}

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kDegToRad = kPi / 180.0L;
constexpr long double kRadToDeg = 180.0L / kPi;

// In degree mode, trigonometric arguments are converted to radians and inverse trigonometric
// results are converted to degrees; the other functions ignore the mode, and an unknown kind gives
// 0.
long double ApplyFunction(int kind, long double x, bool degrees)
{
    switch (kind) {
    case KindNegate:
        return -x;
    case KindCos:
        return Cos(degrees ? x * kDegToRad : x);
    case KindSin:
        return Sin(degrees ? x * kDegToRad : x);
    case KindTan:
        return Tan(degrees ? x * kDegToRad : x);
    case KindCot:
        // At x = 0 this gives infinity, which Calc turns into a failed, NaN result.
        return 1.0L / Tan(degrees ? x * kDegToRad : x);
    case KindAbs:
        return std::fabs(x);
    case KindSign:
        // 0 and NaN both give 0, because both comparisons are false.
        return x > 0 ? 1.0L : (x < 0 ? -1.0L : 0.0L);
    case KindSqrt:
        return std::sqrt(x);
    case KindLn:
        return std::log(x);
    case KindExp:
        return std::exp(x);
    case KindArcSin:
        return std::asin(x) * (degrees ? kRadToDeg : 1.0L);
    case KindArcCos:
        return std::acos(x) * (degrees ? kRadToDeg : 1.0L);
    case KindArcTan:
        return std::atan(x) * (degrees ? kRadToDeg : 1.0L);
    case KindArcCot:
        // The result lies between 0 and pi, so arccot(0) is pi/2, or 90 in degree mode.
        return (kPi / 2 - std::atan(x)) * (degrees ? kRadToDeg : 1.0L);
    case KindSinh:
        return (std::exp(x) - std::exp(-x)) / 2;
    case KindCosh:
        return (std::exp(x) + std::exp(-x)) / 2;
    case KindTanh: {
        const long double p = std::exp(x), m = std::exp(-x);
        return (p - m) / (p + m);
    }
    case KindCoth: {
        const long double p = std::exp(x), m = std::exp(-x);
        return (p + m) / (p - m);
    }
    case KindHeaviside:
        // At exactly 0 the result is 1.
        return x >= 0 ? 1.0L : 0.0L;
    default:
        return 0;
    }
}

// A binary operation whose right operand is pushed just before it takes the operand straight
// from the instruction: half the instructions and no stack traffic for "a*1.5" or "b/c".
constexpr int kOperandConstant = 100;
constexpr int kOperandVariable = 200;

bool IsBinary(int op)
{
    return op == KindPlus || op == KindMinus || op == KindTimes || op == KindDivide ||
           op == KindPower;
}

// A binary operator that directly follows a push takes over that push's Value and Index, and 100
// or 200 is added to its code; for example [a, 1.5, times] becomes [a, times+100 carrying 1.5]. A
// fused entry is no longer a push, so it is never fused twice. The size guard keeps an instruction
// ahead of it, so the program still starts with a push.
std::vector<TCalcExpress::TInstruction> Fuse(std::vector<TCalcExpress::TInstruction> program)
{
    std::vector<TCalcExpress::TInstruction> fused;
    fused.reserve(program.size());
    for (const TCalcExpress::TInstruction &in : program) {
        if (IsBinary(in.Op) && fused.size() >= 2 &&
            (fused.back().Op == KindNumber || fused.back().Op == KindVariable)) {
            TCalcExpress::TInstruction operand = fused.back();
            operand.Op = in.Op + (operand.Op == KindNumber ? kOperandConstant : kOperandVariable);
            fused.back() = operand;
        } else {
            fused.push_back(in);
        }
    }
    return fused;
}

} // namespace

// Parses the formula held at construction; no error is reported here, whatever the outcome.
TCalcExpress::TCalcExpress(QObject *owner) : QObject(owner)
{
    Parse(FFormula);
}

bool TCalcExpress::SetFormula(const QString &text)
{
    // The formula is stored lower-cased so that names, function names and "e" match regardless of
    // case; SetVariables reparses this stored text.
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
    // The decimal separator is taken from DecimalSeparator() at this moment.
    TParser parser(std::u16string_view(reinterpret_cast<const char16_t *>(lowered.utf16()),
                                       static_cast<std::size_t>(lowered.size())),
                   FVariables, DecimalSeparator());
    std::vector<TInstruction> program;
    int maxStack = 0;
    if (!parser.Run(program, maxStack)) {
        qCDebug(lcCalcExpress) << "formula" << lowered.left(80) << "refused:" << parser.Error();
        return false;
    }
    // The program is replaced only on success; after a failure the old one stays until ReportError
    // parses "0".
    FProgram = Fuse(std::move(program));
    // The stack has one slot more than the deepest point, for the value the first push parks. For
    // "a+b*c" that is 3 + 1 = 4 slots; fusion only lowers the depth actually needed.
    FStack.assign(static_cast<std::size_t>(maxStack) + 1, 0.0L);
    return true;
}

void TCalcExpress::ReportError()
{
    // "0" always parses, so after an error Calc returns 0.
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
    long double *sp = FStack.data();
    long double top = 0;
    const std::size_t argCount = args.size();
    const auto arg = [&](int index) {
        // Any index outside args reads as 0; this includes -1 for an undeclared name, which
        // becomes huge when cast to size_t.
        return static_cast<std::size_t>(index) < argCount ? args[index] : 0.0L;
    };
    // Every intermediate value is checked, so one infinity or NaN at any step makes the whole
    // result NaN.
    bool finite = true;
    for (const TInstruction &in : FProgram) {
        switch (in.Op) {
        case KindNumber:
            *++sp = top;
            top = in.Value;
            continue; // literals are finite by construction
        case KindVariable:
            *++sp = top;
            top = arg(in.Index);
            break;

// Each operator gets three cases: the plain case pops its left operand, while the fused cases keep
// the left operand in top and take the right one from the instruction or from the arguments. Only
// the argument case needs its own finiteness check.
#define DAXO_BINARY(kind, operation)                                                               \
    case kind: {                                                                                   \
        const long double right = top;                                                             \
        top = *sp--;                                                                               \
        operation;                                                                                 \
        break;                                                                                     \
    }                                                                                              \
    case kind + kOperandConstant: {                                                                \
        const long double right = in.Value;                                                        \
        operation;                                                                                 \
        break;                                                                                     \
    }                                                                                              \
    case kind + kOperandVariable: {                                                                \
        const long double right = arg(in.Index);                                                   \
        finite = finite && std::isfinite(right);                                                   \
        operation;                                                                                 \
        break;                                                                                     \
    }
            DAXO_BINARY(KindPlus, top += right)
            DAXO_BINARY(KindMinus, top -= right)
            DAXO_BINARY(KindTimes, top *= right)
            DAXO_BINARY(KindDivide, top = right == 0 ? 0.0L : top / right)
            DAXO_BINARY(KindPower, top = Power(top, right))
#undef DAXO_BINARY

        default:
            // Negation and every function kind replace top with their result.
            top = ApplyFunction(in.Op, top, FUseDegrees);
            break;
        }
        finite = finite && std::isfinite(top);
    }
    // Set on every call, so it describes only the last evaluation.
    FLastCalcFailed = !finite;
    return finite ? top : std::numeric_limits<long double>::quiet_NaN();
}
