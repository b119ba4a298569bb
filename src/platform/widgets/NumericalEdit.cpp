#include "platform/widgets/NumericalEdit.h"

#include "platform/NumberFormat.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>

TNumericalEdit::TNumericalEdit(QWidget *parent) : QLineEdit(parent)
{
    setText(QStringLiteral("0"));
    setAcceptDrops(false);
}

std::optional<int> TNumericalEdit::ParseInteger(const QString &text)
{
    QStringView s(text);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == QLatin1Char('-') || s.front() == QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s = s.mid(1);
    }
    bool ok = false;
    qint64 value = 0;
    if (s.startsWith(QLatin1Char('$'))) {
        s = s.mid(1);
        if (s.isEmpty() || s.size() > 8)
            return std::nullopt;
        const uint bits = s.toUInt(&ok, 16);
        if (!ok || s.front() == QLatin1Char('+') || s.front() == QLatin1Char('-'))
            return std::nullopt;
        value = qint32(bits);
    } else {
        if (s.isEmpty() || !s.front().isDigit())
            return std::nullopt;
        value = s.toLongLong(&ok, 10);
        if (!ok || value > std::numeric_limits<qint32>::max() + qint64(negative))
            return std::nullopt;
    }
    return int(negative ? -value : value);
}

void TNumericalEdit::SetAllowHexadecimal(bool value)
{
    if (value == FAllowHexadecimal)
        return; // only a change of notation converts; a repeat must not reread the text
    FAllowHexadecimal = value;
    if (value) {
        const int n = ParseInteger(text()).value_or(0);
        setText(QStringLiteral("$") +
                QStringLiteral("%1").arg(quint32(n), 8, 16, QLatin1Char('0')).toUpper());
    } else {
        QString t = text();
        if (!t.startsWith(QLatin1Char('$')))
            t.prepend(QLatin1Char('$'));
        const auto n = ParseInteger(t);
        setText(n ? QString::number(*n) : QStringLiteral("0"));
    }
}

void TNumericalEdit::SetAllowDecimalSeparator(bool value)
{
    FAllowDecimalSeparator = value;
    if (!value) {
        const auto n = ParseInteger(text());
        setText(n ? QString::number(*n) : QStringLiteral("0"));
    }
}

bool TNumericalEdit::AcceptsCharacter(QChar k) const
{
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    return AcceptsCharacterAt(k, text(), selStart, int(selectedText().size()));
}

bool TNumericalEdit::AcceptsCharacterAt(QChar k, const QString &text, int selStart,
                                        int selLength) const
{
    const QChar separator = QLatin1Char(DecimalSeparator());
    if (k == QLatin1Char('\b'))
        return true;
    if (k == separator && !FAllowDecimalSeparator)
        return false;
    const char16_t c = k.unicode();
    const bool digit = c >= u'0' && c <= u'9';
    const bool hexLetter = (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    const bool inSet = digit || k == QLatin1Char('-') || k == separator ||
                       (FAllowHexadecimal && (hexLetter || k == QLatin1Char('$')));
    if (!inSet)
        return false;
    if (k == QLatin1Char('-') && !FAllowNegative)
        return false;
    if (k == separator || k == QLatin1Char('-') || k == QLatin1Char('$')) {
        const qsizetype at = text.indexOf(k);
        // A second one only where it replaces the first: over any other selection the text
        // would end up with two ("-100" with "100" selected and "-" typed gives "--").
        if (at >= 0 && !(selStart <= at && at < selStart + selLength))
            return false;
        if (k == QLatin1Char('-') && selStart != 0)
            return false; // a minus only at the front
    }
    return true;
}

void TNumericalEdit::PasteFiltered(const QString &pasted)
{
    // The edit box's own paste checks for read-only; insert() does not, and a box that only
    // shows a value must keep it.
    if (isReadOnly())
        return;
    // Taken whole or not at all: dropping the refused characters would join the rest into
    // another number ("1234.5" under a comma separator would become "12345").
    QString t = text();
    int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    int selLength = int(selectedText().size());
    for (const QChar c : pasted) {
        if (c == QLatin1Char('\b') || !AcceptsCharacterAt(c, t, selStart, selLength))
            return;
        t.replace(selStart, selLength, c);
        ++selStart;
        selLength = 0;
    }
    if (!pasted.isEmpty())
        insert(pasted);
}

void TNumericalEdit::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Paste) {
        PasteFiltered(QApplication::clipboard()->text());
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Only characters are filtered; editing and navigation keys (arrows, Delete, shortcuts)
    // pass as they are.
    if (typed.size() == 1 && typed.front().isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (!AcceptsCharacter(typed.front())) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TNumericalEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TNumericalEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The selection clipboard is pasted with the middle button on X11.
    if (event->button() == Qt::MiddleButton) {
        const QClipboard *clip = QApplication::clipboard();
        if (clip->supportsSelection() && !isReadOnly())
            PasteFiltered(clip->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TNumericalEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            action->disconnect();
            connect(action, &QAction::triggered, this,
                    [this] { PasteFiltered(QApplication::clipboard()->text()); });
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

void TNumericalEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Composed text is committed through the filter like any other input.
    if (!event->commitString().isEmpty()) {
        PasteFiltered(event->commitString());
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}
