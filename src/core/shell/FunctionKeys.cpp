#include "core/shell/FunctionKeys.h"

TFunctionKey FunctionKeyFor(int key, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons,
                            bool operationBusy)
{
    constexpr Qt::KeyboardModifiers held =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((modifiers & held) || buttons != Qt::NoButton)
        return TFunctionKey::None;
    TFunctionKey fk = TFunctionKey::None;
    switch (key) {
    case Qt::Key_F2:
        fk = TFunctionKey::F2;
        break;
    case Qt::Key_F3:
        fk = TFunctionKey::F3;
        break;
    case Qt::Key_F4:
        fk = TFunctionKey::F4;
        break;
    case Qt::Key_F5:
        fk = TFunctionKey::F5;
        break;
    case Qt::Key_F6:
        fk = TFunctionKey::F6;
        break;
    case Qt::Key_F7:
        fk = TFunctionKey::F7;
        break;
    case Qt::Key_F8:
        fk = TFunctionKey::F8;
        break;
    case Qt::Key_F11:
        fk = TFunctionKey::F11;
        break;
    case Qt::Key_F12:
        fk = TFunctionKey::F12;
        break;
    default:
        return TFunctionKey::None;
    }
    if (operationBusy && fk != TFunctionKey::F11)
        return TFunctionKey::None;
    return fk;
}
