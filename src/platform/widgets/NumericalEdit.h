#pragma once
// TNumericalEdit: a one-line edit box that takes only numeric input: decimal integers or
// decimals, optionally negative, or hexadecimal values written with a leading "$". Windows
// that use it read its text and convert it themselves.
//
// Every character that reaches the text, typed or pasted (keyboard, context menu, middle
// button, input method), passes the same filter; a paste with any refused character is refused
// whole. Dropping text on the box is not offered.
#include <QLineEdit>

#include <optional>

class TNumericalEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TNumericalEdit(QWidget *parent = nullptr);

    bool AllowHexadecimal() const { return FAllowHexadecimal; }
    bool AllowDecimalSeparator() const { return FAllowDecimalSeparator; }
    bool AllowNegative() const { return FAllowNegative; }

    // Switching notation converts the text: on, the integer becomes "$" and eight upper-case
    // hexadecimal digits; off, the text is read as hexadecimal ("$" optional) and written as a
    // decimal integer. Text that cannot be converted becomes "0".
    void SetAllowHexadecimal(bool value);
    // Switching decimals off keeps the text only when it is an integer, else "0".
    void SetAllowDecimalSeparator(bool value);
    void SetAllowNegative(bool value) { FAllowNegative = value; }

    // Whether the character would be taken at the current caret and selection.
    bool AcceptsCharacter(QChar c) const;
    // Inserts the text only when each of its characters would be taken typed one by one;
    // otherwise the text stays as it was.
    void PasteFiltered(const QString &text);

    // An integer as the program's settings and files write it: optional sign, then decimal
    // digits or "$" and hexadecimal digits (read as a 32-bit pattern).
    static std::optional<int> ParseInteger(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // The filter over a given text and selection (the caret when `selLength` is 0).
    bool AcceptsCharacterAt(QChar c, const QString &text, int selStart, int selLength) const;

    bool FAllowHexadecimal = false;
    bool FAllowDecimalSeparator = true;
    bool FAllowNegative = true;
};
