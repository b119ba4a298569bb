/*
 * Turns a key press into one of the program's function keys. It refuses the press while a modifier
 * or mouse button is held, and while an operation is busy for every key but F11.
 */
#include "core/shell/FunctionKeys.h"

TFunctionKey FunctionKeyOf(int key)
{
    // F1, F9 and F10 are not program keys and map to None like any other key.
    switch (key) {
    case Qt::Key_F2:
        return TFunctionKey::F2;
    case Qt::Key_F3:
        return TFunctionKey::F3;
    case Qt::Key_F4:
        return TFunctionKey::F4;
    case Qt::Key_F5:
        return TFunctionKey::F5;
    case Qt::Key_F6:
        return TFunctionKey::F6;
    case Qt::Key_F7:
        return TFunctionKey::F7;
    case Qt::Key_F8:
        return TFunctionKey::F8;
    case Qt::Key_F11:
        return TFunctionKey::F11;
    case Qt::Key_F12:
        return TFunctionKey::F12;
    default:
        return TFunctionKey::None;
    }
}

TFunctionKey FunctionKeyFor(int key, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons,
                            bool operationBusy)
{
    constexpr Qt::KeyboardModifiers held =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // The keypad flag is not among those checked, so a press it marks still counts.
    if ((modifiers & held) || buttons != Qt::NoButton)
        return TFunctionKey::None;
    const TFunctionKey fk = FunctionKeyOf(key);
    if (operationBusy && fk != TFunctionKey::F11)
        return TFunctionKey::None;
    return fk;
}
