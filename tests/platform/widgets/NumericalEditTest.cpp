/*
 * Drives TNumericalEdit with synthetic key, paste and input-method events, then checks the text
 * the widget ends with, and checks its static ParseInteger. Type and Key build QKeyEvent objects
 * and hand them over through QApplication::sendEvent, which delivers at once, so each EXPECT sees
 * the widget after the event has been handled. Tests that depend on the decimal separator either
 * call SetDecimalSeparator or hold a TDecimalSeparatorScope while they run. Table-driven tests
 * build a new edit for each case, so no text or option carries from one case to the next.
 */
#include <gtest/gtest.h>

#include "platform/NumberFormat.h"
#include "platform/widgets/NumericalEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace
{
// Sends one key press per character, with the character itself as the event text. A backspace
// character becomes Qt::Key_Backspace, and any other character becomes the key code of its
// upper-case form, so 'f' and 'F' both arrive as Qt::Key_F, each with its own text. No key release
// is sent.
void Type(QWidget &w, const QString &text)
{
    for (const QChar c : text) {
        const int key =
            c == QLatin1Char('\b') ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&w, &press);
    }
}

// Sends a key press with modifiers and no text, for shortcuts such as Ctrl+V that the widget
// handles as commands rather than as typed characters.
void Key(QWidget &w, int key, Qt::KeyboardModifiers mods)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&w, &press);
}
} // namespace

TEST(NumericalEdit, StartsAtZeroWithDecimalsAndNegativesAllowed)
{
    TNumericalEdit edit;
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    EXPECT_TRUE(edit.AllowDecimalSeparator());
    EXPECT_TRUE(edit.AllowNegative());
    EXPECT_FALSE(edit.AllowHexadecimal());
}

TEST(NumericalEdit, TypedKeysAreFiltered)
{
    struct Case {
        const char *name;
        const char *start;
        int caret; // -1: select all
        bool hex, decimals, negative;
        const char *typed;
        const char *want;
        int selectTo = -1; // with caret >= 0: select from caret to here
    } cases[] = {
        {"digits", "", 0, false, true, true, "123", "123"},
        {"minus after the digits refused", "12", 2, false, true, true, "-", "12"},
        {"minus at the start taken", "12", 0, false, true, true, "-", "-12"},
        {"minus when negatives are off", "12", 0, false, true, false, "-", "12"},
        {"second separator refused", "1.5", 3, false, true, true, ".", "1.5"},
        {"separator over the whole selection", "1.5", -1, false, true, true, ".", "."},
        // A second one is taken only where it replaces the first.
        {"minus over a selection after the minus", "-100", 1, false, true, true, "-", "-100", 4},
        {"separator over a selection after the separator", "1.2345", 2, false, true, true, ".",
         "1.2345", 6},
        {"separator over a selection holding it", "1.2345", 1, false, true, true, ".", "1.345", 3},
        {"minus over a selection holding it", "-100", 0, false, true, true, "-", "-00", 2},
        {"separator when decimals are off", "15", 2, false, false, true, ".", "15"},
        {"letters and dollar without hex", "1", 1, false, true, true, "A$x ", "1"},
        {"hex letters and one dollar", "", 0, true, true, true, "$fF$1a", "$fF1a"},
        {"other letters even in hex", "", 0, true, true, true, "g", ""},
        {"backspace always", "12", 2, false, false, false, "\b", "1"},
    };
    // Every case types '.' as its separator, so the program separator is fixed to it once before
    // the loop.
    SetDecimalSeparator('.');
    for (const auto &c : cases) {
        TNumericalEdit edit;
        // The options are set before setText, so the start text is taken under the final notation;
        // setting hexadecimal afterwards would convert the text, as
        // SwitchingNotationConvertsTheText shows.
        edit.SetAllowHexadecimal(c.hex);
        edit.SetAllowDecimalSeparator(c.decimals);
        edit.SetAllowNegative(c.negative);
        edit.setText(QString::fromLatin1(c.start));
        // A caret of -1 selects everything, and a selectTo value selects from caret to selectTo.
        // For example, positions 1 to 3 of 1.2345 hold ".2", so typing '.' over them gives 1.345;
        // positions 1 to 4 of -100 hold "100", so typing '-' there would put a minus after the
        // minus and is refused.
        if (c.caret < 0)
            edit.selectAll();
        else if (c.selectTo >= 0)
            edit.setSelection(c.caret, c.selectTo - c.caret);
        else
            edit.setCursorPosition(c.caret);
        Type(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.want)) << c.name;
    }
}

TEST(NumericalEdit, FollowsTheProgramDecimalSeparator)
{
    // The comma stays the program separator while this object lives, which is the whole test.
    const TDecimalSeparatorScope comma(',');
    TNumericalEdit edit;
    edit.setText(QStringLiteral("1"));
    edit.setCursorPosition(1);
    // A typed '.' is refused and only the first ',' is taken, so 1 followed by ".,5," gives 1,5.
    Type(edit, QStringLiteral(".,5,"));
    EXPECT_EQ(edit.text(), QStringLiteral("1,5"));
}

// Turning hexadecimal on rewrites the value as $ and eight upper-case digits, and -1 shows as the
// 32-bit pattern $FFFFFFFF. Turning it off converts the value back to signed decimal.
TEST(NumericalEdit, SwitchingNotationConvertsTheText)
{
    TNumericalEdit edit;
    edit.setText(QStringLiteral("255"));
    edit.SetAllowHexadecimal(true);
    EXPECT_EQ(edit.text(), QStringLiteral("$000000FF"));
    edit.SetAllowHexadecimal(false);
    EXPECT_EQ(edit.text(), QStringLiteral("255"));

    edit.SetAllowHexadecimal(true);
    // Text set without a $ while hexadecimal is on is still read as hexadecimal on the switch
    // back, so 1A becomes 26.
    edit.setText(QStringLiteral("1A"));
    edit.SetAllowHexadecimal(false);
    EXPECT_EQ(edit.text(), QStringLiteral("26"));

    edit.setText(QStringLiteral("-1"));
    edit.SetAllowHexadecimal(true);
    EXPECT_EQ(edit.text(), QStringLiteral("$FFFFFFFF"));
    edit.SetAllowHexadecimal(false);
    EXPECT_EQ(edit.text(), QStringLiteral("-1"));

    // A fractional text has no integer reading, so switching to hexadecimal shows zero.
    edit.setText(QStringLiteral("12.5"));
    edit.SetAllowHexadecimal(true);
    EXPECT_EQ(edit.text(), QStringLiteral("$00000000"));

    // Saying "off" again does not read a decimal text as hexadecimal.
    edit.SetAllowHexadecimal(false);
    edit.setText(QStringLiteral("255"));
    // Calling SetAllowHexadecimal(false) while it is already off leaves the text as it is; 255 is
    // not read as hexadecimal.
    edit.SetAllowHexadecimal(false);
    EXPECT_EQ(edit.text(), QStringLiteral("255"));
}

// Switching decimals off keeps text that is already an integer and replaces any other text,
// fractional or empty, with 0.
TEST(NumericalEdit, SwitchingDecimalsOffKeepsOnlyIntegers)
{
    TNumericalEdit edit;
    for (const auto &[start, want] : {std::pair{"3.75", "0"}, std::pair{"12.5", "0"},
                                      std::pair{"-42", "-42"}, std::pair{"", "0"}}) {
        // Decimals are turned back on before each setText so that the fractional start text is
        // taken in before the switch under test.
        edit.SetAllowDecimalSeparator(true);
        edit.setText(QString::fromLatin1(start));
        edit.SetAllowDecimalSeparator(false);
        EXPECT_EQ(edit.text(), QString::fromLatin1(want)) << start;
    }
}

// A paste is taken whole or not at all: dropping the characters the filter refuses would join
// what is left into another number ("1234.5" into "12345" under a comma separator).
TEST(NumericalEdit, PasteThatTheFilterWouldAlterIsRefused)
{
    // Each case runs once per delivery route, each time on a new edit under the case's own
    // separator.
    struct Case {
        const char *name;
        char separator;
        bool decimals;
        const char *start;
        int caret; // -1: select all
        const char *pasted;
        const char *want;
        bool readOnly = false;
    } cases[] = {
        {"point under a comma separator", ',', true, "", 0, "1234.5", ""},
        {"decimals where they are off", '.', false, "7", 1, "12.5", "7"},
        {"exponent form", '.', true, "", 0, "1e3", ""},
        {"stray letters and a second separator", '.', true, "", 0, "-1x2.3.4 e5", ""},
        {"minus after a digit", '.', true, "7", 1, "-12", "7"},
        {"clean number", '.', true, "", 0, "-12.5", "-12.5"},
        {"clean digits at the caret", ',', true, "7", 1, "12,5", "712,5"},
        {"over a selection holding the separator", '.', true, "1.5", -1, "2.25", "2.25"},
        // A box that only shows a value (an average being taken) takes nothing.
        {"clean digits into a read-only box", '.', true, "12", 2, "5", "12", true},
    };
    // The system clipboard is shared, so its text is saved here and put back after every case and
    // route has run.
    QClipboard *clipboard = QApplication::clipboard();
    const QString savedClipboard = clipboard->text();
    // Every way text is pasted or committed: Ctrl+V, Shift+Insert, an input method.
    const auto routes = {0, 1, 2};
    for (const auto &c : cases) {
        for (const int route : routes) {
            // The scope sits inside the route loop, so each run starts with the case's separator
            // in force.
            const TDecimalSeparatorScope separator(c.separator);
            TNumericalEdit edit;
            edit.SetAllowDecimalSeparator(c.decimals);
            edit.setText(QString::fromLatin1(c.start));
            // Read-only is set after setText so that the start text is already in place; only the
            // paste that follows has to be refused.
            edit.setReadOnly(c.readOnly);
            if (c.caret < 0)
                edit.selectAll();
            else
                edit.setCursorPosition(c.caret);
            const QString pasted = QString::fromLatin1(c.pasted);
            // Route 2 commits the text through a QInputMethodEvent with no preedit text, which
            // reaches the edit without the clipboard.
            if (route == 2) {
                QInputMethodEvent composed;
                composed.setCommitString(pasted);
                QApplication::sendEvent(&edit, &composed);
            } else {
                // Routes 0 and 1 put the text on the clipboard and then press a paste shortcut.
                clipboard->setText(pasted);
                if (route == 0)
                    Key(edit, Qt::Key_V, Qt::ControlModifier);
                else
                    Key(edit, Qt::Key_Insert, Qt::ShiftModifier);
            }
            EXPECT_EQ(edit.text(), QString::fromLatin1(c.want)) << c.name << ", route " << route;
        }
    }
    clipboard->setText(savedClipboard);
}

// ParseInteger returns an optional int. It reads decimal text with an optional leading minus, or $
// followed by hex digits taken as a 32-bit pattern, so $FFFFFFFF is -1 and -2147483648 reaches the
// minimum int.
TEST(NumericalEdit, ParsesIntegersAsTheSettingsWriteThem)
{
    EXPECT_EQ(TNumericalEdit::ParseInteger("26"), 26);
    EXPECT_EQ(TNumericalEdit::ParseInteger("-26"), -26);
    EXPECT_EQ(TNumericalEdit::ParseInteger("$1a"), 26);
    EXPECT_EQ(TNumericalEdit::ParseInteger("$FFFFFFFF"), -1);
    EXPECT_EQ(TNumericalEdit::ParseInteger("-2147483648"), std::numeric_limits<int>::min());
    // Each of these has no value: empty or sign-only text, values beyond 32 bits in either
    // notation, fractions, exponents, a leading space, a minus after the $, and trailing letters
    // in decimal.
    for (const char *bad :
         {"", "-", "$", "2147483648", "$100000000", "1.5", "1e3", " 1", "$-1", "12a"})
        EXPECT_FALSE(TNumericalEdit::ParseInteger(QString::fromLatin1(bad)).has_value()) << bad;
}
