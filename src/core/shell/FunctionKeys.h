#pragma once
// The program-wide function keys. The main window's application-wide key hook asks
// `FunctionKeyFor` whether a key press is one of them; what each key then does depends on which
// tool windows exist, which the window layer knows.
#include <QtCore/qnamespace.h>

enum class TFunctionKey { None, F2, F3, F4, F5, F6, F7, F8, F11, F12 };

// The function key a Qt key code stands for; None for any other key.
TFunctionKey FunctionKeyOf(int key);

// The function key a key press stands for, or None when the hook must let it pass: any other
// key, a shift, control, alt or meta key held, a mouse button held, or an operation under way
// (then only F11 is taken, and the Source command it runs refuses while busy).
TFunctionKey FunctionKeyFor(int key, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons,
                            bool operationBusy);
